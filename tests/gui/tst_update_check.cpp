/*
 * Exercises the update check from the parsing of a version file up to the dialog and message boxes
 * the user sees. A local HTTP server acts as the web proxy, so requests for the configured address
 * are answered by whatever a test last gave to Serve. QTest calls init before and cleanup after
 * each test row, which gives a new server, message recorder and window set and no stored settings.
 * The timings and the clock are process-wide, so init or the test itself has to set back what a
 * test changes. Checks answer through the event loop, so the tests wait for a callback, a pending
 * count of zero or a recorded message before they compare.
 */
#include "app/CompositionRoot.h"
#include "BuildConfig.h"
#include "core/base/Files.h"
#include "core/base/Paths.h"
#include "core/settings/SettingsStore.h"
#include "core/text/LanguagePack.h"
#include "core/update/UpdateCheck.h"
#include "gui/MainWindow.h"
#include "gui/SettingsDialog.h"
#include "gui/UpdateNotice.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "WindowControls.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

using testsupport::TestHttpServer;

namespace {
const QString InfoPath = QStringLiteral("/updates/quarrivale/version.ini");
// The frozen time of every check. Expected stamps are worked out from it, so 23 hours ago is
// 14/12/2026 13:00:00.
const QDateTime Now(QDate(2026, 12, 15), QTime(12, 0, 0));

QString StoredStamp()
{
    return SettingsStore().Exists(QStringLiteral("LastUpdateCheck"))
        ? SettingsStore().ReadString(QStringLiteral("LastUpdateCheck"))
        : QStringLiteral("<none>");
}

using testsupport::OpenedUrls;

// What the update dialog showed while it was open; then a button closes it.
class NoticeAnswer : public QObject {
public:
    // Answers from a timer because showing the notice blocks its caller until the dialog closes.
    // The poll still runs in the dialog's own event loop, so the object must exist before the
    // check that opens the notice.
    NoticeAnswer(const CompositionRoot *windows, bool yes)
    {
        connect(&poll_, &QTimer::timeout, this, [this, windows, yes] {
            if (QApplication::activeModalWidget() != (&windows->Notice()) || !windows->Notice().isVisible())
                return;
            // Everything is recorded before the click, since the click closes the dialog. The next
            // poll then finds no open notice and returns, so one showing counts as one.
            ++times;
            line = testsupport::UpdateNoticeControls(&windows->Notice()).Label2->text();
            // Centre minus centre: (0, 0) means the notice lies exactly in the middle of the main
            // window.
            offset = windows->Notice().frameGeometry().center() - windows->Main().frameGeometry().center();
            QTest::mouseClick(yes ? testsupport::UpdateNoticeControls(&windows->Notice()).btnYes
                                  : testsupport::UpdateNoticeControls(&windows->Notice()).btnNo,
                              Qt::LeftButton);
        });
        poll_.start(10);
    }
    int times = 0;
    QString line;
    QPoint offset;

private:
    QTimer poll_;
};

// An answer in a word or the version it names.
QString Told(const UpdateAnswer &answer)
{
    // The failures become words that cannot be mistaken for a version. An answered check falls
    // through to its version, which is empty when the server names the version already running.
    switch (answer.status) {
    case UpdateStatus::RequestFailed:
        return QStringLiteral("no answer");
    case UpdateStatus::StatusNot200:
        return QStringLiteral("not the file");
    case UpdateStatus::TimedOut:
        return QStringLiteral("timed out");
    case UpdateStatus::Answered:
        break;
    }
    return answer.version;
}

} // namespace

// Fixture for the whole update path. The private helpers set the server's answer, run one check to
// its end and count the requests; the slots are the tests, with a _data slot supplying the rows of
// the test it is named after.
class UpdateCheckTest : public QObject {
    Q_OBJECT

    // One check, waited for here: its answer.
    QString CheckNow()
    {
        QString answer;
        QEventLoop wait;
        // The callback writes to locals of this method, which stay alive because the loop below
        // holds the method until the answer has come.
        windows->Checker().Check(this, [&](const UpdateAnswer &result) {
            answer = Told(result);
            wait.quit();
        });
        // A stop for a check that does not call back. At 20 seconds it lies beyond the 8 second
        // limit set in init, so the checker's own timeout is reported first.
        QTimer::singleShot(20000, &wait, &QEventLoop::quit);
        wait.exec();
        return answer;
    }

