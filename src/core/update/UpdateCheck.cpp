#include "core/update/UpdateCheck.h"

#include <QRegularExpression>

const QString UpdateRequestFailed = QStringLiteral("error1");
const QString UpdateStatusNot200 = QStringLiteral("error2");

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
    const QString remote = text.mid(at + marker.size(), VersionLength);
    return remote == localVersion ? QString() : remote;
}

bool AnnouncesNewVersion(const QString &result)
{
    return result.contains(u'.');
}

bool IsUpdateFailure(const QString &result)
{
    return result.contains(QStringLiteral("error"));
}

UpdateCheckTiming &UpdateCheckTimings()
{
    static UpdateCheckTiming timing;
    return timing;
}
