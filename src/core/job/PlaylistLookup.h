#pragma once

#include "core/job/PlaylistDescription.h"
#include "core/text/LanguagePack.h"

#include <QObject>
#include <QString>

#include <memory>

class ConsoleRun;

// Asks youtube-dl which videos a playlist holds, without looking into them.
class PlaylistLookup : public QObject {
    Q_OBJECT

public:
    explicit PlaylistLookup(QObject *parent = nullptr);
    ~PlaylistLookup() override;

    void Start(const QString &link, const QString &cookiesBrowser);
    // Ends youtube-dl; Finished follows with nothing to tell.
    void Stop();
    bool Running() const { return running_; }

signals:
    // From the event loop, once per Start: why there is no playlist (empty
    // when there is one, and after a Stop) and what it holds.
    void Finished(const Message &failure, const PlaylistDescription &playlist);

private:
    void Answered(const QString &output);

    std::unique_ptr<ConsoleRun> youtubeDl_;
    bool running_ = false;
    bool stopped_ = false;
};
