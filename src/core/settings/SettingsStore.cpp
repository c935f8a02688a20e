/*
 * Keeps named values under one per-user registry key, which Open opens anew for each operation.
 * The typed methods pack into or unpack from a registry::Value and go through ReadValue and
 * WriteValue, which catch a StoreError and hand it to Report. Report keeps the first problem in
 * problem_ and tells the listener, if one is set. A value of the wrong type goes to the caller as
 * an exception instead, because WrongType throws outside those catches.
 */
#include "core/settings/SettingsStore.h"

#include <QFile>
#include <QStandardPaths>

const QString SettingsStore::ProgramKey = QStringLiteral("\\Software\\Pellworth\\Quarrivale\\");

namespace {

std::unique_ptr<registry::Key> Open()
{
    const QString store = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return registry::OpenKey(registry::Root::CurrentUser, SettingsStore::ProgramKey.toStdString(), store.toStdString());
}

[[noreturn]] void WrongType(const QString &name, const char *expected)
{
    throw registry::Error("The setting \"" + name.toStdString() + "\" is not " + expected + ".");
}

Message ProblemMessage(const registry::StoreError &error)
{
    using Operation = registry::StoreError::Operation;
    // Only a store that can still be read keeps giving what it holds.
    const LanguageText &text = error.operation == Operation::Read ? Texts::SettingsUnreadable
        : error.operation == Operation::Open                      ? Texts::SettingsUnusable
                                                                  : Texts::SettingsUnwritable;
    return {text, {QString::fromStdString(error.where), QString::fromStdString(error.reason)}};
}

} // namespace

void SettingsStore::SetProblemListener(ProblemListener listener)
{
    // A problem met before the listener was set is told now. An empty listener is accepted and
    // ends the telling.
    listener_ = std::move(listener);
    if (listener_ && !problem_.IsEmpty())
        listener_(problem_);
}

void SettingsStore::Report(const registry::StoreError &error) const
{
    // Only the first problem counts; later failures leave both the sentence and the listener
    // alone.
    if (!problem_.IsEmpty())
        return;
    // Kept before the listener runs, so that if the listener uses the store and fails again, the
    // nested Report returns above instead of calling it once more.
    problem_ = ProblemMessage(error);
    if (listener_)
        listener_(problem_);
}

std::optional<registry::Value> SettingsStore::ReadValue(const QString &name) const
{
    try {
        return Open()->Read(name.toStdString());
    } catch (const registry::StoreError &error) {
        Report(error);
        return std::nullopt;
    }
}

void SettingsStore::WriteValue(const QString &name, const registry::Value &value)
{
    try {
        Open()->Write(name.toStdString(), value);
    } catch (const registry::StoreError &error) {
        Report(error);
    }
}

std::int32_t SettingsStore::ReadDWord(const QString &name, std::int32_t missing, const char *expected) const
{
    const auto value = ReadValue(name);
    // Empty for a missing value as well as for a store that failed, so both give the default.
    if (!value)
        return missing;
    if (value->type != registry::ValueType::DWord)
        WrongType(name, expected);
    return value->number;
}

bool SettingsStore::Exists(const QString &name) const
{
    try {
        return Open()->Exists(name.toStdString());
    } catch (const registry::StoreError &error) {
        Report(error);
        // A store that cannot be asked counts as not holding the value.
        return false;
    }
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
    // Every number but 0 reads as yes, while WriteBool stores only 1 or 0.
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
    // Without a zero, find gives npos and substr takes the whole text.
    return QString::fromStdString(text.substr(0, text.find('\0')));
}
