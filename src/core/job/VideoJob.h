#pragma once

#include "core/job/VideoLink.h"
#include "core/text/StepOutcome.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class JobChoices;
class JobView;
class Translator;

// The steps of saving one video, in their order.
enum class JobStep {
    Idle,
    Mending, // youtube-dl is updated to try the video once more
    Waiting, // for the service: its limit of requests, to try once more; or its streams served
    Title,
    StreamAddress,
    Transfer,
    ConversionTurn, // fetched, waiting while another video converts
    PlaylistHosts,
    Cover,
    Subtitles, // fetched before the conversion, written into the file after it
    Probe,
    Conversion,
    Chapters, // the converted sound cut into one file per chapter
    Finishing
};

// Whether the step belongs to the conversion (its preparation included).
inline bool IsConversionStep(JobStep step)
{
    return step == JobStep::PlaylistHosts || step == JobStep::Cover || step == JobStep::Subtitles
        || step == JobStep::Probe || step == JobStep::Conversion || step == JobStep::Chapters;
}

// What a queue asks of the job that saves one of its videos: DownloadJob,
// or a stand-in in tests. It shows itself on the view it was given, takes
// its choices from the choices it was given, and tells each step it enters
// and its end.
class VideoJob : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void Start(const WatchLink &link) = 0;
    // Ends the step in hand; Finished follows, with no result.
    virtual void Stop() = 0;
    // The window has closed: the job ends at once.
    virtual void WindowClosed() = 0;
    // The file it made; empty when it made none.
    virtual const QString &Result() const = 0;
    // Whether it took a free name beside a file that had to stay.
    virtual bool ResultRenamed() const = 0;
    // The title its files are named after; empty before it was read.
    virtual const QString &Title() const = 0;
    // How long it waited for the service's limit of requests, in seconds.
    virtual int SecondsWaited() const { return 0; }

signals:
    void StepChanged(JobStep step);
    // Its end as it was told: saved (with a note, perhaps), stopped, or
    // failed, with the kind of failure.
    void Finished(const StepOutcome &outcome);
};

// Makes the job for one video of a queue.
using VideoJobFactory =
    std::function<std::unique_ptr<VideoJob>(JobView &view, const JobChoices &choices, const Translator &translator)>;
