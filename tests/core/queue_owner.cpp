// A running copy of the program as the kept queues see it, for tst_queue:
// keeps the links it is given as its own waiting rows, prints its queue
// file's path, and runs until it is killed or its input closes.
//   queue_owner <folder> <video id>...
#include "core/job/KeptQueues.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2)
        return 2;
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
    while (std::getchar() != EOF) {
    }
    return 0;
}
