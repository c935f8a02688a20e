#include "gui/MainWindow.h"

#include "BuildConfig.h"
#include "core/base/Paths.h"
#include "core/encoder/OutputProfiles.h"
#include "core/job/DownloadJob.h"
#include "core/job/DownloadQueue.h"
#include "core/job/KeptQueues.h"
#include "core/job/LinkOffer.h"
#include "core/settings/SettingsStore.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"
#include "core/update/UpdateCheck.h"
#include "core/update/UpdateChecker.h"
#include "gui/BarProgress.h"
#include "gui/DesktopShell.h"
#include "gui/DesktopStatus.h"
#include "gui/DialogFrame.h"
#include "gui/FormFont.h"
#include "gui/MessageBox.h"
#include "gui/QueueList.h"
#include "gui/QuietProgressBar.h"
#include "gui/ReportedHandler.h"
#include "gui/SettingsDialog.h"
#include "gui/UpdateNotice.h"
#include "gui/WindowJobView.h"
#include "gui/WindowQueue.h"
#include "ui_MainWindow.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

// The pictures live in a static library, whose resources must be registered by hand.
static void RegisterFormPictures()
{
    Q_INIT_RESOURCE(forms);
}

QString HomePageHost()
{
    return QUrl(QString::fromUtf8(BuildConfig::HomePageUrl)).host();
}

MainWindow::MainWindow(SettingsStore &store, const Translator &translator, QWidget *parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()), store_(store), translator_(translator)
{
    RegisterFormPictures();
    ui_->setupUi(this);
    ApplyLayoutSettings();
    jobView_ = std::make_unique<WindowJobView>(ui_.get());
    job_ = std::make_unique<DownloadJob>(*jobView_, *jobView_, translator_);
    connect(job_.get(), &DownloadJob::Finished, this, &MainWindow::JobFinished);
    // The link stays in the box after its job: a new link may take its place.
    connect(job_.get(), &DownloadJob::Finished, this, [this] { lastJobLink_ = ui_->edURL->text(); });
    desktop_ = DesktopStatus::Create(this);
    queue_ = std::make_unique<WindowQueue>(this, ui_.get(), *jobView_, translator_, *desktop_, QueueFolder());
    queue_->StartSingleWith([this](const WatchLink &link) { job_->Start(link); });
    PlaceQueueList();
    connect(&queue_->Queue(), &DownloadQueue::RowsChanged, this, [this] {
        if (!Busy())
            ClearDesktopProgress();
    });
    connect(ui_->ProgressBar1, &QProgressBar::valueChanged, this, &MainWindow::ShowProgressOnTheDesktop);
    connect(job_.get(), &DownloadJob::Finished, this, &MainWindow::TellTheDesktopTheJobEnded);
    // A failure's message is also a notice when the window is not in front.
    jobView_->BeforeEachMessage([this](const QString &text) {
        if (!isActiveWindow())
            desktop_->Notify(QCoreApplication::applicationName(), text, {}, {});
    });
    // A link dropped on the box is the window's to take, by its rule.
    ui_->edURL->setAcceptDrops(false);
    setAcceptDrops(true);
    try {
        RestoreChoices();
    } catch (const std::exception &error) {
        // As for any handler: the rest of it is skipped, the window still opens.
        ReportUnhandledError(error);
    }
    ConnectHandlers();
}

// The job first: what it still runs is ended while the window is whole.
MainWindow::~MainWindow()
{
    queue_.reset();
    job_.reset();
}

bool MainWindow::Busy() const
{
    return job_->State().running || queue_->Busy();
}

const DownloadQueue &MainWindow::Queue() const
{
    return queue_->Queue();
}

const QString &MainWindow::QueueFile() const
{
    return queue_->FilePath();
}

void MainWindow::OfferKeptQueue()
{
    queue_->OfferKeptQueue();
}

void MainWindow::CheckFollowedPlaylists()
{
    queue_->CheckFollowedPlaylists();
}

