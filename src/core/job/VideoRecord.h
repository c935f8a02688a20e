#pragma once

#include "core/encoder/FileTags.h"
#include "core/encoder/OutputProfiles.h"
#include "core/encoder/StreamCopy.h"
#include "core/encoder/SubtitleArguments.h"
#include "core/job/SubtitleTracks.h"
#include "core/job/VideoLink.h"
#include "core/job/VideoPart.h"
#include "core/youtubedl/JsRuntime.h"
#include "core/youtubedl/VideoDescription.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>

// What a job learns and makes of the video in hand, from its link to the
// saved file. Each try begins with a new record, so nothing of an earlier
// try is carried over by a field someone forgot to reset.
struct VideoRecord {
    VideoRecord() = default;
    explicit VideoRecord(WatchLink watchLink) : link(std::move(watchLink)) {}

    WatchLink link;
    VideoPart part;         // what of the video is saved
    bool readsPart = false; // FFmpeg reads the short part from the service itself
    QString title;          // what the files are named after
    JsRuntime runtime;      // what youtube-dl was given
    QStringList youtubeDlArguments;
    VideoDescription description;
    bool askedAgain = false;     // youtube-dl was asked once more for a changed profile
    bool addressRenewed = false; // ... or for new addresses of expired streams

    QStringList downloads; // one file per stream fetched, in the description's order
    qint64 fetchedBytes = 0;
    int retryAfter = 0; // the pause the service asked for when it refused (429), in seconds

    // Fixed when the conversion starts: a change of the lists meanwhile
    // applies to the next job.
    OutputProfile profile;
    int volume = 0;
    QList<EncoderInput> inputs;
    FileTagging tagging; // what the file says of the video
    CopyChoice copies;   // the fetched streams that already fit the profile

    // The subtitles still to fetch, those fetched, those the file goes without.
    QList<SubtitleTrack> subtitlesToFetch;
    QList<SubtitleFile> subtitles;
    QList<MissingSubtitle> subtitlesMissing;

    QString partial;               // what FFmpeg writes
    QString output;                // what the partial file becomes on success
    QList<VideoChapter> splitInto; // the chapters that become files of their own
    QString albumFolder;           // where they go, named as output without its extension
    QString result;                // output (or albumFolder), once it is there
    QStringList toDelete;          // what the finishing steps no longer need, deleted once the video is saved
    bool renamed = false;          // a free name was taken beside a file that had to stay
};
