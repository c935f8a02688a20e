#pragma once

#include "core/text/LanguagePack.h"

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

// One job's own folder inside this user's private temp folder: the download
// and FFmpeg's log live there, so two running copies of the program never
// touch each other's files. A lock inside tells live folders from those of a
// copy that has gone; those are removed when the next job starts.
class JobFolder {
public:
    // Creates a new folder; empty refusal then, otherwise why it cannot.
    static std::unique_ptr<JobFolder> Create(Message &refusal);
    ~JobFolder();
    JobFolder(const JobFolder &) = delete;
    JobFolder &operator=(const JobFolder &) = delete;

    // With trailing delimiter.
    const QString &Path() const { return path_; }
    QString LogPath() const;
    // Leaves the log where a person can look at what FFmpeg said after a
    // failure: KeptConversionLogPath(), replacing the one kept before.
    void KeepLog() const;
    // Notes a hidden partial file that the job writes into an output folder,
    // or a folder it made there, so that they go with this folder when its
    // program has died (a made folder only while it is empty).
    void RecordPartial(const QString &partialPath);
    void RecordMadeFolder(const QString &folder);

private:
    JobFolder(QString path, std::unique_ptr<QLockFile> lock);
    void WriteRecord() const;

    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QStringList recorded_;
};

// Where a failed job's FFmpeg log is left.
QString KeptConversionLogPath();

// Removes the job folders whose program has ended without removing them,
// and the hidden partial files each one left in an output folder.
void RemoveAbandonedJobFolders();
