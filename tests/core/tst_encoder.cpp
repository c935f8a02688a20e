/*
 * Tests the encoder side of the program in two layers. One calls the plain functions with texts
 * and lists: argument lines, placeholders, log reading, failure reasons and the choice of streams
 * to copy. The other runs FFmpeg on clips made once in initTestCase, through Run, which puts the
 * outcome in job and the bar's values in progress, and then looks at the written file. Tests that
 * stop a run set job.stopRequested from a timer that fires while Run waits. EncoderTimings is
 * shared by the whole process, so a value changed for one test has to be put back.
 */
#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/encoder/EncoderCommandLine.h"
#include "core/encoder/EncoderRun.h"
#include "core/encoder/Loudness.h"
#include "core/encoder/OutputProfiles.h"
#include "core/encoder/StreamCopy.h"
#include "CoreTestSupport.h"
#include "EventDrivenRuns.h"
#include "FakeProgram.h"
#include "MediaSupport.h"
#include "TestProfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

namespace {
using testsupport::EncoderRunning;
using testsupport::MakeClip;
using testsupport::Mp3Profile;
using testsupport::NamedProfile;
using testsupport::StreamKinds;
using testsupport::ToolAwaited;
using testsupport::WavProfile;

// Whether the profile's options drop the picture. The WMA profile names no
// -vn, so FFmpeg keeps the picture in its ASF file.
bool DropsThePicture(const OutputProfile &profile)
{
    return profile.IsAudio() && profile.extension != QLatin1String("wma");
}

// The log a run writes unless a test names another. The path is the same for the whole test
// program, so the helpers that convert remove the file first; otherwise an earlier run's text
// could be read as theirs.
QString LogPath()
{
    return GetTempFolder() + QStringLiteral("conversion_output1.txt");
}

} // namespace

// The work folder and the two clips last for the whole test class, and tests only read the clips.
// The job and the progress belong to one test or data row and are renewed by init().
class EncoderTest : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    QString clip;  // H.264 (Constrained Baseline, 3.0) and AAC: every copy rule of H.264 and AAC takes it
    QString unfit; // taken by none
    // Filled by the running encoder. Its maximum is the media's length in seconds, or 0 when the
    // length is unknown, and its position is the second reached.
    testsupport::RecordedProgress progress;
    // What a run was told and what it gave.
    struct RunState {
        // Read again and again during a run through the function that Run hands over, so a timer
        // can set it midway.
        bool stopRequested = false;
        QString encoderError;
        QString mediaDuration;
    } job;

    void ResetJob()
    {
        job = RunState();
        progress = testsupport::RecordedProgress();
    }

    // Returns only when the run is over. The events of this thread have to be handled meanwhile,
    // because the stop tests set their flag from a timer. Only the error and the media length are
    // copied into job; the bar's values go straight into progress.
    void Run(const QString &program, const QStringList &arguments, const QString &log = LogPath())
    {
        const testsupport::EncoderOutcome outcome =
            testsupport::RunEncoder(program, arguments, log, progress, [this] { return job.stopRequested; });
        job.encoderError = outcome.error;
        job.mediaDuration = outcome.mediaDuration;
    }

    // Converts the clip with the profile through the whole run; the output path.
    QString Convert(const OutputProfile &profile, int volume, const QString &baseName)
    {
        // The output is removed before the run, so that a later check of its size cannot pass on a
        // file an earlier conversion left there.
        const QString output = work.filePath(baseName + QLatin1Char('.') + profile.extension);
        QFile::remove(output);
        QFile::remove(LogPath());
        Run(GetEncoderProgram(), EncoderArgumentsFor(profile, volume, clip, output));
        return output;
    }

    // An FFmpeg that notes its id, says who it is and then nothing for two
    // minutes, longer than the start watch waits.
    QString SilentEncoder()
    {
        // Removes the old id first. A stop test waits until the process named in this file is
        // alive, and an id left by an earlier run might by now belong to some other program.
        QFile::remove(SilentEncoderPidFile());
        return testsupport::FakeProgram()
            .Write(SilentEncoderPidFile(), QStringLiteral("${pid}"))
            .Out(QStringLiteral("ffmpeg version 5.1\n"))
            .Sleep(120)
            .InstallAs(work.filePath(QStringLiteral("silent-ffmpeg")));
    }
    QString SilentEncoderPidFile() const { return work.filePath(QStringLiteral("silent-ffmpeg.pid")); }

    // What the probe beside our FFmpeg tells of the file.
    static MediaFacts Probe(const QString &file)
    {
        // Takes the first video and the first audio stream from the probe's JSON. Either one may
        // be missing, and the caller has to check before using it.
        const QByteArray json =
            testsupport::RunTool(GetProbeProgram(), ProbeArguments(file), ToolAwaited::Output).output;
        return {FirstStreamOf(json, MediaKind::Video), FirstStreamOf(json, MediaKind::Audio)};
    }

    // Converts the source to MP3 through the whole run.
    void ConvertToMp3(const QString &source, const QString &output)
    {
        // The source goes in without a boost (volume 0), and the log is cleared so that a test may
        // look for lines of this very run.
        QFile::remove(LogPath());
        Run(GetEncoderProgram(), EncoderArgumentsFor(Mp3Profile(), 0, source, output));
    }

