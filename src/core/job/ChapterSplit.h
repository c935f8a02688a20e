#pragma once

#include "core/encoder/FileTags.h"
#include "core/encoder/OutputProfiles.h"
#include "core/text/StepOutcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class EncoderRun;
class JobFolder;
class ProgressSink;

// The name, without its extension, of a chapter's own file: "NN - <title>"
// (three digits from a hundred chapters on), the title made fit for a file
// name; "NN" alone when nothing of it is left.
QString ChapterFileName(int number, int count, const QString &title, qsizetype maxNameBytes);

// FFmpeg's arguments that copy one chapter of the converted file into a file
// of its own: its sound as it is, tagged with the chapter's title, the
// video's title as album, its number of the count as track, and the cover
// and the other tags the whole file was given.
QStringList ChapterFileArguments(const OutputProfile &profile, const QString &whole, const VideoChapter &chapter,
                                 int number, int count, const FileTagging &tagging, const QString &destination);

// A sound file cut into one file per chapter, in a folder of their own. The
// files are written beside their final names first and take them only once
// every one is there: a failure or a stop leaves no part of an album, and a
// file of an earlier split stays until it is replaced.
class ChapterSplit : public QObject {
    Q_OBJECT

public:
    explicit ChapterSplit(ProgressSink &progress, QObject *parent = nullptr);
    // A split that has not ended (the program closes) leaves nothing behind.
    ~ChapterSplit() override;

    // The folder is made when it is missing; the tagging is the whole file's
    // (its title is the album's). The job's folder keeps FFmpeg's log and
    // notes what the split writes, for the clean-up after a kill.
    void Start(const OutputProfile &profile, const QString &whole, const QString &folder,
               const QList<VideoChapter> &chapters, const FileTagging &tagging, JobFolder &jobFolder);
    // Ends the split at once; Finished follows, Stopped.
    void Stop();

signals:
    void Finished(const StepOutcome &outcome);

private:
    class Share;
    void StartNext();
    void ChapterWritten(const StepOutcome &outcome);
    StepOutcome TakeFinalNames();
    void RemoveWhatIsNotWhole();
    void End(const StepOutcome &outcome);

    ProgressSink &progress_;
    std::unique_ptr<Share> share_;
    std::unique_ptr<EncoderRun> run_;
    OutputProfile profile_;
    QString whole_;
    QString folder_;
    bool madeFolder_ = false;
    QList<VideoChapter> chapters_;
    FileTagging tagging_;
    JobFolder *jobFolder_ = nullptr;
    QStringList partials_;
    QStringList files_;
    bool stopped_ = false;
};
