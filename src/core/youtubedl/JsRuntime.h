#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The JavaScript runtime a current youtube-dl needs for YouTube: Deno 2.0 or
// later, or Node 20 or later.
enum class JsRuntimeKind { Deno, Node };

struct JsRuntime {
    JsRuntimeKind kind = JsRuntimeKind::Deno;
    QString program; // empty: none was found
    QString version; // "2.9.6", "20.19.2"

    bool IsEmpty() const { return program.isEmpty(); }
    // "Deno", "Node": as the person reads it.
    QString Name() const;
};

// Our own Deno, fetched on first need beside our yt-dlp (Linux:
// $XDG_DATA_HOME/Quarrivale/js/deno; Windows: %LOCALAPPDATA%\Quarrivale\js\deno.exe).
QString OwnDenoFolder();
QString OwnDenoProgram();

// The version in the first line of a runtime's "--version": "deno 2.9.6
// (stable, ...)" gives "2.9.6", "v20.19.2" gives "20.19.2"; empty when it is
// not one.
QString JsRuntimeVersion(JsRuntimeKind kind, const QString &firstLine);
bool IsUsableJsRuntime(JsRuntimeKind kind, const QString &version);

// The runtime to hand to youtube-dl: the program named in the settings (a
// path; "node..." is Node, anything else Deno), else deno on the PATH, else
// node on the PATH, else our own Deno; the first that runs and is new
// enough. Calls back from the event loop; versions are read once per run.
void FindJsRuntime(const QString &chosen, QObject *context, std::function<void(const JsRuntime &)> done);

// The arguments that give youtube-dl the runtime: none without a runtime or
// for a youtube-dl older than 2025.11.12, which refuses the option.
QStringList JsRuntimeArguments(const QString &youtubeDlVersion, const JsRuntime &runtime);
