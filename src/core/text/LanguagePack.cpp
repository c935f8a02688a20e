/*
 * Holds the program's translatable texts, each as a pack key with an English default, and turns a
 * key into the words of the chosen language. A caller lists the packs of a folder, forms the path
 * of the chosen one and looks a key up in it; a key the pack lacks falls back on the English
 * default. The text found may still hold placeholders: numbered ones are filled from a list of
 * arguments, and "%S" takes the version in a function of its own. The lookup comes first and the
 * filling second, so that a translation can put the placeholders in another order. The tables are
 * constant once built and no chosen language is kept here, so the pack's path goes into each
 * lookup.
 */
#include "core/text/LanguagePack.h"

#include "core/base/Paths.h"
#include "core/text/IniReader.h"
#include "platform/YoutubeDlLaunch.h"

#include <QDir>

// The lookup below searches no other section, so a pack with its texts elsewhere shows the English
// defaults throughout. Letter case does not matter to the reader: "[language]" is found as well.
// The extern declaration in the header is what gives this constant a name other units can link to;
// a const at this level is otherwise private to its unit.
const QString LanguageSection = QStringLiteral("Language");

// A key is the whole name of an entry in the pack, dots included, and nothing here takes it apart.
// Changing one silently cuts off the translation that existing packs hold under the old name, and
// the default appears instead. Two entries may share a default and still need keys of their own:
// the caption of Facebook1 and the hint of Image2 both read "Follow us on Facebook", yet a pack
// can word them differently.
const QList<LanguageText> &WindowTexts()
{
    // Built at the first call and kept to the end of the program, so later calls cost nothing. The
    // language rule for local statics makes that first call sound even when two threads arrive
    // together.
    static const QList<LanguageText> texts = {
        {QStringLiteral("Form1.Label1.Caption"), QStringLiteral("Insert YouTube URL:")},
        {QStringLiteral("Form1.Label2.Caption"), QStringLiteral("Save output files in this folder:")},
        {QStringLiteral("Form1.Label3.Caption"), QStringLiteral("Convert video to:")},
        {QStringLiteral("Form1.Label4.Caption"), QStringLiteral("Increase audio volume:")},
        {QStringLiteral("Form1.btnDownload.Caption"), QStringLiteral("Download")},
        {QStringLiteral("Form1.btnStop.Caption"), QStringLiteral("Stop")},
        {QStringLiteral("Form1.btnOpen.Caption"), QStringLiteral("Open")},
        {QStringLiteral("Form1.Menu1.Caption"), QStringLiteral("Menu")},
        {QStringLiteral("Form1.Settings1.Caption"), QStringLiteral("Settings")},
        {QStringLiteral("Form1.Exit1.Caption"), QStringLiteral("Exit")},
        {QStringLiteral("Form1.Help1.Caption"), QStringLiteral("Help")},
        {QStringLiteral("Form1.Facebook1.Caption"), QStringLiteral("Follow us on Facebook")},
        {QStringLiteral("Form1.Homepage1.Caption"), QStringLiteral("Visit our website")},
        {QStringLiteral("Form1.Image2.Hint"), QStringLiteral("Follow us on Facebook")},
        {QStringLiteral("Form1.Label5.Hint"), QStringLiteral("Visit our website")},
        {QStringLiteral("Form1.Checkforupdates1.Caption"), QStringLiteral("Check for updates")},
        {QStringLiteral("Form1.ComboBox2.Item21"), QStringLiteral("Normalise loudness (EBU R128)")},
        {QStringLiteral("FrmSettings.Caption"), QStringLiteral("Settings")},
        {QStringLiteral("FrmSettings.CheckBox1.Caption"), QStringLiteral("Play a sound when done")},
        {QStringLiteral("FrmSettings.Label1.Caption"), QStringLiteral("Change language")},
        {QStringLiteral("FrmSettings.btnOK.Caption"), QStringLiteral("OK")},
        {QStringLiteral("FrmSettings.cbxNotifyOnNewVersion.Caption"),
         QStringLiteral("Notify me when a new version is available")},
        {QStringLiteral("FrmSettings.lblCookies.Caption"), QStringLiteral("Use the cookies of this browser:")},
        {QStringLiteral("FrmSettings.btnUpdateYoutubeDl.Caption"), QStringLiteral("Update youtube-dl")},
        {QStringLiteral("FrmUpdate2.Label3.Caption"),
         QStringLiteral("Would you like to visit the website to download it (recommended) ?")},
        {QStringLiteral("FrmUpdate2.Label4.Caption"),
         QStringLiteral("Make sure to close the application before install the new version.")},
        {QStringLiteral("FrmUpdate2.btnYes.Caption"), QStringLiteral("Yes")},
        {QStringLiteral("FrmUpdate2.btnNo.Caption"), QStringLiteral("No")},
        {QStringLiteral("FrmSettings.cbxWriteTags.Caption"),
         QStringLiteral("Write title, artist and cover picture into the file")},
        {QStringLiteral("FrmSettings.cbxAlwaysEncode.Caption"),
         QStringLiteral("Always encode with the profile's settings (slower)")},
        {QStringLiteral("FrmSettings.cbxMendYoutubeDl.Caption"),
         QStringLiteral("Update youtube-dl by itself when a video fails")},
        {QStringLiteral("FrmSettings.lblFollowed.Caption"), QStringLiteral("Followed playlists:")},
        {QStringLiteral("FrmSettings.btnUnfollow.Caption"), QStringLiteral("Stop following")},
        {QStringLiteral("FrmSettings.lblSubtitles.Caption"), QStringLiteral("Subtitles:")},
        {QStringLiteral("Form1.lblPart.Caption"), QStringLiteral("Save only a part (h:mm:ss):")},
        {QStringLiteral("Form1.lblFrom.Caption"), QStringLiteral("From:")},
        {QStringLiteral("Form1.lblTo.Caption"), QStringLiteral("To:")},
        {QStringLiteral("Form1.cbxOneFilePerChapter.Caption"), QStringLiteral("One file per chapter")},
    };
    // The caller gets a reference to the one table, not a copy; it stays valid as long as the
    // program runs.
    return texts;
}

