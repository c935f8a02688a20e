#pragma once

#include "core/text/StepOutcome.h"

#include <QString>

#include <functional>

class ProgressSink;

// Where the download job shows what it does: the main window implements it.
class JobView {
public:
    virtual ~JobView() = default;
    virtual void SetDownloadEnabled(bool enabled) = 0;
    virtual void SetStopEnabled(bool enabled) = 0;
    // The bar (and the text laid over it).
    virtual ProgressSink &Progress() = 0;
    // The text over the bar, shown empty, or hidden.
    virtual void ShowProgressLabel() = 0;
    virtual void HideProgressLabel() = 0;
    virtual void ShowMessage(const QString &text, JobMessageKind kind) = 0;
    // Plays the sound and calls done when it has ended (at once when it cannot play).
    virtual void PlaySound(const QString &wavPath, std::function<void()> done) = 0;
    // Calls start when the job's conversion may begin: at once, unless a
    // queue has another video converting.
    virtual void WhenConversionMayStart(std::function<void()> start) { start(); }
    // Asked when a video failed in a way that a newer youtube-dl or the
    // JavaScript runtime most often mends: updates them if it may, then
    // calls done with whether youtube-dl is now the newest. False, doing
    // nothing, when it may not (the setting is off, or it updated lately).
    virtual bool MendYoutubeDl(std::function<void(bool newest)> /*done*/) { return false; }
    // The whole video (its id) was saved as a file of file's kind and folder,
    // at saved (that file, or the folder of a split album): remembered, so
    // that a playlist saved again can leave it out.
    virtual void VideoSaved(const QString & /*videoId*/, const QString & /*file*/, const QString & /*saved*/) {}
};
