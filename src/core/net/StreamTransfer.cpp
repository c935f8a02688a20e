#include "core/net/StreamTransfer.h"

#include "core/base/ProgressPercent.h"
#include "core/base/ProgressSink.h"
#include "core/net/HttpRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace {

// The label's rule was made for reads of 2050 bytes: after each, a total
// that is a multiple of 4000 refreshes it. The real reads are far larger, so
// the rule runs over logical 2050-byte steps.
constexpr qint64 LogicalReadSize = 2050;
constexpr qint64 RefreshEvery = 4000;
// Both multiples at once, the only refresh points while data keeps coming.
constexpr qint64 RefreshStep = 164000;
// One read from the network, and the reply's bounded buffer: memory stays
// flat whatever the stream's size.
constexpr qint64 BlockSize = 256 * 1024;
constexpr qint64 NetworkBufferSize = 1024 * 1024;
// How long small bursts are gathered before they are read.
constexpr int GatherMs = 5;
// Redirects followed for one request, as browsers allow.
constexpr int MaxRedirects = 20;

bool IsRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The connection failed, as opposed to an answer with an error status, whose
// body is read like any other.
bool EndedByNetworkError(QNetworkReply::NetworkError error)
{
    const bool errorStatus =
        (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return error != QNetworkReply::NoError && !errorStatus;
}

// The address as youtube-dl printed it, without its closing line break.
QString WithoutTrailingLineBreaks(const QString &address)
{
    QString trimmed = address;
    while (trimmed.endsWith(QLatin1Char('\n')) || trimmed.endsWith(QLatin1Char('\r')))
        trimmed.chop(1);
    return trimmed;
}

// The address as one http(s) URL with a host; empty when it is not one.
QUrl StreamUrl(const QString &address)
{
    const QUrl url(WithoutTrailingLineBreaks(address), QUrl::StrictMode);
    const bool usable = url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"));
    return usable ? url : QUrl();
}

// The bar counts in units of 2^shift bytes, so that a stream of any length
// up to 2^63 bytes fits its int range.
int BarShift(qint64 length)
{
    int shift = 0;
    while ((length >> shift) > std::numeric_limits<int>::max())
        ++shift;
    return shift;
}

// Whether the address, without its closing line break, is one that the
// transfer can open.
bool IsStreamAddress(const QString &address)
{
    return !StreamUrl(address).isEmpty();
}

} // namespace

int &RetryPauseUnitMs()
{
    static int unit = 1000;
    return unit;
}

const LanguageText &RefusalTextFor(int status)
{
    if (status == 403)
        return Texts::StreamRefused;
    if (status == 404 || status == 410)
        return Texts::StreamGone;
    if (status == 429)
        return Texts::StreamTooManyRequests;
    return Texts::StreamNotSent;
}

QString RefusalText(int status)
{
    return FilledText(RefusalTextFor(status).defaultText, {QString::number(status)});
}

StreamTransfer::StreamTransfer(ProgressSink &progress, QObject *parent)
    : QObject(parent), progress_(progress), block_(BlockSize, Qt::Uninitialized)
{
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, &StreamTransfer::Request);
    gathering_.setSingleShot(true);
    gathering_.setTimerType(Qt::PreciseTimer);
    connect(&gathering_, &QTimer::timeout, this, &StreamTransfer::ReadAvailable);
}

StreamTransfer::~StreamTransfer()
{
    DropReply();
    if (file_.isOpen()) {
        file_.close();
        file_.remove();
    }
}

void StreamTransfer::Start(const QString &address, const QString &fileName,
                           const QList<QPair<QByteArray, QByteArray>> &headers, qint64 bytesBefore, qint64 jobTotal,
                           qint64 pieceSize, qint64 estimate)
{
    file_.setFileName(fileName);
    before_ = bytesBefore;
    jobTotal_ = jobTotal;
    estimate_ = estimate;
    headers_ = headers;
    pieceSize_ = pieceSize;
    const QUrl url = StreamUrl(address);
    if (url.isEmpty()) {
        // Told from the event loop, as every other end.
        QTimer::singleShot(0, this, [this] { End(StepOutcome::Sentence({Texts::CannotDownload})); });
        return;
    }
    url_ = url.toString();
    UseSystemProxy();
    manager_ = std::make_unique<QNetworkAccessManager>();
    Request();
}

void StreamTransfer::Stop()
{
    End(StepOutcome::Stop());
}

