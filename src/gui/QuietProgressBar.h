#pragma once

class QProgressBar;

// Makes the bar draw an empty bar when its maximum is 0, where Qt would show
// its moving "busy" indicator. The bar's numbers stay as they are set.
void ShowEmptyWhenUnknown(QProgressBar *bar);
