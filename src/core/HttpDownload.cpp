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

#include <stdexcept>

namespace {

constexpr qint64 ReadSize = 2050;
constexpr quint32 RefreshEvery = 4000;
// Bounded, so memory stays flat whatever the stream's size.
constexpr qint64 NetworkBufferSize = 256 * 1024;
// Window events are handled at least this often while data keeps coming.
constexpr qint64 EventIntervalMs = 1;

// Handles window events until something happens (news from the reply among
// them) or a short while has passed. Sleeps meanwhile, also while the
// application is quitting.
void WaitForNews()
{
    WaitForEvents(20);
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

// Leaves no partial file behind.
[[noreturn]] void RaiseFileError(QFile &file, const char *what)
{
    const std::runtime_error error(QStringLiteral("Cannot %1 the file \"%2\": %3")
                                       .arg(QLatin1String(what), file.fileName(), file.errorString())
                                       .toStdString());
    if (file.isOpen()) {
        file.close();
        file.remove();
    }
    throw error;
}

class ChunkReader {
public:
    ChunkReader(QNetworkReply *reply, const JobControl &job) : reply_(reply), job_(job) { sinceEvents_.start(); }

    // Up to 2050 bytes: waits until that many are there or the body has
    // ended. Empty at the end, or when Stop or close came while waiting.
    QByteArray Next()
    {
        if (sinceEvents_.elapsed() >= EventIntervalMs) {
            QCoreApplication::processEvents();
            sinceEvents_.restart();
        }
        QByteArray chunk = reply_->read(ReadSize);
        while (chunk.size() < ReadSize && !(reply_->isFinished() && reply_->bytesAvailable() == 0)) {
            if (job_.StopOrCloseRequested())
                return {};
            // Taking what is there frees the reply's bounded buffer; Qt only
            // fetches more from the network once that has happened.
            if (reply_->bytesAvailable() == 0) {
                WaitForNews();
                sinceEvents_.restart();
            }
            chunk += reply_->read(ReadSize - chunk.size());
        }
        return chunk;
    }

private:
    QNetworkReply *reply_;
    const JobControl &job_;
    QElapsedTimer sinceEvents_;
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
    const QUrl url(WithoutTrailingLineBreaks(address), QUrl::StrictMode);
    if (!IsStreamAddress(address))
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

    quint32 length = 0;
    qint64 announcedBytes = -1;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid()) {
        announcedBytes = announced.toLongLong();
        length = static_cast<quint32>(announcedBytes);
        // A length of 2^31 or more does not fit the bar; its maximum stays.
        if (announcedBytes >= 0 && announcedBytes <= std::numeric_limits<int>::max())
            progress.SetMaximum(static_cast<int>(announcedBytes));
    }

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        RaiseFileError(file, "create");

    ChunkReader reader(reply, job);
    quint32 received = 0;
    qint64 receivedBytes = 0;
    for (;;) {
        const QByteArray chunk = reader.Next();
        if (!chunk.isEmpty() && file.write(chunk) != chunk.size())
            RaiseFileError(file, "write");
        const qint64 position = qint64(std::max(progress.Position(), 0)) + chunk.size();
        progress.SetPosition(static_cast<int>(std::min<qint64>(position, progress.Maximum())));
        received += static_cast<quint32>(chunk.size());
        receivedBytes += chunk.size();
        if (received % RefreshEvery == 0)
            progress.ShowText(ProgressPercentText(progress.Position(), progress.Maximum(), static_cast<qint32>(received),
                                                  static_cast<qint32>(length)));
        if (job.StopOrCloseRequested() || chunk.isEmpty())
            break;
    }
    if (!file.flush())
        RaiseFileError(file, "write");
    file.close();
    if (job.StopOrCloseRequested()) {
        file.remove();
        return TransferOutcome::Stopped;
    }
    // A connection that ends before the announced length is a cut, not the end.
    if (announcedBytes >= 0 && receivedBytes < announcedBytes) {
        file.remove();
        return TransferOutcome::Failed;
    }
    return TransferOutcome::Complete;
}

bool IsStreamAddress(const QString &address)
{
    const QUrl url(WithoutTrailingLineBreaks(address), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"));
}
