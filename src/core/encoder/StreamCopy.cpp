/*
 * Decides which streams of a downloaded file FFmpeg may copy instead of encoding again.
 * ProbeArguments asks ffprobe for the streams as JSON, FirstStreamOf turns the answer into
 * StreamFacts, and ChooseCopies holds those against the profile's CopyRule. A fact the probe did
 * not tell stays empty or 0; where the rule sets a limit on it, that counts as not fitting, so
 * doubt leads to encoding.
 */
#include "core/encoder/StreamCopy.h"

#include "core/base/Processes.h"
#include "core/encoder/EncoderRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The probe gives rates as fractions: "30000/1001" becomes 29.97, a plain "25" is divided by 1,
// and "0/0" gives 0, which stands for unknown.
double FrameRateOf(const QString &fraction)
{
    const QStringList parts = fraction.split(QLatin1Char('/'));
    const double numerator = parts.value(0).toDouble();
    const double denominator = parts.size() > 1 ? parts[1].toDouble() : 1.0;
    return denominator > 0 ? numerator / denominator : 0;
}

bool PictureFits(const CopyRule &rule, const StreamFacts &picture)
{
    if (rule.pictureCodec.isEmpty() || picture.codec != rule.pictureCodec)
        return false;
    // Only 8-bit 4:2:0 pictures pass; a 10-bit stream (yuv420p10le) is encoded even when its codec
    // matches.
    if (picture.pixelFormat != QLatin1String("yuv420p") || picture.width <= 0 || picture.height <= 0)
        return false;
    if (rule.boxWidth > 0 && (picture.width > rule.boxWidth || picture.height > rule.boxHeight))
        return false;
    // Matching the end accepts "Constrained Baseline" as well as "Baseline".
    if (rule.baselineOnly && !picture.profile.endsWith(QLatin1String("Baseline")))
        return false;
    // An untold level fails a set limit; with maxLevel 30, level 31 is encoded.
    if (rule.maxLevel > 0 && (picture.level <= 0 || picture.level > rule.maxLevel))
        return false;
    // 29.97 counts as 30.
    return rule.maxFrameRate == 0 || (picture.frameRate > 0 && picture.frameRate < rule.maxFrameRate + 0.5);
}

bool SoundFits(const CopyRule &rule, const StreamFacts &sound)
{
    return !rule.soundCodec.isEmpty() && sound.codec == rule.soundCodec
        && (rule.maxChannels == 0 || (sound.channels > 0 && sound.channels <= rule.maxChannels));
}

} // namespace

QString GetProbeProgram()
{
    return GetEncoderFolder() + ProgramFileName(QStringLiteral("ffprobe"));
}

QStringList ProbeArguments(const QString &file)
{
    // FirstStreamOf reads these fields by name; one dropped from the list would reach it as empty
    // or 0.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-format_whitelist"),
            DownloadedStreamFormats,
            QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_type,codec_name,profile,level,width,height,pix_fmt,avg_frame_rate,channels:"
                           "stream_disposition=attached_pic"),
            QStringLiteral("-of"),
            QStringLiteral("json"),
            QStringLiteral("-i"),
            file};
}

std::optional<StreamFacts> FirstStreamOf(const QByteArray &probeJson, MediaKind kind)
{
    const QString wanted = kind == MediaKind::Video ? QStringLiteral("video") : QStringLiteral("audio");
    // Unreadable JSON ends as an empty array here, so the loop is skipped and the result is none.
    const QJsonArray streams = QJsonDocument::fromJson(probeJson).object().value(QLatin1String("streams")).toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        // The probe lists a cover as a video stream too; without this test it could be taken for
        // the picture.
        const bool cover =
            stream.value(QLatin1String("disposition")).toObject().value(QLatin1String("attached_pic")).toInt() == 1;
        if (stream.value(QLatin1String("codec_type")).toString() != wanted || cover)
            continue;
        StreamFacts facts;
        facts.codec = stream.value(QLatin1String("codec_name")).toString();
        facts.profile = stream.value(QLatin1String("profile")).toString();
        facts.level = stream.value(QLatin1String("level")).toInt();
        facts.width = stream.value(QLatin1String("width")).toInt();
        facts.height = stream.value(QLatin1String("height")).toInt();
        facts.pixelFormat = stream.value(QLatin1String("pix_fmt")).toString();
        facts.frameRate = FrameRateOf(stream.value(QLatin1String("avg_frame_rate")).toString());
        facts.channels = stream.value(QLatin1String("channels")).toInt();
        return facts;
    }
    return std::nullopt;
}

CopyChoice ChooseCopies(const OutputProfile &profile, const MediaFacts &facts, bool soundChanged)
{
    CopyChoice choice;
    choice.picture = !profile.IsAudio() && facts.picture && PictureFits(profile.copy, *facts.picture);
    // Copied packets cannot pass through a filter, so changed sound has to be encoded.
    choice.sound = !soundChanged && facts.sound && SoundFits(profile.copy, *facts.sound);
    return choice;
}
