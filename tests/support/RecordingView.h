/*
 * Stands in for the window in tests by storing what it is told in public fields and answering from
 * others. A test sets the choice fields before or during a run, and reads the recorded ones
 * afterwards. Nothing is checked or cleared between jobs, so messages and sounds pile up over the
 * life of the object.
 */
#pragma once

#include "core/job/JobChoices.h"
#include "core/job/JobView.h"
#include "CoreTestSupport.h"
#include "TestProfiles.h"

#include <QStringList>
#include <QTimer>

#include <functional>

namespace testsupport {

// The window as a job or a queue sees it: what it was shown, and the
// choices it reads.
class RecordingView : public JobView, public JobChoices {
public:
    RecordedProgress progress;
    QStringList messages;
    // Runs parallel to messages: the kind at an index belongs to the text at that index, as
    // ShowMessage appends to both.
    QList<JobMessageKind> kinds;
    bool downloadEnabled = true, stopEnabled = false, labelShown = false;
    QStringList sounds;
    QString folder;
    // A copy of its own, so a test may alter it without touching the shared profile. Profile()
    // hands out a reference to this field, and a later change shows through it.
    OutputProfile profile = Mp3Profile();
    int volume = 0;
    bool sound = true;
    QString cookies;
    QString jsRuntime;
    bool tags = true;
    bool alwaysEncode = false;
    SubtitleKind subtitleKind = SubtitleKind::None;
    QString partFrom, partTo;
    bool oneFilePerChapter = false;
    QStringList subtitleLanguages;
    // What updating youtube-dl for a failed video does; none: it may not.
    std::function<bool(std::function<void(bool newest)>)> mend;

    void SetDownloadEnabled(bool enabled) override { downloadEnabled = enabled; }
    void SetStopEnabled(bool enabled) override { stopEnabled = enabled; }
    ProgressSink &Progress() override { return progress; }
    void ShowProgressLabel() override { labelShown = true; }
    void HideProgressLabel() override { labelShown = false; }
    void ShowMessage(const QString &text, JobMessageKind kind) override
    {
        messages << text;
        kinds << kind;
    }
    void PlaySound(const QString &wavPath, std::function<void()> done) override
    {
        sounds << wavPath;
        // No sound plays; done runs from the event loop about 50 ms later, never inside this call.
        // A test that waits for it must keep the event loop running in this thread.
        QTimer::singleShot(50, std::move(done));
    }
    // With mend unset the answer is false and done is dropped uncalled. Otherwise mend owns done
    // and decides both the answer and when to call it.
    bool MendYoutubeDl(std::function<void(bool newest)> done) override { return mend && mend(std::move(done)); }
    QString OutputFolder() const override { return folder; }
    const OutputProfile &Profile() const override { return profile; }
    int VolumeIndex() const override { return volume; }
    bool PlaySoundWhenDone() const override { return sound; }
    QString CookiesBrowser() const override { return cookies; }
    QString JsRuntimeChoice() const override { return jsRuntime; }
    bool WriteTags() const override { return tags; }
    bool AlwaysEncode() const override { return alwaysEncode; }
    SubtitleKind Subtitles() const override { return subtitleKind; }
    QString PartFrom() const override { return partFrom; }
    QString PartTo() const override { return partTo; }
    bool OneFilePerChapter() const override { return oneFilePerChapter; }
    QStringList SubtitleLanguages() const override { return subtitleLanguages; }
};

} // namespace testsupport
