#pragma once

#include "core/base/Text.h"
#include "core/text/LanguagePack.h"
#include "core/text/StepOutcome.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <memory>

class ProgressSink;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// Fetches one stream into a file, driven by the network's events: the
// progress moves by bytes and shows the percentage. Never loses a byte it
// has written, never keeps a wrong one: a connection that drops, stalls or
// ends short is reopened from the bytes written (Range with If-Range, its
// start and total checked; a server that ignores it or names another total
// means a restart from zero), a busy server (429,
// 5xx) is asked again after a pause, up to ten tries in a row that bring no
// new byte (a drop after new bytes is resumed at once); an answer that is no
// stream (403, 404, 410 ...) is never written. When a piece size is given,
// the stream is asked for in pieces no larger. Sign-in headers are not sent
// on to another host that a redirect names. Unless the outcome is Complete,
// no file is left.
class StreamTransfer : public QObject {
    Q_OBJECT

public:
    StreamTransfer(ProgressSink &progress, QObject *parent = nullptr);
    ~StreamTransfer() override;

    // What the label says while a try waits for its pause to end.
    void SetRetryText(const QString &text) { retryText_ = text; }
    // The names of the units of the sizes in the label.
    void SetSizeUnits(const SizeUnits &units) { units_ = units; }
    // The longest pause between tries, in units (seconds); a server's
    // Retry-After beyond it is cut to it. An hour unless told.
    void SetLongestPause(int units) { longestPause_ = units; }
    // The most units all pauses for the server's asking (429, Retry-After)
    // may take together; a pause is cut to what is left, and once none is
    // left such a refusal ends the transfer. Unbounded unless told.
    void SetWaitBudget(int units) { waitBudget_ = units; }

    // Begins; Finished comes later, also for an address that cannot be used.
    // The headers go with every request. When the stream is one of several
    // of a job, the bar and label count from the bytes before it, over the
    // job's total (-1: unknown, then up to this stream's own end); the total
    // holds this stream's estimated size, which the length the server
    // announces replaces.
    void Start(const QString &address, const QString &fileName,
               const QList<QPair<QByteArray, QByteArray>> &headers = {}, qint64 bytesBefore = 0, qint64 jobTotal = -1,
               qint64 pieceSize = 0, qint64 estimate = -1);
    // Ends the transfer at once (within the read in hand, or its pause).
    void Stop();
    // From now on, a refusal (403, 410) after bytes of the stream arrived,
    // as when its address expires, is told by AddressExpired instead of
    // ending the transfer: Renew then gives a new address of the stream.
    void RenewExpiredAddress() { renewable_ = true; }
    // Goes on from the byte reached, at the new address with its headers
    // (the same version of the stream, else from zero); an empty address
    // ends the transfer with the refusal. Once per transfer.
    void Renew(const QString &address, const QList<QPair<QByteArray, QByteArray>> &headers);

    qint64 Received() const { return written_; }
    // The last HTTP status the server answered with; 0 before any.
    int LastStatus() const { return lastStatus_; }
    // The pause in seconds that the server's last Retry-After asked for; 0: none.
    int RetryAfter() const { return retryAfter_; }
    // The units paused so far for the server's asking.
    int WaitedForServer() const { return waited_; }

signals:
    // Failed: the address could not be used or the tries ran out ("Cannot
    // download this video"), the server refused the stream (its status and
    // what it means), or the file could not be made or written (an Error).
    void Finished(const StepOutcome &outcome);
    // The address expired mid-way: the transfer waits for Renew.
    void AddressExpired();

private:
    void Request();
    void Send(const QUrl &target);
    void Answered();
    void FollowRedirect();
    void ReadAvailable();
    void ReplyFinished();
    void TryAgain(int pauseSeconds = 0, bool serverAsked = false);
    void Restart();
    void EmptyFile();
    void DropReply();
    void ShowLabel(qint64 count);
    void TakeAnnouncedLength();
    void SetBar();
    void End(const StepOutcome &outcome);
    void FailFile(bool creating, int systemError);

    ProgressSink &progress_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply *reply_ = nullptr;
    QTimer pause_;
    QTimer gathering_;
    QFile file_;
    QByteArray block_;
    QString url_;
    int redirects_ = 0;    // followed for the request in hand
    QByteArray validator_; // ETag or Last-Modified of the stream being resumed
    QList<QPair<QByteArray, QByteArray>> headers_;
    QString retryText_;
    qint64 pieceSize_ = 0;
    qint64 written_ = 0;  // bytes in the file: where the next request starts
    qint64 furthest_ = 0; // the most bytes this version of the file has held: tries beyond it are progress
    bool emptiedThisTry_ = false;
    qint64 length_ = -1;      // the stream's whole length, once a server has told it
    qint64 replyStart_ = 0;   // where the reply in hand started
    qint64 replyLength_ = -1; // what it announced
    qint64 before_ = 0;
    qint64 jobTotal_ = -1;
    qint64 estimate_ = -1; // this stream's part of jobTotal_
    qint64 shownTotal_ = 0;
    int shift_ = 0;
    int tries_ = 0;
    int longestPause_ = 3600;
    int lastStatus_ = 0;
    int retryAfter_ = 0;
    int waitBudget_ = -1; // -1: unbounded
    int waited_ = 0;
    bool ranged_ = false;   // the request in hand asked for a range
    bool accepted_ = false; // the reply in hand is the stream
    bool barSet_ = false;
    bool created_ = false;
    bool acceptsRanges_ = false;
    bool ended_ = false;
    bool renewable_ = false;
    bool awaitingAddress_ = false;
    StepOutcome expiry_; // the refusal told when no new address comes
    SizeUnits units_;
};

// The longest a transfer keeps trying a stream, and the unit of its pauses
// (1, 2, 4 ... units, at most 30): a second; tests shorten it.
inline constexpr int TransferTries = 10;
int &RetryPauseUnitMs();

// What an HTTP status that ends a transfer usually means, for a person: the
// text to translate (its %1 the status), and the English one.
const LanguageText &RefusalTextFor(int status);
QString RefusalText(int status);