    // Rebuilt in init and destroyed in cleanup. Some tests also replace the window set midway, to
    // have settings that are read at construction take effect.
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<CompositionRoot> windows;
    std::unique_ptr<testsupport::MessageRecorder> recorder;

    // May be called again within a test to change the answer for later requests. A stall holds
    // back even the headers, which lets a test keep a check pending for a known time.
    void Serve(const QByteArray &body, int status = 200, int stallMs = 0, QList<QByteArray> headers = {})
    {
        TestHttpServer::Response response;
        response.body = body;
        response.status = status;
        response.stallBeforeHeadersMs = stallMs;
        response.extraHeaders = headers;
        server->Route(InfoPath, response);
    }

    // Counts just the requests that mention the version file, so other traffic through the proxy
    // does not disturb the result.
    int InfoRequests() const
    {
        int count = 0;
        for (const QByteArray &request : server->Requests())
            count += request.contains(InfoPath.toUtf8()) ? 1 : 0;
        return count;
    }

private slots:
    // Runs once before the first test. The ten minute delay keeps the timer in each window set
    // from starting a check of its own and upsetting the request counts.
    void initTestCase()
    {
        // The daily check runs only when a test calls it.
        UpdateCheckTimings().dailyCheckDelayMs = 10 * 60 * 1000;
        CheckClock() = [] { return Now; };
    }

    // The window set comes last, so that it is built with the settings gone, the proxy in place
    // and the recorder ready for any message.
    void init()
    {
        testsupport::RemoveSettings();
        // Without a language pack the windows show their default texts, which the expected
        // messages are compared with.
        QDir(GetAppFolder() + QStringLiteral("Langs")).removeRecursively();
        // Set anew here because some tests shorten the limit to 1 second or stretch it to 30.
        UpdateCheckTimings().waitLimitSeconds = 8;
        server = std::make_unique<TestHttpServer>();
        testsupport::RouteWebThrough(server->ProxyAddress());
        // A value left in the environment could exempt the host from the proxy, and the request
        // would then miss the local server.
        qunsetenv("no_proxy");
        // The default answer names the version this test program carries, so a check that gets it
        // has nothing to announce.
        Serve("[Update]\r\nVersion=1.3.0.0\r\n");
        recorder = std::make_unique<testsupport::MessageRecorder>();
        windows = std::make_unique<CompositionRoot>();
    }

    void cleanup()
    {
        // Reverse order of creation: the windows go while the recorder and the server they may
        // still use exist.
        windows.reset();
        recorder.reset();
        server.reset();
    }

