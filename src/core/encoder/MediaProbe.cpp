#include "core/encoder/MediaProbe.h"

#include "core/base/ConsoleRun.h"
#include "core/encoder/EncoderRun.h"

#include <QFileInfo>

int &MediaProbeLimitMs()
{
    static int limit = 20000;
    return limit;
}

MediaProbe::MediaProbe(QObject *parent) : QObject(parent)
{
    limit_.setSingleShot(true);
    // Out of time: nothing is known, and the file is encoded.
    connect(&limit_, &QTimer::timeout, this, &MediaProbe::End);
}

MediaProbe::~MediaProbe() = default;

void MediaProbe::Start(const QString &file)
{
    file_ = file;
    limit_.start(MediaProbeLimitMs());
    if (!QFileInfo::exists(GetProbeProgram())) {
        // Told from the event loop, as every end.
        QMetaObject::invokeMethod(this, &MediaProbe::End, Qt::QueuedConnection);
        return;
    }
    Run();
}

void MediaProbe::Run()
{
    if (run_)
        run_.release()->deleteLater();
    run_ = std::make_unique<ConsoleRun>();
    run_->SeparateErrors();
    connect(run_.get(), &ConsoleRun::Finished, this, &MediaProbe::Probed);
    run_->Start(GetProbeProgram(), ProbeArguments(file_), GetEncoderFolder());
}

void MediaProbe::Stop()
{
    stopped_ = true;
    End();
}

void MediaProbe::Probed(const QString &output)
{
    if (ended_)
        return;
    // A probe that ends without a word (Wine's programs now and then do) is
    // asked once more.
    if (output.trimmed().isEmpty() && !retried_) {
        retried_ = true;
        Run();
        return;
    }
    const QByteArray json = output.toUtf8();
    facts_ = {FirstStreamOf(json, MediaKind::Video), FirstStreamOf(json, MediaKind::Audio)};
    End();
}

void MediaProbe::End()
{
    if (ended_)
        return;
    ended_ = true;
    limit_.stop();
    // A probe still running ends with this one.
    if (run_) {
        run_->disconnect(this);
        run_->Stop();
        run_.release()->deleteLater();
    }
    const StepOutcome outcome = stopped_ ? StepOutcome::Stop() : StepOutcome::Success();
    const MediaFacts facts = stopped_ ? MediaFacts() : facts_;
    QMetaObject::invokeMethod(
        this, [this, outcome, facts] { emit Finished(outcome, facts); }, Qt::QueuedConnection);
}
