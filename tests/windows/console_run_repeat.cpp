// Runs a plain console child (our fake program: two lines, one on each
// stream, and an exit code) many times, the way ConsoleRun runs youtube-dl,
// and as often through a bare QProcess, and counts the runs whose output or
// exit code came back wrong, with what QProcess said of them. Under Wine it
// tells whether such a loss is ours or Wine's own.
//
//   console_run_repeat [runs] [fresh]    ("fresh": the program copied anew before each run, as the tests do)

#include "core/base/ConsoleRun.h"
#include "FakeProgram.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString Said = QStringLiteral("an address\n");
const QString Complained = QStringLiteral("ERROR: a reason\n");
constexpr int Code = 3;

testsupport::FakeProgram Child()
{
    return testsupport::FakeProgram().Out(Said).Err(Complained).Exit(Code);
}

// Empty when the run came back whole, else what went wrong.
QString ThroughConsoleRun(const QString &program, const QString &folder)
{
    ConsoleRun run;
    run.SeparateErrors();
    QEventLoop loop;
    QString output;
    QObject::connect(&run, &ConsoleRun::Finished, &loop, [&](const QString &text) {
        output = text;
        loop.quit();
    });
    run.Start(program, {}, folder);
    loop.exec();
    if (output == Said && run.Errors() == Complained && run.ExitCode() == Code)
        return {};
    return QStringLiteral("output %1, errors %2, exit code %3")
        .arg(output == Said ? QStringLiteral("whole") : QStringLiteral("\"%1\"").arg(output.trimmed()),
             run.Errors() == Complained ? QStringLiteral("whole")
                                        : QStringLiteral("\"%1\"").arg(run.Errors().trimmed()))
        .arg(run.ExitCode());
}

QString ThroughQProcess(const QString &program, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    process.start(program, {}, QIODevice::ReadOnly);
    process.closeWriteChannel();
    loop.exec();
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    const bool whole = output == Said && errors == Complained && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == Code && process.error() == QProcess::UnknownError;
    if (whole)
        return {};
    return QStringLiteral("output %1, errors %2, exit code %3 (%4), QProcess: %5")
        .arg(output == Said ? QStringLiteral("whole") : QStringLiteral("\"%1\"").arg(output.trimmed()),
             errors == Complained ? QStringLiteral("whole") : QStringLiteral("\"%1\"").arg(errors.trimmed()))
        .arg(process.exitCode())
        .arg(process.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal exit") : QStringLiteral("crash"))
        .arg(process.error() == QProcess::UnknownError ? QStringLiteral("no error") : process.errorString());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int runs = arguments.value(1, QStringLiteral("300")).toInt();
    const bool fresh = arguments.value(2) == QLatin1String("fresh");
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    const QString program = Child().InstallAs(folder.filePath(QStringLiteral("child")));
    int failed = 0;
    for (const auto &[name, run] :
         {std::pair{"ConsoleRun", &ThroughConsoleRun}, std::pair{"QProcess", &ThroughQProcess}}) {
        QMap<QString, int> faults;
        for (int i = 0; i < runs; ++i) {
            if (fresh)
                Child().InstallAs(folder.filePath(QStringLiteral("child")));
            if (const QString fault = run(program, folder.path()); !fault.isEmpty())
                ++faults[fault];
        }
        int wrong = 0;
        for (const int count : std::as_const(faults))
            wrong += count;
        failed += wrong;
        std::printf("%s: %d of %d runs came back wrong\n", name, wrong, runs);
        for (auto fault = faults.cbegin(); fault != faults.cend(); ++fault)
            std::printf("  %d x %s\n", fault.value(), qPrintable(fault.key()));
    }
    return failed == 0 ? 0 : 1;
}