    // The rows fix the rule: take up to seven characters after the first "Version=", and give an
    // empty result if they equal the local version. Versions are compared as text, so a lower one
    // is reported just like a higher one.
    void resultFromBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("result");
        QTest::newRow("same version") << QByteArray("Version=1.3.0.0") << "1.3.0.0"
                                      << "";
        QTest::newRow("lower version") << QByteArray("[Update]\r\nVersion=1.2.0.0\r\n") << "1.3.0.0"
                                       << "1.2.0.0";
        QTest::newRow("higher version") << QByteArray("Version=1.4.0.0") << "1.3.0.0"
                                        << "1.4.0.0";
        QTest::newRow("two-digit part") << QByteArray("Version=1.10.0.0") << "1.10.0.0"
                                        << "1.10.0.";
        // The cut does not stop at a line end: "1.4", the two line end characters and "No" make up
        // the seven.
        QTest::newRow("short version, line end") << QByteArray("Version=1.4\r\nNotes=x") << "1.3.0.0"
                                                 << "1.4\r\nNo";
        QTest::newRow("no Version=") << QByteArray("<html>Not Found</html>") << "1.3.0.0"
                                     << "";
        QTest::newRow("letter case counts") << QByteArray("version=1.4.0.0") << "1.3.0.0"
                                            << "";
        QTest::newRow("first of two") << QByteArray("Version=1.4.0.0\nVersion=1.5.0.0") << "1.3.0.0"
                                      << "1.4.0.0";
        QTest::newRow("ends early") << QByteArray("Version=1.4") << "1.3.0.0"
                                    << "1.4";
        // The byte E9 must come out as the one character U+00E9, so the body is not read as UTF-8,
        // where this sequence would be invalid.
        QTest::newRow("8-bit text") << QByteArray("Version=1.\xE9.0.0") << "1.3.0.0"
                                    << "1.\u00E9.0.0";
        // The local version is a single space here. It matches no version text, so whatever the
        // server names is reported.
        QTest::newRow("without version resource") << QByteArray("Version=1.3.0.0") << " "
                                                  << "1.3.0.0";
    }
    void resultFromBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, local);
        QFETCH(QString, result);
        QCOMPARE(UpdateResultFromBody(body, local), result);
    }

    // Day, month and year are parted by slashes and followed by a time. An invalid QDateTime
    // stands for text that cannot be read.
    void checkStamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("fixed form") << "15/12/2026 08:05:09" << QDateTime(QDate(2026, 12, 15), QTime(8, 5, 9));
        QTest::newRow("without leading zeros") << "5/1/2027 8:05:09" << QDateTime(QDate(2027, 1, 5), QTime(8, 5, 9));
        QTest::newRow("full stops") << "15.12.2026 08:05:09" << QDateTime();
        // Read as day first, this would be month 15, so it is refused and not quietly swapped.
        QTest::newRow("month first") << "12/15/2026 08:05:09" << QDateTime();
        QTest::newRow("no time") << "15/12/2026" << QDateTime();
        QTest::newRow("words") << "yesterday" << QDateTime();
    }
    void checkStamps()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        QCOMPARE(ParseCheckStamp(text), time);
        // Writing and reading back must give the same time; unreadable rows have no time to write.
        if (time.isValid())
            QCOMPARE(ParseCheckStamp(FormatCheckStamp(time)), time);
        QCOMPARE(FormatCheckStamp(Now), QStringLiteral("15/12/2026 12:00:00"));
    }

    void checkAgainstTheServer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result");
        QTest::newRow("same version") << QByteArray("Version=1.3.0.0") << 200 << "";
        QTest::newRow("lower version") << QByteArray("Version=1.2.0.0") << 200 << "1.2.0.0";
        // The version starts after 3000 filler bytes, so it is found only if the body is collected
        // well past its beginning.
        QTest::newRow("long body") << QByteArray(3000, 'x') + "Version=1.4.0.0" << 200 << "1.4.0.0";
        // The body holds a usable version, yet the status decides first and the text is ignored.
        QTest::newRow("status 404") << QByteArray("Version=1.4.0.0") << 404 << "not the file";
        QTest::newRow("status 500") << QByteArray() << 500 << "not the file";
    }
    void checkAgainstTheServer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, result);
        // The answers are compared with this program's own version resource. If it changed, the
        // "same version" row would no longer give an empty result.
        QCOMPARE(GetFileVersionText(QCoreApplication::applicationFilePath()), QStringLiteral("1.3.0.0"));
        Serve(body, status);
        QCOMPARE(CheckNow(), result);
        // value(0) gives an empty array if no request came, so the checks below fail in an orderly
        // way instead of reading out of range.
        const QByteArray request = server->Requests().value(0);
        // A request sent through an HTTP proxy carries the full address in its first line, not
        // just the path.
        QVERIFY(request.startsWith("GET " + QByteArray(BuildConfig::UpdateInfoUrl) + " HTTP/1.1"));
        QVERIFY(request.contains("User-Agent: Pellworth Update Check"));
        QVERIFY(request.contains("Cache-Control: no-cache"));
    }

    void redirectIsNotFollowed()
    {
        // The target exists on the same server, so a followed redirect would show up as a second
        // request.
        server->Route(QStringLiteral("/elsewhere"), {});
        Serve("moved", 302, 0, {"Location: " + server->Url(QStringLiteral("/elsewhere")).toUtf8()});
        QCOMPARE(CheckNow(), QStringLiteral("not the file"));
        QCOMPARE(server->Requests().size(), 1);
    }

    void refusedConnection()
    {
        // Replaces the proxy from init with a local port where no server is expected, before the
        // window set has sent its first request.
        testsupport::RouteWebThrough(QStringLiteral("http://127.0.0.1:9"));
        QCOMPARE(CheckNow(), QStringLiteral("no answer"));
    }

    void silentServerRunsOutOfTime()
    {
        // The limit of 1 second runs out well before the server's 3 second stall ends.
        UpdateCheckTimings().waitLimitSeconds = 1;
        Serve("Version=1.4.0.0", 200, 3000);
        // Counts how often the event loop gets round to a 100 ms timer. One second allows about
        // ten ticks; asking for five leaves room for a slow machine.
        int ticks = 0;
        QTimer ticking;
        connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
        ticking.start(100);
        QStringList answers;
        windows->Checker().Check(this, [&answers](const UpdateAnswer &answer) { answers << Told(answer); });
        QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{"timed out"}, 5000);
        // The windows went on meanwhile, and the late answer is never told.
        QVERIFY(ticks >= 5);
        QCOMPARE(windows->Checker().Pending(), 0);
        // About 1 second has passed, so 2.5 more reach beyond the 3 second stall. A late answer
        // would by then have added a second entry.
        QTest::qWait(2500);
        QCOMPARE(answers, QStringList{"timed out"});
    }

    void lateResultOfAnEarlierCheckIsDropped()
    {
        UpdateCheckTimings().waitLimitSeconds = 1;
        // The stall of 1.5 seconds outlasts the 1 second limit, so this answer is sent after its
        // check has been given up.
        Serve("Version=1.4.0.0", 200, 1500);
        QCOMPARE(CheckNow(), QStringLiteral("timed out"));
        Serve("Version=1.3.0.0");
        // The first answer has gone out, late, before the second check asks.
        QTRY_COMPARE_WITH_TIMEOUT(server->BodyBytesFor(InfoPath), qint64(15), 10000);
        QCOMPARE(CheckNow(), QString());
        QCOMPARE(InfoRequests(), 2);
    }

    void secondCheckDuringTheFirstKeepsItsOwnResult()
    {
        // The stall leaves 800 ms in which the second check can start and finish while the first
        // is pending.
        Serve("Version=1.4.0.0", 200, 800);
        QString second;
        QTimer poll;
        // Runs inside the event loop of the first CheckNow, so the second CheckNow is nested in it
        // and has to return before the first can.
        connect(&poll, &QTimer::timeout, [&] {
            if (InfoRequests() < 1)
                return;
            // Stopped before the nested wait; otherwise the timer would fire again inside it and
            // start further checks.
            poll.stop();
            Serve("Version=1.5.0.0");
            second = CheckNow();
        });
        poll.start(10);
        QCOMPARE(CheckNow(), QStringLiteral("1.4.0.0"));
        QCOMPARE(second, QStringLiteral("1.5.0.0"));
    }

    void menuCommand_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("same version") << QByteArray("Version=1.3.0.0") << 200 << "Information"
                                      << Texts::UpToDate.defaultText;
        QTest::newRow("no Version=") << QByteArray("<html>hello</html>") << 200 << "Information"
                                     << Texts::UpToDate.defaultText;
        QTest::newRow("neither full stop nor error")
            << QByteArray("Version=1300000") << 200 << "Information" << Texts::UpToDate.defaultText;
        QTest::newRow("status 404") << QByteArray() << 404 << "Warning" << Texts::UpdateCheckFailed.defaultText;
    }
    void menuCommand()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        Serve(body, status);
        // An old stamp that would make the daily check due. It must still be there at the end,
        // which shows that the command leaves it alone.
        SettingsStore().WriteString(QStringLiteral("LastUpdateCheck"), QStringLiteral("01/01/2020 00:00:00"));
        // The box governs the daily check; the menu command must ask the server even when it is
        // unticked.
        testsupport::SettingsDialogControls(&windows->Settings()).cbxNotifyOnNewVersion->setChecked(false);
        testsupport::MainWindowControls(&windows->Main()).Checkforupdates1->trigger();
        QTRY_COMPARE(recorder->messages.size(), 1);
        QCOMPARE(recorder->messages[0].caption, caption);
        QCOMPARE(recorder->messages[0].text, text);
        QCOMPARE(recorder->messages[0].icon,
                 caption == QLatin1String("Warning") ? MessageIcon::Warning : MessageIcon::Information);
        // The menu command neither reads nor writes the daily stamp.
        QCOMPARE(StoredStamp(), QStringLiteral("01/01/2020 00:00:00"));
    }

    void menuCommandAnnouncesAnotherVersion()
    {
        Serve("Version=1.2.0.0");
        // The main window has to be on screen, since the notice's position is measured against its
        // frame.
        windows->Main().show();
        QVERIFY(QTest::qWaitForWindowExposed((&windows->Main())));
        NoticeAnswer seen(windows.get(), false);
        testsupport::MainWindowControls(&windows->Main()).Checkforupdates1->trigger();
        // The notice runs its own event loop within this wait, so the wait goes on once the click
        // has closed the dialog.
        QTRY_COMPARE(seen.times, 1);
        QCOMPARE(seen.line, QStringLiteral("The new version v1.2.0.0 is available for download."));
        // One pixel is allowed because halving odd widths and heights rounds to whole pixels.
        QVERIFY2(qAbs(seen.offset.x()) <= 1 && qAbs(seen.offset.y()) <= 1, "centred over the main window");
        QVERIFY(!windows->Notice().isVisible());
        QVERIFY(recorder->messages.isEmpty());
    }

    void yesOpensTheProductPage()
    {
        Serve("Version=1.4.0.0");
        OpenedUrls opened;
        NoticeAnswer seen(windows.get(), true);
        testsupport::MainWindowControls(&windows->Main()).Checkforupdates1->trigger();
        QTRY_COMPARE(seen.times, 1);
        // Comparing the whole list also proves that the page is opened once and nothing else with
        // it.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(QString::fromUtf8(BuildConfig::ProductPageUrl))});
        QVERIFY(QUrl(QString::fromUtf8(BuildConfig::ProductPageUrl)).path() == QLatin1String("/quarrivale/"));
        QVERIFY(!windows->Notice().isVisible());
    }

    void noticeAlreadyOpen_data()
    {
        QTest::addColumn<bool>("daily");
        QTest::newRow("menu command") << false;
        QTest::newRow("daily check") << true;
    }
    void noticeAlreadyOpen()
    {
        QFETCH(bool, daily);
        Serve("Version=1.5.0.0");
        // Each window set has its own network access; its first request can
        // take seconds under Wine (the system's proxy is looked up).
        UpdateCheckTimings().waitLimitSeconds = 30;
        QString lineAfter;
        bool stillOpen = false;
        // Queued before ShowNotice is called, because that call blocks; the lambda then runs
        // inside the dialog's event loop.
        QTimer::singleShot(0, [&] {
            // While the notice for 1.4.0.0 is open, another check finds 1.5.0.0.
            if (daily)
                windows->Notice().DailyCheckDue();
            else
                testsupport::MainWindowControls(&windows->Main()).Checkforupdates1->trigger();
            (void)QTest::qWaitFor([this] { return windows->Checker().Pending() == 0; }, 40000);
            // Both values are read before NoClicked, which closes the notice and lets ShowNotice
            // return.
            lineAfter = testsupport::UpdateNoticeControls(&windows->Notice()).Label2->text();
            stillOpen = QApplication::activeModalWidget() == (&windows->Notice());
            windows->Notice().NoClicked();
        });
        windows->Notice().ShowNotice(QStringLiteral("1.4.0.0"));
        QVERIFY(stillOpen);
        QCOMPARE(lineAfter,
                 daily ? QStringLiteral("The new version v1.5.0.0 is available for download.")
                       : QStringLiteral("The new version v1.4.0.0 is available for download."));
        QVERIFY(recorder->messages.isEmpty());
    }

    void noticeLineFromThePack()
    {
        testsupport::WriteWholeFile(
            GetAppFolder() + QStringLiteral("Langs/English.ini"),
            testsupport::Utf16LeWithBom(QStringLiteral("[Language]\r\nsUpdate3=Neu: %S (%s)\r\n")));
        // The window set from init was built without a pack, so a new one is built now that the
        // file exists.
        windows.reset();
        windows = std::make_unique<CompositionRoot>();
        QTimer::singleShot(0, [this] { windows->Notice().NoClicked(); });
        windows->Notice().ShowNotice(QStringLiteral("1.4.0.0"));
        // Removed before the comparison, because a failing QCOMPARE leaves the method at once. The
        // expected line shows that %S and %s are both replaced by the version.
        QFile::remove(GetAppFolder() + QStringLiteral("Langs/English.ini"));
        QCOMPARE(testsupport::UpdateNoticeControls(&windows->Notice()).Label2->text(),
                 QStringLiteral("Neu: v1.4.0.0 (v1.4.0.0)"));
    }

    void dailyCheck_data()
    {
        QTest::addColumn<QString>("stamp"); // "<none>": no value stored
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("checks");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<bool>("notice");
        const QString now = FormatCheckStamp(Now);
        const QByteArray same = "Version=1.3.0.0";
        // Negative seconds give a time in the future: ago(-25 * 3600) is 16/12/2026 13:00:00.
        auto ago = [](qint64 seconds) { return FormatCheckStamp(Now.addSecs(-seconds)); };
        QTest::newRow("first check") << "<none>" << true << same << 200 << true << now << false;
        QTest::newRow("empty stamp") << "" << true << same << 200 << true << now << false;
        QTest::newRow("23 hours") << ago(23 * 3600) << true << same << 200 << false << ago(23 * 3600) << false;
        // The limit itself does not count as due: 14/12/2026 12:00:00 is left alone, and a stamp
        // one second older starts a check.
        QTest::newRow("exactly 24 hours") << ago(24 * 3600) << true << same << 200 << false << ago(24 * 3600) << false;
        QTest::newRow("24 hours and a second") << ago(24 * 3600 + 1) << true << same << 200 << true << now << false;
        // A stamp this far ahead, as after a clock was set back, must not hold checks off until
        // that date.
        QTest::newRow("a day in the future") << ago(-25 * 3600) << true << same << 200 << true << now << false;
        // An unreadable stamp starts no check but is replaced by the current time, so the 24 hours
        // run from now. An empty stamp, two rows up from the 23 hour limit's neighbours, is due at
        // once.
        QTest::newRow("full stops") << "14.12.2026 10:00:00" << true << same << 200 << false << now << false;
        QTest::newRow("box unticked") << "<none>" << false << same << 200 << false << "<none>" << false;
        // A failed check keeps the old stamp, so the check stays due.
        QTest::newRow("failure") << ago(2 * 86400) << true << QByteArray() << 404 << true << ago(2 * 86400) << false;
        QTest::newRow("neither full stop nor error")
            << "<none>" << true << QByteArray("Version=1300000") << 200 << true << "<none>" << false;
        // An answer without "Version=" counts as a completed check and is stamped, unlike the row
        // above, where the text after it has no full stop.
        QTest::newRow("no Version=") << "<none>" << true << QByteArray("<html/>") << 200 << true << now << false;
        QTest::newRow("new version") << "<none>" << true << QByteArray("Version=1.4.0.0") << 200 << true << now << true;
    }
    void dailyCheck()
    {
        QFETCH(QString, stamp);
        QFETCH(bool, ticked);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, checks);
        QFETCH(QString, storedAfter);
        QFETCH(bool, notice);
        if (stamp != QLatin1String("<none>"))
            SettingsStore().WriteString(QStringLiteral("LastUpdateCheck"), stamp);
        testsupport::SettingsDialogControls(&windows->Settings()).cbxNotifyOnNewVersion->setChecked(ticked);
        Serve(body, status);
        NoticeAnswer seen(windows.get(), false);
        QVERIFY(windows->Notice().Timer1->isActive());
        // Called directly, because the timer is set to ten minutes. It must also stop the timer,
        // so that no second daily check follows.
        windows->Notice().DailyCheckDue();
        QVERIFY(!windows->Notice().Timer1->isActive());
        // Zero from the start when no check was due; otherwise this waits until the answer has
        // been handled.
        QTRY_COMPARE(windows->Checker().Pending(), 0);
        QCOMPARE(InfoRequests(), checks ? 1 : 0);
        QCOMPARE(StoredStamp(), storedAfter);
        QCOMPARE(seen.times, notice ? 1 : 0);
        if (notice)
            QCOMPARE(seen.line, QStringLiteral("The new version v1.4.0.0 is available for download."));
        // The daily check stays silent apart from the notice: even the row with status 404 shows
        // no message.
        QVERIFY(recorder->messages.isEmpty());
    }

    // The timer's handler reports its own failure: nothing unwinds through
    // the toolkit's frames (a direct emission would carry it to this test).
    void failureInTheTimersHandlerIsReportedThere()
    {
        // Stores a number where the handler expects text, which makes reading the stamp fail
        // before any request is sent.
        SettingsStore().WriteInteger(QStringLiteral("LastUpdateCheck"), 5);
        // QTimer's timeout is a private signal, so it is raised by name. The direct connection
        // runs the handler within this call, and its message is already recorded on return.
        QVERIFY(QMetaObject::invokeMethod(windows->Notice().Timer1, "timeout", Qt::DirectConnection));
        QCOMPARE(recorder->messages.size(), 1);
        QCOMPARE(recorder->messages[0].text, QStringLiteral("The setting \"LastUpdateCheck\" is not a text."));
        QCOMPARE(recorder->messages[0].icon, MessageIcon::Error);
        QCOMPARE(InfoRequests(), 0);
        recorder->messages.clear();
    }

    // With no stored stamp the check is due, and the real timer starts it instead of a direct
    // call.
    void timerFiresOnceAfterItsDelay()
    {
        // The delay is taken when the windows are built, so the set from init is replaced after
        // the shorter one is in place.
        windows.reset();
        UpdateCheckTimings().dailyCheckDelayMs = 200;
        windows = std::make_unique<CompositionRoot>();
        // Put back at once, before a failing comparison could leave the method and pass the short
        // delay on to later tests.
        UpdateCheckTimings().dailyCheckDelayMs = 10 * 60 * 1000;
        QCOMPARE(windows->Notice().Timer1->interval(), 200);
        QTRY_COMPARE(InfoRequests(), 1);
        // More than two further 200 ms periods: a repeating timer would have had time to fire
        // again.
        QTest::qWait(500);
        QCOMPARE(InfoRequests(), 1);
        QCOMPARE(StoredStamp(), FormatCheckStamp(Now));
    }

    void layout()
    {
        auto ui = std::make_unique<testsupport::UpdateNoticeControls>(&windows->Notice());
        // A newly made UpdateCheckTiming holds the defaults, unlike the shared UpdateCheckTimings
        // that the tests alter.
        QCOMPARE(UpdateCheckTiming().dailyCheckDelayMs, 6000);
        QCOMPARE(windows->Notice().size(), QSize(558, 222));
        // Equal limits mean that the user cannot resize the notice.
        QCOMPARE(windows->Notice().minimumSize(), windows->Notice().maximumSize());
        QCOMPARE(windows->Notice().windowTitle(), QStringLiteral("Quarrivale"));
        QVERIFY(!(windows->Notice().windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(windows->Notice().palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(ui->Panel1->palette().color(QPalette::Window), QColor(239, 239, 239));
        // The panel fills the bottom of the 222 pixel window, as 157 + 65 = 222, and the 2 pixel
        // bevel below at 155 ends where the panel begins.
        QCOMPARE(ui->Panel1->geometry(), QRect(0, 157, 558, 65));
        QCOMPARE(ui->Bevel1->geometry(), QRect(0, 155, 558, 2));
        QCOMPARE(ui->btnYes->geometry(), QRect(24, 20, 105, 25));
        QCOMPARE(ui->btnNo->geometry(), QRect(135, 20, 105, 25));
        QCOMPARE(ui->Label1->pos(), QPoint(24, 24));
        QCOMPARE(ui->Label2->pos(), QPoint(24, 48));
        QCOMPARE(ui->Label3->pos(), QPoint(24, 71));
        QCOMPARE(ui->Label4->pos(), QPoint(24, 94));
        QCOMPARE(ui->Label1->text(), QStringLiteral("Quarrivale"));
        QVERIFY(ui->Label1->font().bold());
        QCOMPARE(ui->Label4->palette().color(QPalette::WindowText), QColor(210, 105, 0));
        QCOMPARE(windows->Notice().font().pixelSize(), 11);
        // The Tab key leads from Yes to No.
        QCOMPARE(ui->btnYes->nextInFocusChain(), ui->btnNo);
    }
};

// The test class is declared in this source file, so the moc output is included after it; without
// that the code behind Q_OBJECT would be undefined at link time.
QUARRIVALE_TEST_MAIN(UpdateCheckTest)
#include "tst_update_check.moc"
