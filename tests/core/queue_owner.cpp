// A running copy of the program as the kept queues and our other small files
// see it, for tst_queue:
//   queue_owner <folder> <video id>...
//     keeps the links it is given as its own waiting rows, prints its queue
//     file's path, and runs until it is killed or its input closes;
//   queue_owner remember <saved-videos file> <folder> <id prefix> <count>
//   queue_owner know <followed-playlists file> <list> <folder> <id prefix> <count>
//     prints "ready", waits for a line on its input, then notes that many
//     videos one by one (each saved one as an empty file in the folder) and
//     prints "done";
//   queue_owner hold <file>
//     holds the file's lock, prints "held", and runs until it is killed or
//     its input closes.
#include "core/base/OwnJsonFile.h"
#include "core/job/FollowedPlaylists.h"
#include "core/job/KeptQueues.h"
#include "core/job/SavedVideos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <cstdio>

namespace {

void Say(const char *word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

void WaitForInputToClose()
{
    while (std::getchar() != EOF) {
    }
}

void WaitForALine()
{
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
}

int Remember(const QStringList &arguments)
{
    SavedVideos saved(arguments[2]);
    const int count = arguments[5].toInt();
    Say("ready");
    WaitForALine();
    for (int i = 0; i < count; ++i) {
        const QString id = arguments[4] + QString::number(i);
        const QString file = QDir(arguments[3]).filePath(id + QStringLiteral(".mp3"));
        QFile(file).open(QIODevice::WriteOnly);
        if (!saved.Remember(arguments[3], id, QStringLiteral("mp3"), file).isEmpty())
            return 1;
    }
    Say("done");
    return 0;
}

int Know(const QStringList &arguments)
{
    FollowedPlaylists followed(arguments[2]);
    const int count = arguments[6].toInt();
    Say("ready");
    WaitForALine();
    for (int i = 0; i < count; ++i) {
        if (!followed.Know(arguments[3], arguments[4], {arguments[5] + QString::number(i)}).isEmpty())
            return 1;
    }
    Say("done");
    return 0;
}

int Hold(const QString &file)
{
    QLockFile lock(OwnJsonLockPath(file));
    if (!lock.tryLock(30000))
        return 1;
    Say("held");
    WaitForInputToClose();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2)
        return 2;
    if (arguments[1] == QLatin1String("remember") && arguments.size() == 6)
        return Remember(arguments);
    if (arguments[1] == QLatin1String("know") && arguments.size() == 7)
        return Know(arguments);
    if (arguments[1] == QLatin1String("hold") && arguments.size() == 3)
        return Hold(arguments[2]);
    const OwnQueueFile own(arguments[1]);
    QList<QueueEntry> entries;
    for (const QString &id : arguments.mid(2)) {
        QueueEntry entry;
        entry.link = QStringLiteral("http://www.youtube.com/watch?v=") + id;
        entries << entry;
    }
    if (!SaveQueue(entries, own.Path()).isEmpty())
        return 1;
    std::printf("%s\n", qPrintable(own.Path()));
    std::fflush(stdout);
    WaitForInputToClose();
    return 0;
}
