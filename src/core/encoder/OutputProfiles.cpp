/*
 * Turns a chosen output format, its inputs and a destination into the argument list FFmpeg is
 * started with. A constant table of formats is built once into a shared list, and the lookups by
 * index or label hand out references into it. The long EncoderArgumentsFor joins a row's options
 * into one line, splits it, then swaps the source marker for the real inputs, drops the options of
 * streams that are copied, fills in the paths and puts the tags before the destination. The order
 * of inputs matters throughout: media first, then the cover, then the chapters, since the stream
 * maps name them by number.
 */
#include "core/encoder/OutputProfiles.h"

#include "BuildConfig.h"
#include "core/encoder/EncoderCommandLine.h"
#include "core/net/HttpRequest.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// A profile's CopyRule as the table spells it.
struct CopyRow {
    // Codec names here are spelled as FFmpeg names the streams ("h264", "vp8"), not as it names
    // its encoders ("libx264", "libvpx"). Empty where the profile has no picture to copy, as in
    // SoundOf.
    const char16_t *pictureCodec = u"";
    // The box is the size the row's -s asks for, so "-s hd480" stands here as 852 by 480. Both
    // sides are 0 where the arguments set no size. A change to -s in a row has to be made here and
    // in pictureHeight too.
    int boxWidth = 0;
    int boxHeight = 0;
    // Set for the rows whose arguments ask for the baseline profile, with or without a level
    // beside it.
    bool baselineOnly = false;
    // Written as -level writes it, ten times the level: 30 is level 3.0 and 41 is level 4.1. It is
    // 0 where the row names none.
    int maxLevel = 0;
    // Frames a second; 30 in the rows made by BaselineH264 and 0 in the others.
    int maxFrameRate = 0;
    const char16_t *soundCodec = u"";
    // 2 in the rows whose arguments hold "-ac 2", and 0 where a row with a copy rule leaves the
    // channels alone.
    int maxChannels = 0;
};

// H.264 and AAC within a box, as the web and player profiles make them.
constexpr CopyRow H264(int width, int height, int channels = 0, int maxLevel = 0)
{
    // The values are positional, and their order differs from the parameters': the level comes
    // before the sound codec and the channels come last. H264(1920, 1080, 2, 41) thus gives two
    // channels and level 4.1, not the reverse.
    return {u"h264", width, height, false, maxLevel, 0, u"aac", channels};
}
// What a phone's or player's "-profile:v baseline -level 30" makes: Baseline
// up to level 3.0, which allows no more than 30 frames a second.
constexpr CopyRow BaselineH264(int width, int height, int channels = 0)
{
    // The first 30 is the level, the second the frame rate; they are equal only by chance of
    // units.
    return {u"h264", width, height, true, 30, 30, u"aac", channels};
}
// For sound profiles: the picture's codec stays empty and its limits 0, leaving the sound's codec
// as the one condition, with no limit on channels.
constexpr CopyRow SoundOf(const char16_t *codec)
{
    // The single value that varies sits seventh, so a field added to CopyRow before soundCodec
    // shifts it and must be added here as well.
    return {u"", 0, 0, false, 0, 0, codec, 0};
}

// One row of the table, in plain literals so that the whole table can be constexpr; OutputProfiles
// turns the texts into QStrings. The last two members have defaults, so a row that ends after its
// arguments takes no cover and has an empty copy rule.
struct ProfileRow {
    const char16_t *label;
    // More than a file name's ending: TagArguments and TakesChapters choose the ID3 options and
    // the way chapters are written by comparing it, in lower case.
    const char16_t *extension;
    MediaKind kind;
    // 0 for sound, and for video whose arguments leave the size as it comes.
    int pictureHeight;
    // Goes ahead of the volume filter and the arguments in the line. Rows that name their codecs
    // among the arguments leave it empty.
    const char16_t *codecs;
    // Must end with the quoted %DEST%: EncoderArgumentsFor takes the last argument off as the
    // destination and puts further options before it.
    const char16_t *arguments;
    CoverStyle cover = CoverStyle::None;
    // The limits repeat by hand what the arguments make, so the two have to be changed together.
    // Otherwise a stream could be copied that the row's own options would have altered.
    CopyRow copy = {};
};

