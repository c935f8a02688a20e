/*
 * Compares the version in a fetched body with the local one, and holds the waits shared by the
 * whole process.
 */
#include "core/update/UpdateCheck.h"

#include <QRegularExpression>

namespace {
constexpr qsizetype VersionLength = 7;
} // namespace

QString UpdateResultFromBody(const QByteArray &body, const QString &localVersion)
{
    const QString text = QString::fromLatin1(body);
    const QString marker = QStringLiteral("Version=");
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return {};
    // When fewer than 7 characters follow the marker, mid gives just those.
    const QString remote = text.mid(at + marker.size(), VersionLength);
    return remote == localVersion ? QString() : remote;
}

UpdateCheckTiming &UpdateCheckTimings()
{
    static UpdateCheckTiming timing;
    return timing;
}
