#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// FFmpeg's programs ("ffmpeg", "ffprobe") that make and check the tests'
// media: the system's, or those in QUARRIVALE_MEDIA_TOOLS (the Windows
// build's, under Wine).
QString Tool(const char *name);

// How a run of one of FFmpeg's programs ended.
struct ToolRun {
    bool ended = false; // it ran to its end by itself: no crash, no time-out
    int exitCode = -1;
    QByteArray output; // standard output
    QByteArray errors; // standard error: FFmpeg's log
    bool Succeeded() const { return ended && exitCode == 0; }
};
// What makes a run of a tool one that ended well.
enum class ToolAwaited {
    ExitCode, // a zero exit code: a maker that writes a file
    Output,   // that, and something on standard output: a probe
};
// Runs FFmpeg or its probe (the system's or the program's own). A run that
// did not end well is told on the test's log and made once more: under Wine
// a tool now and then ends without output for no reason of the file's. The
// second run's outcome stands.
ToolRun RunTool(const QString &program, const QStringList &arguments, ToolAwaited awaited = ToolAwaited::ExitCode);
// A media file's subtitle streams as ffprobe reads them, each "<codec>,<language>".
QStringList SubtitleStreams(const QString &path);
// The titles of a media file's subtitle streams, as players show them: the
// stream's title, else (MP4) its handler's name; empty for none.
QStringList SubtitleTitles(const QString &path);
// A media file's chapters as ffprobe reads them, each "<start in ms> <title>".
QStringList MediaChapters(const QString &path);

// A clip of test picture and tone made by FFmpeg (H.264 and AAC in MP4).
bool MakeClip(const QString &path, int seconds, const QString &size);

// "audio", "video" or both, as ffprobe finds them in the file; sorted.
QStringList StreamKinds(const QString &path);

// The container as ffprobe names it ("mp3", "mov,mp4,m4a,3gp,3g2,mj2" ...).
QString ContainerFormat(const QString &path);

// The height of the file's first picture stream; 0 when it has none.
int VideoHeight(const QString &path);

// "<codec>,<tag>" of the file's first picture stream, as ffprobe names them.
QString VideoCodecAndTag(const QString &path);
// The codec of the first sound stream ("aac").
QString AudioCodec(const QString &path);

// A clip of a 440 Hz tone alone, this many decibels from full scale.
bool MakeToneClip(const QString &path, int seconds, double decibels);
// The integrated loudness (LUFS) that FFmpeg's ebur128 filter measures.
double IntegratedLoudness(const QString &path);

// A picture of FFmpeg's test pattern of this size ("1280x720"), of the kind
// the path's extension names (.jpg, .png); its bytes, empty when FFmpeg failed.
QByteArray MakePicture(const QString &path, const QString &size);

// The file's tags as ffprobe reads them, the container's and its streams'
// together, names in lower case.
QMap<QString, QString> MediaTags(const QString &path);
// "<width>x<height>" of the cover picture (an attached picture or a
// picture attachment); empty when the file has none.
QString CoverSize(const QString &path);

// The length of the file's media in seconds, as ffprobe reads it; 0 when unknown.
double MediaSeconds(const QString &path);

// The processes that run from the application's own FFmpeg.
QList<qint64> EncoderProcessIds();
bool EncoderRunning();

// The bytes of a 3-second 160x120 clip made in the folder; empty when FFmpeg failed.
QByteArray SmallClip(const QString &folder);

// Whether the process whose id the file holds is still running.
bool ProcessInFileAlive(const QString &pidFile);

// Puts a copy of the real FFmpeg of the build, and its probe, into this
// program's encoder folder.
bool InstallRealEncoder();

} // namespace testsupport
