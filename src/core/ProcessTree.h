#pragma once

class QProcess;

// Lets a child and everything it starts be ended together.
void StartAsProcessTree(QProcess &process);
void EndProcessTree(QProcess &process);
