#pragma once

#include "core/text/LanguagePack.h"

#include <QObject>
#include <QString>

#include <functional>

// The yt-dlp that the program fetches and keeps current itself, one per user
// (Linux: $XDG_DATA_HOME/Quarrivale/ytdl/yt-dlp; Windows:
// %LOCALAPPDATA%\Quarrivale\ytdl\yt-dlp.exe). Only a file whose SHA-256
// matched its release is ever put there.
QString OwnYoutubeDlFolder();
QString OwnYoutubeDlProgram();

// What a job runs as youtube-dl: ours when it is there, else the application
// folder's youtube-dl (which runs the first yt-dlp on the PATH, else the
// system's).
QString YoutubeDlToRun();
// Why that youtube-dl cannot run, or empty: ours is there whenever it is the
// one to run; the application folder's may not be.
Message YoutubeDlToRunMissing();

// The program that answers in the end, for a person: ours, else the first
// yt-dlp on the PATH, else the application folder's youtube-dl.
QString YoutubeDlInUse();

// Reads a program's "--version" once per run and keeps it; calls back with
// it (empty when the program cannot tell) from the event loop.
void ReadYoutubeDlVersion(const QString &program, QObject *context, std::function<void(const QString &version)> done);
// What the cache knows of a program: its version, or empty.
QString KnownYoutubeDlVersion(const QString &program);
// Put in place of a program's cached version (after an update).
void RememberYoutubeDlVersion(const QString &program, const QString &version);
