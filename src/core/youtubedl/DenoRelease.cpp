/*
 * Helpers without state for Deno's releases: they turn a redirect address into a tag, a tag into a
 * version, the platform into file names and a sums file into a bare hash. An address or sums file
 * without a match gives an empty value.
 */
#include "core/youtubedl/DenoRelease.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QVersionNumber>

const QString DefaultDenoReleases = QStringLiteral("https://github.com/denoland/deno/releases");

QString DenoTagFromLatestLocation(const QString &location)
{
    // The tag must end the address and hold three numbers, so "/tag/v2.9.6-rc.1" gives nothing.
    static const QRegularExpression tag(QStringLiteral("/tag/(v\\d{1,4}\\.\\d{1,4}\\.\\d{1,4})$"));
    const QRegularExpressionMatch match = tag.match(location);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString DenoVersionOfTag(const QString &tag)
{
    return tag.mid(1);
}

bool IsOlderDenoVersion(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return true;
    return QVersionNumber::fromString(a) < QVersionNumber::fromString(b);
}

QString DenoAssetName()
{
    const QString cpu = QSysInfo::currentCpuArchitecture() == QLatin1String("arm64") ? QStringLiteral("aarch64")
                                                                                     : QStringLiteral("x86_64");
#ifdef Q_OS_WIN
    return QStringLiteral("deno-%1-pc-windows-msvc.zip").arg(cpu);
#else
    return QStringLiteral("deno-%1-unknown-linux-gnu.zip").arg(cpu);
#endif
}

QString DenoProgramInArchive()
{
#ifdef Q_OS_WIN
    return QStringLiteral("deno.exe");
#else
    return QStringLiteral("deno");
#endif
}

QByteArray SumFromSha256File(const QByteArray &text)
{
    // The borders on both sides keep 64 digits out of a longer hex run, such as a 128-digit sum,
    // from being taken.
    static const QRegularExpression sum(QStringLiteral("(?:^|[^0-9A-Fa-f])([0-9A-Fa-f]{64})(?:$|[^0-9A-Fa-f])"));
    const QRegularExpressionMatch match = sum.match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toLower().toLatin1() : QByteArray();
}
