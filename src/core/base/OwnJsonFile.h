#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// One of our own small JSON files beside the settings: an object naming its
// format and version, with one member that holds what it keeps.
struct OwnJsonFormat {
    QString name; // "quarrivale-queue" ...
    int version = 1;
    QString member; // the member that holds the content
    QJsonValue::Type memberType = QJsonValue::Array;
    qint64 sizeLimit = 64 * 1024 * 1024;
};

// The content of the file; Undefined when there is none. A file that is not
// ours in this form (damaged, another program's or version's, too large) is
// set aside, its new path in setAside, and read as Undefined too.
QJsonValue ReadOwnJsonFile(const QString &path, const OwnJsonFormat &format, QString &setAside);

// Writes the file whole through a new file and a rename; empty on success,
// otherwise the system's reason.
QString WriteOwnJsonFile(const QString &path, const OwnJsonFormat &format, const QJsonValue &content);
