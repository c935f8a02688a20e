/*
 * Reads release versions, tags and checksum lists as plain text, without touching network or disk.
 * DateVersion is the base: the version comparison and the tag lookup both go through it, so they
 * agree on what counts as a version. Text that cannot be used gives an empty result, which callers
 * must check.
 */
#include "core/youtubedl/YoutubeDlRelease.h"

#include "core/base/Processes.h"

#include <QRegularExpression>
#include <QSysInfo>

QList<int> DateVersion(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})\\.(\\d{1,2})\\.(\\d{1,2})(?:\\.(\\d{1,6}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    QList<int> numbers;
    // An absent fourth group reads as 0, so "2026.12.01" gives {2026, 12, 1, 0} and sorts before
    // "2026.12.01.1".
    for (int part = 1; part <= 4; ++part)
        numbers << match.captured(part).toInt();
    return numbers;
}

bool IsOlderVersion(const QString &a, const QString &b)
{
    const QList<int> older = DateVersion(a);
    const QList<int> newer = DateVersion(b);
    if (newer.isEmpty())
        return false;
    // Lists compare number by number from the left, so 2026.9.30 is older than 2026.12.01, which a
    // comparison of the texts would get wrong.
    return older.isEmpty() || older < newer;
}

QString TagFromLatestLocation(const QString &location)
{
    static const QRegularExpression pattern(QStringLiteral("/tag/([^/?#]+)/?(?:[?#].*)?$"));
    const QString tag = pattern.match(location.trimmed()).captured(1);
    return DateVersion(tag).isEmpty() ? QString() : tag;
}

QByteArray SumForAsset(const QByteArray &sums, const QString &asset)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    for (const QByteArray &line : sums.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype gap = trimmed.indexOf(' ');
        if (gap < 0)
            continue;
        QByteArray name = trimmed.mid(gap).trimmed();
        if (name.startsWith('*'))
            name.remove(0, 1);
        if (QString::fromUtf8(name) != asset)
            continue;
        const QString sum = QString::fromLatin1(trimmed.left(gap));
        // The first line with this name decides: a malformed sum there ends the search with an
        // empty result.
        return hex.match(sum).hasMatch() ? sum.toLower().toLatin1() : QByteArray();
    }
    return {};
}

QString YoutubeDlAssetName()
{
#ifdef Q_OS_LINUX
    return QSysInfo::currentCpuArchitecture() == QLatin1String("arm64") ? QStringLiteral("yt-dlp_linux_aarch64")
                                                                        : QStringLiteral("yt-dlp_linux");
#else
    return ProgramFileName(QStringLiteral("yt-dlp"));
#endif
}
