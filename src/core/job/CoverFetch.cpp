#include "core/job/CoverFetch.h"

#include "core/base/ConsoleRun.h"
#include "core/base/Files.h"
#include "core/encoder/EncoderRun.h"
#include "core/net/HttpRequest.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace {

const QString FetchedName = QStringLiteral("cover-fetched.");
const QString CoverName = QStringLiteral("cover.jpg");
const QString VorbisMetadataName = QStringLiteral("cover.ffmetadata");

} // namespace

int &CoverTimeLimitMs()
{
    static int limit = 30000;
    return limit;
}

CoverFetch::CoverFetch(QObject *parent) : QObject(parent)
{
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &CoverFetch::Stop);
}

CoverFetch::~CoverFetch()
{
    ended_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void CoverFetch::Start(const QString &address, const QList<QPair<QByteArray, QByteArray>> &headers,
                       const QString &folder, bool square)
{
    folder_ = folder;
    square_ = square;
    const QUrl url = WebAddress(address);
    if (url.isEmpty()) {
        End({});
        return;
    }
    limit_.start(CoverTimeLimitMs());
    UseSystemProxy();
    manager_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request = MakeOriginRequest(url);
    // Never back from https to http on a redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto &[name, value] : headers) {
        if (!IsCredentialHeader(name))
            request.setRawHeader(name, value);
    }
    reply_ = manager_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &CoverFetch::Take);
    connect(reply_, &QNetworkReply::finished, this, &CoverFetch::Fetched);
}

void CoverFetch::Stop()
{
    stopped_ = true;
    if (encoder_) {
        encoder_->Stop(); // Prepared follows
        return;
    }
    End({});
}

void CoverFetch::Take()
{
    body_ += reply_->read(CoverSizeLimit + 1 - body_.size());
    if (body_.size() > CoverSizeLimit)
        End({});
}

void CoverFetch::Fetched()
{
    Take();
    if (ended_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString extension = PictureExtensionFor(body_);
    const auto [width, height] = PictureSize(body_);
    const bool sane = width > 0 && height > 0 && qint64(width) * height <= CoverPixelLimit;
    if (reply_->error() != QNetworkReply::NoError || status != 200 || extension.isEmpty() || !sane) {
        End({});
        return;
    }
    reply_->deleteLater();
    reply_ = nullptr;
    const QString fetched = folder_ + FetchedName + extension;
    QFile file(fetched);
    if (!file.open(QIODevice::WriteOnly) || file.write(body_) != body_.size()) {
        End({});
        return;
    }
    file.close();
    body_.clear();
    encoder_ = std::make_unique<ConsoleRun>();
    connect(encoder_.get(), &ConsoleRun::Finished, this, &CoverFetch::Prepared);
    encoder_->Start(GetEncoderProgram(), CoverPreparationArguments(fetched, folder_ + CoverName, square_), folder_);
}

void CoverFetch::Prepared()
{
    if (ended_)
        return;
    for (const char *extension : {"jpg", "png", "webp"})
        QFile::remove(folder_ + FetchedName + QLatin1String(extension));
    if (stopped_) {
        End({});
        return;
    }
    const QByteArray jpeg = LoadFileAsText(folder_ + CoverName);
    const auto [width, height] = JpegSize(jpeg);
    if (width <= 0 || height <= 0) {
        End({});
        return;
    }
    CoverPicture cover{folder_ + CoverName, folder_ + VorbisMetadataName, width, height};
    QFile metadata(cover.vorbisMetadataPath);
    const QByteArray text = VorbisCoverMetadata(jpeg, width, height);
    if (!metadata.open(QIODevice::WriteOnly) || metadata.write(text) != text.size())
        cover.vorbisMetadataPath.clear();
    End(cover);
}

void CoverFetch::End(const CoverPicture &cover)
{
    if (ended_)
        return;
    ended_ = true;
    limit_.stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    const StepOutcome outcome = stopped_ ? StepOutcome::Stop() : StepOutcome::Success();
    QTimer::singleShot(0, this, [this, outcome, cover] { emit Finished(outcome, cover); });
}
