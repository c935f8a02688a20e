#include "core/HttpDownload.h"

#include "core/HttpRequest.h"
#include "core/JobControl.h"
#include "core/ProgressPercent.h"
#include "core/ProgressSink.h"
#include "core/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>

#include <cerrno>
#include <limits>
#include <stdexcept>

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
// Window events are handled at least this often while data keeps coming.
constexpr qint64 EventIntervalMs = 15;

// Handles window events until something happens (news from the reply among
// them) or a short while has passed. Sleeps meanwhile, also while the
// application is quitting.
void WaitForNews()
{
    WaitForEvents(20);
}

// The connection failed, as opposed to an answer with an error status, whose
// body is read like any other.
bool EndedByNetworkError(QNetworkReply::NetworkError error)
{
    const bool errorStatus = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return error != QNetworkReply::NoError && !errorStatus;
}

bool IsRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Opened: the final server answered with a status, so the body follows. A
// redirect that is being followed is not that answer yet.
TransferOutcome WaitUntilOpened(QNetworkReply *reply, const JobControl &job)
{
    for (;;) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool answered = status.isValid() && !IsRedirectStatus(status.toInt());
        if (answered || (status.isValid() && reply->isFinished() && reply->error() == QNetworkReply::NoError))
            return TransferOutcome::Complete;
        if (job.StopOrCloseRequested())
            return TransferOutcome::Stopped;
        if (reply->isFinished())
            return TransferOutcome::Failed;
        WaitForNews();
    }
}

// Leaves no partial file behind. systemError is the errno of the failed call:
// QFile says "Unknown error" for a write that the system cut short.
[[noreturn]] void RaiseFileError(QFile &file, const char *what, int systemError = 0)
{
    const QString reason = systemError != 0 ? qt_error_string(systemError) : file.errorString();
    const std::runtime_error error(QStringLiteral("Cannot %1 the file \"%2\": %3")
                                       .arg(QLatin1String(what), file.fileName(), reason)
                                       .toStdString());
    if (file.isOpen()) {
        file.close();
        file.remove();
    }
    throw error;
}

// The address as one http(s) URL with a host; empty when it is not one.
QUrl StreamUrl(const QString &address)
{
    const QUrl url(WithoutTrailingLineBreaks(address), QUrl::StrictMode);
    const bool usable = url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"));
    return usable ? url : QUrl();
}

// Reads the body in large blocks, keeping the window alive meanwhile.
class BlockReader {
public:
    BlockReader(QNetworkReply *reply, const JobControl &job) : reply_(reply), job_(job), block_(BlockSize, Qt::Uninitialized)
    {
        sinceEvents_.start();
    }

    // What has come in, up to one block; waits while nothing has. Empty at
    // the body's end, or when Stop or close came while waiting.
    QByteArrayView Next()
    {
        if (sinceEvents_.elapsed() >= EventIntervalMs) {
            QCoreApplication::processEvents();
            sinceEvents_.restart();
        }
        for (;;) {
            // Taking what is there frees the reply's bounded buffer; Qt only
            // fetches more from the network once that has happened.
            const qint64 got = reply_->read(block_.data(), BlockSize);
            if (got > 0)
                return QByteArrayView(block_.constData(), got);
            if (reply_->isFinished() || job_.StopOrCloseRequested())
                return {};
            WaitForNews();
            sinceEvents_.restart();
        }
    }

private:
    QNetworkReply *reply_;
    const JobControl &job_;
    QByteArray block_;
    QElapsedTimer sinceEvents_;
};

// The bar counts in units of 2^shift bytes, so that a stream of any length
// up to 2^63 bytes fits its int range.
class BarScale {
public:
    explicit BarScale(qint64 length)
    {
        while ((length >> shift_) > std::numeric_limits<int>::max())
            ++shift_;
    }
    int Units(qint64 bytes) const { return static_cast<int>(bytes >> shift_); }

private:
    int shift_ = 0;
};

// Shows the percent text at every count where the 2050-byte rule refreshes it.
class PercentLabel {
public:
    PercentLabel(ProgressSink &progress, qint64 announcedLength, BarScale scale)
        : progress_(progress), length_(announcedLength), scale_(scale)
    {
    }

    // The total went from before to after in the middle of the body.
    void Received(qint64 before, qint64 after)
    {
        for (qint64 count = (before / RefreshStep + 1) * RefreshStep; count <= after; count += RefreshStep)
            Show(count);
    }

    // The body has ended at this total: a short last read, then the read
    // that finds nothing more.
    void Ended(qint64 total)
    {
        if (total % LogicalReadSize != 0 && total % RefreshEvery == 0)
            Show(total);
        if (total % RefreshEvery == 0)
            Show(total);
    }

private:
    void Show(qint64 count)
    {
        // The bar stood at the count then, kept within its maximum.
        const int position = std::min(scale_.Units(count), progress_.Maximum());
        progress_.ShowText(ProgressPercentText(position, progress_.Maximum(), count, length_));
    }

    ProgressSink &progress_;
    qint64 length_;
    BarScale scale_;
};

} // namespace

QString WithoutTrailingLineBreaks(const QString &address)
{
    QString trimmed = address;
    while (trimmed.endsWith(QLatin1Char('\n')) || trimmed.endsWith(QLatin1Char('\r')))
        trimmed.chop(1);
    return trimmed;
}

TransferOutcome DownloadFile(const QString &address, const QString &fileName, ProgressSink &progress,
                             const JobControl &job)
{
    const QUrl url = StreamUrl(address);
    if (url.isEmpty())
        return TransferOutcome::Failed;

    UseSystemProxy();
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(MakeOriginRequest(url));
    reply->setReadBufferSize(NetworkBufferSize);
    const auto release = qScopeGuard([reply] {
        reply->abort();
        delete reply;
    });
    if (const TransferOutcome opened = WaitUntilOpened(reply, job); opened != TransferOutcome::Complete)
        return opened;

    qint64 announcedBytes = -1;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid())
        announcedBytes = announced.toLongLong();
    const BarScale scale(std::max<qint64>(announcedBytes, 0));
    if (announcedBytes >= 0)
        progress.SetMaximum(scale.Units(announcedBytes));

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        RaiseFileError(file, "create");

    PercentLabel label(progress, std::max<qint64>(announcedBytes, 0), scale);
    BlockReader reader(reply, job);
    qint64 received = 0;
    for (;;) {
        const QByteArrayView block = reader.Next();
        errno = 0;
        if (!block.isEmpty() && file.write(block.data(), block.size()) != block.size())
            RaiseFileError(file, "write", errno);
        const qint64 before = received;
        received += block.size();
        progress.SetPosition(std::min(scale.Units(received), progress.Maximum()));
        if (block.isEmpty()) {
            if (!job.StopOrCloseRequested())
                label.Ended(received);
            break;
        }
        label.Received(before, received);
        if (job.StopOrCloseRequested())
            break;
    }
    if (!file.flush())
        RaiseFileError(file, "write");
    file.close();
    if (job.StopOrCloseRequested()) {
        file.remove();
        return TransferOutcome::Stopped;
    }
    // A connection that ends before the announced length, or with a network
    // error whatever the length (a reset, a chunked body cut short), is a
    // cut, not the end.
    if ((announcedBytes >= 0 && received < announcedBytes) || EndedByNetworkError(reply->error())) {
        file.remove();
        return TransferOutcome::Failed;
    }
    return TransferOutcome::Complete;
}

bool IsStreamAddress(const QString &address)
{
    return !StreamUrl(address).isEmpty();
}
