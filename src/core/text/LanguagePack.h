#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One translatable text: where a pack holds it, and what is shown without one.
struct LanguageText {
    QString key;
    QString defaultText;
};

// The 30 window texts, in the order in which they are applied. Each key names
// its window, its control (none for the window's own title) and "Caption" or
// "Hint".
const QList<LanguageText> &WindowTexts();

// The texts of messages, looked up at the moment they are shown; each reads
// its pack key ("sMex1" ...).
namespace Texts {
extern const LanguageText SelectFolderPrompt;
extern const LanguageText FolderMissing;
extern const LanguageText InvalidLink;
extern const LanguageText NoConnection;
extern const LanguageText CannotDownload;
extern const LanguageText ErrorPrefix;
extern const LanguageText Converting;
extern const LanguageText UpdateCheckFailed;
extern const LanguageText UpToDate;
extern const LanguageText NewVersionAvailable;
extern const LanguageText SignInNeeded;
extern const LanguageText Retrying;
extern const LanguageText YoutubeDlInUse;        // %1 the program, %2 its version
extern const LanguageText YoutubeDlUpToDate;     // %1 the version
extern const LanguageText YoutubeDlUpdated;      // %1 the new version
extern const LanguageText YoutubeDlUpdateFailed; // %1 why
extern const LanguageText YoutubeDlUpdating;
extern const LanguageText FileReady; // %1 the file's name
extern const LanguageText OpenFolder;
// Why a transfer ended; %1 the HTTP status, the file and %2 the system's reason.
extern const LanguageText StreamRefused;
extern const LanguageText StreamGone;
extern const LanguageText StreamTooManyRequests;
extern const LanguageText StreamNotSent;
extern const LanguageText CannotCreateFile;
extern const LanguageText CannotWriteFile;
// The units of the sizes over the bar.
extern const LanguageText UnitGigabytes;
extern const LanguageText UnitMegabytes;
extern const LanguageText UnitKilobytes;
extern const LanguageText UnitBytes;
// Why youtube-dl's answer or youtube-dl itself cannot be used; %1 a path.
extern const LanguageText NoDescription;
extern const LanguageText TooManyStreams;
extern const LanguageText StreamWithoutWebAddress;
extern const LanguageText StreamOfPicturesOnly;
extern const LanguageText YoutubeDlFolderMissing;
extern const LanguageText YoutubeDlProgramMissing;
extern const LanguageText NoYtDlpFound;
// Why a conversion ended without its file; %1 FFmpeg's exit code.
extern const LanguageText CannotStartEncoder;
extern const LanguageText EncoderInputNotReported;
extern const LanguageText EncoderEndedEarly;
extern const LanguageText EncoderExitCode;
// %1 the folder or file, %2 the system's reason.
extern const LanguageText CannotWriteIntoFolder;
extern const LanguageText CannotReplaceFile;
extern const LanguageText TempFolderUnusable;
extern const LanguageText TempFolderFull; // %1 the folder
// The settings store; %1 where it is, %2 the system's reason.
extern const LanguageText SettingsUnreadable;
extern const LanguageText SettingsUnusable;
extern const LanguageText SettingsUnwritable;
extern const LanguageText NoCookiesBrowser;
// Why an update of youtube-dl did not happen; %1 the release or host, %2 why.
extern const LanguageText UpdateStopped;
extern const LanguageText NoLatestRelease;
extern const LanguageText SumsNotFetched;
extern const LanguageText UpdateNotSigned;
extern const LanguageText SumsNameNoProgram;
extern const LanguageText UpdateFolderNotMade;
extern const LanguageText ProgramRefused;
extern const LanguageText ProgramNotFetched;
extern const LanguageText ProgramSumMismatch;
extern const LanguageText ReleaseHostNotHttps;
extern const LanguageText FetchedProgramDoesNotStart; // %1 the release
extern const LanguageText FetchedProgramOlder;        // %1 its version, %2 the one in use
// A job's youtube-dl that needs the JavaScript runtime the system lacks.
extern const LanguageText JsRuntimeNeeded;
// The runtime youtube-dl is given: %1 its name, %2 its version, %3 its path.
extern const LanguageText JsRuntimeInUse;
extern const LanguageText NoJsRuntime;
// Why an update of Deno did not happen; %1 the version or host, %2 why.
extern const LanguageText NoLatestDeno;
extern const LanguageText DenoSumNotFetched;
extern const LanguageText DenoRefused;
extern const LanguageText DenoNotFetched;
extern const LanguageText DenoSumMismatch;
extern const LanguageText DenoNotUnpacked;
// What an update of Deno came to; %1 the version.
extern const LanguageText DenoUpToDate;
extern const LanguageText DenoUpdated;
extern const LanguageText DenoUpdateFailed; // %1 why
// The queue of several videos and the playlists that fill it.
extern const LanguageText QueueWaiting;
extern const LanguageText QueueDownloading; // %1 the percentage
extern const LanguageText QueueConverting;
extern const LanguageText QueueSaved;
extern const LanguageText QueueSavedAs; // %1 the file's name
extern const LanguageText QueueNotKept; // %1 the queue's file, %2 why
extern const LanguageText QueueFull;    // %1 how many were left out, %2 the limit
extern const LanguageText QueueFailed;  // %1 why
extern const LanguageText QueueStopped;
extern const LanguageText QueueRemove;
extern const LanguageText QueueClear;
extern const LanguageText StopWholeQueue;
extern const LanguageText Yes;
extern const LanguageText No;
extern const LanguageText QueueSummary; // %1 saved, %2 in all
extern const LanguageText QueueLeft;    // %1 how many
extern const LanguageText QueueLeftOne;
extern const LanguageText Continue;
extern const LanguageText Discard;
extern const LanguageText QueueSetAside;    // %1 where it is now
extern const LanguageText PlaylistQuestion; // %1 how many
extern const LanguageText ThisVideo;
extern const LanguageText WholePlaylist;
extern const LanguageText Cancel;
extern const LanguageText ReadingPlaylist;
extern const LanguageText PlaylistUnreadable; // %1 why
extern const LanguageText PlaylistEmpty;
extern const LanguageText NoPlaylistDescription;
extern const LanguageText PlaylistUnavailable;  // %1 how many
extern const LanguageText PlaylistPagesLeftOut; // %1 how many
extern const LanguageText PlaylistAlreadySaved; // %1 how many
extern const LanguageText OnlyNewVideos;
extern const LanguageText AllVideos;
extern const LanguageText FollowPlaylist;
extern const LanguageText PlaylistHolds; // %1 how many
extern const LanguageText PlaylistAllSaved;
extern const LanguageText FollowedQueued;  // %1 the playlists' titles
extern const LanguageText NotFollowed;     // %1 why
extern const LanguageText FollowedRow;     // %1 title, %2 profile, %3 folder
extern const LanguageText FollowedGivenUp; // %1 how many checks, %2 the videos
// Our own small files: %1 the file, %2 the system's reason or where it was set aside.
extern const LanguageText OwnFileUnreadable;
extern const LanguageText OwnFileSetAside;
// A part of the video, refused.
extern const LanguageText NoVideoTime; // %1 the text
extern const LanguageText PartStartsAfterItsEnd;
extern const LanguageText PartBeyondTheVideo; // %1 the video's length
// The subtitles setting's choices.
extern const LanguageText NoSubtitles;
extern const LanguageText OwnSubtitles;
extern const LanguageText OwnElseAutomaticSubtitles;
// The subtitles a saved file goes without, and why.
extern const LanguageText SubtitlesLeftOut;   // %1 the languages, each with why
extern const LanguageText SubtitleLeftOutWhy; // %1 the language, %2 why
extern const LanguageText SubtitleUnreadable;
// The title of a machine-translated track; %1 its language.
extern const LanguageText TranslatedSubtitle;
// Why a small file (a subtitle track) was not fetched.
extern const LanguageText FetchRefused;   // %1 the HTTP status
extern const LanguageText FetchTooLarge;  // %1 the most MiB taken
extern const LanguageText FetchOutOfTime; // %1 the seconds waited
// youtube-dl updated by itself after a video failed.
extern const LanguageText MendingYoutubeDl;
extern const LanguageText NewestYoutubeDlTried;
// The service refuses more requests for a while.
extern const LanguageText WaitingForService; // %1 the seconds left
extern const LanguageText QueueWaited;       // %1 the seconds waited
// ... for the whole session for up to an hour: %1 the time to try again
// (hh:mm), or what is left of the queue's pause (m:ss).
extern const LanguageText SessionLimited;
extern const LanguageText QueueSessionPause;
// The service serves the chosen streams from a moment on (after its advert).
extern const LanguageText WaitingForStreams; // %1 the seconds left
// A text from outside (FFmpeg's, youtube-dl's, the system's), shown as it came.
extern const LanguageText AsGiven;
} // namespace Texts
const QList<LanguageText> &MessageTexts();