namespace Texts {
// Each constant below pairs a key with English words, and three rules hold for them. Keys must
// differ, since two texts with one key would get the same translation. The default must not be
// empty, because Message::IsEmpty takes an empty default for "nothing went wrong". The
// placeholders must match what the callers pass, first argument as %1, because a wrong count gives
// no error, only a wrong sentence. These are objects with constructors, filled in before main
// begins.
const LanguageText SelectFolderPrompt{QStringLiteral("sMex1"), QStringLiteral("Select a folder")};
const LanguageText FolderMissing{QStringLiteral("sMex2"), QStringLiteral("The destination folder does not exist!")};
const LanguageText InvalidLink{QStringLiteral("sMex3"), QStringLiteral("The URL format is not valid.")};
const LanguageText NoConnection{QStringLiteral("sMex4"), QStringLiteral("Cannot connect to Internet.")};
const LanguageText CannotDownload{QStringLiteral("sMex5"), QStringLiteral("Cannot download this video")};
const LanguageText ErrorPrefix{QStringLiteral("sMex6"), QStringLiteral("Error:")};
const LanguageText Converting{QStringLiteral("sMex7"), QStringLiteral("Converting video file... Please wait...")};
const LanguageText UpdateCheckFailed{QStringLiteral("sUpdate1"),
                                     QStringLiteral("Connection error: check your Internet connection or firewall.")};
const LanguageText UpToDate{QStringLiteral("sUpdate2"), QStringLiteral("You already have the latest version.")};
// The only text here with "%S" instead of a number. FilledText leaves it alone, as "S" is no
// digit; ExpandVersionPlaceholder has to fill it, and adds the "v" itself, so the text must not
// have one before the placeholder.
const LanguageText NewVersionAvailable{QStringLiteral("sUpdate3"),
                                       QStringLiteral("The new version %S is available for download.")};
const LanguageText SignInNeeded{
    QStringLiteral("sCookies1"),
    QStringLiteral("The video service wants you signed in. Choose the browser in which you are signed in under Menu > "
                   "Settings > \"Use the cookies of this browser\", then try again.")};
const LanguageText Retrying{QStringLiteral("sRetry1"), QStringLiteral("Connection lost, trying again...")};
// With the arguments "yt-dlp" and "2.0" this gives "youtube-dl in use: yt-dlp, version 2.0". A
// translation may name %2 before %1 and still get the right values, since the number picks the
// argument and not its place in the sentence.
const LanguageText YoutubeDlInUse{QStringLiteral("sYtdl1"), QStringLiteral("youtube-dl in use: %1, version %2")};
const LanguageText YoutubeDlUpToDate{QStringLiteral("sYtdl2"), QStringLiteral("youtube-dl is up to date (%1)")};
const LanguageText YoutubeDlUpdated{QStringLiteral("sYtdl3"), QStringLiteral("youtube-dl updated to %1")};
// %1 takes a whole reason, already put into words. It has to be filled before it is passed,
// because a placeholder left in an argument is not filled by the outer text.
const LanguageText YoutubeDlUpdateFailed{QStringLiteral("sYtdl4"),
                                         QStringLiteral("youtube-dl could not be updated: %1")};
const LanguageText FileReady{QStringLiteral("sReady1"), QStringLiteral("%1 is ready")};
const LanguageText OpenFolder{QStringLiteral("sReady2"), QStringLiteral("Open folder")};
const LanguageText YoutubeDlUpdating{QStringLiteral("sYtdl5"), QStringLiteral("Looking for a newer youtube-dl...")};
// The status is written out in the sentence, as this text stands for 403 alone. An argument passed
// with it would simply be dropped; the texts for a varying status, such as StreamGone, have %1 for
// it.
const LanguageText StreamRefused{
    QStringLiteral("sHttp1"),
    QStringLiteral("The video service refused the stream (HTTP 403). youtube-dl may be out of date.")};
const LanguageText StreamGone{
    QStringLiteral("sHttp2"),
    QStringLiteral("The video service no longer has the stream (HTTP %1). youtube-dl may be out of date.")};
// Like the text for 403 it names its one status itself. It advises waiting and not an update,
// since 429 is the HTTP status for too many requests.
const LanguageText StreamTooManyRequests{
    QStringLiteral("sHttp3"),
    QStringLiteral("The video service refuses more requests for now (HTTP 429). Try again later.")};
const LanguageText StreamNotSent{
    QStringLiteral("sHttp4"),
    QStringLiteral("The video service could not send the stream (HTTP %1). Try again later.")};
// The path comes first and the system's reason second. A path may hold percent signs of its own:
// "C:\a%20b" arrives in the message unchanged, because arguments are not searched for
// placeholders.
const LanguageText CannotCreateFile{QStringLiteral("sFile1"), QStringLiteral("Cannot create the file \"%1\": %2")};
const LanguageText CannotWriteFile{QStringLiteral("sFile2"), QStringLiteral("Cannot write the file \"%1\": %2")};
// The four units are bare words without a placeholder, so the number and the space before the unit
// have to come from the code that shows the size.
const LanguageText UnitGigabytes{QStringLiteral("sUnit1"), QStringLiteral("GB")};
const LanguageText UnitMegabytes{QStringLiteral("sUnit2"), QStringLiteral("MB")};
const LanguageText UnitKilobytes{QStringLiteral("sUnit3"), QStringLiteral("KB")};
const LanguageText UnitBytes{QStringLiteral("sUnit4"), QStringLiteral("bytes")};
const LanguageText NoDescription{QStringLiteral("sYtdl6"),
                                 QStringLiteral("youtube-dl gave no description of the video")};
const LanguageText TooManyStreams{QStringLiteral("sYtdl7"),
                                  QStringLiteral("youtube-dl chose more streams than a video has")};
const LanguageText StreamWithoutWebAddress{
    QStringLiteral("sYtdl8"), QStringLiteral("youtube-dl described a stream without an http or https address")};
// The number in a key is only part of its name. This text sits beside related ones although its
// key is "sYtdl24"; a new text needs a key not yet used, not the next one in sequence at its
// place.
const LanguageText StreamOfPicturesOnly{
    QStringLiteral("sYtdl24"),
    QStringLiteral("youtube-dl found only the video's preview pictures, no stream with picture or sound")};
const LanguageText YoutubeDlFolderMissing{QStringLiteral("sYtdl9"), QStringLiteral("The folder %1 does not exist.")};
const LanguageText YoutubeDlProgramMissing{QStringLiteral("sYtdl10"),
                                           QStringLiteral("The program %1 cannot be found.")};
// The launcher says it in English; the job shows it in the chosen language.
const LanguageText NoYtDlpFound{QStringLiteral("sYtdl11"), QString::fromStdString(platform::NoYtDlpReason())};
const LanguageText CannotStartEncoder{QStringLiteral("sFfmpeg1"), QStringLiteral("Cannot start FFMPEG")};
const LanguageText EncoderInputNotReported{QStringLiteral("sFfmpeg2"),
                                           QStringLiteral("FFMPEG did not report its input")};
const LanguageText EncoderEndedEarly{QStringLiteral("sFfmpeg3"),
                                     QStringLiteral("FFMPEG was ended before the conversion was done")};
const LanguageText EncoderExitCode{QStringLiteral("sFfmpeg4"), QStringLiteral("FFMPEG failed with exit code %1")};
const LanguageText CannotWriteIntoFolder{QStringLiteral("sFile3"),
                                         QStringLiteral("Cannot write into the folder \"%1\": %2")};
const LanguageText CannotReplaceFile{QStringLiteral("sFile4"), QStringLiteral("Cannot replace the file \"%1\": %2")};
const LanguageText TempFolderUnusable{QStringLiteral("sTemp1"),
                                      QStringLiteral("The temporary folder %1 cannot be used: %2.")};
const LanguageText TempFolderFull{
    QStringLiteral("sTemp2"),
    QStringLiteral("The temporary folder %1 cannot be used: no new folder can be made in it.")};
// Two consequences are spelled out because both hold at once: the program runs on its defaults,
// and later choices are lost. SettingsUnusable differs from this text only in its first sentence,
// so a change to the consequences belongs in both.
const LanguageText SettingsUnreadable{
    QStringLiteral("sSettings1"),
    QStringLiteral("The settings in %1 cannot be read: %2. Quarrivale works on its default settings, and the choices "
                   "you make will not be kept.")};
const LanguageText SettingsUnusable{
    QStringLiteral("sSettings2"),
    QStringLiteral("The settings in %1 cannot be used: %2. Quarrivale works on its default settings, and the choices "
                   "you make will not be kept.")};
// Says nothing of default settings, unlike the two texts before it: here it is the writing that
// failed, and what is lost is the choices still to come.
const LanguageText SettingsUnwritable{
    QStringLiteral("sSettings3"),
    QStringLiteral("The settings in %1 cannot be written: %2. The choices you make will not be kept.")};
// NoSubtitles further down has the same default, "None", under another key. A language in which
// the word changes with the noun it stands for can thus translate each by itself.
const LanguageText NoCookiesBrowser{QStringLiteral("sCookies2"), QStringLiteral("None")};
const LanguageText UpdateStopped{QStringLiteral("sYtdl12"), QStringLiteral("Stopped.")};
// The page's address is %1 and the cause %2, in brackets. A percent-encoded address is no trouble:
// its "%20" is not taken for "%2" followed by "0", since the argument is copied whole.
const LanguageText NoLatestRelease{QStringLiteral("sYtdl13"),
                                   QStringLiteral("The release page %1 names no latest version (%2).")};
const LanguageText SumsNotFetched{QStringLiteral("sYtdl14"),
                                  QStringLiteral("The SHA-256 sums of yt-dlp %1 could not be fetched (%2).")};
const LanguageText UpdateNotSigned{QStringLiteral("sYtdl15"),
                                   QStringLiteral("The update of youtube-dl is not signed by yt-dlp's release key")};
const LanguageText SumsNameNoProgram{QStringLiteral("sYtdl16"),
                                     QStringLiteral("The SHA-256 sums of yt-dlp %1 name no %2.")};
const LanguageText UpdateFolderNotMade{QStringLiteral("sYtdl17"), QStringLiteral("The folder %1 cannot be created.")};
// For a server that answered with a status other than success; that status is %2.
// ProgramNotFetched covers the case in which there is no status to name, so it takes the version
// alone.
const LanguageText ProgramRefused{QStringLiteral("sYtdl18"),
                                  QStringLiteral("yt-dlp %1 could not be downloaded (HTTP %2).")};
const LanguageText ProgramNotFetched{QStringLiteral("sYtdl19"),
                                     QStringLiteral("yt-dlp %1 could not be downloaded (the connection failed).")};
const LanguageText ProgramSumMismatch{QStringLiteral("sYtdl20"),
                                      QStringLiteral("The downloaded yt-dlp %1 does not match its SHA-256 sum.")};
const LanguageText ReleaseHostNotHttps{
    QStringLiteral("sYtdl21"),
    QStringLiteral("The release host %1 is not an https address; nothing is fetched from it.")};
const LanguageText FetchedProgramDoesNotStart{
    QStringLiteral("sYtdl22"),
    QStringLiteral("The downloaded yt-dlp %1 does not start on this computer; the one in use stays.")};
// The order of the arguments carries the meaning: first the version of the downloaded program,
// then that of the one in use. With the two swapped the sentence would claim the opposite of what
// was found.
const LanguageText FetchedProgramOlder{
    QStringLiteral("sYtdl23"),
    QStringLiteral("The downloaded yt-dlp says it is version %1, older than the %2 in use; the one in use stays.")};
const LanguageText JsRuntimeNeeded{
    QStringLiteral("sJs1"),
    QStringLiteral("youtube-dl needs a JavaScript runtime for this video, and this computer has none "
                   "that it can use. Press \"Update youtube-dl\" to fetch Deno.")};
const LanguageText JsRuntimeInUse{QStringLiteral("sJs2"), QStringLiteral("JavaScript runtime: %1 %2 (%3)")};
const LanguageText NoJsRuntime{QStringLiteral("sJs3"), QStringLiteral("JavaScript runtime: none")};
const LanguageText NoLatestDeno{QStringLiteral("sDeno1"),
                                QStringLiteral("The release page %1 names no latest version of Deno (%2).")};
const LanguageText DenoSumNotFetched{QStringLiteral("sDeno2"),
                                     QStringLiteral("The SHA-256 sum of Deno %1 could not be fetched (%2).")};
const LanguageText DenoRefused{QStringLiteral("sDeno3"), QStringLiteral("Deno %1 could not be downloaded (HTTP %2).")};
const LanguageText DenoNotFetched{QStringLiteral("sDeno4"),
                                  QStringLiteral("Deno %1 could not be downloaded (the connection failed).")};
const LanguageText DenoSumMismatch{QStringLiteral("sDeno5"),
                                   QStringLiteral("The downloaded Deno %1 does not match its SHA-256 sum.")};
const LanguageText DenoNotUnpacked{QStringLiteral("sDeno6"),
                                   QStringLiteral("The downloaded Deno %1 could not be unpacked.")};
const LanguageText DenoUpToDate{QStringLiteral("sDeno7"), QStringLiteral("Deno is up to date (%1)")};
const LanguageText DenoUpdated{QStringLiteral("sDeno8"), QStringLiteral("Deno updated to %1")};
const LanguageText DenoUpdateFailed{QStringLiteral("sDeno9"), QStringLiteral("Deno could not be updated: %1")};
const LanguageText QueueWaiting{QStringLiteral("sQueue1"), QStringLiteral("waiting")};
// The second percent sign is plain text. With "45", FilledText turns "%1" into "45" and then meets
// a "%" with no character after it, which it copies: "downloading 45%". No doubled sign is needed,
// and one would be shown as two.
const LanguageText QueueDownloading{QStringLiteral("sQueue2"), QStringLiteral("downloading %1%")};
const LanguageText QueueConverting{QStringLiteral("sQueue3"), QStringLiteral("converting %1%")};
const LanguageText QueueSaved{QStringLiteral("sQueue4"), QStringLiteral("saved")};
const LanguageText QueueSavedAs{QStringLiteral("sQueue18"), QStringLiteral("saved as %1")};
// The number left out is %1 and the limit %2. Both are plain numbers, so a swap would go unnoticed
// except by the reader of the message.
const LanguageText QueueFull{QStringLiteral("sQueue20"),
                             QStringLiteral("%1 videos were left out: the queue holds at most %2.")};
const LanguageText QueueNotKept{
    QStringLiteral("sQueue19"),
    QStringLiteral("The queue cannot be kept in %1: %2. Its videos are saved as usual, but if Quarrivale ends before "
                   "they are done, they will not be offered again.")};
const LanguageText QueueFailed{QStringLiteral("sQueue5"), QStringLiteral("failed: %1")};
const LanguageText QueueStopped{QStringLiteral("sQueue6"), QStringLiteral("stopped")};
const LanguageText QueueRemove{QStringLiteral("sQueue7"), QStringLiteral("Remove from the queue")};
const LanguageText QueueClear{QStringLiteral("sQueue8"), QStringLiteral("Clear the queue")};
const LanguageText StopWholeQueue{QStringLiteral("sQueue9"), QStringLiteral("Stop the whole queue?")};
// The window texts have a "Yes" and a "No" as well, under the keys of their buttons. These two are
// looked up separately, so a pack has to translate both pairs.
const LanguageText Yes{QStringLiteral("sQueue10"), QStringLiteral("Yes")};
const LanguageText No{QStringLiteral("sQueue11"), QStringLiteral("No")};
const LanguageText QueueSummary{QStringLiteral("sQueue12"), QStringLiteral("%1 of %2 videos saved.")};
// For any count other than one; QueueLeftOne is the form for a single video and has no
// placeholder. The choice lies with the caller, as nothing in the lookup or the filling knows
// about plurals. With "1" this text would read "1 videos were left in the queue."
const LanguageText QueueLeft{QStringLiteral("sQueue13"),
                             QStringLiteral("%1 videos were left in the queue. Continue them?")};
const LanguageText QueueLeftOne{QStringLiteral("sQueue14"),
                                QStringLiteral("1 video was left in the queue. Continue it?")};
const LanguageText Continue{QStringLiteral("sQueue15"), QStringLiteral("Continue")};
const LanguageText Discard{QStringLiteral("sQueue16"), QStringLiteral("Discard")};
const LanguageText QueueSetAside{
    QStringLiteral("sQueue17"),
    QStringLiteral("The queue kept from the last run could not be read. It was set aside as %1.")};
const LanguageText PlaylistQuestion{QStringLiteral("sList1"),
                                    QStringLiteral("This video is part of a playlist of %1 videos.")};
const LanguageText ThisVideo{QStringLiteral("sList2"), QStringLiteral("This video")};
const LanguageText WholePlaylist{QStringLiteral("sList3"), QStringLiteral("Whole playlist")};
const LanguageText Cancel{QStringLiteral("sList4"), QStringLiteral("Cancel")};
const LanguageText ReadingPlaylist{QStringLiteral("sList5"), QStringLiteral("Reading the playlist...")};
const LanguageText PlaylistUnreadable{QStringLiteral("sList6"), QStringLiteral("The playlist could not be read: %1")};
const LanguageText PlaylistEmpty{QStringLiteral("sList7"),
                                 QStringLiteral("The playlist holds no videos that can be saved.")};
// "Of it" points back to a playlist named just before, so this sentence makes sense only after one
// such as PlaylistQuestion or PlaylistHolds. The same goes for "of them" in PlaylistAlreadySaved.
const LanguageText PlaylistUnavailable{QStringLiteral("sList9"),
                                       QStringLiteral("%1 private or deleted videos of it are left out.")};
const LanguageText PlaylistPagesLeftOut{
    QStringLiteral("sList10"),
    QStringLiteral("%1 playlist pages were left out: paste a playlist's page alone to save its videos.")};
const LanguageText PlaylistAlreadySaved{QStringLiteral("sList11"),
                                        QStringLiteral("%1 of them are already saved in this folder.")};
const LanguageText OnlyNewVideos{QStringLiteral("sList12"), QStringLiteral("Only new videos")};
const LanguageText AllVideos{QStringLiteral("sList13"), QStringLiteral("All videos")};
const LanguageText FollowPlaylist{QStringLiteral("sList14"), QStringLiteral("Follow this playlist")};
const LanguageText PlaylistHolds{QStringLiteral("sList15"), QStringLiteral("This playlist holds %1 videos.")};
const LanguageText PlaylistAllSaved{QStringLiteral("sList16"),
                                    QStringLiteral("Every video of this playlist is already saved in this folder.")};
const LanguageText FollowedQueued{QStringLiteral("sFollow1"), QStringLiteral("New videos of followed playlists: %1")};
const LanguageText NotFollowed{QStringLiteral("sFollow2"), QStringLiteral("The playlist cannot be followed: %1")};
const LanguageText FollowedRow{QStringLiteral("sFollow3"), QStringLiteral("%1 \u2013 %2, into %3")};
const LanguageText FollowedGivenUp{QStringLiteral("sFollow4"),
                                   QStringLiteral("Failed at %1 checks and not queued again: %2")};
const LanguageText OwnFileUnreadable{
    QStringLiteral("sOwnFile1"),
    QStringLiteral("The file %1 cannot be opened: %2. Quarrivale leaves it as it is and uses it again once it can be "
                   "opened.")};
const LanguageText OwnFileSetAside{
    QStringLiteral("sOwnFile2"),
    QStringLiteral("The file %1 could not be read. It was set aside as %2, and a new one begun.")};
// The quotation marks are part of the message. In a pack the same wording keeps them: the reader
// drops quotes only as a pair around the whole value, and this text opens with one but ends in a
// full stop.
const LanguageText NoVideoTime{QStringLiteral("sPart1"),
                               QStringLiteral("\"%1\" is no time of the video: write h:mm:ss, m:ss or seconds.")};
const LanguageText PartStartsAfterItsEnd{QStringLiteral("sPart2"),
                                         QStringLiteral("The part must start before it ends.")};
const LanguageText PartBeyondTheVideo{QStringLiteral("sPart3"),
                                      QStringLiteral("The part goes beyond the end of the video (%1).")};
const LanguageText NoSubtitles{QStringLiteral("sSub1"), QStringLiteral("None")};
const LanguageText OwnSubtitles{QStringLiteral("sSub2"), QStringLiteral("The video's own")};
const LanguageText OwnElseAutomaticSubtitles{QStringLiteral("sSub3"),
                                             QStringLiteral("The video's own, else automatic")};
// Built up from the inside. FetchRefused with "404" gives "the server answered 404";
// SubtitleLeftOutWhy with "de" and that gives "de (the server answered 404)"; this text then gives
// "Saved without the subtitles in de (the server answered 404)." The outer texts must therefore
// get finished words as arguments.
const LanguageText SubtitlesLeftOut{QStringLiteral("sSub4"), QStringLiteral("Saved without the subtitles in %1.")};
const LanguageText SubtitleLeftOutWhy{QStringLiteral("sSub5"), QStringLiteral("%1 (%2)")};
const LanguageText SubtitleUnreadable{QStringLiteral("sSub6"), QStringLiteral("not readable as subtitles")};
const LanguageText TranslatedSubtitle{QStringLiteral("sSub7"), QStringLiteral("%1 (translated)")};
// This reason and the two after it begin with a small letter and have no full stop, because they
// are fitted into another sentence, for instance inside the brackets of SubtitleLeftOutWhy. A
// translation should keep that form.
const LanguageText FetchRefused{QStringLiteral("sFetch1"), QStringLiteral("the server answered %1")};
const LanguageText FetchTooLarge{QStringLiteral("sFetch2"), QStringLiteral("larger than %1 MiB")};
const LanguageText FetchOutOfTime{QStringLiteral("sFetch3"), QStringLiteral("no answer within %1 s")};
const LanguageText NoPlaylistDescription{QStringLiteral("sList8"),
                                         QStringLiteral("youtube-dl gave no list of the playlist's videos")};
const LanguageText MendingYoutubeDl{QStringLiteral("sMend1"), QStringLiteral("Updating youtube-dl...")};
const LanguageText NewestYoutubeDlTried{
    QStringLiteral("sMend2"), QStringLiteral("The video was tried again with the newest youtube-dl, without success.")};
const LanguageText WaitingForService{QStringLiteral("sWait1"),
                                     QStringLiteral("The video service asks for a pause: trying again in %1 s")};
// A total over pauses already past, where WaitingForService counts down one that is still running.
// Both take seconds as a bare number, since the "s" is in the text.
const LanguageText QueueWaited{QStringLiteral("sWait2"),
                               QStringLiteral("The video service asked for pauses: %1 s were waited.")};
const LanguageText SessionLimited{
    QStringLiteral("sWait3"),
    QStringLiteral("The video service limits this session for up to an hour: try again after %1.")};
const LanguageText QueueSessionPause{
    QStringLiteral("sWait4"),
    QStringLiteral("The video service limits this session for up to an hour: the queue goes on in %1")};
const LanguageText WaitingForStreams{QStringLiteral("sWait5"),
                                     QStringLiteral("The video service makes the video available in %1 s")};
// The empty key keeps this text out of every pack: the lookup returns "%1" at once, and filling it
// gives the argument exactly as it came. Even a given text that itself reads "%1" stays so. The
// default must not be changed to an empty text, or a message made by OutsideMessage would count as
// none.
const LanguageText AsGiven{QString(), QStringLiteral("%1")};
} // namespace Texts

