#pragma once

#include "core/text/LanguagePack.h"
#include "platform/RegistryBackend.h"

#include <QString>

#include <functional>
#include <optional>

// The names under which the program keeps the user's choices. They are data:
// files written by earlier versions use them.
namespace StoredNames {
inline const QString OutputFolder = QStringLiteral("edOutputDir");
inline const QString Profile = QStringLiteral("ComboBox1");
inline const QString Volume = QStringLiteral("ComboBox2");
inline const QString OneFilePerChapter = QStringLiteral("cbxOneFilePerChapter");
inline const QString FirstRun = QStringLiteral("FirstRun");
inline const QString Language = QStringLiteral("cbLang");
inline const QString PlaySound = QStringLiteral("CheckBox1");
inline const QString NotifyNewVersion = QStringLiteral("cbxNotifyOnNewVersion");
inline const QString WriteTags = QStringLiteral("cbxWriteTags");
inline const QString AlwaysEncode = QStringLiteral("cbxAlwaysEncode");
inline const QString MendYoutubeDl = QStringLiteral("cbxMendYoutubeDl");
inline const QString Subtitles = QStringLiteral("cbSubtitles");
inline const QString LastUpdateCheck = QStringLiteral("LastUpdateCheck");
inline const QString CookiesBrowser = QStringLiteral("cbCookiesBrowser");
// Where yt-dlp's releases are looked up, the last daily try to update it and
// how many daily tries in a row have failed.
inline const QString YoutubeDlReleases = QStringLiteral("YtdlReleases");
inline const QString LastYoutubeDlUpdate = QStringLiteral("LastYtdlUpdate");
inline const QString YoutubeDlUpdateFailures = QStringLiteral("YtdlUpdateFailures");
// When the last update of any kind began: a failed video mends it at most
// once an hour.
inline const QString LastYoutubeDlUpdateBegun = QStringLiteral("LastYtdlUpdateBegun");
// The JavaScript runtime youtube-dl is given (a path; empty: found by
// itself), and where Deno's releases are looked up.
inline const QString JsRuntime = QStringLiteral("JsRuntime");
inline const QString DenoReleases = QStringLiteral("DenoReleases");
} // namespace StoredNames

// The per-user settings of the program, under its own key. Each call opens
// the key (creating it when missing), does its one operation and closes it
// again. A value of the wrong type raises registry::Error naming the value.
// A store that cannot be opened, read or written never stops the program:
// reads give the defaults, writes are not kept, and the problem is told once.
class SettingsStore {
public:
    // Gets a sentence for a person: which settings cannot be used, why, and
    // that their choices will not be kept. Called once per store, at the first
    // problem (at once when one is already known).
    using ProblemListener = std::function<void(const Message &message)>;
    void SetProblemListener(ProblemListener listener);
    // The first problem's sentence; empty while there was none.
    const Message &Problem() const { return problem_; }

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

private:
    std::optional<registry::Value> ReadValue(const QString &name) const;
    void WriteValue(const QString &name, const registry::Value &value);
    std::int32_t ReadDWord(const QString &name, std::int32_t missing, const char *expected) const;
    void Report(const registry::StoreError &error) const;

    ProblemListener listener_;
    mutable Message problem_;
};
