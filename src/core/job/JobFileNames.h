#pragma once

#include <QString>

#include <functional>

// The names of the files a download job makes from the video's title.

// The text cut at a character boundary so that its UTF-8 form takes at most
// this many bytes: a file name's bytes on Linux, and never fewer than its
// UTF-16 units, which Windows counts.
QString ShortenToEncodedBytes(const QString &text, qsizetype maxBytes);

// The title shortened so that every file the job names after it fits a file
// system that accepts names of at most maxNameBytes: the download
// "<title>.flv", the conversion's partial file and "<title>.<extension>".
QString TitleThatFits(const QString &title, qsizetype maxNameBytes);

// The name, without its extension, of the file the job saves in the folder:
// the fitted title, or when taken(path) says that file must stay as it is,
// "<title> (2)", "<title> (3)"... the first whose file neither must stay nor
// exists, the title shortened further to leave room for the number.
QString FreeResultName(const QString &folder, const QString &title, const QString &extension, qsizetype maxNameBytes,
                       const std::function<bool(const QString &path)> &taken);

// Where a fetched stream is kept in the job's folder: "<title>.flv", or of
// two, "<title>.video.flv" and "<title>.audio.flv". FFmpeg reads what they
// hold, whatever the extension says.
QString FetchedStreamPath(const QString &jobFolder, const QString &title, qsizetype index, qsizetype count);

// The converted file with its subtitles put in, until it replaces the file.
QString SubtitledPath(const QString &partial);

// The file the conversion writes until it has succeeded, beside the result
// and with the same extension, since FFmpeg picks the format from it.
QString PartialOutputPath(const QString &folder, const QString &title, const QString &extension);
