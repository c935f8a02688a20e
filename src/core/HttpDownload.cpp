#include "core/HttpDownload.h"

#include "core/HttpRequest.h"
#include "core/ProgressPercent.h"
#include "core/ProgressSink.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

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

bool IsRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The connection failed, as opposed to an answer with an error status, whose
// body is read like any other.
bool EndedByNetworkError(QNetworkReply::NetworkError error)
{
    const bool errorStatus = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return error != QNetworkReply::NoError && !errorStatus;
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

} // namespace

QString WithoutTrailingLineBreaks(const QString &address)
{
    QString trimmed = address;
    while (trimmed.endsWith(QLatin1Char('\n')) || trimmed.endsWith(QLatin1Char('\r')))
        trimmed.chop(1);
    return trimmed;
}

bool IsStreamAddress(const QString &address)
{
    return !StreamUrl(address).isEmpty();
}

StreamTransfer::StreamTransfer(ProgressSink &progress, QObject *parent)
    : QObject(parent), progress_(progress), block_(BlockSize, Qt::Uninitialized)
{
}

StreamTransfer::~StreamTransfer()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        delete reply_;
    }
    if (file_.isOpen()) {
        file_.close();
        file_.remove();
    }
}

void StreamTransfer::Start(const QString &address, const QString &fileName,
                           const QList<QPair<QByteArray, QByteArray>> &headers, qint64 bytesBefore, qint64 jobTotal)
{
    file_.setFileName(fileName);
    before_ = bytesBefore;
    jobTotal_ = jobTotal;
    const QUrl url = StreamUrl(address);
    if (url.isEmpty()) {
        // Told from the event loop, as every other end.
        QTimer::singleShot(0, this, [this] { End(TransferOutcome::Failed); });
        return;
    }
    UseSystemProxy();
    manager_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request = MakeOriginRequest(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    reply_ = manager_->get(request);
    reply_->setReadBufferSize(NetworkBufferSize);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &StreamTransfer::Opened);
    connect(reply_, &QNetworkReply::readyRead, this, &StreamTransfer::ReadAvailable);
    connect(reply_, &QNetworkReply::finished, this, &StreamTransfer::ReplyFinished);
}

void StreamTransfer::Stop()
{
    End(TransferOutcome::Stopped);
}

// The final server has answered with a status, so the body follows; a
// redirect that is being followed is not that answer yet.
void StreamTransfer::Opened()
{
    if (opened_ || ended_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || IsRedirectStatus(status.toInt()))
        return;
    opened_ = true;
    const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid())
        announced_ = announced.toLongLong();
    const qint64 total = jobTotal_ >= 0 ? jobTotal_ : (announced_ >= 0 ? before_ + announced_ : -1);
    shownTotal_ = std::max<qint64>(total, 0);
    shift_ = BarShift(shownTotal_);
    if (total >= 0)
        progress_.SetMaximum(static_cast<int>(total >> shift_));
    if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        created_ = true;
    else
        FailFile("create", 0);
}

void StreamTransfer::ReadAvailable()
{
    Opened();
    if (ended_ || !opened_)
        return;
    for (;;) {
        // Taking what is there frees the reply's bounded buffer; Qt only
        // fetches more from the network once that has happened.
        const qint64 got = reply_->read(block_.data(), BlockSize);
        if (got <= 0)
            return;
        errno = 0;
        if (file_.write(block_.constData(), got) != got) {
            FailFile("write", errno);
            return;
        }
        // Counted over all the job's streams together.
        const qint64 before = before_ + received_;
        received_ += got;
        const qint64 now = before_ + received_;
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
    if (ended_)
        return;
    Opened();
    if (!opened_) {
        End(TransferOutcome::Failed);
        return;
    }
    ReadAvailable();
    if (ended_)
        return;
    // The body has ended at this total: a short last read, then the read
    // that finds nothing more.
    const qint64 total = before_ + received_;
    if (total % LogicalReadSize != 0 && total % RefreshEvery == 0)
        ShowLabel(total);
    if (total % RefreshEvery == 0)
        ShowLabel(total);
    if (!file_.flush()) {
        FailFile("write", 0);
        return;
    }
    // A connection that ends before the announced length, or with a network
    // error whatever the length (a chunked body cut short, a stall), is a
    // cut, not the end.
    const bool cut = (announced_ >= 0 && received_ < announced_) || EndedByNetworkError(reply_->error());
    End(cut ? TransferOutcome::Failed : TransferOutcome::Complete);
}

void StreamTransfer::ShowLabel(qint64 count)
{
    // The bar stood at the count then, kept within its maximum.
    const int position = std::min(static_cast<int>(count >> shift_), progress_.Maximum());
    progress_.ShowText(ProgressPercentText(position, progress_.Maximum(), count, shownTotal_));
}

void StreamTransfer::FailFile(const char *what, int systemError)
{
    // QFile says "Unknown error" for a write that the system cut short.
    const QString reason = systemError != 0 ? qt_error_string(systemError) : file_.errorString();
    failure_ = QStringLiteral("Cannot %1 the file \"%2\": %3").arg(QLatin1String(what), file_.fileName(), reason);
    End(TransferOutcome::FileError);
}

void StreamTransfer::End(TransferOutcome outcome)
{
    if (ended_)
        return;
    ended_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    if (file_.isOpen())
        file_.close();
    if (outcome != TransferOutcome::Complete && created_)
        file_.remove();
    // Told from the event loop, so that whoever called Stop() is done first.
    QTimer::singleShot(0, this, [this, outcome] { emit Finished(outcome); });
}