void StreamTransfer::Renew(const QString &address, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    if (ended_ || !awaitingAddress_)
        return;
    awaitingAddress_ = false;
    const QUrl url = StreamUrl(address);
    if (url.isEmpty()) {
        End(expiry_);
        return;
    }
    url_ = url.toString();
    headers_ = headers;
    tries_ = 0;
    Request();
}

void StreamTransfer::Request()
{
    if (ended_)
        return;
    redirects_ = 0;
    Send(QUrl(url_));
}

void StreamTransfer::Send(const QUrl &target)
{
    QNetworkRequest request = MakeOriginRequest(target);
    // Redirects are followed here, so that sign-in headers stay with their host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const bool sameHost = target.host().compare(QUrl(url_).host(), Qt::CaseInsensitive) == 0;
    for (const auto &[name, value] : headers_) {
        if (sameHost || !IsCredentialHeader(name))
            request.setRawHeader(name, value);
    }
    // From the bytes already written, in pieces when the service wants them
    // (each between 95% and 100% of the size, as yt-dlp asks).
    ranged_ = pieceSize_ > 0 || written_ > 0;
    if (ranged_) {
        QByteArray range = "bytes=" + QByteArray::number(written_) + '-';
        if (pieceSize_ > 0) {
            const qint64 piece = std::max<qint64>(pieceSize_ * (95 + QRandomGenerator::global()->bounded(6)) / 100, 1);
            range += QByteArray::number(written_ + piece - 1);
        }
        request.setRawHeader("Range", range);
        // The rest of the same version of the stream, or all of another.
        if (written_ > 0 && !validator_.isEmpty())
            request.setRawHeader("If-Range", validator_);
    }
    accepted_ = false;
    replyStart_ = written_;
    replyLength_ = -1;
    reply_ = manager_->get(request);
    reply_->setReadBufferSize(NetworkBufferSize);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &StreamTransfer::Answered);
    connect(reply_, &QNetworkReply::readyRead, this, &StreamTransfer::ReadAvailable);
    connect(reply_, &QNetworkReply::finished, this, &StreamTransfer::ReplyFinished);
}

// The final server's answer (a redirect being followed is not that answer
// yet): whether what follows is the stream, and from where.
void StreamTransfer::Answered()
{
    if (ended_ || accepted_ || !reply_)
        return;
    const QVariant statusAttribute = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        return;
    const int status = statusAttribute.toInt();
    if (IsRedirectStatus(status)) {
        FollowRedirect();
        return;
    }
    lastStatus_ = status;
    const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
    replyLength_ = announced.isValid() ? announced.toLongLong() : -1;
    if (status == 206 && ranged_) {
        // "bytes first-last/total": the first byte must be the one we asked for.
        static const QRegularExpression contentRange(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
        const QRegularExpressionMatch match =
            contentRange.match(QString::fromLatin1(reply_->rawHeader("Content-Range")).trimmed());
        // Another total is another version of the stream: its tail does not
        // belong after our head.
        const bool otherTotal = match.hasMatch() && match.captured(3) != QLatin1String("*") && length_ >= 0
            && match.captured(3).toLongLong() != length_;
        if (!match.hasMatch() || match.captured(1).toLongLong() != written_ || otherTotal) {
            Restart();
            return;
        }
        if (match.captured(3) != QLatin1String("*"))
            length_ = match.captured(3).toLongLong();
    } else if (status == 416 && ranged_ && written_ > 0) {
        // Nothing past what we have: the stream was whole, when the server's length agrees.
        const QByteArray range = reply_->rawHeader("Content-Range");
        const qint64 total = range.startsWith("bytes */") ? range.mid(8).toLongLong() : -1;
        if (total == written_ || (total < 0 && length_ < 0) || length_ == written_) {
            length_ = written_;
            DropReply();
            End(StepOutcome::Success());
        } else {
            Restart();
        }
        return;
    } else if (status >= 200 && status < 300) {
        // The whole stream, also when a range was asked for and ignored.
        if (written_ > 0) {
            EmptyFile();
            replyStart_ = 0;
        }
        length_ = replyLength_;
        validator_.clear();
    } else if (status == 429 || status >= 500) {
        retryAfter_ = std::clamp(reply_->rawHeader("Retry-After").trimmed().toInt(), 0, longestPause_);
        DropReply();
        TryAgain(retryAfter_, status == 429 || retryAfter_ > 0);
        return;
    } else {
        DropReply();
        const StepOutcome refusal = StepOutcome::Failure({RefusalTextFor(status), {QString::number(status)}});
        if ((status == 403 || status == 410) && written_ > 0 && renewable_) {
            renewable_ = false;
            awaitingAddress_ = true;
            expiry_ = refusal;
            emit AddressExpired();
            return;
        }
        End(refusal);
        return;
    }
    acceptsRanges_ =
        acceptsRanges_ || reply_->rawHeader("Accept-Ranges").trimmed().toLower() == "bytes" || status == 206;
    if (validator_.isEmpty()) {
        // If-Range takes a strong ETag only; else the date of the version.
        const QByteArray etag = reply_->rawHeader("ETag").trimmed();
        validator_ = !etag.isEmpty() && !etag.startsWith("W/") ? etag : reply_->rawHeader("Last-Modified").trimmed();
    }
    if (!file_.isOpen()) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            FailFile(true, 0);
            return;
        }
        created_ = true;
    }
    accepted_ = true;
    TakeAnnouncedLength();
    SetBar();
}