namespace {
// The queue's share of the window's height, below the controls.
constexpr int QueueListHeight = 148;
constexpr int QueueBottomMargin = 12;
} // namespace

// The controls keep their places; the queue goes below them, shown only
// while it has rows.
void MainWindow::PlaceQueueList()
{
    QWidget *controls = takeCentralWidget();
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(controls);
    auto *below = new QWidget(central);
    auto *margins = new QVBoxLayout(below);
    margins->setContentsMargins(19, 0, 19, QueueBottomMargin);
    queue_->List()->setParent(below);
    queue_->List()->setFixedHeight(QueueListHeight);
    margins->addWidget(queue_->List());
    below->hide();
    column->addWidget(below);
    setCentralWidget(central);
    connect(queue_.get(), &WindowQueue::ListShown, this, [this, below](bool shown) {
        below->setVisible(shown);
        FitHeight(shown);
    });
}

void MainWindow::FitHeight(bool queueShown)
{
    const int queue = queueShown ? QueueListHeight + QueueBottomMargin : 0;
    setFixedSize(608, 377 + menuBar()->sizeHint().height() + queue);
}

const JobControl &MainWindow::Job() const
{
    return job_->State();
}

const JobChoices &MainWindow::Choices() const
{
    return *jobView_;
}

void MainWindow::Connect(SettingsDialog &settings, UpdateNotice &notice, UpdateChecker &checker)
{
    settings_ = &settings;
    jobView_->UseSettings(&settings);
    jobView_->OnYoutubeDlUpdateWanted([this] {
        settings_->UpdateYoutubeDl();
        SettingsChosen();
    });
    notice_ = &notice;
    checker_ = &checker;
}

void MainWindow::ApplyLayoutSettings()
{
    setFont(FormFont());
    ui_->Label5->setText(HomePageHost());
    SetTextColour(ui_->Label5, Qt::white);
    ShowEmptyWhenUnknown(ui_->ProgressBar1);
    ui_->stProgressInfo->hide();
    ui_->stProgressInfo->setAttribute(Qt::WA_TranslucentBackground);
    ui_->ComboBox1->addItems(ProfileLabels());
    ui_->ComboBox1->setCurrentIndex(DefaultProfileIndex);
    ui_->ComboBox2->addItems(VolumeLabels());
    ui_->ComboBox2->setCurrentIndex(0);
    N1 = ui_->Help1->insertSeparator(ui_->Facebook1);
    N1->setObjectName(QStringLiteral("N1"));
    for (QWidget *clickable : {static_cast<QWidget *>(ui_->Label5), static_cast<QWidget *>(ui_->Image2)})
        clickable->installEventFilter(this);

    // The client area keeps its fixed size below the menu bar.
    ui_->clientArea->setFixedSize(608, 377);
    FitHeight(false);
}

void MainWindow::ConnectHandlers()
{
    connect(ui_->btnDownload, &QPushButton::clicked, this, Reported(this, &MainWindow::DownloadClicked));
    connect(ui_->btnStop, &QPushButton::clicked, this, Reported(this, &MainWindow::StopClicked));
    connect(ui_->btnBrowse, &QPushButton::clicked, this, Reported(this, &MainWindow::BrowseClicked));
    connect(ui_->btnOpen, &QPushButton::clicked, this, Reported(this, &MainWindow::OpenClicked));
    connect(ui_->ComboBox1, &QComboBox::currentIndexChanged, this, Reported(this, &MainWindow::ProfileChosen));
    connect(ui_->ComboBox2, &QComboBox::currentIndexChanged, this, Reported(this, &MainWindow::VolumeChosen));
    connect(ui_->cbxOneFilePerChapter, &QCheckBox::toggled, this, Reported(this, &MainWindow::ChapterFilesChosen));
    connect(ui_->Settings1, &QAction::triggered, this, Reported(this, &MainWindow::SettingsChosen));
    connect(ui_->Exit1, &QAction::triggered, this, Reported(this, &MainWindow::ExitChosen));
    connect(ui_->Checkforupdates1, &QAction::triggered, this, Reported(this, &MainWindow::CheckForUpdatesChosen));
    connect(ui_->Facebook1, &QAction::triggered, this, Reported(this, &MainWindow::FacebookChosen));
    connect(ui_->Homepage1, &QAction::triggered, this, Reported(this, &MainWindow::HomePageChosen));
}

