#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// yt-dlp's releases are tagged with their date: "2026.12.01", and
// "2026.12.01.1" for a second release that day. The numbers of such a
// version; empty when the text is not one.
QList<int> DateVersion(const QString &text);

// Whether version a is older than b. A text that is no date version is older
// than any that is (an unknown program is worth replacing).
bool IsOlderVersion(const QString &a, const QString &b);

// The tag that the release page's "latest" address leads to
// (".../releases/tag/2026.12.01"); empty unless it names a date version.
QString TagFromLatestLocation(const QString &location);

// The lowercase hexadecimal SHA-256 that a sums file ("<hex>  <name>" lines,
// as sha256sum writes them, a "*" before the name for binary mode) gives for
// the file of that exact name; empty when it gives none or a malformed one.
QByteArray SumForAsset(const QByteArray &sums, const QString &asset);

// The release's file that runs on this system: the single-file program that
// needs nothing installed (yt-dlp.exe; on Linux yt-dlp_linux, or
// yt-dlp_linux_aarch64 on ARM, not the zipped program that needs Python).
QString YoutubeDlAssetName();
