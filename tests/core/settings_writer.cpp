// Writes the program's settings over and over until it is killed: each round
// stores one long text made of a single letter, the letter changing each time,
// then prints "wrote" and waits for a byte on its input before the next one,
// so that a test can kill it after a given number of completed writes, or
// during the next, whatever the machine's speed.
#include "core/settings/SettingsStore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Quarrivale"));
    SettingsStore store;
    for (int round = 0;; ++round) {
        store.WriteString(QStringLiteral("edOutputDir"), QString(200000, QChar(u'a' + round % 26)));
        std::puts("wrote");
        std::fflush(stdout);
        if (std::getchar() == EOF)
            return 0;
    }
}