// Every constant above with a key has to be entered here too, by hand; one that is forgotten still
// works in messages but is missing for whoever goes through this list. AsGiven stays out, having
// no key that a pack could hold. The order differs here and there from that of the constants, and
// no lookup depends on it.
const QList<LanguageText> &MessageTexts()
{
    // Copies the constants at the first call, so that call must come after the constants of this
    // unit are initialised, which is certain from main onwards. Called earlier, from another
    // unit's initialiser, it could copy texts that are still empty and would keep them for the
    // rest of the run.
    static const QList<LanguageText> texts = {
        Texts::SelectFolderPrompt,
        Texts::FolderMissing,
        Texts::InvalidLink,
        Texts::NoConnection,
        Texts::CannotDownload,
        Texts::ErrorPrefix,
        Texts::Converting,
        Texts::UpdateCheckFailed,
        Texts::UpToDate,
        Texts::NewVersionAvailable,
        Texts::SignInNeeded,
        Texts::Retrying,
        Texts::YoutubeDlInUse,
        Texts::YoutubeDlUpToDate,
        Texts::YoutubeDlUpdated,
        Texts::YoutubeDlUpdateFailed,
        Texts::YoutubeDlUpdating,
        Texts::FileReady,
        Texts::OpenFolder,
        Texts::StreamRefused,
        Texts::StreamGone,
        Texts::StreamTooManyRequests,
        Texts::StreamNotSent,
        Texts::CannotCreateFile,
        Texts::CannotWriteFile,
        Texts::UnitGigabytes,
        Texts::UnitMegabytes,
        Texts::UnitKilobytes,
        Texts::UnitBytes,
        Texts::NoDescription,
        Texts::TooManyStreams,
        Texts::StreamWithoutWebAddress,
        Texts::StreamOfPicturesOnly,
        Texts::YoutubeDlFolderMissing,
        Texts::YoutubeDlProgramMissing,
        Texts::NoYtDlpFound,
        Texts::CannotStartEncoder,
        Texts::EncoderInputNotReported,
        Texts::EncoderEndedEarly,
        Texts::EncoderExitCode,
        Texts::CannotWriteIntoFolder,
        Texts::CannotReplaceFile,
        Texts::TempFolderUnusable,
        Texts::TempFolderFull,
        Texts::SettingsUnreadable,
        Texts::SettingsUnusable,
        Texts::SettingsUnwritable,
        Texts::NoCookiesBrowser,
        Texts::UpdateStopped,
        Texts::NoLatestRelease,
        Texts::SumsNotFetched,
        Texts::UpdateNotSigned,
        Texts::SumsNameNoProgram,
        Texts::UpdateFolderNotMade,
        Texts::ProgramRefused,
        Texts::ProgramNotFetched,
        Texts::ProgramSumMismatch,
        Texts::ReleaseHostNotHttps,
        Texts::FetchedProgramDoesNotStart,
        Texts::FetchedProgramOlder,
        Texts::JsRuntimeNeeded,
        Texts::JsRuntimeInUse,
        Texts::NoJsRuntime,
        Texts::NoLatestDeno,
        Texts::DenoSumNotFetched,
        Texts::DenoRefused,
        Texts::DenoNotFetched,
        Texts::DenoSumMismatch,
        Texts::DenoNotUnpacked,
        Texts::DenoUpToDate,
        Texts::DenoUpdated,
        Texts::DenoUpdateFailed,
        Texts::QueueWaiting,
        Texts::QueueDownloading,
        Texts::QueueConverting,
        Texts::QueueSaved,
        Texts::QueueFailed,
        Texts::QueueStopped,
        Texts::QueueRemove,
        Texts::QueueClear,
        Texts::StopWholeQueue,
        Texts::Yes,
        Texts::No,
        Texts::QueueSummary,
        Texts::QueueLeft,
        Texts::QueueLeftOne,
        Texts::Continue,
        Texts::Discard,
        Texts::QueueSetAside,
        Texts::QueueSavedAs,
        Texts::QueueNotKept,
        Texts::QueueFull,
        Texts::PlaylistQuestion,
        Texts::ThisVideo,
        Texts::WholePlaylist,
        Texts::Cancel,
        Texts::ReadingPlaylist,
        Texts::PlaylistUnreadable,
        Texts::PlaylistEmpty,
        Texts::NoPlaylistDescription,
        Texts::PlaylistUnavailable,
        Texts::PlaylistPagesLeftOut,
        Texts::PlaylistAlreadySaved,
        Texts::OnlyNewVideos,
        Texts::AllVideos,
        Texts::FollowPlaylist,
        Texts::PlaylistHolds,
        Texts::PlaylistAllSaved,
        Texts::FollowedQueued,
        Texts::NotFollowed,
        Texts::FollowedRow,
        Texts::FollowedGivenUp,
        Texts::OwnFileUnreadable,
        Texts::OwnFileSetAside,
        Texts::NoSubtitles,
        Texts::OwnSubtitles,
        Texts::OwnElseAutomaticSubtitles,
        Texts::SubtitlesLeftOut,
        Texts::SubtitleLeftOutWhy,
        Texts::SubtitleUnreadable,
        Texts::TranslatedSubtitle,
        Texts::FetchRefused,
        Texts::FetchTooLarge,
        Texts::FetchOutOfTime,
        Texts::NoVideoTime,
        Texts::PartStartsAfterItsEnd,
        Texts::PartBeyondTheVideo,
        Texts::MendingYoutubeDl,
        Texts::NewestYoutubeDlTried,
        Texts::WaitingForService,
        Texts::QueueWaited,
        Texts::SessionLimited,
        Texts::QueueSessionPause,
        Texts::WaitingForStreams,
    };
    return texts;
}

