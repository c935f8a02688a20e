#pragma once

#include "core/text/StepOutcome.h"

#include <QObject>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches a page's body, decoded from UTF-8 in one piece, driven by the
// network's events. An error page's body counts like any other. Finished
// says "no connection" when nothing could be fetched or nothing came for the
// stall limit of requests, Stopped after Cancel(), and carries the body only
// on success; a body longer than PageSizeLimit is cut there (a title is near
// the start).
inline constexpr qint64 PageSizeLimit = 8 * 1024 * 1024;
class PageFetch : public QObject {
    Q_OBJECT

public:
    explicit PageFetch(QObject *parent = nullptr);
    ~PageFetch() override;

    void Start(const QString &address);
    void Cancel();

signals:
    void Finished(const StepOutcome &outcome, const QString &body);

private:
    void Take();
    void End(const StepOutcome &outcome);

    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply *reply_ = nullptr;
    QByteArray body_;
    bool ended_ = false;
};
