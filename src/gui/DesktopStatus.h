#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Where the desktop shows a job beyond the window: its progress on the task
// bar's entry, where the desktop supports that, and a notice when a job ends
// while the window is not in front. Each system has its own (chosen in this
// folder's CMakeLists); without the desktop's services nothing is shown and
// nothing fails.
class DesktopStatus : public QObject {
    Q_OBJECT

public:
    // The system's own, for the program's main window.
    static std::unique_ptr<DesktopStatus> Create(QWidget *window);
    ~DesktopStatus() override = default;

    // The share done, 0 to 1.
    virtual void ShowProgress(double done) = 0;
    virtual void ClearProgress() = 0;
    // A notice: what ended and, for a finished file, its folder, which the
    // notice's action opens.
    virtual void Notify(const QString &summary, const QString &body, const QString &folder,
                        const QString &openFolderLabel) = 0;
};
