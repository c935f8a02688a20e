#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <vector>

class ConsoleRun;
class VideoStep;
class StreamProbes;
class PageFetch;
class ProgressSink;
class StreamTransfer;

// The objects that run a job's steps, kept together so that a job lets go
// of all of them at once: at its end, later, since one of them may be the
// one whose signal ended it; when it is destroyed, at once, which ends the
// programs they run.
class StepRunners : public QObject {
public:
    StepRunners();
    ~StepRunners() override;

    // The bar's halves for two streams of unknown size, one each: declared
    // first, so that they outlive the transfers that show on them.
    std::unique_ptr<ProgressSink> streamHalves[2];

    // Destroyed from the last up: the steps before and after the transfers go last.
    std::vector<std::unique_ptr<VideoStep>> chain; // the steps before or after it
    std::size_t chainAt = 0;                       // the one under way
    std::unique_ptr<StreamProbes> probes;          // the fetched files'
    std::unique_ptr<StreamTransfer> transfer;
    std::unique_ptr<ConsoleRun> youtubeDl;
    std::unique_ptr<PageFetch> page;
};
