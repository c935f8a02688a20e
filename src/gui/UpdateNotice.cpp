#include "gui/UpdateNotice.h"

#include "ui_UpdateNotice.h"
#include "ui_SettingsDialog.h"

#include "BuildConfig.h"
#include "gui/DialogFrame.h"
#include "gui/MainWindow.h"
#include "gui/SettingsDialog.h"
#include "core/SettingsStore.h"
#include "core/UpdateCheck.h"
#include "core/UpdateWorker.h"
#include "core/Files.h"
#include "gui/DesktopShell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

UpdateNotice *FrmUpdate2 = nullptr;

namespace {
const QString LastCheckValue = QStringLiteral("LastUpdateCheck");

QString NowStamp()
{
    return FormatCheckStamp(UpdateCheckTimings().now());
}
} // namespace

UpdateNotice::UpdateNotice(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::UpdateNotice>())
{
    ui_->setupUi(this);
    MakeFixedDialog(this, QSize(558, 222), Qt::white);
    FillBackground(ui_->Panel1, QColor(239, 239, 239));
    SetTextColour(ui_->Label4, QColor(210, 105, 0));
    for (QLabel *label : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4})
        label->setTextFormat(Qt::PlainText);
    connect(ui_->btnYes, &QPushButton::clicked, this, &UpdateNotice::btnYesClick);
    connect(ui_->btnNo, &QPushButton::clicked, this, &UpdateNotice::btnNoClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(UpdateCheckTimings().dailyCheckDelayMs);
    connect(Timer1, &QTimer::timeout, this, &UpdateNotice::Timer1Timer);
    Timer1->start();
}

UpdateNotice::~UpdateNotice()
{
    EndUpdateWorkers();
}

QString UpdateNotice::CheckForUpdates()
{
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
            const qint64 elapsed = clock.elapsed();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (elapsed / 1000 >= UpdateCheckTimings().waitLimitSeconds)
                break;
        }
    } catch (...) {
        // Whatever the worker has delivered by now is the answer.
    }
    return slot->Delivered() ? slot->Result() : QString();
}

void UpdateNotice::ShowNotice(const QString &version)
{
    ui_->Label2->setText(ExpandVersionPlaceholder(FrmSettings->SetLanguageVar(Texts::sUpdate3), version));
    if (isVisible())
        return;
    CentreOverWindow(this, Form1);
    exec();
}

void UpdateNotice::Timer1Timer()
{
    Timer1->stop();
    if (!FrmSettings->ui()->cbxNotifyOnNewVersion->isChecked())
        return;
    if (RegValueExists(HKEY_CURRENT_USER_ROOT, SettingsKey, LastCheckValue)) {
        const QString stamp = RegReadString(HKEY_CURRENT_USER_ROOT, SettingsKey, LastCheckValue);
        if (!stamp.isEmpty()) {
            const QDateTime lastCheck = ParseCheckStamp(stamp);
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
        RegWriteString(HKEY_CURRENT_USER_ROOT, SettingsKey, LastCheckValue, NowStamp());
        ShowNotice(result);
    } else if (result.isEmpty()) {
        RegWriteString(HKEY_CURRENT_USER_ROOT, SettingsKey, LastCheckValue, NowStamp());
    }
}

void UpdateNotice::btnYesClick()
{
    ShellOpen(QString::fromUtf8(BuildConfig::ProductPageUrl));
    close();
}

void UpdateNotice::btnNoClick()
{
    close();
}