// A placeholder is "%" and one digit, so nine arguments are the most a text can use: "%10" is %1
// followed by "0". A number without an argument stays visible as it is, "%2" with one argument for
// example, and an argument without a placeholder is ignored. A placeholder that appears twice is
// filled twice.
QString FilledText(const QString &text, const QStringList &arguments)
{
    // One pass, so that an argument holding "%2" stays as it is.
    QString filled;
    // The index moves over the text alone and never over what was put in, which is what keeps
    // arguments from being filled in turn. Replacing %1 in the whole text and then %2 would alter
    // a file name such as "a%20b" given as %1.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The last character has no successor, and reading one would go past the end of the text;
        // -1 stands for that case. digitValue also gives -1 for a character that is no digit, so a
        // single range check covers both.
        const int index = i + 1 < text.size() ? text[i + 1].digitValue() : -1;
        // The lower bound keeps "%0" as plain text, and without it the line below would ask for
        // argument -1. The upper bound does the same for a number beyond the list, so a faulty
        // pack cannot cause a read outside it.
        if (text[i] == u'%' && index >= 1 && index <= arguments.size()) {
            // Placeholders count from 1 and the list from 0. The extra step of i that follows
            // skips the digit; without it "%1" with "7" would give "71".
            filled += arguments[index - 1];
            ++i;
        } else {
            // Takes a lone "%" along with ordinary characters and moves on by one place only. So
            // in "%%1" the first sign is copied and "%1" is still seen and filled: there is no way
            // to escape a placeholder.
            filled += text[i];
        }
    }
    return filled;
}