// A text from a pack filled with its arguments, %1 first.
QString FilledText(const QString &text, const QStringList &arguments);

// A message made where it happens and put into words where it is shown, in
// the language chosen then. Empty means that nothing went wrong.
struct Message {
    LanguageText text;
    QStringList arguments;

    bool IsEmpty() const { return text.defaultText.isEmpty(); }
    QString InEnglish() const { return FilledText(text.defaultText, arguments); }
};
Q_DECLARE_METATYPE(Message)

inline Message OutsideMessage(const QString &given)
{
    return given.isEmpty() ? Message() : Message{Texts::AsGiven, {given}};
}

// The section of a pack that holds the texts.
extern const QString LanguageSection;

// The text under key in the pack at packPath, or defaultText when the file
// does not exist or holds no such key. The pack is read anew on every call.
QString LookupLanguageText(const QString &packPath, const QString &key, const QString &defaultText);

// The folder of the packs we ship, with a trailing delimiter.
QString LanguageFolder();

// The last component of path without its extension (the text from its last
// full stop on): "Brasil.pt.ini" gives "Brasil.pt", "README" stays whole.
QString FileNameWithoutExt(const QString &path);

// The packs in folder, in the order of their names; their language names
// are FileNameWithoutExt of each. An unreadable folder lists nothing.
QStringList LanguagePackNames(const QString &folder);

// Replaces every "%S", in either letter case, by "v" and the version.
QString ExpandVersionPlaceholder(const QString &text, const QString &version);
