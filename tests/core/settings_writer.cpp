// Writes the program's settings over and over until it is killed: each round
// stores one long text made of a single letter, the letter changing each time.
#include "core/SettingsStore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Quarrivale"));
    SettingsStore store;
    for (int round = 0;; ++round) {
        store.WriteString(QStringLiteral("edOutputDir"), QString(200000, QChar(u'a' + round % 26)));
        if (round == 0) {
            std::puts("writing");
            std::fflush(stdout);
        }
    }
}
