/*
 * Looks for a newer version once, some time after the start, and shows a notice when there is one.
 * The timer set in the constructor leads to Timer1Timer, which reads the setting and the stored
 * time of the last check, and then lets CheckForUpdates wait for a worker's answer while events go
 * on being handled. The stored stamp spaces the checks at least a day apart. FrmSettings must
 * exist before the timer fires.
 */
#include "update/uFrmUpdate2.h"

#include "ui_uFrmUpdate2.h"
#include "ui_uFrmSettings.h"

#include "BuildConfig.h"
#include "app/DialogFrame.h"
#include "app/Unit1.h"
#include "settings/uFrmSettings.h"
#include "settings/uRegistryFunctions.h"
#include "update/UpdateCheck.h"
#include "update/UpdateWorker.h"
#include "util/uFunctions.h"
#include "util/uShell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

TFrmUpdate2 *FrmUpdate2 = nullptr;

namespace {
const QString LastCheckValue = QStringLiteral("LastUpdateCheck");

QString NowStamp()
{
    return FormatCheckStamp(UpdateCheckTimings().now());
}
} // namespace

TFrmUpdate2::TFrmUpdate2(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TFrmUpdate2>())
{
    ui_->setupUi(this);
    MakeFixedDialog(this, QSize(558, 222), Qt::white);
    FillBackground(ui_->Panel1, QColor(239, 239, 239));
    SetTextColour(ui_->Label4, QColor(210, 105, 0));
    // Plain text keeps Qt from reading markup in what the labels show, such as the version text
    // put into Label2.
    for (QLabel *label : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4})
        label->setTextFormat(Qt::PlainText);
    connect(ui_->btnYes, &QPushButton::clicked, this, &TFrmUpdate2::btnYesClick);
    connect(ui_->btnNo, &QPushButton::clicked, this, &TFrmUpdate2::btnNoClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(UpdateCheckTimings().dailyCheckDelayMs);
    connect(Timer1, &QTimer::timeout, this, &TFrmUpdate2::Timer1Timer);
    Timer1->start();
}

TFrmUpdate2::~TFrmUpdate2()
{
    EndUpdateWorkers();
}

QString TFrmUpdate2::CheckForUpdates()
{
    // The slot is shared with the worker, so it can outlive this function when the wait below
    // gives up first.
    const auto slot = std::make_shared<UpdateResultSlot>();
    try {
        const QString localVersion = GetFileVersionText(QCoreApplication::applicationFilePath());
        if (!StartUpdateWorker(slot, QUrl(QString::fromUtf8(BuildConfig::UpdateInfoUrl)), localVersion))
            return {};
        // The worker's end wakes the wait; the tick makes sure the clock is looked at.
        QTimer tick;
        tick.start(50);
        QElapsedTimer clock;
        clock.start();
        while (!slot->Delivered()) {
            // The clock is read before events are handled, so the round that reaches the limit
            // still takes in events once more. The division drops the fraction: with a limit of 5
            // seconds, 4999 ms counts as 4 and goes on, 5000 ms ends the wait.
            const qint64 elapsed = clock.elapsed();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (elapsed / 1000 >= UpdateCheckTimings().waitLimitSeconds)
                break;
        }
    } catch (...) {
        // Whatever the worker has delivered by now is the answer.
    }
    // Asks the slot again instead of remembering why the loop ended, so an answer that arrives in
    // the last round still counts.
    return slot->Delivered() ? slot->Result() : QString();
}

void TFrmUpdate2::ShowNotice(const QString &version)
{
    // The text is set before the visibility test, so a notice already on screen takes the new
    // version without a second exec.
    ui_->Label2->setText(ExpandVersionPlaceholder(FrmSettings->SetLanguageVar(Texts::sUpdate3), version));
    if (isVisible())
        return;
    CentreOverWindow(this, Form1);
    exec();
}

void TFrmUpdate2::Timer1Timer()
{
    // The timer repeats by default, and CheckForUpdates handles events while it waits. Stopping it
    // first keeps this slot from being entered again during a check.
    Timer1->stop();
    if (!FrmSettings->ui()->cbxNotifyOnNewVersion->isChecked())
        return;
    if (RegValueExists(HKEY_CURRENT_USER_ROOT, SettingsKey, LastCheckValue)) {
        const QString stamp = RegReadString(HKEY_CURRENT_USER_ROOT, SettingsKey, LastCheckValue);
        if (!stamp.isEmpty()) {
            const QDateTime lastCheck = ParseCheckStamp(stamp);
            // A stamp that cannot be read is replaced by the present time and the check is put
            // off. A missing or empty stamp goes straight on to the check.
            if (!lastCheck.isValid()) {
                RegWriteString(HKEY_CURRENT_USER_ROOT, SettingsKey, LastCheckValue, NowStamp());
                return;
            }
            if (!MoreThanADayApart(lastCheck, ParseCheckStamp(NowStamp())))
                return;
        }
    }

    const QString result = CheckForUpdates();
    if (AnnouncesNewVersion(result)) {
        // Stored before the notice is shown, because exec returns when the dialog is closed, which
        // may be much later.
        RegWriteString(HKEY_CURRENT_USER_ROOT, SettingsKey, LastCheckValue, NowStamp());
        ShowNotice(result);
    } else if (result.isEmpty()) {
        // An empty answer renews the stamp too. Other text that announces no new version leaves
        // the old stamp, so the next run of the timer asks again.
        RegWriteString(HKEY_CURRENT_USER_ROOT, SettingsKey, LastCheckValue, NowStamp());
    }
}

void TFrmUpdate2::btnYesClick()
{
    ShellOpen(QString::fromUtf8(BuildConfig::ProductPageUrl));
    close();
}

void TFrmUpdate2::btnNoClick()
{
    close();
}
