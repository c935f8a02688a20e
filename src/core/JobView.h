#pragma once

#include <QString>

#include <functional>

class ProgressSink;

// How a job's message is shown: a warning, an error of the system (a file
// that cannot be written), or a warning whose cause a newer youtube-dl most
// often mends, shown with the offer to update it.
// OutdatedYoutubeDl and MissingJsRuntime offer to update youtube-dl (which
// also fetches the runtime).
enum class JobMessageKind { Warning, Error, OutdatedYoutubeDl, MissingJsRuntime };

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
};

// What the job reads from the window, at the steps that read them: the
// folder at the start and again when the conversion starts, the profile when
// youtube-dl is asked and again with the volume when the conversion starts,
// the sound choice at the end.
class JobChoices {
public:
    virtual ~JobChoices() = default;
    virtual QString OutputFolder() const = 0;
    virtual int ProfileIndex() const = 0;
    virtual int VolumeIndex() const = 0;
    virtual bool PlaySoundWhenDone() const = 0;
    // The browser whose cookies youtube-dl may use ("firefox" ...); empty: none.
    virtual QString CookiesBrowser() const = 0;
    // The JavaScript runtime named in the settings (a path); empty: the one
    // found on the system or our own.
    virtual QString JsRuntimeChoice() const { return {}; }
};