// The result is the raw text of the pack, placeholders and all. A caller can pass the key and
// default of a LanguageText as they stand, AsGiven included.
QString LookupLanguageText(const QString &packPath, const QString &key, const QString &defaultText)
{
    // An empty path means that no pack is in use, and an empty key that the text is never
    // translated. Both are settled before any file is opened, and the default comes back whole.
    if (packPath.isEmpty() || key.isEmpty())
        return defaultText;
    // An unreadable file, a missing section and a missing key all end in the default, so the
    // caller cannot tell them apart and needs no error handling.
    return ReadIniString(packPath, LanguageSection, key, defaultText);
}

QString LanguageFolder()
{
    // "Langs" is joined on directly, so GetAppFolder has to end in a delimiter. The one added at
    // the end lets callers append a file name in the same way.
    return GetAppFolder() + QStringLiteral("Langs") + PathDelimiter();
}

// Works on the text alone and touches no file, so the path need not exist. A path that ends in a
// slash gives an empty name, and so does a name whose only full stop is its first character.
QString FileNameWithoutExt(const QString &path)
{
    // Both kinds of slash count on every platform, and the later one wins. With neither present
    // both searches give -1, and the +1 on the next line turns that into 0, the start of the whole
    // text.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(slash + 1);
    // Searched in the name and not in the path, so that a full stop in a folder's name does no
    // harm: "my.packs/README" gives "README", where a search of the whole path would have cut
    // inside the folder.
    const qsizetype dot = name.lastIndexOf(u'.');
    // Cuts at the last full stop only. In "Brasil.pt.ini" it stands at index 9, and the first nine
    // characters are "Brasil.pt".
    return dot < 0 ? name : name.left(dot);
}

