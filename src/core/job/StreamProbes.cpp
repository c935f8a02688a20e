/*
 * Runs one MediaProbe per input index and keeps its outcome in facts_ or failures_, the two maps
 * from which Ended tells that a probe is done. Probed is emitted after the outcome is stored, so a
 * listener can read it at once.
 */
#include "core/job/StreamProbes.h"

#include "core/encoder/MediaProbe.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/VideoPart.h"

bool MayCopyStreams(const OutputProfile &profile, bool alwaysEncode, const VideoPart &part)
{
    return !alwaysEncode && (!profile.copy.pictureCodec.isEmpty() || !profile.copy.soundCodec.isEmpty())
        && part.Whole();
}

StreamProbes::StreamProbes() = default;
StreamProbes::~StreamProbes() = default;

void StreamProbes::Probe(qsizetype index, const QString &file)
{
    // The probe's entry stays after it has ended, so an index is not probed again even when it
    // failed.
    if (probes_.count(index) || file.isEmpty())
        return;
    auto &probe = probes_[index];
    probe = std::make_unique<MediaProbe>();
    connect(probe.get(), &MediaProbe::Finished, this,
            [this, index](const StepOutcome &outcome, const MediaFacts &facts) {
                if (outcome.Succeeded())
                    facts_[index] = facts;
                else
                    failures_[index] = outcome;
                emit Probed(index);
            });
    probe->Start(file);
}

void StreamProbes::Stop()
{
    for (const auto &[index, probe] : probes_) {
        if (!Ended(index))
            probe->Stop();
    }
}

StepOutcome StreamProbes::FailureAmong(qsizetype count) const
{
    for (qsizetype index = 0; index < count; ++index) {
        // An input still being probed, or not probed, counts as no failure here; Ended tells these
        // apart.
        if (failures_.contains(index))
            return failures_.value(index);
    }
    return StepOutcome::Success();
}
