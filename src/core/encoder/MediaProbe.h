#pragma once

#include "core/encoder/StreamCopy.h"
#include "core/text/StepOutcome.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class ConsoleRun;

// Asks FFmpeg's probe what the downloaded files hold, one after the other:
// the picture of the first, the sound of the last. Within a time limit; a
// probe that is missing, fails or runs out of time tells nothing, and then
// nothing is copied: Finished succeeds with what it learnt, or is Stopped.
class MediaProbe : public QObject {
    Q_OBJECT

public:
    explicit MediaProbe(QObject *parent = nullptr);
    ~MediaProbe() override;

    void Start(const QStringList &files);
    // Finished follows, Stopped.
    void Stop();

signals:
    void Finished(const StepOutcome &outcome, const MediaFacts &facts);

private:
    void ProbeNext();
    void Probed(const QString &output);
    void End();

    std::unique_ptr<ConsoleRun> run_;
    QStringList files_;
    qsizetype next_ = 0;
    MediaFacts facts_;
    QTimer limit_;
    bool retried_ = false;
    bool stopped_ = false;
    bool ended_ = false;
};

// How long the probe may take for all files; tests shorten it.
int &MediaProbeLimitMs();
