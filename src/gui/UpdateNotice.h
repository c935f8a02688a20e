#pragma once

#include "core/update/UpdateCheck.h"

#include <QDialog>

#include <functional>
#include <memory>

class QTimer;
class SettingsDialog;
class SettingsStore;
class Translator;
class UpdateChecker;
namespace Ui {
class UpdateNotice;
}

// The notice that another version exists, hidden until a check finds one.
// Its timer runs the daily check once, a few seconds after start-up.
class UpdateNotice : public QDialog {
    Q_OBJECT

public:
    UpdateNotice(SettingsStore &store, const Translator &translator, UpdateChecker &checker, QWidget *parent = nullptr);
    ~UpdateNotice() override;

    // The window it is shown over, and the dialog whose box asks for the
    // daily check.
    void Connect(const QWidget &mainWindow, const SettingsDialog &settings);
    // While busy() holds (a download job runs), the daily check and its
    // notice wait; they come when it no longer does.
    void HoldWhileBusy(std::function<bool()> busy) { busy_ = std::move(busy); }
    // Runs together with the daily check, when the user allows that check
    // (the task keeps its own once-a-day rule).
    void AlongWithTheDailyCheck(std::function<void()> task) { dailyTask_ = std::move(task); }

    QTimer *Timer1 = nullptr;

    // Sets the notice line for the version and, unless it is showing already,
    // shows the dialog modally over the main window.
    void ShowNotice(const QString &version);

public slots:
    void DailyCheckDue();
    void DailyCheckAnswered(const UpdateAnswer &answer);
    void YesClicked();
    void NoClicked();

private:
    std::unique_ptr<Ui::UpdateNotice> ui_;
    SettingsStore &store_;
    const Translator &translator_;
    UpdateChecker &checker_;
    const QWidget *mainWindow_ = nullptr;
    const SettingsDialog *settings_ = nullptr;
    std::function<bool()> busy_;
    std::function<void()> dailyTask_;
    bool Busy() const { return busy_ && busy_(); }
    void ShowWhenIdle(const QString &version);
};