void MainWindow::RestoreChoices()
{
    QString outputFolder;
    if (store_.Exists(StoredNames::OutputFolder))
        outputFolder = store_.ReadString(StoredNames::OutputFolder);
    if (!DirectoryExists(outputFolder))
        outputFolder = DocumentsFolder() + QStringLiteral("Quarrivale") + PathDelimiter();
    ui_->edOutputDir->setText(outputFolder);

    if (!DirectoryExists(outputFolder))
        QDir().mkpath(outputFolder);

    // A stored profile outside the list (an edited or older file) is read as
    // the default, so a job never runs without a profile; a volume outside
    // the list leaves no selection, which means no boost.
    if (store_.Exists(StoredNames::Profile)) {
        const int profile = store_.ReadInteger(StoredNames::Profile);
        ui_->ComboBox1->setCurrentIndex(profile >= 0 && profile < ProfileCount ? profile : DefaultProfileIndex);
    }
    if (store_.Exists(StoredNames::Volume))
        ui_->ComboBox2->setCurrentIndex(store_.ReadInteger(StoredNames::Volume));
    ui_->cbxOneFilePerChapter->setChecked(store_.Exists(StoredNames::OneFilePerChapter)
                                          && store_.ReadBool(StoredNames::OneFilePerChapter));
    ShowChapterFilesChoice();

    if (!store_.Exists(StoredNames::FirstRun))
        store_.WriteInteger(StoredNames::FirstRun, 1);

    PlaceLabelOnBar(ui_->ProgressBar1, ui_->stProgressInfo);
}

void MainWindow::DownloadClicked()
{
    const QString text = ui_->edURL->text();
    if (!queue_->Take(text))
        job_->Start(ClassifyLink(text));
}

void MainWindow::StopClicked()
{
    if (queue_->Stop())
        return;
    job_->Stop();
    ui_->btnDownload->setEnabled(true);
    ui_->btnStop->setEnabled(false);
}

void MainWindow::BrowseClicked()
{
    const QString title = translator_.Text(Texts::SelectFolderPrompt);
    QString chosen;
    if (!BrowseForFolder(title, this, ui_->edOutputDir->text(), chosen))
        return;
    ui_->edOutputDir->setText(IncludeTrailingPathDelimiter(chosen));
    store_.WriteString(StoredNames::OutputFolder, ui_->edOutputDir->text());
}

void MainWindow::OpenClicked()
{
    OpenFolder(ui_->edOutputDir->text());
}

void MainWindow::ProfileChosen()
{
    store_.WriteInteger(StoredNames::Profile, ui_->ComboBox1->currentIndex());
    ShowChapterFilesChoice();
}

// Only sound is cut into chapters: the box stays as it was, unusable for a video profile.
void MainWindow::ShowChapterFilesChoice()
{
    ui_->cbxOneFilePerChapter->setEnabled(ProfileAt(ui_->ComboBox1->currentIndex()).IsAudio());
}

void MainWindow::ChapterFilesChosen()
{
    store_.WriteBool(StoredNames::OneFilePerChapter, ui_->cbxOneFilePerChapter->isChecked());
}

void MainWindow::VolumeChosen()
{
    store_.WriteInteger(StoredNames::Volume, ui_->ComboBox2->currentIndex());
}

void MainWindow::SettingsChosen()
{
    if (!settings_)
        return;
    CentreOverWindow(settings_, this);
    settings_->exec();
}

void MainWindow::ExitChosen()
{
    // A queue ends with the window, its rest kept without a question.
    if (!queue_->Busy())
        StopClicked();
    close();
}

