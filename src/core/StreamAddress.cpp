#include "core/StreamAddress.h"

#include "core/JobControl.h"
#include "core/Processes.h"
#include "core/ProcessTree.h"
#include "core/Paths.h"
#include "core/Waits.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

namespace {

constexpr qint64 ChunkSize = 255;

void AppendChunks(QProcess &process, QStringDecoder &decoder, QString &captured)
{
    for (;;) {
        const QByteArray chunk = process.read(ChunkSize);
        if (chunk.isEmpty())
            return;
        const qsizetype zero = chunk.indexOf('\0');
        captured += decoder.decode(zero < 0 ? chunk : chunk.left(zero));
    }
}

} // namespace

QString RunConsoleCapture(const QString &program, const QStringList &arguments, const QString &workingFolder,
                          const JobControl &job)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(workingFolder);
    StartAsProcessTree(process);
    QCoreApplication::processEvents();
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return {};
    process.closeWriteChannel();

    QStringDecoder decoder(QStringDecoder::System);
    QString captured;
    while (process.state() != QProcess::NotRunning) {
        if (job.StopOrCloseRequested()) {
            EndProcessTree(process);
            break;
        }
        // The program's output and its end are events too.
        WaitForEvents(250);
        AppendChunks(process, decoder, captured);
    }
    AppendChunks(process, decoder, captured);
    return captured;
}

QString YoutubeDlFailureReason(const QString &output)
{
    static const QString prefix = QStringLiteral("ERROR:");
    QString reason;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(prefix))
            reason = trimmed.mid(prefix.size());
    }
    return reason.simplified();
}

QStringList StreamAddressArguments(const QString &link)
{
    return {QStringLiteral("--no-warnings"), QStringLiteral("--format"), QStringLiteral("best"),
            QStringLiteral("--get-url"), QStringLiteral("--"), link};
}

QString ResolveStreamAddress(const QString &link, const JobControl &job)
{
    const QString folder = GetAppFolder() + QStringLiteral("ytdl") + PathDelimiter();
    const QString program = folder + ProgramFileName(QStringLiteral("youtube-dl"));
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("ERROR: The folder %1 does not exist.\n").arg(folder);
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("ERROR: The program %1 cannot be found.\n").arg(program);
    return RunConsoleCapture(program, StreamAddressArguments(link), folder, job);
}
