/*
 * Turns the queue into one JSON array and back. SaveQueue maps each entry through EntryObject and
 * hands the array to WriteOwnJsonFile; LoadQueue goes the other way, through ReadOwnJsonFile and
 * EntryFrom, which checks the values it takes. Both directions share one format and one set of
 * keys, so a key changed on one side only is lost on the next load.
 */
#include "core/job/QueueFile.h"

#include "core/base/OwnJsonFile.h"
#include "core/base/Paths.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/VideoLink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <array>

namespace {

OwnJsonFormat QueueFileFormat()
{
    return {QStringLiteral("quarrivale-queue"), QueueFileVersion, QStringLiteral("entries"), QJsonValue::Array,
            64 * 1024 * 1024};
}

// A kept text is never longer than this.
constexpr qsizetype TextLimit = 4096;

// These words are what the file holds: once one is renamed, entries saved under the old word load
// as waiting. A state without a row here is written as waiting too.
constexpr std::array<std::pair<QueueState, const char *>, 6> StateNames{{
    {QueueState::Waiting, "waiting"},
    {QueueState::Downloading, "downloading"},
    {QueueState::Converting, "converting"},
    {QueueState::Saved, "saved"},
    {QueueState::Failed, "failed"},
    {QueueState::Stopped, "stopped"},
}};

QString StateName(QueueState state)
{
    for (const auto &[known, name] : StateNames) {
        if (known == state)
            return QLatin1String(name);
    }
    return QStringLiteral("waiting");
}

QueueState StateNamed(const QString &name)
{
    for (const auto &[state, known] : StateNames) {
        if (name == QLatin1String(known))
            return state;
    }
    return QueueState::Waiting;
}

// A missing key or a value that is no text gives an empty text. The cut is made on reading only;
// EntryObject writes the texts whole.
QString TextOf(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString().left(TextLimit);
}

int IndexOf(const QJsonObject &object, const char *key, int count, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // -1 stands for whatever is no usable index: a value of another type, or a number with a
    // fraction, for which toInt gives its default. With a count of 5, a 4 is kept, while 5, -2 and
    // 2.5 all give the fallback.
    const int index = value.isDouble() ? value.toInt(-1) : -1;
    return index >= 0 && index < count ? index : fallback;
}

QJsonObject EntryObject(const QueueEntry &entry)
{
    return {{"link", entry.link},
            {"title", entry.title},
            {"profile", entry.profileIndex},
            {"volume", entry.volumeIndex},
            {"folder", entry.folder},
            {"state", StateName(entry.state)},
            {"reason", entry.reason},
            {"result", entry.result},
            {"renamed", entry.renamed},
            {"from", entry.partFrom},
            {"to", entry.partTo},
            {"chapters", entry.oneFilePerChapter},
            {"followed", entry.followedList}};
}

// An entry of the file; none when its link is no watch link of the service.
std::optional<QueueEntry> EntryFrom(const QJsonObject &object)
{
    QueueEntry entry;
    entry.link = TextOf(object, "link");
    if (!IsAcceptedVideoLink(entry.link))
        return std::nullopt;
    entry.title = TextOf(object, "title");
    entry.profileIndex = IndexOf(object, "profile", ProfileCount, DefaultProfileIndex);
    // The count is one higher than VolumeEntryCount, so that VolumeEntryCount itself is still a
    // valid index here.
    entry.volumeIndex = IndexOf(object, "volume", VolumeEntryCount + 1, 0);
    entry.folder = TextOf(object, "folder");
    entry.state = StateNamed(TextOf(object, "state"));
    if (entry.state == QueueState::Downloading || entry.state == QueueState::Converting)
        entry.state = QueueState::Waiting;
    entry.reason = TextOf(object, "reason");
    entry.result = TextOf(object, "result");
    entry.renamed = object.value(QLatin1String("renamed")).toBool();
    entry.partFrom = TextOf(object, "from");
    entry.partTo = TextOf(object, "to");
    entry.oneFilePerChapter = object.value(QLatin1String("chapters")).toBool();
    entry.followedList = TextOf(object, "followed");
    return entry;
}

} // namespace

QString QueueFilePath()
{
    return OwnDataPath(QStringLiteral("queue.json"));
}

QString SaveQueue(const QList<QueueEntry> &entries, const QString &path)
{
    QJsonArray list;
    for (const QueueEntry &entry : entries)
        list.append(EntryObject(entry));
    return WriteOwnJsonFile(path, QueueFileFormat(), list);
}

LoadedQueue LoadQueue(const QString &path)
{
    LoadedQueue loaded;
    const OwnJsonRead read = ReadOwnJsonFile(path, QueueFileFormat());
    loaded.setAsidePath = read.setAside;
    loaded.unreadable = read.unreadable;
    // Content that is no array reads as an empty one, so the loop is skipped and only the two
    // texts above tell what happened.
    for (const QJsonValue &value : read.content.toArray()) {
        // Only accepted entries count towards the limit; those that EntryFrom refuses are passed
        // over and take no place.
        if (loaded.entries.size() >= QueueEntryLimit)
            break;
        if (const std::optional<QueueEntry> entry = EntryFrom(value.toObject()))
            loaded.entries << *entry;
    }
    return loaded;
}

qsizetype WaitingCount(const QList<QueueEntry> &entries)
{
    return std::count_if(entries.begin(), entries.end(),
                         [](const QueueEntry &entry) { return entry.state == QueueState::Waiting; });
}