void MainWindow::CheckForUpdatesChosen()
{
    if (!checker_ || !notice_)
        return;
    checker_->Check(this, Reported(this, &MainWindow::UpdateCheckAnswered));
}

void MainWindow::UpdateCheckAnswered(const UpdateAnswer &answer)
{
    if (answer.AnnouncesNewVersion()) {
        if (!notice_->isVisible())
            notice_->ShowNotice(answer.version);
    } else if (answer.Failed()) {
        ShowMessageBox(translator_.Text(Texts::UpdateCheckFailed), QStringLiteral("Warning"), MessageIcon::Warning);
    } else {
        ShowMessageBox(translator_.Text(Texts::UpToDate), QStringLiteral("Information"), MessageIcon::Information);
    }
}

void MainWindow::FacebookChosen()
{
    ShellOpen(QString::fromUtf8(BuildConfig::SocialPageUrl));
}

void MainWindow::FacebookBadgeClicked()
{
    FacebookChosen();
}

void MainWindow::HomePageChosen()
{
    ShellOpen(QString::fromUtf8(BuildConfig::HomePageUrl));
}

void MainWindow::HomePageClicked()
{
    HomePageChosen();
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Its size is final only now, with the menu bar laid out.
    if (!event->spontaneous() && !centred_) {
        centred_ = true;
        CentreOnScreen(this);
    }
    QMainWindow::showEvent(event);
}

void MainWindow::ShowProgressOnTheDesktop(int value)
{
    const int maximum = ui_->ProgressBar1->maximum();
    if (!Busy() || maximum <= 0)
        return;
    // A signal per percent at most: the bus is no place for every redraw.
    const int percent = static_cast<int>(qint64(value) * 100 / maximum);
    if (percent == desktopPercent_)
        return;
    desktopPercent_ = percent;
    desktop_->ShowProgress(double(value) / maximum);
}

void MainWindow::ClearDesktopProgress()
{
    desktopPercent_ = -1;
    desktop_->ClearProgress();
}

void MainWindow::TellTheDesktopTheJobEnded()
{
    ClearDesktopProgress();
    // The message box tells a failure; a finished file is told here, unless
    // the person is looking at the window.
    if (isActiveWindow() || job_->Result().isEmpty())
        return;
    const QFileInfo result(job_->Result());
    desktop_->Notify(translator_.Text(Texts::FileReady).arg(result.fileName()), QString(),
                     QDir::toNativeSeparators(result.absolutePath()), translator_.Text(Texts::OpenFolder));
}

bool MainWindow::OfferLink(const QString &text)
{
    const QString link = OfferedLink(text, ui_->edURL->text(), lastJobLink_, job_->State().running);
    if (link.isEmpty())
        return false;
    ui_->edURL->setText(link);
    // Selected, so that typing replaces it.
    ui_->edURL->selectAll();
    ui_->edURL->setFocus();
    return true;
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (const QClipboard *clipboard = QGuiApplication::clipboard())
            OfferLink(clipboard->text());
    }
}

namespace {
// What a drop offers as a link: the address of a dropped link, or its text;
// nothing for a file.
QString DroppedText(const QMimeData *data)
{
    if (data->hasUrls()) {
        QStringList links;
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile())
                return {};
            links << url.toString();
        }
        return links.join(QLatin1Char('\n'));
    }
    return data->hasText() ? data->text() : QString();
}
} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QString link =
        OfferedLink(DroppedText(event->mimeData()), ui_->edURL->text(), lastJobLink_, job_->State().running);
    if (!link.isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (OfferLink(DroppedText(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Only the window system's close command tells a running job to end;
    // Exit stops it through the Stop handler instead.
    if (event->spontaneous())
        job_->RequestClose();
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        job_->WindowClosed();
        queue_->WindowClosed();
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->Label5)
            HomePageClicked();
        else if (watched == ui_->Image2)
            FacebookBadgeClicked();
    }
    return QMainWindow::eventFilter(watched, event);
}
