#pragma once

#include "core/encoder/StreamCopy.h"
#include "core/text/StepOutcome.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class ConsoleRun;

// Asks FFmpeg's probe what one downloaded file holds: its first picture and
// its first sound. Within a time limit; a probe that is missing, fails or
// runs out of time tells nothing, and then nothing is copied: Finished
// succeeds with what it learnt, or is Stopped.
class MediaProbe : public QObject {
    Q_OBJECT

public:
    explicit MediaProbe(QObject *parent = nullptr);
    ~MediaProbe() override;

    void Start(const QString &file);
    // Finished follows, Stopped.
    void Stop();

signals:
    void Finished(const StepOutcome &outcome, const MediaFacts &facts);

private:
    void Run();
    void Probed(const QString &output);
    void End();

    std::unique_ptr<ConsoleRun> run_;
    QString file_;
    MediaFacts facts_;
    QTimer limit_;
    bool retried_ = false;
    bool stopped_ = false;
    bool ended_ = false;
};

// How long the probe may take; tests shorten it.
int &MediaProbeLimitMs();