// Adding ".ini" to a returned name gives the file again, since the filter admits no other ending
// and just that ending is taken off. The contents are not looked at, so a file without a single
// text is listed as well.
QStringList LanguagePackNames(const QString &folder)
{
    // QDir takes an empty path for the current folder. The check for an empty folder below is
    // therefore needed: without it the packs of whatever folder the program was started in would
    // be listed.
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    // Exactly ".ini": the pack is later opened by its name followed by ".ini",
    // which on a case-sensitive file system must be the file's own ending.
    dir.setNameFilters({QStringLiteral("*.ini")});
    // QDir passes over hidden and system files unless told otherwise, and a pack marked as either
    // would then be missing from the list. CaseSensitive applies to the name filter above:
    // "Deutsch.INI" does not match it.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    // With IgnoreCase "deutsch.ini" comes before "English.ini"; a plain comparison would put all
    // capitals ahead of the small letters.
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList names;
    // Keeps the sorted order. The sorting was done on the full file names, endings included,
    // before they are cut off here.
    for (const QString &file : dir.entryList())
        names << FileNameWithoutExt(file);
    return names;
}

// Separate from FilledText because the placeholder is a letter and brings the "v" along: "The new
// version %S is available" with "2.1" becomes "The new version v2.1 is available". The version is
// therefore passed without a "v". A text without the placeholder comes back unchanged.
QString ExpandVersionPlaceholder(const QString &text, const QString &version)
{
    // replace works in place, and the text handed in is constant, so it needs a copy to work on.
    QString expanded = text;
    // Packs may write "%s" as well as "%S", hence the comparison without regard to case. The
    // inserted version is not searched again.
    return expanded.replace(QStringLiteral("%S"), QStringLiteral("v") + version, Qt::CaseInsensitive);
}
