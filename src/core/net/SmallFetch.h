#pragma once

#include "core/text/LanguagePack.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches a small file whole into memory, bounded in size and time: a
// subtitle track, a picture. Headers that sign in are never sent (the
// file's host is seldom the stream's), a redirect never leads from https
// to http. Finished carries the body of a 200 answer, else nothing.
class SmallFetch : public QObject {
    Q_OBJECT

public:
    explicit SmallFetch(QObject *parent = nullptr);
    ~SmallFetch() override;

    void Start(const QString &address, const QList<QPair<QByteArray, QByteArray>> &headers, qint64 sizeLimit,
               int timeLimitMs);
    // Ends the fetch; Finished follows with nothing.
    void Stop();
    // Why the fetch brought nothing: the server's answer, the network's
    // error, the size or the time limit; empty when it brought the body (an
    // empty one too) or was stopped.
    const Message &Failure() const { return failure_; }

signals:
    void Finished(const QByteArray &body);

private:
    void Take();
    void Fetched();
    void End(const QByteArray &body, const Message &failure = {});

    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply *reply_ = nullptr;
    QByteArray body_;
    qint64 sizeLimit_ = 0;
    int timeLimitMs_ = 0;
    Message failure_;
    bool ended_ = false;
    QTimer limit_;
};