// FFmpeg's built-in "aac" encoder stands where older FFmpeg had libvo_aacenc,
// and the 3GP profile names it too, since Debian's FFmpeg has no AMR encoder.
// The picture heights are those the arguments give (-s, -target, scale=).
// A cover picture goes where the format has room for one and the profile's
// options leave it alone: the other MP4 profiles name codec options (-profile,
// -level) that FFmpeg applies to the picture stream too, and refuses there.
constexpr ProfileRow Rows[ProfileCount] = {
    {u"Advanced Audio Coding (AAC)", u"aac", MediaKind::Audio, 0, u"-acodec aac", u"-ab 128k -ar 48000 -vn \"%DEST%\"",
     CoverStyle::None, SoundOf(u"aac")},
    {u"Android (MP4) (240x320)", u"mp4", MediaKind::Video, 320, u"",
     u"-acodec aac -ab 160k -s 240x320 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(240, 320)},
    {u"Android (MP4) (320x480)", u"mp4", MediaKind::Video, 480, u"",
     u"-acodec aac -ab 160k -s 320x480 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(320, 480)},
    {u"Android (MP4) (480x800)", u"mp4", MediaKind::Video, 800, u"",
     u"-acodec aac -ab 160k -s 480x800 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(480, 800)},
    {u"Android (MP4) (540x960)", u"mp4", MediaKind::Video, 960, u"",
     u"-acodec aac -ab 160k -s 540x960 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(540, 960)},
    {u"Android (MP4) (600\u00D71024)", u"mp4", MediaKind::Video, 1024, u"",
     u"-acodec aac -ab 160k -s 600x1024 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(600, 1024)},
    {u"Android (MP4) (720x1280)", u"mp4", MediaKind::Video, 1280, u"",
     u"-acodec aac -ab 160k -s 720x1280 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(720, 1280)},
    {u"Android (MP4) (800\u00D71280)", u"mp4", MediaKind::Video, 1280, u"",
     u"-acodec aac -ab 160k -s 800x1280 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(800, 1280)},
    {u"Android (MP4) (960x540)", u"mp4", MediaKind::Video, 540, u"",
     u"-acodec aac -ab 160k -s 960x540 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(960, 540)},
    {u"Android (MP4) (1080x1920)", u"mp4", MediaKind::Video, 1920, u"",
     u"-acodec aac -ab 160k -s 1080x1920 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(1080, 1920)},
    {u"Android (MP4) (1280x800)", u"mp4", MediaKind::Video, 800, u"",
     u"-acodec aac -ab 160k -s 1280x800 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(1280, 800)},
    {u"Android (MP4) (1920x1080)", u"mp4", MediaKind::Video, 1080, u"",
     u"-acodec aac -ab 160k -s 1920x1080 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate 10000000 "
     u"-bufsize 10000000 -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(1920, 1080)},
    {u"Apple iPhone 5 (MPEG4 H.264)", u"mp4", MediaKind::Video, 1080, u"",
     u"-acodec aac -ac 2 -ab 160k -s 1920x1080 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate "
     u"10000000 -bufsize 10000000 -b 1200k -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(1920, 1080, 2)},
    {u"Apple iPhone 4+ (MPEG4 H.264)", u"mp4", MediaKind::Video, 640, u"",
     u"-acodec aac -ac 2 -ab 160k -s 960x640 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate "
     u"10000000 -bufsize 10000000 -b 1200k -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(960, 640, 2)},
    {u"Apple iPhone (MPEG4 H.264)", u"mp4", MediaKind::Video, 480, u"",
     u"-acodec aac -ac 2 -ab 160k -s 640x480 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate "
     u"10000000 -bufsize 10000000 -b 1200k -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(640, 480, 2)},
    {u"Apple iPod Touch 4+ (MPEG4 H.264)", u"mp4", MediaKind::Video, 640, u"",
     u"-acodec aac -ac 2 -ab 160k -s 960x640 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate "
     u"10000000 -bufsize 10000000 -b 1200k -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(960, 640, 2)},
    {u"Apple iPod Touch (MPEG4 H.264)", u"mp4", MediaKind::Video, 480, u"",
     u"-acodec aac -ac 2 -ab 160k -s 640x480 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate "
     u"10000000 -bufsize 10000000 -b 1200k -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(640, 480, 2)},
    {u"Apple iPod Classic (MPEG4 H.264)", u"mp4", MediaKind::Video, 480, u"",
     u"-acodec aac -ac 2 -ab 160k -s 320x480 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate "
     u"10000000 -bufsize 10000000 -b 1200k -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(320, 480, 2)},
    {u"Apple iPad 3 (MPEG4 H.264)", u"mp4", MediaKind::Video, 1080, u"",
     u"-acodec aac -ac 2 -ab 160k -s 1920x1080 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate "
     u"10000000 -bufsize 10000000 -b 1200k -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(1920, 1080, 2)},
    {u"Apple iPad (MPEG4 H.264)", u"mp4", MediaKind::Video, 768, u"",
     u"-acodec aac -ac 2 -ab 160k -s 1024x768 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate "
     u"10000000 -bufsize 10000000 -b 1200k -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(1024, 768, 2)},
    {u"Apple Universal (MPEG4 H.264)", u"mp4", MediaKind::Video, 720, u"",
     u"-acodec aac -ac 2 -ab 160k -s 1280x720 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate "
     u"10000000 -bufsize 10000000 -b 1200k -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(1280, 720, 2)},
    {u"Apple TV (MPEG4 H.264)", u"mp4", MediaKind::Video, 720, u"",
     u"-acodec aac -ac 2 -ab 160k -s 1280x720 -vcodec libx264 -preset slow -profile:v baseline -level 30 -maxrate "
     u"10000000 -bufsize 10000000 -b 1200k -f mp4 -threads 0 \"%DEST%\"",
     CoverStyle::None, BaselineH264(1280, 720, 2)},
    {u"Cell Phone (H.264 3GP)", u"3gp", MediaKind::Video, 288, u"",
     u"-vcodec h263 -qscale 1 -s 352x288 -r 15 -b 30k -ar 8000 -ab 12.2k -ac 1 -acodec aac -f 3gp \"%DEST%\""},
    {u"Divx Video (AVI)", u"avi", MediaKind::Video, 0, u"",
     u"-vtag DIVX -vcodec mpeg4 -qscale 0 -acodec libmp3lame -ab 128k -ar 48000 -ac 2 -f avi \"%DEST%\""},
    {u"DVD Video MPEG (NTSC)", u"mpeg", MediaKind::Video, 480, u"", u"-target ntsc-dvd -qscale 0 \"%DEST%\""},
    {u"DVD Video MPEG (NTSC) (16:9)", u"mpeg", MediaKind::Video, 480, u"",
     u"-target ntsc-dvd -aspect 16:9 -qscale 0 \"%DEST%\""},
    {u"DVD Video MPEG (PAL)", u"mpeg", MediaKind::Video, 576, u"", u"-target pal-dvd -qscale 0 \"%DEST%\""},
    {u"DVD Video MPEG (PAL) (16:9)", u"mpeg", MediaKind::Video, 576, u"",
     u"-target pal-dvd -aspect 16:9 -qscale 0 \"%DEST%\""},
    {u"Flash Video (FLV)", u"flv", MediaKind::Video, 0, u"",
     u"-f flv -vcodec flv -qscale 1 -acodec libmp3lame -b:a 128000 -ar 44100 \"%DEST%\""},
    {u"H.264 Web HD Video (MP4)", u"mp4", MediaKind::Video, 720, u"",
     u"-s hd720 -vcodec libx264 -preset slow -crf 24 -acodec aac -ab 96k -ar 44100 \"%DEST%\"",
     CoverStyle::AttachedPicture, H264(1280, 720)},
    {u"H.264 Web SD Video (MP4)", u"mp4", MediaKind::Video, 480, u"",
     u"-s hd480 -vcodec libx264 -preset slow -crf 24 -acodec aac -ab 96k -ar 44100 \"%DEST%\"",
     CoverStyle::AttachedPicture, H264(852, 480)},
    {u"Kindle Fire (MP4)", u"mp4", MediaKind::Video, 600, u"",
     u"-vcodec libx264 -preset slow -crf 22 -s 1024x600 -acodec aac -ab 96k -f mp4 \"%DEST%\"",
     CoverStyle::AttachedPicture, H264(1024, 600)},
    {u"Matroska Video (MKV)", u"mkv", MediaKind::Video, 0, u"", u"-vcodec ffv1 -acodec pcm_s16le \"%DEST%\"",
     CoverStyle::Attachment},
    {u"MP3 Audio Extreme Quality (320 Kbit/s, 48 kHz)", u"mp3", MediaKind::Audio, 0, u"-acodec libmp3lame",
     u"-ab 320k -ar 48000 -vn \"%DEST%\"", CoverStyle::AttachedPicture},
    {u"MP3 Audio High Quality (256 Kbit/s, 48 kHz)", u"mp3", MediaKind::Audio, 0, u"-acodec libmp3lame",
     u"-ab 256k -ar 48000 -vn \"%DEST%\"", CoverStyle::AttachedPicture},
    {u"MP3 Audio Medium Quality (192 Kbit/s, 48 kHz)", u"mp3", MediaKind::Audio, 0, u"-acodec libmp3lame",
     u"-ab 192k -ar 48000 -vn \"%DEST%\"", CoverStyle::AttachedPicture},
    {u"MP3 Audio Medium Quality (160 Kbit/s, 48 kHz)", u"mp3", MediaKind::Audio, 0, u"-acodec libmp3lame",
     u"-ab 160k -ar 48000 -vn \"%DEST%\"", CoverStyle::AttachedPicture},
    {u"MP3 Audio Standard Quality (128 Kbit/s, 48 kHz)", u"mp3", MediaKind::Audio, 0, u"-acodec libmp3lame",
     u"-ab 128k -ar 48000 -vn \"%DEST%\"", CoverStyle::AttachedPicture},
    {u"MP3 Audio Low Quality (96 Kbit/s, 44.1 kHz)", u"mp3", MediaKind::Audio, 0, u"-acodec libmp3lame",
     u"-ab 96k -ar 44100 -vn \"%DEST%\"", CoverStyle::AttachedPicture},
    {u"MP3 Audio Low Quality (64 Kbit/s, 44.1 kHz)", u"mp3", MediaKind::Audio, 0, u"-acodec libmp3lame",
     u"-ab 64k -ar 44100 -vn \"%DEST%\"", CoverStyle::AttachedPicture},
    {u"MPEG-4 Video (MP4)", u"mp4", MediaKind::Video, 0, u"",
     u"-vcodec libx264 -preset fast -qscale 2 -crf 22 -acodec aac -ab 96k -f mp4 \"%DEST%\"",
     CoverStyle::AttachedPicture, H264(0, 0)},
    {u"Nintendo Wii (MJPEG)", u"avi", MediaKind::Video, 480, u"",
     u"-vcodec mjpeg -r 24.000000 -b:v 10000000 -vf scale=640:480,pad=848:480:104:0:black -acodec pcm_s16le -b:a "
     u"320000 -ar 48000 -ac 2 -f avi -async 1 -threads 0 \"%DEST%\""},
    {u"Sony PS3 (MPEG4 H.264)", u"mp4", MediaKind::Video, 1080, u"",
     u"-vcodec libx264 -preset fast -f mp4 -crf 22 -s 1920x1080 -qscale 2 -ar 48000 -ab 128k -ac 2 \"%DEST%\"",
     CoverStyle::AttachedPicture, H264(1920, 1080, 2, 41)},
    {u"Sony PSP (MPEG4 H.264)", u"mp4", MediaKind::Video, 240, u"",
     u"-f psp -s 320x240 -qscale 1 -r 29 -b 500k -ar 24000 -ab 64k -ac 1 \"%DEST%\""},
    {u"Sony PS Vita (MPEG4 H.264)", u"mp4", MediaKind::Video, 544, u"",
     u"-vcodec libx264 -preset fast -f mp4 -crf 22 -s 960x544 -qscale 2 -ar 44100 -ab 128k -ac 2 \"%DEST%\"",
     CoverStyle::AttachedPicture, H264(960, 544, 2, 41)},
    {u"SVCD (MPEG2) (NTSC)", u"mpg", MediaKind::Video, 480, u"", u"-target ntsc-svcd \"%DEST%\""},
    {u"SVCD (MPEG2) (PAL)", u"mpg", MediaKind::Video, 576, u"", u"-target pal-svcd \"%DEST%\""},
    {u"VCD (MPEG) (NTSC)", u"mpg", MediaKind::Video, 240, u"", u"-target ntsc-vcd \"%DEST%\""},
    {u"VCD (MPEG) (PAL)", u"mpg", MediaKind::Video, 288, u"", u"-target pal-vcd \"%DEST%\""},
    {u"WebM HD Video (WEBM)",
     u"webm",
     MediaKind::Video,
     720,
     u"",
     u"-s hd720 -vcodec libvpx -g 120 -lag-in-frames 16 -deadline good -cpu-used 0 -vprofile 0 -qmax 51 -qmin 11 "
     u"-slices 4 -b:v 2M -acodec libvorbis -ab 112k -ar 44100 -f webm \"%DEST%\"",
     CoverStyle::None,
     {u"vp8", 1280, 720, false, 0, 0, u"vorbis", 0}},
    {u"WebM SD Video (WEBM)",
     u"webm",
     MediaKind::Video,
     480,
     u"",
     u"-s hd480 -vcodec libvpx -g 120 -lag-in-frames 16 -deadline good -cpu-used 0 -vprofile 0 -qmax 63 -qmin 0 -b:v "
     u"768k -acodec libvorbis -ab 112k -ar 44100 -f webm \"%DEST%\"",
     CoverStyle::None,
     {u"vp8", 852, 480, false, 0, 0, u"vorbis", 0}},
    {u"Windows Media Audio (WMA)", u"wma", MediaKind::Audio, 0, u"-acodec wmav2", u"-ab 128k -ar 48000 \"%DEST%\""},
    {u"Windows Media Video (WMV)", u"wmv", MediaKind::Video, 0, u"-vcodec wmv2 -acodec wmav2",
     u"-ab 128k -ar 48000 \"%DEST%\""},
    {u"Vorbis Audio (OGG)", u"ogg", MediaKind::Audio, 0, u"-acodec libvorbis", u"-ab 128k -ar 48000 -vn \"%DEST%\"",
     CoverStyle::VorbisComment, SoundOf(u"vorbis")},
    {u"Xbox (MPEG4 H.264)",
     u"mp4",
     MediaKind::Video,
     0,
     u"",
     u"-vcodec libx264 -profile baseline -acodec aac -ab 160k -ar 48000 -ac 2 \"%DEST%\"",
     CoverStyle::None,
     {u"h264", 0, 0, true, 0, 0, u"aac", 2}},
    {u"Xvid Video (AVI)", u"avi", MediaKind::Video, 0, u"",
     u"-qscale 1 -vcodec libxvid -r 23.976 -acodec libmp3lame -ab 128k -ar 48000 -async 48000 -ac 2 -f avi -g 900 -bf "
     u"2 \"%DEST%\""},
    {u"Wave Audio (WAV)", u"wav", MediaKind::Audio, 0, u"-acodec pcm_s16le", u"-ab 128k -ar 48000 -vn \"%DEST%\""},
};

} // namespace

// Media containers only: a downloaded stream that is a playlist or a list of
// other inputs would make FFmpeg read whatever files it names.
const QString DownloadedStreamFormats = QStringLiteral("mov,matroska,flv,mp3,aac,ogg,wav,asf,avi,mpegts,mpeg,flac");

// Built at the first call, in the table's order, and unchanged afterwards. That is why ProfileAt
// and ProfileLabelled can hand out references and pointers into it that hold until the program
// ends.
const std::vector<OutputProfile> &OutputProfiles()
{
    static const std::vector<OutputProfile> profiles = [] {
        std::vector<OutputProfile> built;
        // The initialisers are positional: a member added to OutputProfile or CopyRule in the
        // middle moves the ones after it, and several neighbours are plain ints that would still
        // compile in the wrong place.
        for (const ProfileRow &row : Rows)
            built.push_back({QString::fromUtf16(row.label), QString::fromUtf16(row.extension), row.kind,
                             row.pictureHeight, QString::fromUtf16(row.codecs), QString::fromUtf16(row.arguments),
                             row.cover,
                             CopyRule{QString::fromUtf16(row.copy.pictureCodec), row.copy.boxWidth, row.copy.boxHeight,
                                      row.copy.baselineOnly, row.copy.maxLevel, row.copy.maxFrameRate,
                                      QString::fromUtf16(row.copy.soundCodec), row.copy.maxChannels}});
        return built;
    }();
    return profiles;
}

// Never fails: an index outside the table, such as -1 for no selection, gives the default profile.
// Callers that need to know whether the index was valid must test it themselves.
const OutputProfile &ProfileAt(int index)
{
    const bool inside = index >= 0 && index < ProfileCount;
    // The cast comes after the range test, so a negative index never turns into a huge unsigned
    // one.
    return OutputProfiles()[static_cast<std::size_t>(inside ? index : DefaultProfileIndex)];
}

// Compares exactly, capitals and blanks included, and returns the first match. Null means no such
// label; unlike ProfileAt it does not fall back to the default, so the caller has to test the
// result.
const OutputProfile *ProfileLabelled(QStringView label)
{
    for (const OutputProfile &profile : OutputProfiles()) {
        if (profile.label == label)
            return &profile;
    }
    return nullptr;
}

// A label's position in this list is the index ProfileAt takes, so a list shown to the user must
// keep this order or map back through ProfileLabelled.
QStringList ProfileLabels()
{
    QStringList labels;
    for (const OutputProfile &profile : OutputProfiles())
        labels << profile.label;
    return labels;
}

// The position in this list is the volume index of EncoderArgumentsFor: 0 changes nothing and 1 to
// VolumeEntryCount - 1 are the decibels themselves, so entry 3 reads "3 Decibels" and gives
// "volume=3dB".
QStringList VolumeLabels()
{
    QStringList labels{QStringLiteral("Select decibels...")};
    for (int decibels = 1; decibels < VolumeEntryCount; ++decibels)
        labels << QStringLiteral("%1 Decibels").arg(decibels);
    // Lands at position VolumeEntryCount, just past the decibels, and NormaliseLoudnessIndex has
    // to name that same place.
    labels << QStringLiteral("Normalise loudness (EBU R128)");
    return labels;
}

namespace {

// A header's text from outside, without the line breaks that would add
// headers or cookies of its own.
QByteArray OneLine(QByteArray text)
{
    // The breaks are removed, not turned into blanks: "a\r\nb: c" becomes "ab: c", one line still.
    // Works on the function's own copy, so the caller's text is unchanged.
    return text.replace('\r', "").replace('\n', "");
}

// A Cookie header's cookies as FFmpeg's -cookies takes them: each bound to
// the playlist's host as FFmpeg names it (with its port, when the address
// gives one), since FFmpeg sends a cookie only where its domain matches, so
// that segments on other hosts never receive them. The empty path matches
// every path; FFmpeg compares the path with the whole address when it goes
// through a proxy, where "/" would never match.
QByteArray CookiesForPlaylist(const QByteArray &cookieHeader, const QString &playlist)
{
    const QUrl url(playlist);
    // QUrl gives -1 as the port when the address names none, even where the scheme has a usual
    // one; then the host stands alone, with no colon.
    const QByteArray host =
        url.host().toUtf8() + (url.port() >= 0 ? ':' + QByteArray::number(url.port()) : QByteArray());
    QByteArray cookies;
    // FFmpeg separates cookies by line breaks, so those of the header go first and the one after
    // each path is the only kind left. "a=1; b=2" for port 8080 of a host becomes two lines, "a=1;
    // domain=host:8080; path=" and the same with "b=2".
    for (const QByteArray &cookie : OneLine(cookieHeader).split(';')) {
        // Drops the empty piece after a closing semicolon and any piece without a name and value,
        // which would otherwise become a line holding only a domain and path.
        if (cookie.trimmed().contains('='))
            cookies += cookie.trimmed() + "; domain=" + host + "; path=\n";
    }
    return cookies;
}

} // namespace

// FFmpeg applies an input option to the next -i, so each input's own options are written directly
// before it and start afresh for the next. With mapStreams false the caller adds the stream maps
// itself.
QStringList EncoderInputArguments(const QList<EncoderInput> &inputs, bool mapStreams)
{
    QStringList arguments;
    for (const EncoderInput &input : inputs) {
        // Headers mean something only to an input read over the network; for a local file they are
        // left out even if the input carries some.
        if (input.playlist || input.web) {
            // FFmpeg sends -headers to every host a playlist names: sign-in
            // headers never go that way.
            QByteArray headers, cookies;
            // A cookie header of a playlist becomes -cookies, bound to its host. Everything else
            // goes to the second test, which drops what IsCredentialHeader claims; a cookie header
            // of an input that is no playlist is judged there too.
            for (const auto &[name, value] : input.headers) {
                // Only a playlist that was found to name nothing elsewhere keeps its cookies.
                if (IsCookieHeader(name) && input.playlist)
                    cookies += CookiesForPlaylist(value, input.source);
                else if (!IsCredentialHeader(name))
                    headers += OneLine(name) + ": " + OneLine(value) + "\r\n";
            }
            // One option carries all the headers, each ended by the CRLF that FFmpeg expects. An
            // empty option is never passed.
            if (!headers.isEmpty())
                arguments << QStringLiteral("-headers") << QString::fromUtf8(headers);
            if (!cookies.isEmpty())
                arguments << QStringLiteral("-cookies") << QString::fromUtf8(cookies);
        }
        // A playlist has to go without the list: it names no playlist format, so FFmpeg would
        // refuse to open one.
        if (!input.playlist)
            arguments << QStringLiteral("-format_whitelist") << DownloadedStreamFormats;
        // Read from a point before the cut, decoded to the frame: exact.
        if (input.from >= 0)
            arguments << QStringLiteral("-ss") << QString::number(input.from, 'f', 3);
        // Standing before -i, the end is counted in the input's own time and not from the cut:
        // from 10 to 25.5 gives 15.5 seconds. A negative value means no limit, while 0 is passed
        // on as a real position.
        if (input.to >= 0)
            arguments << QStringLiteral("-to") << QString::number(input.to, 'f', 3);
        // Last of this input's options; anything added after it would belong to the next input or
        // to the output.
        arguments << QStringLiteral("-i") << input.source;
    }
    // With two inputs the picture comes from the first and the sound from the second, whatever
    // else they hold. Left to itself, FFmpeg would pick among the streams of both. A single input
    // is left to that choice.
    if (inputs.size() == 2 && mapStreams)
        arguments << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
                  << QStringLiteral("1:a:0");
    return arguments;
}

namespace {

// The cover as an input of its own after the media: the picture itself, or
// the metadata file that carries it.
QStringList CoverInputArguments(CoverStyle style, const CoverPicture &cover)
{
    // An attachment is no input: TagArguments passes it with -attach. It and a profile without
    // cover therefore give an empty list here, and the numbers of later inputs do not move.
    if (style == CoverStyle::AttachedPicture)
        return PictureInputArguments(cover.path);
    if (style == CoverStyle::VorbisComment)
        return {QStringLiteral("-f"), QStringLiteral("ffmetadata"), QStringLiteral("-i"), cover.vorbisMetadataPath};
    return {};
}

// The streams of a file with an attached picture: the picture (for a
// video), the sound, then the cover as the last input's picture, copied.
QStringList AttachedPictureMaps(const OutputProfile &profile, qsizetype mediaInputs)
{
    // Sound is taken from the last media input: number 0 when there is one, number 1 when picture
    // and sound come apart. The cover follows the media, so its number equals their count. Two
    // inputs of a video thus give 0:v:0, 1:a:0? and 2:v:0.
    const QString soundInput = QString::number(mediaInputs - 1);
    QStringList maps;
    if (!profile.IsAudio())
        maps << QStringLiteral("-map") << QStringLiteral("0:v:0");
    // The question mark lets FFmpeg go on when the input has no sound, instead of failing on the
    // map.
    maps << QStringLiteral("-map") << soundInput + QStringLiteral(":a:0?");
    maps << QStringLiteral("-map") << QString::number(mediaInputs) + QStringLiteral(":v:0");
    return maps;
}

QStringList AttachedPictureOptions(const OutputProfile &profile)
{
    // Counts the output's pictures in the order AttachedPictureMaps lists them: in a sound file
    // the cover is the first, in a video the second. Changing that order would put the copy and
    // the cover mark on the film itself.
    const QString picture = profile.IsAudio() ? QStringLiteral("v:0") : QStringLiteral("v:1");
    // The copy is limited to this one stream, so the JPEG stays as prepared while the profile's
    // encoder works on the video.
    return {QStringLiteral("-c:") + picture, QStringLiteral("copy"), QStringLiteral("-disposition:") + picture,
            QStringLiteral("attached_pic")};
}

// The tags and, when the file takes the cover, its options; they go just
// before the destination.
QStringList TagArguments(const OutputProfile &profile, const FileTagging &tagging, bool cover, qsizetype mediaInputs)
{
    // These two entries must stay first: EncoderArgumentsFor rewrites the list by position when
    // there are chapters. "-1" takes over nothing from the inputs. For a Vorbis cover the value is
    // the number of the metadata file instead, since the picture arrives as a tag in it.
    QStringList arguments{QStringLiteral("-map_metadata"),
                          cover && profile.cover == CoverStyle::VorbisComment ? QString::number(mediaInputs)
                                                                              : QStringLiteral("-1")};
    // Even then the two entries are returned, so the file does not inherit tags from the
    // downloaded stream.
    if (!tagging.write)
        return arguments;
    const std::pair<const char *, QString> tags[] = {{"title", tagging.tags.title}, {"artist", tagging.tags.artist},
                                                     {"date", tagging.tags.date},   {"comment", tagging.tags.comment},
                                                     {"album", tagging.tags.album}, {"track", tagging.tags.track}};
    for (const auto &[key, value] : tags) {
        // Tested after cleaning, so a value that comes out empty writes no tag. Key and value form
        // one argument, and blanks or quotes in a title need no escaping.
        if (const QString clean = CleanTagValue(value); !clean.isEmpty())
            arguments << QStringLiteral("-metadata") << QLatin1String(key) + QLatin1Char('=') + clean;
    }
    // ID3v2.3, which every player reads; ADTS carries tags only this way.
    if (profile.extension == QLatin1String("mp3"))
        arguments << QStringLiteral("-id3v2_version") << QStringLiteral("3");
    if (profile.extension == QLatin1String("aac"))
        arguments << QStringLiteral("-write_id3v2") << QStringLiteral("1");
    if (!cover)
        return arguments;
    if (profile.cover == CoverStyle::AttachedPicture)
        arguments << AttachedPictureOptions(profile);
    // Matroska needs the type stated for an attachment. The specifier "s:t" gives the type and
    // name to the attachment alone, not to the file.
    if (profile.cover == CoverStyle::Attachment)
        arguments << QStringLiteral("-attach") << tagging.cover.path << QStringLiteral("-metadata:s:t")
                  << QStringLiteral("mimetype=image/jpeg") << QStringLiteral("-metadata:s:t")
                  << QStringLiteral("filename=cover.jpg");
    return arguments;
}

// The profiles' options that shape the picture, or the sound, each followed
// by its value: a stream that is copied goes without them.
bool ShapesPicture(const QString &option)
{
    // Each entry must take a value, because the caller skips the option and the argument after it;
    // a flag listed here would swallow its neighbour. A new option that shapes the picture in a
    // row belongs here, or it stays in the command beside the copy. Container options such as -f
    // and -movement between threads are not listed and stay.
    static const QStringList options{
        QStringLiteral("-s"),        QStringLiteral("-vcodec"),        QStringLiteral("-preset"),
        QStringLiteral("-crf"),      QStringLiteral("-profile:v"),     QStringLiteral("-profile"),
        QStringLiteral("-level"),    QStringLiteral("-maxrate"),       QStringLiteral("-bufsize"),
        QStringLiteral("-b"),        QStringLiteral("-b:v"),           QStringLiteral("-qscale"),
        QStringLiteral("-g"),        QStringLiteral("-lag-in-frames"), QStringLiteral("-deadline"),
        QStringLiteral("-cpu-used"), QStringLiteral("-vprofile"),      QStringLiteral("-qmax"),
        QStringLiteral("-qmin"),     QStringLiteral("-slices"),        QStringLiteral("-vf"),
        QStringLiteral("-r"),        QStringLiteral("-vtag"),          QStringLiteral("-aspect"),
    };
    return options.contains(option);
}

bool ShapesSound(const QString &option)
{
    // Holds -af too, which carries the volume or loudness filter: FFmpeg cannot filter a sound it
    // copies, so choosing a sound copy gives up the volume change.
    static const QStringList options{QStringLiteral("-acodec"), QStringLiteral("-ab"), QStringLiteral("-b:a"),
                                     QStringLiteral("-ar"),     QStringLiteral("-ac"), QStringLiteral("-af"),
                                     QStringLiteral("-async")};
    return options.contains(option);
}

} // namespace

// The template is handled as separate arguments from the split onwards, and the result is a list
// for a process, never a line to be parsed again. The null tagging of a caller that wants none
// leaves metadata to FFmpeg's defaults, unlike a tagging that does not write, which clears it.
QStringList EncoderArgumentsFor(const OutputProfile &profile, int volumeIndex, const QList<EncoderInput> &inputs,
                                const QString &destination, const QString &loudnessFilter, const FileTagging *tagging,
                                CopyChoice copies)
{
    // The paths below come from the first input, which has to exist. The caller gets an empty
    // list, not a command without a source.
    if (inputs.isEmpty())
        return {};
    QString volume;
    // Normalising needs the filter made from the first pass. Without one the second test is tried,
    // and it ends below VolumeEntryCount, so the sound keeps its volume. Index 0 and values out of
    // range add nothing either.
    if (volumeIndex == NormaliseLoudnessIndex && !loudnessFilter.isEmpty())
        volume = QStringLiteral("-af \"%1\"").arg(loudnessFilter);
    else if (volumeIndex > 0 && volumeIndex < VolumeEntryCount)
        volume = QStringLiteral("-af \"volume=%1dB\"").arg(volumeIndex);
    // "-i %SOURCE%" is only a marker for where the inputs go. It stands ahead of the profile's
    // options because those behind the last input belong to the output.
    const QString line = QStringLiteral("-y -strict experimental -i \"%SOURCE%\" ") + profile.codecs + QLatin1Char(' ')
        + volume + QLatin1Char(' ') + profile.arguments;
    // One condition for the whole function: the input, the maps and the tag options of the cover
    // must appear together or not at all, as they refer to each other by number.
    const bool cover = tagging && tagging->write && !tagging->cover.IsEmpty() && profile.cover != CoverStyle::None;
    const bool attachedPicture = cover && profile.cover == CoverStyle::AttachedPicture;
    // Ogg takes its chapters as Vorbis comments, the others from a metadata file.
    const bool chapters = tagging && tagging->write && !tagging->chapters.isEmpty() && !tagging->chaptersPath.isEmpty()
        && TakesChapters(profile) && profile.extension != QLatin1String("ogg");
    // The line is split before the paths go in, so no character of a path
    // (a double quote among them) is read as part of the line.
    const QStringList split = SplitCommandLine(line);
    QStringList arguments;
    for (qsizetype i = 0; i < split.size(); ++i) {
        // The bound is tested first, so a trailing -i is not read past the end. The marker is
        // matched in any case, as FillPathPlaceholders does.
        if (split[i] == QLatin1String("-i") && i + 1 < split.size()
            && split[i + 1].compare(QLatin1String("%SOURCE%"), Qt::CaseInsensitive) == 0) {
            // With an attached picture the maps come from AttachedPictureMaps, which names picture
            // and sound as well; adding them here too would put those streams into the file twice.
            arguments << EncoderInputArguments(inputs, !attachedPicture);
            // The cover goes between media and chapters. With two media inputs it is number 2 and
            // the chapters number 3; without a cover input the chapters are number 2. The maps and
            // -map_chapters count on this order.
            if (cover)
                arguments << CoverInputArguments(profile.cover, tagging->cover);
            if (chapters)
                arguments << QStringLiteral("-f") << QStringLiteral("ffmetadata") << QStringLiteral("-i")
                          << tagging->chaptersPath;
            // Output options, so they wait until the last input is written: before another -i
            // FFmpeg would take them as options of that input.
            if (attachedPicture)
                arguments << AttachedPictureMaps(profile, inputs.size());
            // Steps over the marker's path as well, which was replaced together with its -i.
            ++i;
            continue;
        }
        // A sound file's only picture is its cover.
        if (attachedPicture && split[i] == QLatin1String("-vn"))
            continue;
        // Leaves out the option and its value: for a copied sound "-ab 160k" goes as a pair.
        // Options in neither list, such as "-f mp4", stay.
        if ((copies.picture && ShapesPicture(split[i])) || (copies.sound && ShapesSound(split[i]))) {
            ++i;
            continue;
        }
        // Filled in after the split, so a destination with blanks stays one argument. Arguments
        // without a placeholder come back as they are.
        arguments << FillPathPlaceholders(split[i], inputs.front().source, destination);
    }
    // The destination is taken off and put back, because FFmpeg applies output options only to a
    // file named after them.
    if (copies.picture || copies.sound) {
        const QString last = arguments.takeLast();
        if (copies.picture)
            arguments << QStringLiteral("-c:v") << QStringLiteral("copy");
        if (copies.sound)
            arguments << QStringLiteral("-c:a") << QStringLiteral("copy");
        arguments << last;
    }
    // Done after the copy options, again in front of the destination. The cover's own options thus
    // follow those for all pictures and decide for its stream.
    if (tagging) {
        const QString last = arguments.takeLast();
        QStringList tags = TagArguments(profile, *tagging, cover, inputs.size());
        // The list starts "-map_metadata -1" and ends up starting "-map_metadata:g -1
        // -map_metadata:s -1": the file's and the streams' tags are dropped, the chapters' are not
        // mentioned.
        if (chapters) {
            // "-map_metadata -1" would drop the chapters' titles too.
            tags.replace(0, QStringLiteral("-map_metadata:g"));
            tags.insert(2, QStringLiteral("-map_metadata:s"));
            tags.insert(3, QStringLiteral("-1"));
            // An attached file takes no input number. For one media input the chapters are number
            // 1 in a Matroska file, even with a cover, but number 2 in an MP4 with one.
            const bool coverInput = cover && profile.cover != CoverStyle::Attachment;
            tags << QStringLiteral("-map_chapters") << QString::number(inputs.size() + (coverInput ? 1 : 0));
        }
        // Needs no metadata file, so chaptersPath is not asked for here. An empty chapter list
        // goes the same way.
        if (tagging->write && TakesChapters(profile) && profile.extension == QLatin1String("ogg"))
            tags << VorbisChapterArguments(tagging->chapters);
        arguments << tags << last;
    }
    // Applied to the finished list, so it also sees rows changed above: where the picture is
    // copied, -vcodec is already gone and nothing is replaced.
    return BuildConfig::EncoderHasXvid ? arguments : XvidStandIn(arguments);
}

// Decides by the file's extension, not by the profile, so all MP4 rows count alike. Ogg is in the
// list although its chapters are written another way; EncoderArgumentsFor separates the two.
bool TakesChapters(const OutputProfile &profile)
{
    static const QStringList formats{QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("webm"),
                                     QStringLiteral("mp3"), QStringLiteral("ogg")};
    return formats.contains(profile.extension);
}

// Uses FFmpeg's own MPEG-4 encoder and marks the stream with Xvid's code, by which players choose
// a decoder. "-vcodec libxvid -r" becomes "-vcodec mpeg4 -vtag XVID -r"; lists without libxvid
// return unchanged.
QStringList XvidStandIn(QStringList arguments)
{
    // The bound keeps the look at the next argument inside the list and is read anew each round,
    // since the list grows by two. The replaced name no longer matches, so the loop cannot insert
    // twice for one option.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("-vcodec") && arguments[i + 1] == QLatin1String("libxvid")) {
            arguments[i + 1] = QStringLiteral("mpeg4");
            arguments.insert(i + 2, QStringLiteral("-vtag"));
            arguments.insert(i + 3, QStringLiteral("XVID"));
        }
    }
    return arguments;
}

// The short form for one source, which leaves the loudness filter, tags and copies at the long
// form's defaults.
QStringList EncoderArgumentsFor(const OutputProfile &profile, int volumeIndex, const QString &source,
                                const QString &destination)
{
    return EncoderArgumentsFor(profile, volumeIndex, QList<EncoderInput>{EncoderInput{source, false, {}}}, destination);
}

// Replaces each placeholder wherever it stands, also inside a longer argument. Takes the paths as
// they are, without quoting, so the template should already be split.
QString FillPathPlaceholders(const QString &arguments, const QString &source, const QString &destination)
{
    // One pass over the template: text taken from a path is never read
    // again, so a title holding a placeholder stays as it is.
    static const QRegularExpression placeholder(QStringLiteral("%(SOURCE|DEST)%"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString filled;
    qsizetype copiedUpTo = 0;
    // Matches are sought in the template and not in the growing result: a destination named
    // "a%SOURCE%.mp4" comes out with that name.
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(arguments)) {
        filled += QStringView(arguments).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        // The pattern allows two words only, so whatever is not SOURCE is DEST, in any mix of
        // capitals.
        filled += match.captured(1).compare(QStringLiteral("SOURCE"), Qt::CaseInsensitive) == 0 ? source : destination;
        copiedUpTo = match.capturedEnd();
    }
    // The rest after the last placeholder, or the whole template when it holds none.
    filled += QStringView(arguments).mid(copiedUpTo);
    return filled;
}
