/*
 * Makes small media files with FFmpeg and reads their properties back with ffprobe, so that tests
 * can compare what the program produced. Tool runs go through RunTool(), which tries a second time
 * after a bad run; makers go by the exit code, while the probes also want output. Probe results
 * arrive as CSV or JSON text, and a probe that gives nothing ends as a zero, an empty text or an
 * empty list. The rest puts the real encoder in place and tells whether processes are still alive.
 */
#include "MediaSupport.h"

#include "core/encoder/EncoderRun.h"
#include "core/encoder/StreamCopy.h"
#include "CoreTestSupport.h"
#include "ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace testsupport {

// An unset variable and an empty one count the same: the bare name is returned, and the system's
// search path decides which program runs.
QString Tool(const char *name)
{
    const QString folder = qEnvironmentVariable("QUARRIVALE_MEDIA_TOOLS");
    return folder.isEmpty() ? QString::fromLatin1(name) : folder + QLatin1Char('/') + QLatin1String(name);
}

// A probe that rightly prints nothing, such as one for subtitles in a file without any, also
// counts as a bad run here. It is warned about, run again, and its empty output is then returned,
// so callers must accept empty output as an answer.
ToolRun RunTool(const QString &program, const QStringList &arguments, ToolAwaited awaited)
{
    for (int attempt = 1;; ++attempt) {
        QProcess process;
        process.start(program, arguments);
        ToolRun run;
        // Waits up to two minutes for each attempt. A program that could not start or is still
        // running leaves this false, so its exit code is not taken for success; one still running
        // is killed when the QProcess goes out of scope.
        run.ended = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
        run.exitCode = process.exitCode();
        run.output = process.readAllStandardOutput();
        run.errors = process.readAllStandardError();
        if (run.Succeeded() && (awaited == ToolAwaited::ExitCode || !run.output.isEmpty()))
            return run;
        qWarning("%s ended with %d (%s), %s; standard error: %s", qPrintable(program), run.exitCode,
                 run.ended ? "normal exit" : "crashed or still running", qPrintable(process.errorString()),
                 run.errors.right(500).constData());
        if (attempt == 2)
            return run;
    }
}

namespace {

// A probe's standard output.
QString Run(const QString &program, const QStringList &arguments)
{
    // The exit code is dropped, so a failed probe reaches the callers as whatever it printed,
    // often nothing.
    return QString::fromUtf8(RunTool(program, arguments, ToolAwaited::Output).output);
}

} // namespace

// The picture and the tone are generated by FFmpeg's lavfi sources, so no input file is needed.
// The pixel format is set because the test pattern is RGB and x264 would otherwise pick a format
// that many players cannot show. The container is MP4 whatever the path's extension, and an
// existing file is overwritten.
bool MakeClip(const QString &path, int seconds, const QString &size)
{
    return RunTool(Tool("ffmpeg"),
                   {"-v",
                    "error",
                    "-y",
                    "-f",
                    "lavfi",
                    "-i",
                    QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
                    "-f",
                    "lavfi",
                    "-i",
                    QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                    "-c:v",
                    "libx264",
                    "-preset",
                    "ultrafast",
                    "-pix_fmt",
                    "yuv420p",
                    "-c:a",
                    "aac",
                    "-shortest",
                    "-f",
                    "mp4",
                    path})
        .Succeeded();
}

bool MakeToneClip(const QString &path, int seconds, double decibels)
{
    return RunTool(Tool("ffmpeg"),
                   {"-v", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=440:duration=%1,volume=%2dB").arg(seconds).arg(decibels), "-c:a",
                    "aac", "-b:a", "128k", "-f", "mp4", path})
        .Succeeded();
}

// The filter reports to the log, hence standard error. It also logs running values in the same "I:
// ... LUFS" form, so the search starts at the last summary heading, or at the start of the log
// when there is none. Without a match the result is -1000, far below any real loudness, so a
// comparison with an expected level fails.
double IntegratedLoudness(const QString &path)
{
    // The summary at the end of the log: "I:         -16.0 LUFS".
    const QString log = QString::fromUtf8(
        RunTool(Tool("ffmpeg"), {"-nostats", "-i", path, "-vn", "-af", "ebur128", "-f", "null", "-"}).errors);
    const qsizetype summary = log.lastIndexOf(QLatin1String("Integrated loudness:"));
    const QRegularExpression integrated(QStringLiteral("I:\\s+(-?[0-9.]+) LUFS"));
    const QRegularExpressionMatch match = integrated.match(log, std::max<qsizetype>(summary, 0));
    return match.hasMatch() ? match.captured(1).toDouble() : -1000.0;
}

