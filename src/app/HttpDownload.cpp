#include "app/HttpDownload.h"

#include "app/HttpRequest.h"
#include "app/JobState.h"
#include "app/ProgressLabel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>

#include <stdexcept>

namespace {

constexpr qint64 ReadSize = 2050;
constexpr quint32 RefreshEvery = 4000;
// Bounded, so memory stays flat whatever the stream's size.
constexpr qint64 NetworkBufferSize = 256 * 1024;
// Window events are handled at least this often while data keeps coming.
constexpr qint64 EventIntervalMs = 1;

bool StopOrCloseRequested()
{
    return StopRequested || CloseRequested;
}

// Handles window events until the reply has news (data, headers, its end) or
// a short while has passed. Never waits for ever, even when no news comes.
void WaitForNews(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// Opened: the server answered with a status, so the body follows.
bool WaitUntilOpened(QNetworkReply *reply)
{
    while (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        if (reply->isFinished() || StopOrCloseRequested())
            return false;
        WaitForNews(reply);
    }
    return true;
}

[[noreturn]] void RaiseFileError(const QFile &file, const char *what)
{
    throw std::runtime_error(QStringLiteral("Cannot %1 the file \"%2\": %3")
                                 .arg(QLatin1String(what), file.fileName(), file.errorString())
                                 .toStdString());
}

class ChunkReader {
public:
    explicit ChunkReader(QNetworkReply *reply) : reply_(reply) { sinceEvents_.start(); }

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
            if (StopOrCloseRequested())
                return {};
            // Taking what is there frees the reply's bounded buffer; Qt only
            // fetches more from the network once that has happened.
            if (reply_->bytesAvailable() == 0) {
                WaitForNews(reply_);
                sinceEvents_.restart();
            }
            chunk += reply_->read(ReadSize - chunk.size());
        }
        return chunk;
    }

private:
    QNetworkReply *reply_;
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

bool DownloadFile(const QString &address, const QString &fileName, QProgressBar *bar, QLabel *label)
{
    const QUrl url(WithoutTrailingLineBreaks(address), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")))
        return false;

    UseSystemProxy();
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(MakeOriginRequest(url));
    reply->setReadBufferSize(NetworkBufferSize);
    const auto release = qScopeGuard([reply] {
        reply->abort();
        delete reply;
    });
    if (!WaitUntilOpened(reply))
        return false;

    quint32 length = 0;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid()) {
        length = static_cast<quint32>(announced.toLongLong());
        // A length of 2^31 or more does not fit the bar; its maximum stays.
        if (announced.toLongLong() >= 0 && announced.toLongLong() <= std::numeric_limits<int>::max())
            bar->setMaximum(static_cast<int>(announced.toLongLong()));
    }

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        RaiseFileError(file, "create");

    ChunkReader reader(reply);
    quint32 received = 0;
    for (;;) {
        const QByteArray chunk = reader.Next();
        if (!chunk.isEmpty() && file.write(chunk) != chunk.size())
            RaiseFileError(file, "write");
        const qint64 position = qint64(std::max(bar->value(), 0)) + chunk.size();
        bar->setValue(static_cast<int>(std::min<qint64>(position, bar->maximum())));
        received += static_cast<quint32>(chunk.size());
        if (received % RefreshEvery == 0)
            ShowProgressPercent(bar, label, static_cast<qint32>(received), static_cast<qint32>(length));
        if (StopOrCloseRequested() || chunk.isEmpty())
            break;
    }
    if (!file.flush())
        RaiseFileError(file, "write");
    file.close();
    if (StopOrCloseRequested()) {
        file.remove();
        return false;
    }
    return true;
}
