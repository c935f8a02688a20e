#pragma once

#include "platform/RegistryBackend.h"

#include <QString>

// The names under which the program keeps the user's choices. They are data:
// files written by earlier versions use them.
namespace StoredNames {
inline const QString OutputFolder = QStringLiteral("edOutputDir");
inline const QString Profile = QStringLiteral("ComboBox1");
inline const QString Volume = QStringLiteral("ComboBox2");
inline const QString FirstRun = QStringLiteral("FirstRun");
inline const QString Language = QStringLiteral("cbLang");
inline const QString PlaySound = QStringLiteral("CheckBox1");
inline const QString NotifyNewVersion = QStringLiteral("cbxNotifyOnNewVersion");
inline const QString LastUpdateCheck = QStringLiteral("LastUpdateCheck");
} // namespace StoredNames

// The per-user settings of the program, under its own key. Each call opens
// the key (creating it when missing), does its one operation and closes it
// again. A value of the wrong type, or a read or write that the store
// refuses, raises registry::Error naming the value; a key that cannot be
// opened at all reads as empty and keeps no writes.
class SettingsStore {
public:
    // The program's key below the current user's root.
    static const QString ProgramKey;

    bool Exists(const QString &name) const;
    QString ReadString(const QString &name) const;
    // A missing number reads as 1, a missing yes-or-no as no.
    qint32 ReadInteger(const QString &name) const;
    bool ReadBool(const QString &name) const;
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, qint32 value);
    void WriteBool(const QString &name, bool value);
};
