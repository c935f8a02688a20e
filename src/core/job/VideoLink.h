#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Fixed values of the video service.
extern const QString VideoServiceDomain;
extern const QString WatchUrlPrefix;
extern const QString ShortLinkHost;

// The title of a watch page that names none.
extern const QString UnknownVideoTitle;

// The pasted text trimmed, short links turned into watch-page addresses and
// "http://" put in front when no scheme is given.
QString NormaliseVideoLink(const QString &pasted);
bool IsAcceptedVideoLink(const QString &link);

// A link classified once, where its text comes in: the normalised address,
// whether it is the service's, the video ("v=") and playlist ("list=") it
// names, and whether it is a playlist's own page, which names no video.
struct WatchLink {
    QString address;
    bool accepted = false;
    QString videoId;
    QString playlistId;
    bool playlistPage = false;
};
WatchLink ClassifyLink(const QString &pasted);
QStringList AddressesOf(const QList<WatchLink> &links);

// Removes the characters and entity remnants that cannot stand in a file name.
QString CleanTitle(const QString &title);

// The title group of a watch page, cleaned; "Unknown Video Title" when none.
QString TitleFromPage(const QString &page);

// The text made fit for a file name: no control character (a line break or
// tab parts words as a blank would), none the file system refuses, no
// leading dot (it would hide the file), no blank at either end (some file
// systems drop them, and none shows them); empty when nothing is left.
QString FitForFileName(const QString &text);

// The title made fit for a file name: no control character, no leading dot,
// no blank at either end; when nothing is left, the video's id from the link.
QString TitleForFileName(const QString &title, const QString &link);

// The title a fetched watch page gives the job's files, "Unknown Video Title"
// when the page names none; none when nothing could be read (no connection).
std::optional<QString> TitleFromFetchedPage(const QString &page, const QString &link);
