#pragma once

#include "core/JobControl.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QCloseEvent;
class QShowEvent;
class SettingsDialog;
class SettingsStore;
class Translator;
class UpdateChecker;
class UpdateNotice;
namespace Ui { class MainWindow; }

// The main window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(SettingsStore &store, const Translator &translator, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The other windows that its commands open, and the update check that
    // Help > Check for updates runs.
    void Connect(SettingsDialog &settings, UpdateNotice &notice, UpdateChecker &checker);

    // The state that the download job shares with Stop and the close command.
    JobControl &Job() { return job_; }

    // The output profile and volume boost chosen in the lists, read at the
    // moment of the call: the extension, and FFmpeg's argument line.
    QString ChosenExtension() const;
    QStringList ChosenEncoderArguments(const QString &source, const QString &destination) const;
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

    // The download job, from the pasted link to the converted file (its own file).
    void RunDownloadJob();

    std::unique_ptr<Ui::MainWindow> ui_;
    SettingsStore &store_;
    const Translator &translator_;
    SettingsDialog *settings_ = nullptr;
    UpdateNotice *notice_ = nullptr;
    UpdateChecker *checker_ = nullptr;
    bool centred_ = false;
    JobControl job_;
};


// The host shown on the banner: that of the home page address.
QString HomePageHost();