private slots:
    void initTestCase()
    {
        // A check that fails in initTestCase makes Qt Test skip all the tests of the class, so no
        // later test has to ask whether FFmpeg or the clips are there.
        QVERIFY(testsupport::InstallRealEncoder());
        clip = work.filePath(QStringLiteral("Downloaded Video.flv"));
        QVERIFY(MakeClip(clip, 3, QStringLiteral("160x120")));
        // A clip no profile can copy: MPEG-4 Part 2 pictures and MP3 sound.
        unfit = work.filePath(QStringLiteral("Unfit Video.mov"));
        QVERIFY(testsupport::RunTool(
                    testsupport::Tool("ffmpeg"),
                    {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-f", "lavfi",
                     "-i", "sine=frequency=440:duration=3", "-c:v", "mpeg4", "-c:a", "libmp3lame", "-shortest", unfit})
                    .Succeeded());
        // Short enough for the three-second clips to show progress. It stays in force for all the
        // tests; the one that needs a longer interval puts 50 back afterwards.
        EncoderTimings().progressPollMs = 50;
    }
    void init() { ResetJob(); }

    void argumentLine_data()
    {
        // The rows fix the whole argument list, order included: the input's guard and path, then
        // the profile's own options with the volume filter set in among them, then the output path
        // as the last argument.
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("extension");
        // A downloaded input is read only as a media container.
        const QStringList head{"-y",
                               "-strict",
                               "experimental",
                               "-format_whitelist",
                               "mov,matroska,flv,mp3,aac,ogg,wav,asf,avi,mpegts,mpeg,flac",
                               "-i"};
        QTest::newRow("MP3, no boost")
            << Mp3Profile().label << 0 << "/t/a.flv"
            << (head + QStringList{"/t/a.flv", "-acodec", "libmp3lame", "-ab", "128k", "-ar", "48000", "-vn", "/o/x"})
            << "mp3";
        // A boost of 5 dB adds "-af volume=5dB" and changes nothing else compared with the row
        // above.
        QTest::newRow("MP3, 5 dB") << Mp3Profile().label << 5 << "/t/a.flv"
                                   << (head
                                       + QStringList{"/t/a.flv", "-acodec", "libmp3lame", "-af", "volume=5dB", "-ab",
                                                     "128k", "-ar", "48000", "-vn", "/o/x"})
                                   << "mp3";
        QTest::newRow("MKV, 20 dB")
            << "Matroska Video (MKV)" << 20 << "/t/a.flv"
            << (head + QStringList{"/t/a.flv", "-af", "volume=20dB", "-vcodec", "ffv1", "-acodec", "pcm_s16le", "/o/x"})
            << "mkv";
        // A volume of -1, meaning none selected, gives no filter, just as 0 does.
        QTest::newRow("no volume selection")
            << WavProfile().label << -1 << "/t/a.flv"
            << (head + QStringList{"/t/a.flv", "-acodec", "pcm_s16le", "-ab", "128k", "-ar", "48000", "-vn", "/o/x"})
            << "wav";
        QTest::newRow("AAC uses the built-in encoder")
            << "Advanced Audio Coding (AAC)" << 0 << "/t/a.flv"
            << (head + QStringList{"/t/a.flv", "-acodec", "aac", "-ab", "128k", "-ar", "48000", "-vn", "/o/x"})
            << "aac";
        // The source's name looks like the place for the output path. It has to come out
        // unchanged, while the real output still ends the list.
        QTest::newRow("%dest% inside the source")
            << "Vorbis Audio (OGG)" << 0 << "/t/%dest%.flv"
            << (head
                + QStringList{"/t/%dest%.flv", "-acodec", "libvorbis", "-ab", "128k", "-ar", "48000", "-vn", "/o/x"})
            << "ogg";
        QTest::newRow("%SOURCE% inside the source")
            << "Vorbis Audio (OGG)" << 0 << "/t/%SOURCE%.flv"
            << (head
                + QStringList{"/t/%SOURCE%.flv", "-acodec", "libvorbis", "-ab", "128k", "-ar", "48000", "-vn", "/o/x"})
            << "ogg";
    }
    void argumentLine()
    {
        QFETCH(QString, profile);
        QFETCH(int, volume);
        QFETCH(QString, source);
        QFETCH(QStringList, arguments);
        QFETCH(QString, extension);
        // The output path here has no extension, since the list must hold exactly the path that
        // was given; the extension is a separate value of the profile, checked below.
        QCOMPARE(EncoderArgumentsFor(NamedProfile(profile), volume, source, QStringLiteral("/o/x")), arguments);
        QCOMPARE(NamedProfile(profile).extension, extension);
    }

    // A stored place outside the list stands for the default profile.
    void profileAtAPlace_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::newRow("first") << 0 << "Advanced Audio Coding (AAC)";
        // The valid places run from 0 to ProfileCount - 1. This row and the one with ProfileCount
        // stand on both sides of that edge.
        QTest::newRow("last") << ProfileCount - 1 << "Wave Audio (WAV)";
        QTest::newRow("the default") << DefaultProfileIndex << Mp3Profile().label;
        QTest::newRow("none chosen") << -1 << Mp3Profile().label;
        QTest::newRow("past the list") << ProfileCount << Mp3Profile().label;
    }
    void profileAtAPlace()
    {
        QFETCH(int, index);
        QFETCH(QString, label);
        QCOMPARE(ProfileAt(index).label, label);
        QCOMPARE(ProfileLabels().size(), ProfileCount);
        // An unknown label gives a null pointer, unlike an unknown place, which gives the default
        // profile. A caller that looks up by label has to check.
        QCOMPARE(ProfileLabelled(u"No such profile"), nullptr);
    }

    // Loudness: the first pass measures the sound alone and writes nothing;
    // the second takes the measured values in place of the volume filter.
    void loudnessPasses()
    {
        // The two lists stand for the two ways a download arrives: one file that holds the sound,
        // or the picture and the sound in a file each.
        const QList<EncoderInput> one{EncoderInput{QStringLiteral("/t/a.webm"), false, {}}};
        const QList<EncoderInput> two{EncoderInput{QStringLiteral("/t/v.mp4"), false, {}},
                                      EncoderInput{QStringLiteral("/t/a.webm"), false, {}}};
        const QString measure = QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11:print_format=json");
        // "-vn" leaves the pictures out of the pass, and the null format with "-" as its target
        // throws the result away, so that only the measurement in the log remains.
        QCOMPARE(LoudnessMeasureArguments(one),
                 (QStringList{"-hide_banner", "-format_whitelist", DownloadedStreamFormats, "-i", "/t/a.webm", "-vn",
                              "-af", measure, "-f", "null", "-"}));
        // Both inputs, no stream chosen: the sound is the one input that has it.
        QCOMPARE(LoudnessMeasureArguments(two).filter(QStringLiteral("-map")), QStringList());
        QCOMPARE(LoudnessMeasureArguments(two).count(QStringLiteral("-i")), 2);

        // In order: integrated loudness, true peak, loudness range, threshold and offset. The
        // expected filter below shows where each value goes, such as -39.2 into measured_thresh.
        const LoudnessMeasurement measured{-27.61, -4.47, 18.06, -39.2, 0.37};
        const QString filter = LoudnessFilter(measured);
        // The second pass repeats the targets of the first, because the measured values hold only
        // for them. The resampling at the end fixes the rate at 48 kHz, as loudnorm may put out a
        // much higher one.
        QCOMPARE(filter,
                 QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11:measured_I=-27.61:measured_TP=-4.47:"
                                "measured_LRA=18.06:measured_thresh=-39.2:offset=0.37:linear=true,"
                                "aresample=48000"));
        const QStringList mp3 =
            EncoderArgumentsFor(Mp3Profile(), NormaliseLoudnessIndex, one, QStringLiteral("/o/x"), filter);
        QCOMPARE(mp3.mid(mp3.indexOf(QStringLiteral("-af")), 2), (QStringList{"-af", filter}));
        // Exactly one "-af": FFmpeg keeps only the last one given for a stream, so a second would
        // silently replace the loudness filter.
        QCOMPARE(mp3.count(QStringLiteral("-af")), 1);
        // Two inputs: the picture of one, the sound of the other, normalised.
        const QStringList mp4 = EncoderArgumentsFor(NamedProfile(u"Apple iPhone 4+ (MPEG4 H.264)"),
                                                    NormaliseLoudnessIndex, two, QStringLiteral("/o/x"), filter);
        // Inputs are counted from 0, so "1:a:0" is the first sound stream of the second file,
        // a.webm.
        QVERIFY(mp4.contains(filter) && mp4.contains(QStringLiteral("1:a:0")));
        // Silence measured: nothing to bring up, no filter at all.
        QVERIFY(!EncoderArgumentsFor(Mp3Profile(), NormaliseLoudnessIndex, one, QStringLiteral("/o/x"))
                     .contains(QStringLiteral("-af")));
    }

    void loudnessFromTheLog_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("integrated");
        // A shortened copy of what loudnorm prints at the end of its pass, with a progress line
        // before it. Only the integrated value varies between the rows.
        const QString json = QStringLiteral(
            "size=N/A time=00:00:08.00 bitrate=N/A speed= 412x\n[Parsed_loudnorm_0 @ 0x55d0c8c0] \n{\n"
            "\t\"input_i\" : \"%1\",\n\t\"input_tp\" : \"-4.47\",\n\t\"input_lra\" : \"0.00\",\n"
            "\t\"input_thresh\" : \"-37.61\",\n\t\"output_i\" : \"-16.01\",\n\t\"normalization_type\" : \"dynamic\",\n"
            "\t\"target_offset\" : \"0.01\"\n}\n");
        QTest::newRow("a quiet clip") << json.arg(QStringLiteral("-27.61")) << true << -27.61;
        // The filter takes measured loudness down to -99, so -120.5 is raised to -99.0 and still
        // counts as measured.
        QTest::newRow("beyond what loudnorm takes back") << json.arg(QStringLiteral("-120.5")) << true << -99.0;
        // Digital silence is printed as "-inf". It gives no measurement at all, and so no filter
        // in the second pass.
        QTest::newRow("silence") << json.arg(QStringLiteral("-inf")) << false << 0.0;
        QTest::newRow("no measurement") << "Error while decoding stream" << false << 0.0;
        // Cut just before the closing brace, as when FFmpeg is ended while printing. The half
        // block is refused, although the integrated value in it could be read.
        QTest::newRow("cut off") << json.left(json.indexOf(QLatin1Char('}'))) << false << 0.0;
    }
    void loudnessFromTheLog()
    {
        QFETCH(QString, log);
        QFETCH(bool, found);
        QFETCH(double, integrated);
        const std::optional<LoudnessMeasurement> measured = ReadLoudnessMeasurement(log);
        QCOMPARE(measured.has_value(), found);
        // Without a measurement there is no value to look at, and reading the empty optional would
        // be undefined.
        if (found) {
            QCOMPARE(measured->integrated, integrated);
            QCOMPARE(measured->offset, 0.01);
        }
    }

    void placeholdersInPathsStayLiteral_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("filled");
        QTest::newRow("plain") << "a"
                               << "b"
                               << "-i \"a\" -x \"b\" a %";
        // Replacing one placeholder after the other would fail here: once the source is in, its
        // own %DEST% would be replaced with "b" in the second round. The expected text keeps it.
        QTest::newRow("%DEST% in the source") << "%DEST%"
                                              << "b"
                                              << "-i \"%DEST%\" -x \"b\" %DEST% %";
        QTest::newRow("%source% in the source") << "%source%"
                                                << "b"
                                                << "-i \"%source%\" -x \"b\" %source% %";
        QTest::newRow("%Source% in the destination") << "a"
                                                     << "%Source%"
                                                     << "-i \"a\" -x \"%Source%\" a %";
        QTest::newRow("%dest% in the destination") << "a"
                                                   << "%dest%"
                                                   << "-i \"a\" -x \"%dest%\" a %";
        QTest::newRow("both halves of a placeholder") << "x%SOU"
                                                      << "RCE%y"
                                                      << "-i \"x%SOU\" -x \"RCE%y\" x%SOU %";
    }
    void placeholdersInPathsStayLiteral()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QString, filled);
        // The template names the source twice and in different case, and ends in a lone percent
        // sign. Both places are filled, and the lone sign stays as it is.
        QCOMPARE(FillPathPlaceholders(QStringLiteral("-i \"%SOURCE%\" -x \"%dest%\" %source% %"), source, destination),
                 filled);
    }

    void tableHasNoRetiredEncoder()
    {
        for (const OutputProfile &profile : OutputProfiles())
            QVERIFY(!EncoderArgumentsFor(profile, 0, "s", "d").contains(QStringLiteral("libvo_aacenc")));
        // The paths go in whole, after the line is split: quotes and blanks in them stay.
        const QString source = QStringLiteral("/t/12\" Singles/My \"Best\" Clip.flv");
        // Holds backslashes as well as quotes: the text is /o/a \"b\" c.mp3. Had it been put into
        // the line before the split, the splitter would have taken the backslashes away.
        const QString destination = QStringLiteral("/o/a \\\"b\\\" c.mp3");
        const QStringList arguments = EncoderArgumentsFor(Mp3Profile(), 2, source, destination);
        // Found once and whole, so the blanks and quotes in the path have not broken it into
        // several arguments.
        QCOMPARE(arguments.count(source), 1);
        QCOMPARE(arguments.last(), destination);
        QCOMPARE(arguments.at(arguments.indexOf(source) - 1), QStringLiteral("-i"));
        for (const OutputProfile &profile : OutputProfiles()) {
            if (profile.label.startsWith(QLatin1String("DVD ")))
                QCOMPARE(profile.extension, QStringLiteral("mpeg"));
            // Searches anywhere in the label, so a name with further letters before "VCD " has to
            // meet the rule too.
            if (profile.label.contains(QLatin1String("VCD ")))
                QCOMPARE(profile.extension, QStringLiteral("mpg"));
        }
    }

    void splitCommandLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("arguments");
        // Two blanks in a row separate like one and give no empty argument.
        QTest::newRow("blanks") << "-y  -i a" << QStringList{"-y", "-i", "a"};
        QTest::newRow("quotes group") << "-i \"/my files/a b.flv\" -vn"
                                      << QStringList{"-i", "/my files/a b.flv", "-vn"};
        QTest::newRow("filter in quotes") << "-af \"volume=5dB\"" << QStringList{"-af", "volume=5dB"};
        QTest::newRow("shell characters stay")
            << "\"%PATH% & ^ ! $(id) `x` 100%\"" << QStringList{"%PATH% & ^ ! $(id) `x` 100%"};
        // The line holds a\"b. The backslash goes, and the quote becomes part of the argument
        // instead of opening a group.
        QTest::newRow("escaped quote") << "a\\\"b" << QStringList{"a\"b"};
        // The line is "c:\\" d with its quotes. The two backslashes before the quote become one,
        // and the quote still closes the group, so "d" is an argument of its own.
        QTest::newRow("backslashes before quote") << "\"c:\\\\\" d" << QStringList{"c:\\", "d"};
        // An empty pair of quotes is the one way to pass an empty argument, and it must not be
        // lost.
        QTest::newRow("empty quotes") << "a \"\" b" << QStringList{"a", "", "b"};
    }
    void splitCommandLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, arguments);
        QCOMPARE(SplitCommandLine(line), arguments);
    }

    void findEncoderError_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << "Duration: 00:00:03.00, start"
                              << "";
        // The place in the table of known messages decides, not the place in the log: the unknown
        // encoder comes first in the text, yet the other message is returned. What follows the
        // known words, here " #0:0", is left out.
        QTest::newRow("entry 13 then entry 6: 6 wins")
            << "Unknown encoder 'libvo_aacenc'\nError while opening encoder for output stream #0:0"
            << "Error while opening encoder for output stream";
        // The path before the known words is not part of the message.
        QTest::newRow("a path then entry 1") << "/tmp/My Video.flv: No such file or directory\n"
                                             << "No such file or directory";
        QTest::newRow("lower-case first letter raised") << "x: audio conversion failed"
                                                        << "Audio conversion failed";
        QTest::newRow("invalid data") << "/t/a.flv: Invalid data found when processing input"
                                      << "Invalid data found when processing input";
        // Only the known words in their own case count, although the first letter of the returned
        // message may be raised.
        QTest::newRow("case-sensitive") << "unknown ENCODER"
                                        << "";
        QTest::newRow("403") << "HTTP error 403 Forbidden"
                             << "HTTP error 403 Forbidden";
        // These lines are the media's own tags, written by whoever uploaded it. A tag may go on
        // over a line with an empty name, as the last one does here, and such a line has to be
        // passed over as well.
        QTest::newRow("a failure's words in the stream's tags")
            << "  Metadata:\n    title           : Unknown encoder\n    comment         : x: No such file or "
               "directory\n"
               "                    : Invalid argument\n  Duration: 00:00:03.00, start"
            << "";
        QTest::newRow("FFmpeg's own failure after such tags")
            << "    title           : harmless\n[aac @ 0x1] Unknown encoder 'x'"
            << "Unknown encoder";
    }
    void findEncoderError()
    {
        QFETCH(QString, log);
        QFETCH(QString, message);
        QCOMPARE(FindEncoderError(log), message);
    }

    // FFmpeg's log is UTF-8 on every system (Windows included, whatever its
    // code page): a folder's name in a failure comes out as it is.
    void logIsReadAsUtf8()
    {
        // The path mixes umlauts and Japanese, which no single Windows code page of one byte per
        // character holds, so reading the log by the code page would spoil it.
        const QString log = work.filePath(QStringLiteral("utf8.txt"));
        const QString folder = QStringLiteral("C:\\Grüße 日本\\out.mp3");
        testsupport::WriteWholeFile(log, (folder + QStringLiteral(": Permission denied\n")).toUtf8());
        QVERIFY(LoadConversionLog(log).startsWith(folder));
        // The line comes back whole, with the path and without the line's end, where
        // FindEncoderError would give the known words alone.
        QCOMPARE(LastEncoderErrorLine(LoadConversionLog(log)), folder + QStringLiteral(": Permission denied"));
    }

    void startWatch_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("error");
        // The fraction is cut off: 00:03:12.45 becomes "00:03:12", which is 3 * 60 + 12 = 192
        // seconds as the bar's maximum.
        QTest::newRow("length read") << QByteArray("  Duration: 00:03:12.45, start: 0.0, bitrate: 1 kb/s\n")
                                     << "00:03:12" << 192 << "";
        QTest::newRow("length unknown: no percentage")
            << QByteArray("  Duration: N/A, start: 0.0\n") << "N/A" << 0 << "";
        // The length is taken only when the comma after it is there, as the line may still be half
        // written. The text and the maximum then stay empty and 0.
        QTest::newRow("no comma after the length") << QByteArray("  Duration: 00:00:05.00\n") << "" << 0 << "";
        // The known words "Invalid data found" stand in the log here too, but after the length and
        // in a decoding message, so the conversion goes on.
        QTest::newRow("a damaged packet is no failure")
            << QByteArray("  Duration: 00:00:05.00, start: 0.0\n"
                          "Error while decoding stream #0:1: Invalid data found when processing input\n"
                          "[aac @ 0x55d0] Number of bands (19) exceeds limit (14).\n")
            << "00:00:05" << 5 << "";
        QTest::newRow("known error before any length")
            << QByteArray("a.flv: Invalid data found when processing input\n") << "" << 0
            << "Invalid data found when processing input";
        // Both inputs are converted together and the result lasts as long as the longer one: of 3
        // and 8 seconds the bar takes 8.
        QTest::newRow("two inputs: the longer counts") << QByteArray(
            "Input #0, mov,mp4, from 'a.video.flv':\n  Duration: 00:00:03.00, start: 0.0, bitrate: 1 kb/s\n"
            "Input #1, mov,mp4, from 'a.audio.flv':\n  Duration: 00:00:08.00, start: 0.0, bitrate: 1 kb/s\n")
                                                       << "00:00:08" << 8 << "";
        QTest::newRow("a live input beside one of known length")
            << QByteArray("  Duration: N/A, start: 0.0\n  Duration: 00:01:00.00, start: 0.0\n") << "00:01:00" << 60
            << "";
        // The title and the brand line both hold something that reads like a length. Only the last
        // line is FFmpeg's own, and its 7.50 seconds give 7.
        QTest::newRow("a title holding a length and a failure")
            << QByteArray("  Metadata:\n    title           : Duration: N/A, Unknown encoder\n"
                          "    compatible_brands: Duration: 99999999:00:00, x\n"
                          "  Duration: 00:00:07.50, start: 0.0, bitrate: 1 kb/s\n")
            << "00:00:07" << 7 << "";
    }
    void startWatch()
    {
        QFETCH(QByteArray, log);
        QFETCH(QString, duration);
        QFETCH(int, maximum);
        QFETCH(QString, error);
        const EncoderStart start = ReadEncoderStart(QString::fromLatin1(log));
        // True in all the rows, also where no length could be read: an unknown length or a failure
        // is a report as well, and ends the waiting.
        QVERIFY(start.reported);
        QCOMPARE(start.duration, duration);
        QCOMPARE(start.maximum, maximum);
        QCOMPARE(start.error, error);
    }

    void startWatchIsBoundedWhileNothingIsReported()
    {
        // One second keeps the test short. The fake stays silent for 120 seconds, so it is the
        // watch and not the program that ends this run.
        EncoderTimings().inputWaitLimitSeconds = 1; // stands for the 60 seconds
        Run(SilentEncoder(), {});
        // Put back before the check, because a failing QCOMPARE leaves the function at once and
        // the short limit would stay for the tests that follow.
        EncoderTimings().inputWaitLimitSeconds = 60;
        QCOMPARE(job.encoderError, Texts::EncoderInputNotReported.defaultText);
    }

    // Stop while FFmpeg has told nothing of its input: the run ends then,
    // not when the start watch would give up, and FFmpeg with it.
    void startWatchReturnsAtOnceOnStop()
    {
        QElapsedTimer sinceStop;
        QTimer stopOnceRunning;
        connect(&stopOnceRunning, &QTimer::timeout, [&] {
            // Stops only once the fake has written its id and is running, so that the stop meets
            // the silent wait and not the start. The flag is tested first to keep later ticks from
            // starting the clock anew.
            if (!job.stopRequested && testsupport::ProcessInFileAlive(SilentEncoderPidFile())) {
                job.stopRequested = true;
                sinceStop.start();
            }
        });
        stopOnceRunning.start(20);
        Run(SilentEncoder(), {});
        // Without this, a run that ended early by itself would pass for one that was stopped.
        QVERIFY(job.stopRequested);
        // Far below the minute the watch waits and the two FFmpeg would sit silent.
        QVERIFY2(sinceStop.elapsed() < 30000, qPrintable(QString::number(sinceStop.elapsed())));
        // A stop the user asked for is not reported as an error.
        QCOMPARE(job.encoderError, QString());
        QTRY_VERIFY(!testsupport::ProcessInFileAlive(SilentEncoderPidFile()));
    }

    void progressFromTheLog_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<int>("position");
        // FFmpeg ends its progress lines with a carriage return to overwrite them on a terminal.
        // The newest counts: 00:01:02.50 gives 62, not the 30 of the line before.
        QTest::newRow("progress line ending in CR")
            << QByteArray("Duration: 00:03:12.45, x\nframe=1 time=00:00:30.00 bitrate=1\rframe=2 time=00:01:02.50 "
                          "bitrate=1.0kbits/s\r")
            << 62;
        // The closing summary has no time of its own, so the last one before it stays: 00:03:12.43
        // gives 192.
        QTest::newRow("closing summary is newest")
            << QByteArray("frame=9 time=00:03:12.43 bitrate=1\r\nvideo:1kB audio:2kB subtitle:0kB\n") << 192;
        QTest::newRow("nothing yet") << QByteArray("") << 0;
    }
    void progressFromTheLog()
    {
        QFETCH(QByteArray, log);
        QFETCH(int, position);
        // Raised to 0, as the position may be negative when the log holds no time yet. The length
        // of 200 given here lies above the expected positions, so it does not limit them.
        QCOMPARE(std::max(ConversionPosition(QString::fromLatin1(log), 200), 0), position);
        QCOMPARE(ExtractEncoderTime(QStringLiteral("time=00:01 bitrate=")), QStringLiteral("00:01"));
    }

    void realConversionEndsAtTheMediaLength()
    {
        const QString output = Convert(Mp3Profile(), 0, QStringLiteral("song"));
        QCOMPARE(job.encoderError, QString());
        QCOMPARE(job.mediaDuration, QStringLiteral("00:00:03"));
        // The clip lasts three seconds, so the bar has to run to 3 and end exactly there, even if
        // the conversion is over before a poll has seen its last progress line.
        QCOMPARE(progress.maximum, 3);
        QCOMPARE(progress.position, 3);
        // Three seconds at 128 kbit/s are about 48,000 bytes. The limit of 5000 leaves room and
        // still tells real sound from a bare header.
        QVERIFY(GetFileSize64(output) > 5000);
        QVERIFY(LoadConversionLog(LogPath()).contains(QStringLiteral("Duration: ")));
    }

    void pathsReachFfmpegLiterally()
    {
        // Windows file names hold no double quote; its shell's own signs stay.
        QString name = QStringLiteral("Tom amp Jerry %PATH% & ^ ! $(id) 100% Café Ünïcödé 12\" \"Best\"");
#ifdef Q_OS_WIN
        name.remove(QLatin1Char('"'));
#endif
        // The boost of 3 dB sends a filter along, so the line is split with all its parts while
        // the difficult name is put in.
        const QString output = Convert(Mp3Profile(), 3, name);
        QCOMPARE(job.encoderError, QString());
        QVERIFY(GetFileSize64(output) > 5000);
    }

    void stopEndsALongConversion()
    {
        const QString longClip = work.filePath(QStringLiteral("long.flv"));
        QVERIFY(MakeClip(longClip, 120, QStringLiteral("320x240")));
        EncoderTimings().progressPollMs = 1000;
        // Restores the interval on any way out of the function, also when one of the checks below
        // fails and returns early.
        const auto usualPoll = qScopeGuard([] { EncoderTimings().progressPollMs = 50; });
        // Stop once the conversion is on its way: two minutes of 1080p
        // pictures that take FFmpeg far longer than the limit below.
        QElapsedTimer sinceStop;
        QTimer stopOnceConverting;
        connect(&stopOnceConverting, &QTimer::timeout, [&] {
            // A position above 0 shows that the conversion itself is under way, past the start
            // watch that the test with the silent encoder covers.
            if (!job.stopRequested && progress.position > 0) {
                job.stopRequested = true;
                sinceStop.start();
            }
        });
        stopOnceConverting.start(20);
        Run(GetEncoderProgram(),
            EncoderArgumentsFor(NamedProfile(u"Android (MP4) (1920x1080)"), 0, longClip, work.filePath("long.mp4")));
        QVERIFY(job.stopRequested);
        QVERIFY2(sinceStop.elapsed() < 30000, qPrintable(QString::number(sinceStop.elapsed())));
        // Shows that the conversion was cut short: a finished one would have brought the bar to
        // 120.
        QVERIFY2(progress.position < 120, qPrintable(QString::number(progress.position)));
        QCOMPARE(job.encoderError, QString());
        // Checked at once and not tried repeatedly: FFmpeg has to be gone by the time the run
        // returns.
        QVERIFY(!EncoderRunning());
        QCOMPARE(progress.maximum, 120);
    }

    void howARunEnded_data()
    {
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("failure");
        // A log with known failure words in it that nevertheless ends in a normal progress line.
        // The rows use it with different ends to show that the words alone decide nothing.
        const QString damaged =
            QStringLiteral("  Duration: 00:00:10.03, start: 0\n"
                           "Error while decoding stream #0:1: Invalid data found when processing input\n"
                           "[aac @ 0x5] Reserved bit set.\nsize=  160kB time=00:00:10.03 bitrate=1\n");
        // Exit code 0 and no failure in writing: the damage was skipped over and there is a
        // result, so the reason stays empty.
        QTest::newRow("damaged packets, run completed") << false << 0 << damaged << "";
        QTest::newRow("damaged packets, then a failure") << false << 1 << damaged + "Conversion failed!\n"
                                                         << "Invalid data found when processing input";
        QTest::newRow("full disk, exit code 1")
            << false << 1
            << "  Duration: 00:00:10.03, start: 0\nsize= 1kB time=00:00:01.00 bitrate=1\r"
               "av_interleaved_write_frame(): No space left on device\n"
               "Error writing trailer of /o/.a.x1.mp3: No space left on device\n"
               "video:0kB audio:48kB subtitle:0kB\nConversion failed!\n"
            << "No space left on device";
        // An exit code of 0 is not enough. The trailer could not be written, so the file is
        // unusable, and the reason is found although it shares its line with progress text.
        QTest::newRow("full disk, exit code 0")
            << false << 0
            << "size= 0kB time=00:00:00.00 bitrate=N/A    Error writing trailer of /o/x.mp3: Read-only file system\r"
               "size= 48kB time=00:00:06.06 bitrate=1\nvideo:0kB audio:48kB\n"
            << "Read-only file system";
        // No known message fits, so the last line that tells something is taken. "Conversion
        // failed!" comes after it but says nothing of the cause, and is passed over.
        QTest::newRow("last error line as the reason") << false << 1
                                                       << "  Duration: 00:00:10.03, start: 0\n[mp3 @ 0x55] Invalid "
                                                          "audio stream. Exactly one MP3 audio stream is required.\n"
                                                          "Could not initialize output stream\nConversion failed!\n"
                                                       << "Could not initialize output stream";
        QTest::newRow("no line to tell") << false << 1 << ""
                                         << "FFMPEG failed with exit code 1";
        // A crash outweighs everything else: neither the exit code of 0 nor the known words in the
        // log become the reason.
        QTest::newRow("ended from outside")
            << true << 0 << damaged << "FFMPEG was ended before the conversion was done";
        // Windows: ended from outside with the exit code FFmpeg's own failures have.
        const QString header =
            QStringLiteral("  Duration: 00:00:10.03, start: 0\nOutput #0, webm, to '/o/.a.x1.webm':\n"
                           "  Stream #0:0: Video: vp8\nPress [q] to stop, [?] for help\n");
        // The log stops at a progress line, with neither an error nor FFmpeg's closing summary
        // after it. That tells an end from outside from a failure, even though the code is 1 in
        // both cases.
        QTest::newRow("log cut off during the progress")
            << false << 1 << header + "frame= 9 size= 0kB time=00:00:00.36 bitrate=N/A\r"
            << "FFMPEG was ended before the conversion was done";
        QTest::newRow("log cut off before the progress")
            << false << 1 << header << "FFMPEG was ended before the conversion was done";
    }
    void howARunEnded()
    {
        QFETCH(bool, crashed);
        QFETCH(int, exitCode);
        QFETCH(QString, log);
        QFETCH(QString, failure);
        QCOMPARE(EncoderFailure(crashed, exitCode, log).InEnglish(), failure);
    }

    // A clip whose packets were damaged in transit: FFmpeg skips them and
    // converts the rest, which is a result.
    void damagedPacketsStillConvert()
    {
        // Made as a transport stream because its small packets of fixed size let FFmpeg find its
        // place again after damage.
        const QString ts = work.filePath(QStringLiteral("whole.ts"));
        QVERIFY(testsupport::RunTool(GetEncoderProgram(),
                                     {"-v",
                                      "error",
                                      "-y",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "testsrc=size=160x120:rate=25",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=frequency=440",
                                      "-t",
                                      "6",
                                      "-c:v",
                                      "libx264",
                                      "-c:a",
                                      "aac",
                                      "-f",
                                      "mpegts",
                                      ts})
                    .Succeeded());
        QFile file(ts);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // Payload bytes of a few dozen packets, their 188-byte framing kept.
        for (qsizetype at = bytes.size() / 4; at < bytes.size() * 3 / 4; at += bytes.size() / 80) {
            // Changes up to 30 bytes at about 40 places: from a quarter to three quarters of the
            // file in steps of an eightieth. The start and the end stay whole, so the streams are
            // still recognised.
            for (qsizetype i = at; i < at + 30; ++i) {
                // Leaves the first 8 bytes of each 188-byte packet alone, so that the damage falls
                // on the content and not on the packet's header.
                if (i % 188 >= 8)
                    bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
            }
        }
        // Carries the .flv ending of a download although it holds a transport stream; FFmpeg goes
        // by the content.
        const QString damaged = work.filePath(QStringLiteral("damaged.flv"));
        testsupport::WriteWholeFile(damaged, bytes);
        const QString output = work.filePath(QStringLiteral("damaged.mp3"));
        ConvertToMp3(damaged, output);
        // Makes sure that FFmpeg really met the damage. Without it the test would also pass if the
        // changed bytes had done no harm.
        QVERIFY(LoadConversionLog(LogPath()).contains(QStringLiteral("Error while decoding stream")));
        QCOMPARE(job.encoderError, QString());
        QVERIFY(GetFileSize64(output) > 5000);
    }

    // A live stream names no length: it converts, the bar without a percentage.
    void streamWithoutLengthConverts()
    {
        const QString live = work.filePath(QStringLiteral("live.flv"));
        // Written to standard output, where FFmpeg cannot go back to fill in the length at the
        // end, and marked as live, so the file names none.
        const testsupport::ToolRun maker = testsupport::RunTool(
            GetEncoderProgram(), {"-v",    "error",   "-f",   "lavfi", "-i", "testsrc=size=160x120:rate=25",
                                  "-f",    "lavfi",   "-i",   "sine",  "-t", "4",
                                  "-c:v",  "libx264", "-c:a", "aac",   "-f", "matroska",
                                  "-live", "1",       "-"},
            ToolAwaited::Output);
        QVERIFY(maker.Succeeded());
        testsupport::WriteWholeFile(live, maker.output);
        const QString output = work.filePath(QStringLiteral("live.mp3"));
        ConvertToMp3(live, output);
        QCOMPARE(job.mediaDuration, QStringLiteral("N/A"));
        QCOMPARE(job.encoderError, QString());
        // A maximum of 0 stands for a bar without a percentage; the length itself is told as
        // "N/A".
        QCOMPARE(progress.maximum, 0);
        QVERIFY(GetFileSize64(output) > 5000);
    }

    // A run that cannot convert ends with the reason, no FFmpeg left running
    // and no file written.
    void runFails_data()
    {
        // The rows name their parts by short words, which the test turns into paths, because the
        // work folder's paths are made only at run time.
        QTest::addColumn<QString>("program"); // "ours", "none": a path where no program is
        QTest::addColumn<QString>("source");  // "clip", "text", "playlist"
        QTest::addColumn<QString>("output");  // "file", "full disk"
        QTest::addColumn<bool>("logFolder");  // the log's folder is there
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("duration");
        QTest::newRow("a source that is no media") << "ours"
                                                   << "text"
                                                   << "file" << true << "Invalid data found when processing input"
                                                   << "";
        QTest::newRow("no FFmpeg") << "none"
                                   << "clip"
                                   << "file" << true << "Cannot start FFMPEG"
                                   << "";
        // FFmpeg's output goes into the log from its first moment: without a log, no FFmpeg.
        QTest::newRow("a log that cannot be made") << "ours"
                                                   << "clip"
                                                   << "file" << false << "Cannot start FFMPEG"
                                                   << "";
        // The output cannot be written: the system's reason, not a bare exit code.
        QTest::newRow("a full disk") << "ours"
                                     << "clip"
                                     << "full disk" << true << "No space left on device"
                                     << "00:00:03";
        // A downloaded "stream" that is a playlist naming a local file is never
        // followed: the private file does not end up in the result.
        QTest::newRow("a playlist naming a local file") << "ours"
                                                        << "playlist"
                                                        << "file" << true << "Invalid argument"
                                                        << "";
    }
    void runFails()
    {
        QFETCH(QString, program);
        QFETCH(QString, source);
        QFETCH(QString, output);
        QFETCH(bool, logFolder);
        QFETCH(QString, failure);
        QFETCH(QString, duration);
        QString input = clip;
        if (source == QLatin1String("text")) {
            input = work.filePath(QStringLiteral("not media.flv"));
            testsupport::WriteWholeFile(input, QByteArray(20000, 'x'));
        } else if (source == QLatin1String("playlist")) {
            // Real sound that FFmpeg could convert. If the playlist were followed, the run would
            // succeed and leave a file, and the checks below would fail.
            const QString privateFile = work.filePath(QStringLiteral("private.ts"));
            QVERIFY(testsupport::RunTool(GetEncoderProgram(),
                                         {"-v", "error", "-y", "-f", "lavfi", "-i", "sine", "-t", "3", "-c:a", "aac",
                                          "-f", "mpegts", privateFile})
                        .Succeeded());
            input = work.filePath(QStringLiteral("playlist.flv"));
            testsupport::WriteWholeFile(input,
                                        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:3,\nfile://" + privateFile.toUtf8()
                                            + "\n#EXT-X-ENDLIST\n");
        }
        const QString written = work.filePath(QStringLiteral("failed.mp3"));
        QFile::remove(written);
        // Linux's /dev/full takes an open but fails each write with "No space left on device",
        // which stands for a full disk.
        QStringList arguments =
            EncoderArgumentsFor(Mp3Profile(), 0, input, output == QLatin1String("file") ? written : "/dev/full");
        if (output != QLatin1String("file")) {
            // The device's name has no ending from which FFmpeg could tell the format, so it is
            // named. Both inserts go just before the last argument: the first gives "-f", output;
            // the second gives "-f", "mp3", output.
            arguments.insert(arguments.size() - 1, QStringLiteral("-f"));
            arguments.insert(arguments.size() - 1, QStringLiteral("mp3"));
        }
        QFile::remove(LogPath());
        // The path for a missing log leads through a folder that is never made, so the file cannot
        // be opened.
        Run(program == QLatin1String("ours") ? GetEncoderProgram() : GetEncoderFolder() + QStringLiteral("no-ffmpeg"),
            arguments, logFolder ? LogPath() : work.filePath(QStringLiteral("no such folder/conversion_output1.txt")));
        QCOMPARE(job.encoderError, failure);
        // Filled only where FFmpeg got as far as reading its input, which among these rows is the
        // full disk.
        QCOMPARE(job.mediaDuration, duration);
        QVERIFY(!EncoderRunning());
        // Takes both a missing file and an empty one, as neither could be mistaken for a result.
        QVERIFY(GetFileSize64(written) <= 0);
    }

    // Where FFmpeg has no libxvid, the Xvid profile still makes an AVI that
    // Xvid players take: FFmpeg's MPEG-4 encoder with the XVID tag.
    void xvidStandInConverts()
    {
        const OutputProfile &xvid = NamedProfile(u"Xvid Video (AVI)");
        const QString output = work.filePath(QStringLiteral("stand-in.avi"));
        QFile::remove(LogPath());
        // Works on the finished argument list and replaces the encoder in it, so the profile table
        // itself stays as it is.
        const QStringList arguments = XvidStandIn(EncoderArgumentsFor(xvid, 0, clip, output));
        QVERIFY(!arguments.contains(QStringLiteral("libxvid")));
        Run(GetEncoderProgram(), arguments);
        QVERIFY2(job.encoderError.isEmpty(), qPrintable(job.encoderError));
        // Players go by the four-letter tag as well as by the codec, so both are checked.
        QCOMPARE(testsupport::VideoCodecAndTag(output), QStringLiteral("mpeg4,XVID"));
    }

    // Which fetched streams already are what a profile makes.
    void copyChoice_data()
    {
        QTest::addColumn<QString>("profile");
        // Level 31 stands for 3.1. An underscore stands for a blank in the profile's name, since
        // blanks separate the words here.
        QTest::addColumn<QString>("picture"); // codec profile level widthxheight pixels fps
        QTest::addColumn<QString>("sound");   // codec channels
        QTest::addColumn<bool>("soundChanged");
        QTest::addColumn<bool>("copiesPicture");
        QTest::addColumn<bool>("copiesSound");
        const QString hd = QStringLiteral("H.264 Web HD Video (MP4)");
        const QString fits = QStringLiteral("h264 High 31 1280x720 yuv420p 30");
        QTest::newRow("HD: both fit") << hd << fits << "aac 2" << false << true << true;
        QTest::newRow("HD: a smaller picture fits") << hd << "h264 Main 30 640x360 yuv420p 25"
                                                    << "aac 2" << false << true << true;
        // A changed volume needs the samples, so the sound is encoded, while the picture is still
        // copied: the two are decided apart.
        QTest::newRow("HD: louder sound is encoded") << hd << fits << "aac 2" << true << true << false;
        QTest::newRow("HD: larger than its box") << hd << "h264 High 40 1920x1080 yuv420p 30"
                                                 << "aac 2" << false << false << true;
        // Has as many pixels as 1280x720, but its height of 1280 is beyond the box's 720. Width
        // and height are compared one by one.
        QTest::newRow("HD: upright, taller than its box") << hd << "h264 High 31 720x1280 yuv420p 30"
                                                          << "aac 2" << false << false << true;
        QTest::newRow("HD: VP9 and Opus") << hd << "vp9 0 0 1280x720 yuv420p 30"
                                          << "opus 2" << false << false << false;
        QTest::newRow("HD: 4:4:4 pixels") << hd << "h264 High444 31 1280x720 yuv444p 30"
                                          << "aac 2" << false << false << true;
        QTest::newRow("MPEG-4: any size") << "MPEG-4 Video (MP4)"
                                          << "h264 High 51 3840x2160 yuv420p 60"
                                          << "aac 6" << false << true << true;
        const QString iphone = QStringLiteral("Apple iPhone (MPEG4 H.264)");
        QTest::newRow("iPhone: Baseline 3.0") << iphone << "h264 Constrained_Baseline 30 640x360 yuv420p 29.97"
                                              << "aac 2" << false << true << true;
        QTest::newRow("iPhone: High is beyond it") << iphone << "h264 High 30 640x360 yuv420p 30"
                                                   << "aac 2" << false << false << true;
        QTest::newRow("iPhone: level 3.1 is beyond it") << iphone << "h264 Baseline 31 640x360 yuv420p 30"
                                                        << "aac 2" << false << false << true;
        QTest::newRow("iPhone: 60 frames a second") << iphone << "h264 Baseline 30 640x360 yuv420p 60"
                                                    << "aac 2" << false << false << true;
        // The sound has the right codec but too many channels for the device, so it alone is
        // encoded.
        QTest::newRow("iPhone: six channels are mixed down") << iphone << "h264 Baseline 30 640x360 yuv420p 30"
                                                             << "aac 6" << false << true << false;
        QTest::newRow("DVD: always encoded") << "DVD Video MPEG (PAL)"
                                             << "h264 Baseline 30 640x360 yuv420p 25"
                                             << "aac 2" << false << false << false;
        QTest::newRow("PSP: its fixed frame rate") << "Sony PSP (MPEG4 H.264)"
                                                   << "h264 Baseline 30 320x240 yuv420p 29"
                                                   << "aac 1" << false << false << false;
        QTest::newRow("AAC sound") << "Advanced Audio Coding (AAC)" << fits << "aac 2" << false << false << true;
        QTest::newRow("AAC sound, louder")
            << "Advanced Audio Coding (AAC)" << fits << "aac 2" << true << false << false;
        QTest::newRow("MP3 from AAC") << Mp3Profile().label << fits << "aac 2" << false << false << false;
        QTest::newRow("Ogg from Vorbis") << "Vorbis Audio (OGG)"
                                         << ""
                                         << "vorbis 2" << false << false << true;
        QTest::newRow("Ogg from Opus") << "Vorbis Audio (OGG)"
                                       << ""
                                       << "opus 2" << false << false << false;
        // When the probe tells of no picture there is nothing to judge, and the picture is not
        // copied. The sound is still judged by itself.
        QTest::newRow("no picture told") << hd << ""
                                         << "aac 2" << false << false << true;
    }
    void copyChoice()
    {
        QFETCH(QString, profile);
        QFETCH(QString, picture);
        QFETCH(QString, sound);
        QFETCH(bool, soundChanged);
        QFETCH(bool, copiesPicture);
        QFETCH(bool, copiesSound);
        MediaFacts facts;
        // For example, "h264 Constrained_Baseline 30 640x360 yuv420p 29.97" becomes codec h264,
        // profile "Constrained Baseline", level 30, width 640, height 360, the pixel format and
        // 29.97 frames a second. An empty text leaves the picture unset, as the probe does for a
        // file without one.
        if (!picture.isEmpty()) {
            const QStringList words = picture.split(u' ');
            const QStringList size = words[3].split(u'x');
            facts.picture = StreamFacts{words[0],
                                        QString(words[1]).replace(u'_', u' '),
                                        words[2].toInt(),
                                        size[0].toInt(),
                                        size[1].toInt(),
                                        words[4],
                                        words[5].toDouble(),
                                        0};
        }
        const QStringList heard = sound.split(u' ');
        facts.sound = StreamFacts{heard[0], {}, 0, 0, 0, {}, 0, heard[1].toInt()};
        const CopyChoice choice = ChooseCopies(NamedProfile(profile), facts, soundChanged);
        QCOMPARE(choice.picture, copiesPicture);
        QCOMPARE(choice.sound, copiesSound);
    }

    // A copied stream goes without the options that would shape it; the
    // other keeps its own, and the file's options stay.
    void copiedStreamLosesItsOptions()
    {
        const OutputProfile &hd = NamedProfile(u"H.264 Web HD Video (MP4)");
        const QStringList picture = EncoderArgumentsFor(hd, 0, {EncoderInput{clip, false, {}}}, "out.mp4", {}, nullptr,
                                                        CopyChoice{true, false});
        // Nothing of the picture's own options may stand between the copy and the output path.
        // FFmpeg would refuse a filter on a copied stream, and the others would be pointless.
        QCOMPARE(picture.mid(picture.indexOf("-c:v")), (QStringList{"-c:v", "copy", "out.mp4"}));
        for (const char *gone : {"-s", "-vcodec", "-preset", "-crf"})
            QVERIFY2(!picture.contains(QLatin1String(gone)), gone);
        QVERIFY(picture.contains("-acodec") && picture.contains("-ab") && picture.contains("-ar"));
        const QStringList both =
            EncoderArgumentsFor(NamedProfile(u"Apple TV (MPEG4 H.264)"), 0, {EncoderInput{clip, false, {}}}, "out.mp4",
                                {}, nullptr, CopyChoice{true, true});
        // Starts after "-i" and its path. The container format and the thread count belong to the
        // file and stay, while all options of the two streams are gone.
        QCOMPARE(both.mid(both.indexOf("-i") + 2),
                 (QStringList{"-f", "mp4", "-threads", "0", "-c:v", "copy", "-c:a", "copy", "out.mp4"}));
    }

    // The probe tells what a fetched file holds, as the job reads it.
    void probeTellsTheStreams()
    {
        const MediaFacts facts = Probe(clip);
        // Checked before the values are read, as either stream may be missing.
        QVERIFY(facts.picture && facts.sound);
        QCOMPARE(facts.picture->codec, QStringLiteral("h264"));
        QCOMPARE(facts.picture->width, 160);
        QCOMPARE(facts.picture->height, 120);
        QCOMPARE(facts.picture->pixelFormat, QStringLiteral("yuv420p"));
        QCOMPARE(facts.picture->frameRate, 25.0);
        QVERIFY(facts.picture->level > 0);
        QCOMPARE(facts.sound->codec, QStringLiteral("aac"));
        QCOMPARE(facts.sound->channels, 1);
        // A file that is no media container tells nothing.
        const QString playlist = work.filePath(QStringLiteral("list.flv"));
        // A playlist that names an address. FFmpeg's probe must not take it for media, and neither
        // stream may be told.
        testsupport::WriteWholeFile(playlist, "#EXTM3U\n#EXTINF:1,\nhttp://127.0.0.1:9/x.ts\n");
        const MediaFacts none = Probe(playlist);
        QVERIFY(!none.picture && !none.sound);
    }

    // Every profile encodes a clip that it cannot copy (MPEG-4 Part 2 and
    // MP3); one that can copy copies what fits, as the probe tells it.
    void everyProfileConverts_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("copying"); // the clip probed ("fits", "unfit"); empty: the fitting one, encoded
        QTest::addColumn<bool>("copiesPicture");
        QTest::addColumn<bool>("copiesSound");
        for (const QString &label : ProfileLabels())
            QTest::addRow("%s", qPrintable(label)) << label << 0 << "unfit" << false << false;
        // An empty third column sends the row through Convert, which makes no choice of copies, so
        // both streams are encoded although the clip would fit some of these profiles.
        for (const QString &label : {QStringLiteral("Advanced Audio Coding (AAC)"), QStringLiteral("Divx Video (AVI)"),
                                     Mp3Profile().label, QStringLiteral("Vorbis Audio (OGG)")})
            QTest::addRow("%s with 7 dB", qPrintable(label)) << label << 7 << "" << false << false;
        // Every profile with a copy rule: the fitting clip is what every H.264
        // and AAC rule takes, and no VP8 or Vorbis rule.
        const std::pair<const char16_t *, std::pair<bool, bool>> fitting[] = {
            {u"Advanced Audio Coding (AAC)", {false, true}},
            {u"Android (MP4) (240x320)", {true, true}},
            {u"Android (MP4) (320x480)", {true, true}},
            {u"Android (MP4) (480x800)", {true, true}},
            {u"Android (MP4) (540x960)", {true, true}},
            {u"Android (MP4) (600\u00D71024)", {true, true}},
            {u"Android (MP4) (720x1280)", {true, true}},
            {u"Android (MP4) (800\u00D71280)", {true, true}},
            {u"Android (MP4) (960x540)", {true, true}},
            {u"Android (MP4) (1080x1920)", {true, true}},
            {u"Android (MP4) (1280x800)", {true, true}},
            {u"Android (MP4) (1920x1080)", {true, true}},
            {u"Apple iPhone 5 (MPEG4 H.264)", {true, true}},
            {u"Apple iPhone 4+ (MPEG4 H.264)", {true, true}},
            {u"Apple iPhone (MPEG4 H.264)", {true, true}},
            {u"Apple iPod Touch 4+ (MPEG4 H.264)", {true, true}},
            {u"Apple iPod Touch (MPEG4 H.264)", {true, true}},
            {u"Apple iPod Classic (MPEG4 H.264)", {true, true}},
            {u"Apple iPad 3 (MPEG4 H.264)", {true, true}},
            {u"Apple iPad (MPEG4 H.264)", {true, true}},
            {u"Apple Universal (MPEG4 H.264)", {true, true}},
            {u"Apple TV (MPEG4 H.264)", {true, true}},
            {u"H.264 Web HD Video (MP4)", {true, true}},
            {u"H.264 Web SD Video (MP4)", {true, true}},
            {u"Kindle Fire (MP4)", {true, true}},
            {u"MPEG-4 Video (MP4)", {true, true}},
            {u"Sony PS3 (MPEG4 H.264)", {true, true}},
            {u"Sony PS Vita (MPEG4 H.264)", {true, true}},
            {u"WebM HD Video (WEBM)", {false, false}},
            {u"WebM SD Video (WEBM)", {false, false}},
            {u"Vorbis Audio (OGG)", {false, false}},
            {u"Xbox (MPEG4 H.264)", {true, true}},
        };
        // The labels are UTF-16 because two of them hold the multiplication sign; they become the
        // same text that the profile table gives. The sound-only AAC profile expects false for the
        // picture, as it has none to copy.
        for (const auto &[label, copies] : fitting) {
            QTest::addRow("%s, a clip that fits", qPrintable(QString::fromUtf16(label)))
                << QString::fromUtf16(label) << 0 << "fits" << copies.first << copies.second;
        }
        // A louder sound is encoded, the picture still copied.
        QTest::addRow("H.264 Web HD Video (MP4), a clip that fits, with 7 dB")
            << "H.264 Web HD Video (MP4)" << 7 << "fits" << true << false;
    }
    void everyProfileConverts()
    {
        QFETCH(QString, profile);
        QFETCH(int, volume);
        QFETCH(QString, copying);
        QFETCH(bool, copiesPicture);
        QFETCH(bool, copiesSound);
        // The rows with a volume boost run everywhere: they take our filter too.
        if (volume == 0)
            QUARRIVALE_SKIP_FFMPEG_ONLY_ROW();
        const OutputProfile &chosen = NamedProfile(profile);
        // Named by the profile's place in the list, such as "profile 3.mp4" for place 3, so that
        // no label with blanks, brackets or a multiplication sign gets into the file name.
        const QString output =
            work.filePath(QStringLiteral("profile %1.").arg(ProfileLabels().indexOf(profile)) + chosen.extension);
        CopyChoice copies;
        if (copying.isEmpty()) {
            // Convert puts the base name and the profile's ending together again, which gives the
            // same path as the output above, so the checks below read the file it wrote.
            Convert(chosen, volume, QFileInfo(output).completeBaseName());
        } else {
            const QString source = copying == QLatin1String("fits") ? clip : unfit;
            // Probes the very file that is converted, as a job would. A boost above 0 counts as a
            // changed sound and rules out copying it.
            copies = ChooseCopies(chosen, Probe(source), volume > 0);
            QFile::remove(output);
            QFile::remove(LogPath());
            Run(GetEncoderProgram(),
                EncoderArgumentsFor(chosen, volume, {EncoderInput{source, false, {}}}, output, {}, nullptr, copies));
        }
        QCOMPARE(copies.picture, copiesPicture);
        QCOMPARE(copies.sound, copiesSound);
        // On failure the last 800 characters of the log are shown with the reason, since FFmpeg's
        // own explanation stands at its end.
        QVERIFY2(job.encoderError.isEmpty(),
                 qPrintable(job.encoderError + "\n" + LoadConversionLog(LogPath()).right(800)));
        QVERIFY2(GetFileSize64(output) > 5000, qPrintable(LoadConversionLog(LogPath()).right(800)));
        // A sound-only profile has to leave one stream, apart from WMA, whose file keeps the
        // picture; the rest have both.
        const QStringList expected =
            DropsThePicture(NamedProfile(profile)) ? QStringList{"audio"} : QStringList{"audio", "video"};
        QCOMPARE(StreamKinds(output), expected);
        // What was copied is there as it came.
        if (copies.picture) {
            // The helper gives codec and tag with a comma between them; only the codec matters
            // here, as the tag depends on the container.
            QCOMPARE(testsupport::VideoCodecAndTag(output).section(u',', 0, 0), QStringLiteral("h264"));
            // Still the clip's own 120 lines. An encoded picture could have been scaled to the
            // profile's size, so this tells a copy from a new encoding.
            QCOMPARE(testsupport::VideoHeight(output), 120);
        }
        if (copies.sound)
            QCOMPARE(testsupport::AudioCodec(output), QStringLiteral("aac"));
        // Reached only when all checks have passed; otherwise the file stays until the work folder
        // is removed at the end.
        QFile::remove(output);
    }
};

QUARRIVALE_CORE_TEST_MAIN(EncoderTest)
#include "tst_encoder.moc"
