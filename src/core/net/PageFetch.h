#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches a page's body, decoded from UTF-8 in one piece, driven by the
// network's events. An error page's body counts like any other. Finished
// carries empty text when nothing could be fetched, when nothing came for
// the stall limit of requests, or after Cancel(); a body longer than
// PageSizeLimit is cut there (a title is near the start).
inline constexpr qint64 PageSizeLimit = 8 * 1024 * 1024;
class PageFetch : public QObject {
    Q_OBJECT

public:
    explicit PageFetch(QObject *parent = nullptr);
    ~PageFetch() override;

    void Start(const QString &address);
    void Cancel();

signals:
    void Finished(const QString &body);

private:
    void Take();
    void End(const QString &body);

    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply *reply_ = nullptr;
    QByteArray body_;
    bool ended_ = false;
};
