/*
 * Runs one automatic check for another version per program start and tells the user in a modal
 * dialog when there is one. A timer started by the constructor leads to DailyCheckDue, which gives
 * up or waits depending on the running job, the settings box and the stored time of the last
 * check. The checker's answer comes back to DailyCheckAnswered, which renews that stored time and
 * passes a new version to ShowWhenIdle. Connect has to be called before the timer fires, or the
 * settings box is not consulted.
 */
#include "gui/UpdateNotice.h"

#include "BuildConfig.h"
#include "core/settings/SettingsStore.h"
#include "core/text/Translator.h"
#include "core/update/UpdateCheck.h"
#include "core/update/UpdateChecker.h"
#include "gui/DesktopShell.h"
#include "gui/DialogFrame.h"
#include "gui/ReportedHandler.h"
#include "gui/SettingsDialog.h"
#include "ui_UpdateNotice.h"

#include <QTimer>

namespace {
QString NowStamp()
{
    return FormatCheckStamp(CheckClock()());
}
} // namespace

UpdateNotice::UpdateNotice(SettingsStore &store, const Translator &translator, UpdateChecker &checker, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::UpdateNotice>()), store_(store), translator_(translator),
      checker_(checker)
{
    ui_->setupUi(this);
    MakeFixedDialog(this, QSize(558, 222), Qt::white);
    FillBackground(ui_->Panel1, QColor(239, 239, 239));
    SetTextColour(ui_->Label4, QColor(210, 105, 0));
    // QLabel would otherwise guess from the content whether a text is rich text; this shows the
    // version and translations literally.
    for (QLabel *label : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4})
        label->setTextFormat(Qt::PlainText);
    connect(ui_->btnYes, &QPushButton::clicked, this, Reported(this, &UpdateNotice::YesClicked));
    connect(ui_->btnNo, &QPushButton::clicked, this, Reported(this, &UpdateNotice::NoClicked));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(UpdateCheckTimings().dailyCheckDelayMs);
    connect(Timer1, &QTimer::timeout, this, Reported(this, &UpdateNotice::DailyCheckDue));
    Timer1->start();
}

UpdateNotice::~UpdateNotice() = default;

void UpdateNotice::Connect(const QWidget &mainWindow, const SettingsDialog &settings)
{
    mainWindow_ = &mainWindow;
    settings_ = &settings;
}

void UpdateNotice::ShowNotice(const QString &version)
{
    ui_->Label2->setText(ExpandVersionPlaceholder(translator_.Text(Texts::NewVersionAvailable), version));
    // When the dialog is already open, the new label text is enough; exec() is not entered a
    // second time.
    if (isVisible())
        return;
    if (mainWindow_)
        CentreOverWindow(this, mainWindow_);
    exec();
}

namespace {
// How often a held check looks again whether the job has ended.
constexpr int HoldRetryMs = 500;
} // namespace

// Polls until the job has ended. The retry is tied to this dialog, so it lapses if the dialog is
// destroyed first.
void UpdateNotice::ShowWhenIdle(const QString &version)
{
    if (Busy()) {
        QTimer::singleShot(HoldRetryMs, this, [this, version] { ShowWhenIdle(version); });
        return;
    }
    ShowNotice(version);
}

void UpdateNotice::DailyCheckDue()
{
    // A QTimer repeats by default; stopping it makes this a single run, and waiting for a job goes
    // through single shots instead.
    Timer1->stop();
    if (Busy()) {
        QTimer::singleShot(HoldRetryMs, this, Reported(this, &UpdateNotice::DailyCheckDue));
        return;
    }
    if (settings_ && !settings_->NotifyOnNewVersion())
        return;
    // Runs before the stored time is looked at, so it happens even when the version check below is
    // skipped.
    if (dailyTask_)
        dailyTask_();
    if (store_.Exists(StoredNames::LastUpdateCheck)) {
        const QString stamp = store_.ReadString(StoredNames::LastUpdateCheck);
        if (!stamp.isEmpty()) {
            const QDateTime lastCheck = ParseCheckStamp(stamp);
            // An unreadable time is replaced by the present one and nothing is asked now. A
            // missing or empty time, by contrast, leads straight to a check.
            if (!lastCheck.isValid()) {
                store_.WriteString(StoredNames::LastUpdateCheck, NowStamp());
                return;
            }
            if (!MoreThanADayApart(lastCheck, ParseCheckStamp(NowStamp())))
                return;
        }
    }

    checker_.Check(this, Reported(this, &UpdateNotice::DailyCheckAnswered));
}

// An answer that is neither of the two, such as a failed check, leaves the stored time alone, so
// the next start may ask again.
void UpdateNotice::DailyCheckAnswered(const UpdateAnswer &answer)
{
    if (answer.AnnouncesNewVersion()) {
        store_.WriteString(StoredNames::LastUpdateCheck, NowStamp());
        ShowWhenIdle(answer.version);
    } else if (answer.NothingNew()) {
        store_.WriteString(StoredNames::LastUpdateCheck, NowStamp());
    }
}

void UpdateNotice::YesClicked()
{
    ShellOpen(QString::fromUtf8(BuildConfig::ProductPageUrl));
    close();
}

void UpdateNotice::NoClicked()
{
    close();
}
