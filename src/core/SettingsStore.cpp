/*
 * Maps typed settings onto registry values: yes-or-no values and numbers share the DWord type, and
 * text is stored as UTF-8. Nothing is cached; each operation obtains the key through Open and
 * releases it when the owning pointer leaves scope. Reads check the stored type before they
 * convert.
 */
#include "core/SettingsStore.h"

#include <QFile>
#include <QStandardPaths>

// Existing settings are found only under this exact text; after a change they would read as
// missing.
const QString SettingsStore::ProgramKey = QStringLiteral("\\Software\\Pellworth\\Quarrivale\\");

namespace {

std::unique_ptr<registry::Key> Open()
{
    const QString store = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The key is passed as UTF-8, but the store's folder in the encoding used for file names.
    return registry::OpenKey(registry::Root::CurrentUser, SettingsStore::ProgramKey.toStdString(),
                             QFile::encodeName(store).toStdString());
}

[[noreturn]] void WrongType(const QString &name, const char *expected)
{
    throw registry::Error("The setting \"" + name.toStdString() + "\" is not " + expected + ".");
}

std::optional<registry::Value> ReadValue(const QString &name)
{
    // A key that cannot be opened looks the same to callers as a missing value, so their defaults
    // cover both.
    const auto opened = Open();
    if (!opened)
        return std::nullopt;
    return opened->Read(name.toStdString());
}

void WriteValue(const QString &name, const registry::Value &value)
{
    if (const auto opened = Open())
        opened->Write(name.toStdString(), value);
}

// The default stands in for absence only; a value of another type throws instead of being replaced
// by it.
std::int32_t ReadDWord(const QString &name, std::int32_t missing, const char *expected)
{
    const auto value = ReadValue(name);
    if (!value)
        return missing;
    if (value->type != registry::ValueType::DWord)
        WrongType(name, expected);
    return value->number;
}

} // namespace

bool SettingsStore::Exists(const QString &name) const
{
    const auto opened = Open();
    return opened && opened->Exists(name.toStdString());
}

void SettingsStore::WriteBool(const QString &name, bool value)
{
    registry::Value stored;
    stored.type = registry::ValueType::DWord;
    stored.number = value ? 1 : 0;
    WriteValue(name, stored);
}

void SettingsStore::WriteString(const QString &name, const QString &value)
{
    registry::Value stored;
    stored.type = registry::ValueType::String;
    stored.text = value.toStdString();
    WriteValue(name, stored);
}

void SettingsStore::WriteInteger(const QString &name, qint32 value)
{
    registry::Value stored;
    stored.type = registry::ValueType::DWord;
    stored.number = value;
    WriteValue(name, stored);
}

qint32 SettingsStore::ReadInteger(const QString &name) const
{
    return ReadDWord(name, 1, "a number");
}

bool SettingsStore::ReadBool(const QString &name) const
{
    // Any number but 0 reads as yes, so a stored 2 does as well.
    return ReadDWord(name, 0, "a yes-or-no value") != 0;
}

QString SettingsStore::ReadString(const QString &name) const
{
    const auto value = ReadValue(name);
    if (!value)
        return {};
    if (value->type != registry::ValueType::String && value->type != registry::ValueType::ExpandString)
        WrongType(name, "a text");
    // A stored text ends at its first zero character.
    const std::string &text = value->text;
    // Without a zero character find gives npos, and substr then keeps the whole text.
    return QString::fromStdString(text.substr(0, text.find('\0')));
}
