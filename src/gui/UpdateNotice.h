#pragma once

#include <QDialog>

#include <memory>

class QTimer;
namespace Ui { class UpdateNotice; }

// The notice that another version exists, hidden until a check finds one.
// Its timer runs the daily check once, a few seconds after start-up.
class UpdateNotice : public QDialog {
    Q_OBJECT

public:
    explicit UpdateNotice(QWidget *parent = nullptr);
    ~UpdateNotice() override;

    Ui::UpdateNotice *ui() const { return ui_.get(); }
    QTimer *Timer1 = nullptr;

    // One whole check, waiting a few seconds at most while the windows stay
    // responsive: empty, "error1", "error2" or the other version.
    QString CheckForUpdates();

    // Sets the notice line for the version and, unless it is showing already,
    // shows the dialog modally over the main window.
    void ShowNotice(const QString &version);

public slots:
    void Timer1Timer();
    void btnYesClick();
    void btnNoClick();

private:
    std::unique_ptr<Ui::UpdateNotice> ui_;
};

extern UpdateNotice *FrmUpdate2;
