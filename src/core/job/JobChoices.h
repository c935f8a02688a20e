#pragma once

#include "core/encoder/OutputProfiles.h"
#include "core/youtubedl/SubtitleChoice.h"

#include <QString>

// What the job reads from the window, at the steps that read them: the
// folder at the start and again when the conversion starts, the profile when
// youtube-dl is asked and again with the volume when the conversion starts,
// the sound choice at the end.
class JobChoices {
public:
    virtual ~JobChoices() = default;
    virtual QString OutputFolder() const = 0;
    virtual const OutputProfile &Profile() const = 0;
    virtual int VolumeIndex() const = 0;
    virtual bool PlaySoundWhenDone() const = 0;
    // The browser whose cookies youtube-dl may use ("firefox" ...); empty: none.
    virtual QString CookiesBrowser() const = 0;
    // The JavaScript runtime named in the settings (a path); empty: the one
    // found on the system or our own.
    virtual QString JsRuntimeChoice() const { return {}; }
    // Whether the file gets the video's title, artist, date, page and cover.
    virtual bool WriteTags() const { return true; }
    // Whether every stream is encoded with the profile's settings, even one
    // that already is what the profile makes (slower).
    virtual bool AlwaysEncode() const { return false; }
    // The part of the video to save, as typed: "h:mm:ss", "m:ss" or seconds;
    // empty: from the start, to the end.
    virtual QString PartFrom() const { return {}; }
    virtual QString PartTo() const { return {}; }
    // Which subtitles the file takes, and the languages wanted, in order.
    virtual SubtitleKind Subtitles() const { return SubtitleKind::None; }
    virtual QStringList SubtitleLanguages() const { return {}; }
    // Whether a sound profile's file is cut into one file per chapter, in a
    // folder named after the video.
    virtual bool OneFilePerChapter() const { return false; }
    // Whether a file must stay as it is (a queue's own result of this run):
    // the job then saves beside it under a free name.
    virtual bool KeepsFile(const QString &) const { return false; }
};
