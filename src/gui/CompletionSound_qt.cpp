/*
 * Plays the sound through Qt without blocking: PlaySoundThen either calls done at once or creates
 * a SoundPlayback that lives on the event loop. The effect's signals and two timers all lead to
 * Finish, which lets only the first of them through.
 */
#include "gui/CompletionSound.h"
#include "gui/SoundInterceptor.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace {
// A sound that never starts or never ends must not hold the window for long.
constexpr int StartLimitMs = 3000;
// Counted from the creation of the playback, not from the moment the sound starts.
constexpr int PlayLimitMs = 30000;
} // namespace

namespace {
// One playing of the sound; it goes when the sound has ended, failed, or run
// out of time, after telling so.
class SoundPlayback : public QObject {
public:
    SoundPlayback(const QString &wavPath, std::function<void()> done) : done_(std::move(done))
    {
        connect(&effect_, &QSoundEffect::statusChanged, this, [this] {
            if (effect_.status() == QSoundEffect::Ready && !started_)
                effect_.play();
            else if (effect_.status() == QSoundEffect::Error)
                Finish();
        });
        // A stop counts as the end only after a start was seen.
        connect(&effect_, &QSoundEffect::playingChanged, this, [this] {
            if (effect_.isPlaying())
                started_ = true;
            else if (started_)
                Finish();
        });
        QTimer::singleShot(StartLimitMs, this, [this] {
            if (!started_)
                Finish();
        });
        QTimer::singleShot(PlayLimitMs, this, [this] { Finish(); });
        effect_.setSource(QUrl::fromLocalFile(wavPath));
        // The source may be ready or failed already, with no status change left to wait for.
        if (effect_.status() == QSoundEffect::Ready)
            effect_.play();
        else if (effect_.status() == QSoundEffect::Error)
            QTimer::singleShot(0, this, [this] { Finish(); });
    }

private:
    void Finish()
    {
        if (!done_)
            return;
        // Moved out and cleared first, so that a second call, from a timer for instance, returns
        // above.
        const std::function<void()> done = std::move(done_);
        done_ = nullptr;
        // Disconnected before stopping, since stopping can signal a change of playing.
        effect_.disconnect(this);
        effect_.stop();
        // Deletion is deferred because this may run inside a signal of the effect, which is a
        // member.
        deleteLater();
        done();
    }

    QSoundEffect effect_;
    bool started_ = false;
    std::function<void()> done_;
};
} // namespace

void PlaySoundThen(const QString &wavPath, std::function<void()> done)
{
    if (HeardByTest(wavPath)) {
        done();
        return;
    }
    if (QMediaDevices::audioOutputs().isEmpty()) {
        done();
        return;
    }
    // Nobody else holds the object: it deletes itself in Finish, at the latest when the play limit
    // runs out.
    new SoundPlayback(wavPath, std::move(done));
}
