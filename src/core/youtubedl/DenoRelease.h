#pragma once

#include <QByteArray>
#include <QString>

// Deno's releases: tagged "v2.9.6", each platform's program zipped alone
// with a sums file beside the zip.

// Where Deno's releases are looked up unless the setting names another.
extern const QString DefaultDenoReleases;

// The tag that the release page's "latest" address leads to
// (".../releases/tag/v2.9.6"); empty unless it names a version.
QString DenoTagFromLatestLocation(const QString &location);
// "v2.9.6" gives "2.9.6".
QString DenoVersionOfTag(const QString &tag);
// Whether version a is older than b ("2.1.4" before "2.10.0"); an empty a
// (none of ours) is older than anything.
bool IsOlderDenoVersion(const QString &a, const QString &b);

// The release's zip for this system, and the program inside it.
QString DenoAssetName();
QString DenoProgramInArchive();

// The sum in a ".sha256sum" file: "<hex>  <name>" (sha256sum's form) or
// PowerShell's "Hash : <HEX>" list; lowercase hex, empty when it holds none.
QByteArray SumFromSha256File(const QByteArray &text);
