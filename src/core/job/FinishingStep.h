#pragma once

#include "core/job/VideoJob.h"
#include "core/text/StepOutcome.h"

#include <QObject>

#include <memory>
#include <vector>

class JobFolder;
class ProgressSink;
struct VideoRecord;

// One of the steps that finish the converted file, in the way of yt-dlp's
// post-processors: each works on the video's record (the partial file, the
// names it becomes, what it made and what is to be deleted) and ends with
// one Finished. A step that has nothing to do for the video is skipped.
// Steps only signal: the job alone tells the window what happens.
class FinishingStep : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // What the job tells while the step runs.
    virtual JobStep Step() const = 0;
    virtual bool Applies(const VideoRecord &video) const = 0;
    // The record stays the job's, and in place, until Finished has come.
    virtual void Start(VideoRecord &video, JobFolder &folder) = 0;
    // Ends the step at once; Finished follows, Stopped. Before Start, it
    // comes within the call.
    virtual void Stop() = 0;

signals:
    void Finished(const StepOutcome &outcome);
};

// The finishing steps in their order: the subtitles written into the file or
// beside it, the file cut at its chapters, the file put in place.
std::vector<std::unique_ptr<FinishingStep>> FinishingChain(ProgressSink &progress);
