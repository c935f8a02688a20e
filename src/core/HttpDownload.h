#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

class ProgressSink;
class QNetworkAccessManager;
class QNetworkReply;

enum class TransferOutcome {
    Complete,    // the body was read to its end
    Stopped,     // Stop or the window's close command ended it
    Failed,      // the address could not be opened, the body ended short of its length, or nothing came for too long
    FileError,   // the file could not be created or written: FailureText() says why
};

// Fetches one stream into a file, driven by the network's events: the
// progress moves by bytes and shows the percentage. Unless the outcome is
// Complete, no file is left.
class StreamTransfer : public QObject {
    Q_OBJECT

public:
    StreamTransfer(ProgressSink &progress, QObject *parent = nullptr);
    ~StreamTransfer() override;

    // Begins; Finished comes later, also for an address that cannot be used.
    // The headers go with the request. When the stream is one of several of
    // a job, the bar and label count from the bytes before it, over the
    // job's total (-1: unknown, then up to this stream's announced end).
    void Start(const QString &address, const QString &fileName, const QList<QPair<QByteArray, QByteArray>> &headers = {},
               qint64 bytesBefore = 0, qint64 jobTotal = -1);
    qint64 Received() const { return received_; }
    // Ends the transfer at once (within the read in hand); Finished(Stopped) follows.
    void Stop();

    // Why the file could not be written, naming it and the system's reason.
    const QString &FailureText() const { return failure_; }

signals:
    void Finished(TransferOutcome outcome);

private:
    void Opened();
    void ReadAvailable();
    void ReplyFinished();
    void End(TransferOutcome outcome);
    void FailFile(const char *what, int systemError);

    ProgressSink &progress_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply *reply_ = nullptr;
    QFile file_;
    QByteArray block_;
    void ShowLabel(qint64 count);

    qint64 announced_ = -1;
    qint64 before_ = 0;
    qint64 jobTotal_ = -1;
    qint64 shownTotal_ = 0;
    qint64 received_ = 0;
    int shift_ = 0;
    bool opened_ = false;
    bool created_ = false;
    bool ended_ = false;
    QString failure_;
};

// Whether youtube-dl's output, without its closing line break, is one
// address that the transfer can open.
bool IsStreamAddress(const QString &address);

// The address as youtube-dl printed it, without its closing line break.
QString WithoutTrailingLineBreaks(const QString &address);
