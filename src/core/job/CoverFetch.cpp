/*
 * Fetches a cover picture and has FFmpeg turn it into cover.jpg, with a metadata file for Ogg next
 * to it. Control runs from Start through Fetched and Prepared to End, and each step that fails
 * goes straight to End with an empty cover. Such a failure still counts as success, since a
 * conversion can do without a cover; only Stop, called from outside or by the time limit, reports
 * a stop.
 */
#include "core/job/CoverFetch.h"

#include "core/base/ConsoleRun.h"
#include "core/base/Files.h"
#include "core/encoder/EncoderRun.h"
#include "core/net/SmallFetch.h"

#include <QFile>

namespace {

const QString FetchedName = QStringLiteral("cover-fetched.");
const QString CoverName = QStringLiteral("cover.jpg");
const QString VorbisMetadataName = QStringLiteral("cover.ffmetadata");

} // namespace

int &CoverTimeLimitMs()
{
    // One value shared by all fetches; a change through the reference takes effect at the next
    // Start.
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
    // Should a member still report its finish while it is destroyed, the slots return at once.
    ended_ = true;
}

void CoverFetch::Start(const QString &address, const QList<QPair<QByteArray, QByteArray>> &headers,
                       const QString &folder, bool square)
{
    // File names are appended directly, so the folder must end with a separator.
    folder_ = folder;
    square_ = square;
    // This timer spans the download and the conversion together.
    limit_.start(CoverTimeLimitMs());
    fetch_ = std::make_unique<SmallFetch>();
    connect(fetch_.get(), &SmallFetch::Finished, this, &CoverFetch::Fetched);
    fetch_->Start(address, headers, CoverSizeLimit, CoverTimeLimitMs());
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

void CoverFetch::Fetched(const QByteArray &body)
{
    if (ended_)
        return;
    const QString extension = PictureExtensionFor(body);
    const auto [width, height] = PictureSize(body);
    // Multiplied in 64 bits: 70000 x 70000 is 4.9 billion, too much for an int.
    const bool sane = width > 0 && height > 0 && qint64(width) * height <= CoverPixelLimit;
    if (extension.isEmpty() || !sane) {
        End({});
        return;
    }
    const QString fetched = folder_ + FetchedName + extension;
    QFile file(fetched);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size()) {
        End({});
        return;
    }
    // Writes out what is still buffered, before FFmpeg opens the file.
    file.close();
    encoder_ = std::make_unique<ConsoleRun>();
    connect(encoder_.get(), &ConsoleRun::Finished, this, &CoverFetch::Prepared);
    encoder_->Start(GetEncoderProgram(), CoverPreparationArguments(fetched, folder_ + CoverName, square_), folder_);
}

void CoverFetch::Prepared()
{
    if (ended_)
        return;
    // Has to name every extension Fetched may have used, or the download stays behind.
    for (const char *extension : {"jpg", "png", "webp"})
        QFile::remove(folder_ + FetchedName + QLatin1String(extension));
    if (stopped_) {
        End({});
        return;
    }
    // The run's result is judged by the file: a JPEG without a readable size means it failed.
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
    // The first end wins; later signals and stops find the flag set.
    ended_ = true;
    limit_.stop();
    if (fetch_) {
        // End may be running inside the fetch's own signal, so it is deleted later; a fetch still
        // under way can no longer report here.
        fetch_->disconnect(this);
        fetch_.release()->deleteLater();
    }
    const StepOutcome outcome = stopped_ ? StepOutcome::Stop() : StepOutcome::Success();
    // Emitted from the event loop, so Finished never arrives inside Start or Stop, and not at all
    // once this object is gone.
    QTimer::singleShot(0, this, [this, outcome, cover] { emit Finished(outcome, cover); });
}