void StreamTransfer::TakeAnnouncedLength()
{
    // youtube-dl's estimate of the size is only that: the bar ends full.
    if (jobTotal_ < 0 || estimate_ < 0 || length_ < 0 || length_ == estimate_)
        return;
    jobTotal_ += length_ - estimate_;
    estimate_ = length_;
    barSet_ = false;
}

void StreamTransfer::FollowRedirect()
{
    const QUrl from = reply_->url();
    const QUrl next = from.resolved(QUrl::fromEncoded(reply_->rawHeader("Location").trimmed()));
    DropReply();
    const bool lessSafe = from.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
    if (!IsStreamAddress(next.toString()) || lessSafe || ++redirects_ > MaxRedirects) {
        End(StepOutcome::Sentence({Texts::CannotDownload}));
        return;
    }
    Send(next);
}

void StreamTransfer::SetBar()
{
    // The bar's range, once a length is known: the job's total, else this
    // stream's length after the bytes before it.
    if (barSet_ && jobTotal_ >= 0)
        return;
    const qint64 total = jobTotal_ >= 0 ? jobTotal_ : (length_ >= 0 ? before_ + length_ : -1);
    shownTotal_ = std::max<qint64>(total, 0);
    shift_ = BarShift(shownTotal_);
    if (total >= 0)
        progress_.SetMaximum(static_cast<int>(total >> shift_));
    barSet_ = true;
}

void StreamTransfer::ReadAvailable()
{
    Answered();
    // A reply that timed out is closed, with nothing left to read.
    if (ended_ || !accepted_ || !reply_ || !reply_->isOpen())
        return;
    // Small bursts are gathered for a few milliseconds into one read and one
    // write: a slow stream costs far fewer wake-ups. A full block, or the
    // reply's end, is read at once.
    if (reply_->bytesAvailable() < BlockSize && !reply_->isFinished() && !gathering_.isActive() && sender() == reply_) {
        gathering_.start(GatherMs);
        return;
    }
    gathering_.stop();
    for (;;) {
        // Taking what is there frees the reply's bounded buffer; Qt only
        // fetches more from the network once that has happened.
        const qint64 got = reply_->read(block_.data(), BlockSize);
        if (got <= 0)
            return;
        errno = 0;
        if (file_.write(block_.constData(), got) != got) {
            FailFile(false, errno);
            return;
        }
        // Counted over all the job's streams together.
        const qint64 before = before_ + written_;
        written_ += got;
        const qint64 now = before_ + written_;
        progress_.SetPosition(std::min(static_cast<int>(now >> shift_), progress_.Maximum()));
        // The label at every count where the 2050-byte rule refreshes it.
        for (qint64 count = (before / RefreshStep + 1) * RefreshStep; count <= now; count += RefreshStep)
            ShowLabel(count);
        // Stop or close may have come through the progress.
        if (ended_)
            return;
    }
}