int VideoHeight(const QString &path)
{
    return Run(Tool("ffprobe"),
               {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=height", "-of", "csv=p=0", path})
        .trimmed()
        .toInt();
}

QString VideoCodecAndTag(const QString &path)
{
    return Run(Tool("ffprobe"),
               {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,codec_tag_string", "-of",
                "csv=p=0", path})
        .trimmed();
}

QString AudioCodec(const QString &path)
{
    return Run(Tool("ffprobe"),
               {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path})
        .trimmed();
}

// Text that is not a number, such as "N/A" for an unknown length, converts to 0.
double MediaSeconds(const QString &path)
{
    return Run(Tool("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path})
        .trimmed()
        .toDouble();
}

namespace {

// One probe fetches the container's tags together with each stream's kind, size, tags and cover
// flag. Unreadable output gives an empty object, in which the callers find no streams and no tags.
QJsonObject ProbedTagsAndStreams(const QString &path)
{
    return QJsonDocument::fromJson(Run(Tool("ffprobe"),
                                       {"-v", "error", "-show_entries",
                                        "format_tags:stream_tags:stream=codec_type,width,height:"
                                        "stream_disposition=attached_pic",
                                        "-of", "json", path})
                                       .toUtf8())
        .object();
}

} // namespace

QStringList SubtitleTitles(const QString &path)
{
    QStringList titles;
    for (const QJsonValue &value : ProbedTagsAndStreams(path).value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QLatin1String("codec_type")).toString() != QLatin1String("subtitle"))
            continue;
        const QJsonObject tags = stream.value(QLatin1String("tags")).toObject();
        // The handler's name is used only when there is no title tag; a title that is present but
        // empty stays empty. Each subtitle stream adds one entry, so positions in the list follow
        // the order of the subtitle streams.
        titles << tags.value(QLatin1String("title")).toString(tags.value(QLatin1String("handler_name")).toString());
    }
    return titles;
}

// Tags are merged by lower-case name and a later value replaces an earlier one. With "title" as
// "A" on a stream and "TITLE" as "B" on the container, the result holds "title" as "B".
QMap<QString, QString> MediaTags(const QString &path)
{
    const QJsonObject probed = ProbedTagsAndStreams(path);
    QMap<QString, QString> tags;
    const auto take = [&tags](const QJsonObject &found) {
        for (auto tag = found.begin(); tag != found.end(); ++tag)
            tags.insert(tag.key().toLower(), tag.value().toString());
    };
    // A cover's own tags ("Cover (front)") are not the file's.
    for (const QJsonValue &value : probed.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QLatin1String("disposition")).toObject().value(QLatin1String("attached_pic")).toInt() != 1)
            take(stream.value(QLatin1String("tags")).toObject());
    }
    // Taken last so that the container's value wins over a stream's tag of the same name.
    take(probed.value(QLatin1String("format")).toObject().value(QLatin1String("tags")).toObject());
    return tags;
}

// The "-update 1" option makes the image writer treat the path as one plain file name instead of
// expecting a numbered pattern for a sequence.
QByteArray MakePicture(const QString &path, const QString &size)
{
    const bool made = RunTool(Tool("ffmpeg"),
                              {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=" + size, "-frames:v", "1", "-f",
                               "image2", "-update", "1", path})
                          .Succeeded();
    return made ? ReadWholeFile(path) : QByteArray();
}

// Goes by the attached-picture flag, since a cover is listed as a video stream like any other. The
// first flagged stream decides, and ordinary video is passed over.
QString CoverSize(const QString &path)
{
    for (const QJsonValue &value : ProbedTagsAndStreams(path).value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QLatin1String("disposition")).toObject().value(QLatin1String("attached_pic")).toInt() == 1)
            return QStringLiteral("%1x%2")
                .arg(stream.value(QLatin1String("width")).toInt())
                .arg(stream.value(QLatin1String("height")).toInt());
    }
    return {};
}

