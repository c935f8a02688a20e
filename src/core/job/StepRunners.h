#pragma once

#include <QObject>

#include <memory>
#include <vector>

class VideoStep;
class StreamProbes;
class PageFetch;

// The objects that run a job's steps, kept together so that a job lets go
// of all of them at once: at its end, later, since one of them may be the
// one whose signal ended it; when it is destroyed, at once, which ends the
// programs they run.
class StepRunners : public QObject {
public:
    StepRunners();
    ~StepRunners() override;

    // The steps under way (the transfers, those before the conversion or the
    // conversion and after it), and the one running.
    std::vector<std::unique_ptr<VideoStep>> chain;
    std::size_t chainAt = 0;
    std::unique_ptr<StreamProbes> probes; // the fetched files'
    std::unique_ptr<PageFetch> page;
};
