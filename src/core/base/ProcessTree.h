#pragma once

class QProcess;

// Lets a child and everything it starts be ended together; they also end
// when this program ends, however it ends.
void StartAsProcessTree(QProcess &process);
void EndProcessTree(QProcess &process);
// Ends it all without waiting: the process's finished signal tells when it has gone.
void EndProcessGroupOf(QProcess &process);