// Uses the plain writer without section lines or keys, because the CSV writer would put quotes
// around a name that itself contains commas.
QString ContainerFormat(const QString &path)
{
    return Run(Tool("ffprobe"),
               {"-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1:nk=1", path})
        .trimmed();
}

QStringList StreamKinds(const QString &path)
{
    QStringList kinds;
    const QStringList lines =
        Run(Tool("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString kind : lines) {
        // Only the first field counts, so a line with a trailing comma such as "video," is still
        // recognised, and trimming removes a Windows line end. Subtitle and data streams are then
        // left out and repeats merged; a cover picture counts as "video".
        kind = kind.section(QLatin1Char(','), 0, 0).trimmed();
        if ((kind == QStringLiteral("audio") || kind == QStringLiteral("video")) && !kinds.contains(kind))
            kinds << kind;
    }
    kinds.sort();
    return kinds;
}

QList<qint64> EncoderProcessIds()
{
    return ProcessesRunning(GetEncoderProgram());
}

// Tells only the state at the moment of the call, so a test that waits for the encoder to start or
// end has to ask repeatedly.
bool EncoderRunning()
{
    return !EncoderProcessIds().isEmpty();
}

// Needs QUARRIVALE_APP_DIR to name a folder whose "ffmpeg" subfolder holds both programs under the
// same file names. The old copy is removed first because QFile::copy() does not overwrite. It
// stops at the first failure, so false can mean that the encoder is in place without its probe.
bool InstallRealEncoder()
{
    QDir().mkpath(GetEncoderFolder());
    for (const QString &program : {GetEncoderProgram(), GetProbeProgram()}) {
        QFile::remove(program);
        if (!QFile::copy(qEnvironmentVariable("QUARRIVALE_APP_DIR") + QStringLiteral("/ffmpeg/")
                             + QFileInfo(program).fileName(),
                         program))
            return false;
    }
    return true;
}

// The folder must already exist, as FFmpeg does not create it. The file "clip.mp4" stays there
// afterwards, and another call with the same folder overwrites it.
QByteArray SmallClip(const QString &folder)
{
    const QString path = folder + QStringLiteral("/clip.mp4");
    QFile clip(path);
    if (!MakeClip(path, 3, QStringLiteral("160x120")) || !clip.open(QIODevice::ReadOnly))
        return {};
    return clip.readAll();
}

bool ProcessInFileAlive(const QString &pidFile)
{
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A process killed before it wrote its id left the file empty.
    bool isNumber = false;
    const qint64 id = file.readAll().trimmed().toLongLong(&isNumber);
    // A missing file, text that is not a number, and zero or a negative number all count as not
    // running, since none of them names a single process.
    return isNumber && id > 0 && ProcessAlive(id);
}

QStringList MediaChapters(const QString &path)
{
    QStringList titles;
    const QJsonArray chapters =
        QJsonDocument::fromJson(Run(Tool("ffprobe"), {"-v", "error", "-show_chapters", "-of", "json", path}).toUtf8())
            .object()
            .value(QLatin1String("chapters"))
            .toArray();
    for (const QJsonValue &value : chapters) {
        const QJsonObject chapter = value.toObject();
        // ffprobe gives the start as text in seconds: "12.500000" with the title "Intro" becomes
        // "12500 Intro". Rounding matters because the product can land just below a whole
        // millisecond, which cutting off would turn into one less. A chapter without a title
        // leaves the number and a space.
        titles << QString::number(qRound64(chapter.value(QLatin1String("start_time")).toString().toDouble() * 1000))
                + u' ' + chapter.value(QLatin1String("tags")).toObject().value(QLatin1String("title")).toString();
    }
    return titles;
}

QStringList SubtitleStreams(const QString &path)
{
    QStringList streams;
    const QStringList lines = Run(Tool("ffprobe"),
                                  {"-v", "error", "-select_streams", "s", "-show_entries",
                                   "stream=codec_name:stream_tags=language", "-of", "csv=p=0", path})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        streams << line.trimmed();
    return streams;
}

} // namespace testsupport
