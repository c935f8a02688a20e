/*
 * Shows progress through a COM object and notices through a tray icon that is visible just for
 * them. If the COM object cannot be had, its pointer stays null and progress calls do nothing,
 * while notices still work. The icon is made at the first notice and then reused; a click or the
 * timer hides it. One folder is kept, so a click opens that of the latest notice.
 */
#include "gui/AppIcon.h"
#include "gui/DesktopShell.h"
#include "gui/DesktopStatus.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <windows.h>
#include <shobjidl.h>

namespace {

// How long the notice's tray icon stays after its balloon.
constexpr int TrayIconShownMs = 15000;

// Windows: the progress on the task bar button (ITaskbarList3), the notice
// as the tray icon's balloon.
class WindowsStatus : public DesktopStatus {
public:
    explicit WindowsStatus(QWidget *window) : window_(window)
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                    reinterpret_cast<void **>(&taskbar_)))
            || FAILED(taskbar_->HrInit())) {
            // Set here only when creation succeeded but HrInit failed; the reference must then be
            // given back before the pointer is cleared.
            if (taskbar_)
                taskbar_->Release();
            taskbar_ = nullptr;
        }
        hide_.setSingleShot(true);
        connect(&hide_, &QTimer::timeout, this, [this] {
            if (tray_)
                tray_->hide();
        });
    }
    ~WindowsStatus() override
    {
        if (taskbar_)
            taskbar_->Release();
    }

    void ShowProgress(double done) override
    {
        if (!taskbar_ || !window_)
            return;
        // Asked for at each call, because Qt can give a window a new native handle.
        const HWND handle = reinterpret_cast<HWND>(window_->winId());
        taskbar_->SetProgressState(handle, TBPF_NORMAL);
        // The fraction becomes whole thousandths: 0.4567 is sent as 456 of 1000.
        taskbar_->SetProgressValue(handle, static_cast<ULONGLONG>(std::clamp(done, 0.0, 1.0) * 1000), 1000);
    }

    void ClearProgress() override
    {
        if (taskbar_ && window_)
            taskbar_->SetProgressState(reinterpret_cast<HWND>(window_->winId()), TBPF_NOPROGRESS);
    }

    void Notify(const QString &summary, const QString &body, const QString &folder,
                const QString &openFolderLabel) override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        if (!tray_) {
            tray_ = new QSystemTrayIcon(ApplicationIcon(), this);
            connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] {
                if (!folder_.isEmpty())
                    OpenFolder(folder_);
                tray_->hide();
            });
        }
        folder_ = folder;
        tray_->show();
        // A balloon without text is never shown: a file's says what a click on it does.
        const QString text = !body.isEmpty() ? body : !folder.isEmpty() ? openFolderLabel : summary;
        tray_->showMessage(summary, text.isEmpty() ? summary : text, QSystemTrayIcon::Information);
        // Starting again restarts the wait: a second notice 10 s after the first keeps the icon
        // until 25 s.
        hide_.start(TrayIconShownMs);
    }

private:
    // Turns null when the window is destroyed, which the progress methods check.
    QPointer<QWidget> window_;
    ITaskbarList3 *taskbar_ = nullptr;
    QSystemTrayIcon *tray_ = nullptr;
    QString folder_;
    QTimer hide_;
};

} // namespace

std::unique_ptr<DesktopStatus> DesktopStatus::Create(QWidget *window)
{
    return std::make_unique<WindowsStatus>(window);
}
