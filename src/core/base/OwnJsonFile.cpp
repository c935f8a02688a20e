/*
 * Keeps small JSON files as an object with a format name, a version and one content member.
 * Reading returns the content only if the size, syntax, name, version and member type all match;
 * otherwise the file is moved aside, and a later write finds the path free.
 */
#include "core/base/OwnJsonFile.h"

#include "core/base/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

QJsonValue ReadOwnJsonFile(const QString &path, const OwnJsonFormat &format, QString &setAside)
{
    QFile file(path);
    if (!file.exists())
        return QJsonValue::Undefined;
    const bool readable = file.open(QIODevice::ReadOnly) && file.size() <= format.sizeLimit;
    // Stays at NoError when nothing is parsed, so the check below has to test readable as well.
    QJsonParseError error{};
    const QJsonDocument document = readable ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    // Closed before it may be set aside, because Windows does not rename a file that is open here.
    file.close();
    const QJsonObject object = document.object();
    const QJsonValue content = object.value(format.member);
    const bool ours = readable && error.error == QJsonParseError::NoError && document.isObject()
        && object.value(QLatin1String("format")).toString() == format.name
        && object.value(QLatin1String("version")).toInt() == format.version && content.type() == format.memberType;
    if (!ours) {
        setAside = SetFileAside(path);
        return QJsonValue::Undefined;
    }
    return content;
}

QString WriteOwnJsonFile(const QString &path, const OwnJsonFormat &format, const QJsonValue &content)
{
    const QJsonObject document{{"format", format.name}, {"version", format.version}, {format.member, content}};
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A failed write needs no check here: QSaveFile remembers it, and commit then fails and leaves
    // the old file in place.
    file.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
    return file.commit() ? QString() : file.errorString();
}
