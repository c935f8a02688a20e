#pragma once

#include "core/job/JobControl.h"
#include "core/net/StreamTransfer.h"

#include <QString>
#include <QStringList>

#include <functional>

class ProgressSink;

// The program's event-driven parts run to their end, as a test wants them:
// each call runs an event loop until its part has finished. The flags of the
// JobControl, set meanwhile by timers or by the progress, become Stop() calls.
namespace testsupport {

StepOutcome DownloadFile(const QString &address, const QString &fileName, ProgressSink &progress, const JobControl &job,
                         qint64 pieceSize = 0, const QList<QPair<QByteArray, QByteArray>> &headers = {},
                         qint64 estimate = -1);

QString RunConsoleCapture(const QString &program, const QStringList &arguments, const QString &workingFolder,
                          const JobControl &job);

// Our youtube-dl asked for the link's description, as the job asks it for
// an audio profile; its output and standard error together.
QString ResolveStreamAddress(const QString &link, const JobControl &job);

QString HttpGetText(const QString &address, const std::function<bool()> &cancelled = {});
// The title a watch page gives the job; empty when nothing could be read.
QString GetVideoTitle(const QString &link, const std::function<bool()> &cancelled = {});

struct EncoderOutcome {
    QString error;
    QString mediaDuration;
};
EncoderOutcome RunEncoder(const QString &program, const QStringList &arguments, const QString &logPath,
                          ProgressSink &progress, const std::function<bool()> &stopWhen = {});

} // namespace testsupport
