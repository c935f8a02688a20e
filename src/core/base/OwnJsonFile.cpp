/*
 * Keeps one JSON value per file, wrapped in an object that names its format and version, both of
 * which must match on reading. Writing and updating take the lock beside the file first, and both
 * save through WriteWhole. An update also reads under that lock and passes the content to the
 * caller's function. A plain read takes no lock, since a save replaces the file by a rename and so
 * shows it whole.
 */
#include "core/base/OwnJsonFile.h"

#include "core/base/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>

#include <cerrno>

namespace {

// Why a write waited in vain: the system's own words for a file in use.
QString BusyReason()
{
#ifdef Q_OS_WIN
    return qt_error_string(32); // ERROR_SHARING_VIOLATION
#else
    return qt_error_string(EWOULDBLOCK);
#endif
}

// The file's lock, for as long as the object lives.
class HeldLock {
public:
    explicit HeldLock(const QString &path) : lock_(OwnJsonLockPath(path))
    {
        // Set before the attempt that uses it. By default it is shorter than the wait (8000 ms
        // against 10000), so another host's abandoned lock can go stale within one wait.
        lock_.setStaleLockTime(OwnJsonLockTimings().staleMs);
        // A folder that takes no lock file takes no new file either: the
        // write then tells the system's reason.
        busy_ = !lock_.tryLock(OwnJsonLockTimings().waitMs) && lock_.error() == QLockFile::LockFailedError;
    }

    bool Busy() const { return busy_; }

private:
    // Its destructor releases the lock, so every return path of the callers gives it up.
    QLockFile lock_;
    bool busy_ = false;
};

QString WriteWhole(const QString &path, const OwnJsonFormat &format, const QJsonValue &content)
{
    // The member must not itself be called "format" or "version": the later pair would replace the
    // earlier one.
    const QJsonObject document{{"format", format.name}, {"version", format.version}, {format.member, content}};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The result of write needs no check here: QSaveFile remembers a failed write, and commit then
    // fails and leaves the old file in place.
    file.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
    return file.commit() ? QString() : file.errorString();
}

} // namespace

OwnJsonRead ReadOwnJsonFile(const QString &path, const OwnJsonFormat &format)
{
    OwnJsonRead read;
    QFile file(path);
    if (!file.exists())
        return read;
    // One that cannot be opened now (its rights, the disk) is not damaged.
    if (!file.open(QIODevice::ReadOnly)) {
        read.unreadable = file.errorString();
        return read;
    }
    const bool fits = file.size() <= format.sizeLimit;
    const QByteArray bytes = fits ? file.readAll() : QByteArray();
    // Checked before parsing, because bytes cut short by a read error would look like damage and
    // get a sound file moved away.
    if (file.error() != QFileDevice::NoError) {
        read.unreadable = file.errorString();
        return read;
    }
    // Closed before a possible SetFileAside, since Windows does not rename a file that is still
    // open here.
    file.close();
    QJsonParseError error{};
    const QJsonDocument document = fits ? QJsonDocument::fromJson(bytes, &error) : QJsonDocument();
    const QJsonObject object = document.object();
    const QJsonValue content = object.value(format.member);
    // The version must be equal, not just lower: with format.version 1, a file of version 2 is set
    // aside, as is one without a version, which reads as 0.
    const bool ours = fits && error.error == QJsonParseError::NoError && document.isObject()
        && object.value(QLatin1String("format")).toString() == format.name
        && object.value(QLatin1String("version")).toInt() == format.version && content.type() == format.memberType;
    if (!ours) {
        read.setAside = SetFileAside(path);
        return read;
    }
    read.content = content;
    return read;
}

QString WriteOwnJsonFile(const QString &path, const OwnJsonFormat &format, const QJsonValue &content)
{
    // The folder comes first because the lock file is created in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const HeldLock lock(path);
    if (lock.Busy())
        return BusyReason();
    return WriteWhole(path, format, content);
}

OwnJsonUpdate UpdateOwnJsonFile(const QString &path, const OwnJsonFormat &format,
                                const std::function<QJsonValue(const QJsonValue &)> &change)
{
    OwnJsonUpdate update;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const HeldLock lock(path);
    if (lock.Busy()) {
        update.reason = BusyReason();
        return update;
    }
    update.read = ReadOwnJsonFile(path, format);
    if (!update.read.unreadable.isEmpty()) {
        update.reason = update.read.unreadable;
        return update;
    }
    // Runs with the lock held, so change must not write the same file itself: it would wait for
    // this very lock.
    const QJsonValue changed = change(update.read.content);
    if (!changed.isUndefined())
        update.reason = WriteWhole(path, format, changed);
    return update;
}

QString OwnJsonLockPath(const QString &path)
{
    return path + QStringLiteral(".lock");
}

OwnJsonLockTiming &OwnJsonLockTimings()
{
    static OwnJsonLockTiming timing;
    return timing;
}

void OwnJsonTroubles::Note(const QString &path, const OwnJsonRead &read)
{
    if (!read.setAside.isEmpty())
        pending_ << OwnJsonTrouble{path, {}, read.setAside};
    // Built without the setAside path, so that equality rests on path and reason alone: a new
    // reason for the same file is told again.
    const OwnJsonTrouble unreadable{path, read.unreadable, {}};
    if (!read.unreadable.isEmpty() && !given_.contains(unreadable) && !pending_.contains(unreadable))
        pending_ << unreadable;
}

QList<OwnJsonTrouble> OwnJsonTroubles::Take()
{
    given_ << pending_;
    return std::exchange(pending_, {});
}
