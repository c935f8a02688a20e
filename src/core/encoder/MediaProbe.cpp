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
    // Out of time: what is known counts, the rest is encoded.
    connect(&limit_, &QTimer::timeout, this, [this] {
        files_ = files_.mid(0, next_);
        if (run_)
            run_->Stop();
        else
            End();
    });
}

MediaProbe::~MediaProbe() = default;

void MediaProbe::Start(const QStringList &files)
{
    files_ = files;
    if (!QFileInfo::exists(GetProbeProgram()))
        files_.clear();
    limit_.start(MediaProbeLimitMs());
    // Told from the event loop, as every end.
    QMetaObject::invokeMethod(this, &MediaProbe::ProbeNext, Qt::QueuedConnection);
}

void MediaProbe::Stop()
{
    stopped_ = true;
    files_.clear();
    if (run_)
        run_->Stop();
    else
        End();
}

void MediaProbe::ProbeNext()
{
    if (ended_)
        return;
    if (next_ >= files_.size()) {
        End();
        return;
    }
    run_ = std::make_unique<ConsoleRun>();
    run_->SeparateErrors();
    connect(run_.get(), &ConsoleRun::Finished, this, &MediaProbe::Probed);
    run_->Start(GetProbeProgram(), ProbeArguments(files_[next_]), GetEncoderFolder());
}

void MediaProbe::Probed(const QString &output)
{
    if (ended_)
        return;
    run_.release()->deleteLater();
    // A probe that ends without a word (Wine's programs now and then do) is
    // asked once more.
    if (output.trimmed().isEmpty() && !retried_ && next_ < files_.size()) {
        retried_ = true;
        ProbeNext();
        return;
    }
    retried_ = false;
    if (next_ < files_.size()) {
        const QByteArray json = output.toUtf8();
        if (next_ == 0)
            facts_.picture = FirstStreamOf(json, MediaKind::Video);
        if (next_ == files_.size() - 1)
            facts_.sound = FirstStreamOf(json, MediaKind::Audio);
    }
    ++next_;
    ProbeNext();
}

void MediaProbe::End()
{
    if (ended_)
        return;
    ended_ = true;
    limit_.stop();
    const StepOutcome outcome = stopped_ ? StepOutcome::Stop() : StepOutcome::Success();
    const MediaFacts facts = stopped_ ? MediaFacts() : facts_;
    QMetaObject::invokeMethod(
        this, [this, outcome, facts] { emit Finished(outcome, facts); }, Qt::QueuedConnection);
}
