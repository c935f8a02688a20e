#pragma once

#include "core/JobControl.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QCloseEvent;
class QShowEvent;
namespace Ui { class MainWindow; }

// The main window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Ui::MainWindow *ui() const { return ui_.get(); }
    // The state that the download job shares with Stop and the close command.
    JobControl &Job() { return job_; }
    QAction *N1 = nullptr;

public slots:
    void FormCreate();
    void btnDownloadClick();
    void btnStopClick();
    void btnBrowseClick();
    void btnOpenClick();
    void ComboBox1Change();
    void ComboBox2Change();
    void Settings1Click();
    void Exit1Click();
    void Checkforupdates1Click();
    void Facebook1Click();
    void Image2Click();
    void Homepage1Click();
    void Label5Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyLayoutSettings();
    void ConnectHandlers();

    std::unique_ptr<Ui::MainWindow> ui_;
    bool centred_ = false;
    JobControl job_;
};

// The three windows of the program, created at start-up.
extern MainWindow *Form1;

// The host shown on the banner: that of the home page address.
QString HomePageHost();
