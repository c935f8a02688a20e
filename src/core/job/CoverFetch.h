#pragma once

#include "core/encoder/FileTags.h"
#include "core/text/StepOutcome.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <memory>

class ConsoleRun;
class SmallFetch;

// Fetches the video's cover picture into the job's folder and makes it the
// JPEG the file takes (FFmpeg reads JPEG, PNG or WebP; square for sound
// files). A cover is a nicety: whatever goes wrong, Finished carries an
// empty picture and succeeds, and the job goes on without it.
inline constexpr qint64 CoverSizeLimit = 4 * 1024 * 1024;
class CoverFetch : public QObject {
    Q_OBJECT

public:
    explicit CoverFetch(QObject *parent = nullptr);
    ~CoverFetch() override;

    // Headers that sign in are never sent: the picture's host is not the
    // stream's.
    void Start(const QString &address, const QList<QPair<QByteArray, QByteArray>> &headers, const QString &folder,
               bool square);
    // Ends the fetch or FFmpeg's run; Finished follows, Stopped, with no picture.
    void Stop();

signals:
    void Finished(const StepOutcome &outcome, const CoverPicture &cover);

private:
    void Fetched(const QByteArray &body);
    void Prepared();
    void End(const CoverPicture &cover);

    std::unique_ptr<SmallFetch> fetch_;
    std::unique_ptr<ConsoleRun> encoder_;
    QString folder_;
    bool square_ = false;
    bool stopped_ = false;
    bool ended_ = false;
    QTimer limit_; // the whole fetch and preparation
};

// How long a cover may take, fetch and preparation; tests shorten it.
int &CoverTimeLimitMs();
