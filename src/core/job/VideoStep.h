#pragma once

#include "core/job/VideoJob.h"
#include "core/text/StepOutcome.h"

#include <QObject>

#include <memory>
#include <vector>

class JobChoices;
class JobFolder;
class ProgressSink;
class StreamProbes;
class Translator;
struct VideoRecord;

// One step of saving a video, in the way of yt-dlp's post-processors: each
// works on the video's record (what it was told, the files it made and what
// is to be deleted) and ends with one Finished. A step that has nothing to
// do for the video is skipped. Steps only signal: the job alone tells the
// window what happens.
class VideoStep : public QObject {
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

protected:
    // Finished, once: a later end of the same step (a Stop after its work
    // was done, a late signal of what it ran) tells nothing.
    void End(const StepOutcome &outcome);
    bool Ended() const { return ended_; }

    // Marks the step stopped, and stops what it runs, whose end then ends
    // the step; with nothing running, the step ends Stopped at once.
    template <typename Run>
    void StopRunning(Run *running)
    {
        stopped_ = true;
        if (running)
            running->Stop();
        else
            End(StepOutcome::Stop());
    }
    bool Stopped() const { return stopped_; }

private:
    bool ended_ = false;
    bool stopped_ = false;
};

using StepChain = std::vector<std::unique_ptr<VideoStep>>;

// What prepares the conversion, in its order: the names of what it makes and
// its inputs, playlists that would take the sign-in cookies elsewhere read
// first (and given none when they would), the cover, the subtitles, and the
// probes of the fetched files that say which streams are copied.
StepChain PreparationChain(const JobChoices &choices, const Translator &translator, StreamProbes &probes);

// The conversion and what finishes its file, in their order: the subtitles
// written into it or beside it, the cut at its chapters, the file put in
// place.
StepChain ConversionChain(ProgressSink &progress);
