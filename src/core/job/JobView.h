#pragma once

#include <QString>

#include <functional>

class ProgressSink;

// How a job's message is shown: a warning, an error of the system (a file
// that cannot be written), or a warning that a newer youtube-dl (Outdated-
// YoutubeDl) or a JavaScript runtime (MissingJsRuntime) most often mends,
// shown with the offer to update youtube-dl, which also fetches the runtime.
enum class JobMessageKind { Warning, Error, OutdatedYoutubeDl, MissingJsRuntime };

// Where the download job shows what it does: the main window implements it.
class JobView {
public:
    virtual ~JobView() = default;
    virtual void SetDownloadEnabled(bool enabled) = 0;
    virtual void SetStopEnabled(bool enabled) = 0;
    // The bar (and the text laid over it).
    virtual ProgressSink &Progress() = 0;
    // The text over the bar, shown empty, or hidden.
    virtual void ShowProgressLabel() = 0;
    virtual void HideProgressLabel() = 0;
    virtual void ShowMessage(const QString &text, JobMessageKind kind) = 0;
    // Plays the sound and calls done when it has ended (at once when it cannot play).
    virtual void PlaySound(const QString &wavPath, std::function<void()> done) = 0;
};
