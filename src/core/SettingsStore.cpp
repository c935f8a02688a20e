#include "core/SettingsStore.h"

#include <QFile>
#include <QStandardPaths>

const QString SettingsKey = QStringLiteral("\\Software\\Pellworth\\Quarrivale\\");

namespace {

std::unique_ptr<registry::Key> Open(RegistryRoot root, const QString &key)
{
    const QString store = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return registry::OpenKey(root, key.toStdString(), QFile::encodeName(store).toStdString());
}

[[noreturn]] void WrongType(const QString &name, const char *expected)
{
    throw registry::Error("The setting \"" + name.toStdString() + "\" is not " + expected + ".");
}

std::optional<registry::Value> ReadValue(RegistryRoot root, const QString &key, const QString &name)
{
    const auto opened = Open(root, key);
    if (!opened)
        return std::nullopt;
    return opened->Read(name.toStdString());
}

void WriteValue(RegistryRoot root, const QString &key, const QString &name, const registry::Value &value)
{
    if (const auto opened = Open(root, key))
        opened->Write(name.toStdString(), value);
}

std::int32_t ReadDWord(RegistryRoot root, const QString &key, const QString &name, std::int32_t missing,
                       const char *expected)
{
    const auto value = ReadValue(root, key, name);
    if (!value)
        return missing;
    if (value->type != registry::ValueType::DWord)
        WrongType(name, expected);
    return value->number;
}

} // namespace

bool RegValueExists(RegistryRoot root, const QString &key, const QString &name)
{
    const auto opened = Open(root, key);
    return opened && opened->Exists(name.toStdString());
}

void RegWriteBool(RegistryRoot root, const QString &key, const QString &name, bool value)
{
    registry::Value stored;
    stored.type = registry::ValueType::DWord;
    stored.number = value ? 1 : 0;
    WriteValue(root, key, name, stored);
}

void RegWriteString(RegistryRoot root, const QString &key, const QString &name, const QString &value)
{
    registry::Value stored;
    stored.type = registry::ValueType::String;
    stored.text = value.toStdString();
    WriteValue(root, key, name, stored);
}

void RegWriteInteger(RegistryRoot root, const QString &key, const QString &name, qint32 value)
{
    registry::Value stored;
    stored.type = registry::ValueType::DWord;
    stored.number = value;
    WriteValue(root, key, name, stored);
}

qint32 RegReadInteger(RegistryRoot root, const QString &key, const QString &name)
{
    return ReadDWord(root, key, name, 1, "a number");
}

bool RegReadBool(RegistryRoot root, const QString &key, const QString &name)
{
    return ReadDWord(root, key, name, 0, "a yes-or-no value") != 0;
}

QString RegReadString(RegistryRoot root, const QString &key, const QString &name)
{
    const auto value = ReadValue(root, key, name);
    if (!value)
        return {};
    if (value->type != registry::ValueType::String && value->type != registry::ValueType::ExpandString)
        WrongType(name, "a text");
    // A stored text ends at its first zero character.
    const std::string &text = value->text;
    return QString::fromStdString(text.substr(0, text.find('\0')));
}
