#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <vector>

class ConsoleRun;
class CoverFetch;
class EncoderRun;
class FinishingStep;
class MediaProbe;
class PageFetch;
class PlaylistHostCheck;
class ProgressSink;
class SmallFetch;
class StreamTransfer;

// The objects that run a job's steps, kept together so that a job lets go
// of all of them at once: at its end, later, since one of them may be the
// one whose signal ended it; when it is destroyed, at once, which ends the
// programs they run.
class StepRunners : public QObject {
public:
    StepRunners();
    ~StepRunners() override;

    // The bar's halves (for the two passes of loudness normalisation, and
    // for two streams of unknown size, one each): declared first, so that
    // they outlive what shows on them.
    std::unique_ptr<ProgressSink> firstPass;
    std::unique_ptr<ProgressSink> secondPass;
    std::unique_ptr<ProgressSink> streamHalves[2];

    // Destroyed from the last up: the conversion and its finishing go last.
    std::vector<std::unique_ptr<FinishingStep>> finishing;
    std::size_t finishingAt = 0; // the one under way
    std::unique_ptr<EncoderRun> encoder;
    std::map<qsizetype, std::unique_ptr<MediaProbe>> probes; // each fetched file's, by input
    std::unique_ptr<SmallFetch> subtitleFetch;
    std::unique_ptr<CoverFetch> cover;
    std::unique_ptr<PlaylistHostCheck> hostCheck;
    std::unique_ptr<StreamTransfer> transfer;
    std::unique_ptr<ConsoleRun> youtubeDl;
    std::unique_ptr<PageFetch> page;
};
