#pragma once

#include "core/text/StepOutcome.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

// Reads an HLS playlist, and the variant playlists it lists, to learn
// whether everything it names lies on its own host (same scheme and port).
// FFmpeg matches a cookie's domain as a plain suffix of a host's name, so a
// sign-in cookie handed to it for a playlist would also reach any other host
// whose name ends in the playlist's: it may have them only when nothing
// leads elsewhere. Anything that cannot be read in time or in size, or a
// redirect, counts as elsewhere.
inline constexpr qint64 HlsPlaylistSizeLimit = 4 * 1024 * 1024;
inline constexpr int HlsVariantLimit = 32;
class PlaylistHostCheck : public QObject {
    Q_OBJECT

public:
    explicit PlaylistHostCheck(QObject *parent = nullptr);
    ~PlaylistHostCheck() override;

    // The playlist is asked for with the description's headers, credentials
    // too: they were given for its host.
    void Start(const QString &address, const QList<QPair<QByteArray, QByteArray>> &headers);
    // Finished follows, Stopped, saying elsewhere.
    void Stop();

signals:
    void Finished(const StepOutcome &outcome, bool onlyItsHost);

private:
    void Request(const QUrl &url);
    void Take();
    void Answered();
    bool OnItsHost(const QUrl &url) const;
    void End(bool onlyItsHost);

    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply *reply_ = nullptr;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QUrl playlist_;
    QList<QUrl> toRead_;
    QSet<QUrl> asked_;
    QByteArray body_;
    bool stopped_ = false;
    bool ended_ = false;
    QTimer limit_;
};

// How long the whole check may take; tests shorten it.
int &PlaylistHostCheckLimitMs();