void StreamTransfer::ReplyFinished()
{
    if (ended_ || !reply_)
        return;
    Answered();
    if (ended_ || !reply_)
        return;
    if (!accepted_) {
        // No answer at all: refused, dropped or stalled before a status.
        const bool refused = reply_->error() == QNetworkReply::ConnectionRefusedError
            || reply_->error() == QNetworkReply::HostNotFoundError;
        DropReply();
        if (refused && written_ == 0)
            End(StepOutcome::Sentence({Texts::CannotDownload}));
        else
            TryAgain();
        return;
    }
    ReadAvailable();
    if (ended_ || !reply_)
        return;
    const qint64 got = written_ - replyStart_;
    const bool cut = (replyLength_ >= 0 && got < replyLength_) || EndedByNetworkError(reply_->error());
    DropReply();
    if (cut) {
        TryAgain();
        return;
    }
    // A piece is done; the stream when its length is reached, or when a
    // piece came back short of what was asked.
    const bool more = ranged_ && pieceSize_ > 0 && (length_ < 0 ? got > 0 : written_ < length_);
    // A body without a length may have been cut where nothing tells it (a
    // chunked body whose connection broke): a server that takes ranges is
    // asked for what follows, and says there is nothing (416). Once that
    // question brought nothing new, the body is taken as whole.
    const bool unconfirmed = length_ < 0 && acceptsRanges_ && got > 0 && written_ > furthest_ && !emptiedThisTry_;
    if (more || unconfirmed) {
        // A request that brings nothing new counts as a try, paced and limited.
        TryAgain();
        return;
    }
    if (!file_.flush()) {
        FailFile(false, 0);
        return;
    }
    // The body has ended at this total: a short last read, then the read
    // that finds nothing more.
    const qint64 total = before_ + written_;
    if (total % LogicalReadSize != 0 && total % RefreshEvery == 0)
        ShowLabel(total);
    if (total % RefreshEvery == 0)
        ShowLabel(total);
    End(StepOutcome::Success());
}

void StreamTransfer::TryAgain(int pauseSeconds, bool serverAsked)
{
    // A try that brought bytes never had before counts as progress: the next
    // one follows at once and the count starts again, so a long stream on a
    // flaky network arrives however often it drops. Tries that bring nothing
    // new are counted and paced.
    // A try that emptied the file brought a new version, never progress: a
    // server that ignores ranges and cuts at the same place each time would
    // otherwise be asked for ever.
    const bool advanced = written_ > furthest_ && !emptiedThisTry_;
    emptiedThisTry_ = false;
    furthest_ = std::max(furthest_, written_);
    if (advanced && pauseSeconds == 0) {
        tries_ = 0;
        Request();
        return;
    }
    // 1, 2, 4 ... units, at most 30; the server's Retry-After when it gave
    // one; what its asking may still take, when that is bounded.
    int units = std::min(pauseSeconds > 0 ? pauseSeconds : std::min(1 << std::min(tries_, 5), 30), longestPause_);
    if (serverAsked && waitBudget_ >= 0)
        units = std::min(units, waitBudget_ - waited_);
    if (++tries_ >= TransferTries || (serverAsked && units <= 0)) {
        const bool told = lastStatus_ == 429 || lastStatus_ >= 500;
        End(told ? StepOutcome::Failure({RefusalTextFor(lastStatus_), {QString::number(lastStatus_)}})
                 : StepOutcome::Sentence({Texts::CannotDownload}));
        return;
    }
    if (serverAsked)
        waited_ += units;
    if (!retryText_.isEmpty())
        progress_.ShowText(retryText_);
    pause_.start(units * RetryPauseUnitMs());
}

void StreamTransfer::Restart()
{
    // A server that does not answer from where we are: from zero, the file emptied.
    DropReply();
    EmptyFile();
    length_ = -1;
    validator_.clear();
    TryAgain();
}

void StreamTransfer::EmptyFile()
{
    // A new version of the stream: its pieces are progress again from the first.
    file_.resize(0);
    file_.seek(0);
    written_ = 0;
    furthest_ = 0;
    emptiedThisTry_ = true;
}

void StreamTransfer::DropReply()
{
    if (!reply_)
        return;
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
}

void StreamTransfer::ShowLabel(qint64 count)
{
    // The bar stood at the count then, kept within its maximum.
    const int position = std::min(static_cast<int>(count >> shift_), progress_.Maximum());
    progress_.ShowText(ProgressPercentText(position, progress_.Maximum(), count, shownTotal_, units_));
}

void StreamTransfer::FailFile(bool creating, int systemError)
{
    // QFile says "Unknown error" for a write that the system cut short.
    const QString reason = systemError != 0 ? qt_error_string(systemError) : file_.errorString();
    End(StepOutcome::Sentence({creating ? Texts::CannotCreateFile : Texts::CannotWriteFile, {file_.fileName(), reason}},
                              JobMessageKind::Error));
}

void StreamTransfer::End(const StepOutcome &outcome)
{
    if (ended_)
        return;
    ended_ = true;
    pause_.stop();
    gathering_.stop();
    DropReply();
    if (file_.isOpen())
        file_.close();
    if (!outcome.Succeeded() && created_)
        file_.remove();
    // Told from the event loop, so that whoever called Stop() is done first.
    QTimer::singleShot(0, this, [this, outcome] { emit Finished(outcome); });
}
