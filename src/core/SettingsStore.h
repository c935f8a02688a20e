#pragma once

#include "platform/RegistryBackend.h"

#include <QString>

// The settings store. Each call opens the key (creating it when missing), does
// its one operation and closes the key again. A value of the wrong type, or a
// read or write that the store refuses, raises registry::Error naming the value.

using RegistryRoot = registry::Root;
inline constexpr RegistryRoot HKEY_CURRENT_USER_ROOT = registry::Root::CurrentUser;

// The program's key below the current user's root.
extern const QString SettingsKey;

bool RegValueExists(RegistryRoot root, const QString &key, const QString &name);
void RegWriteBool(RegistryRoot root, const QString &key, const QString &name, bool value);
void RegWriteString(RegistryRoot root, const QString &key, const QString &name, const QString &value);
void RegWriteInteger(RegistryRoot root, const QString &key, const QString &name, qint32 value);
qint32 RegReadInteger(RegistryRoot root, const QString &key, const QString &name);
QString RegReadString(RegistryRoot root, const QString &key, const QString &name);
bool RegReadBool(RegistryRoot root, const QString &key, const QString &name);
