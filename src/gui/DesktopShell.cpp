#include "gui/DesktopShell.h"

#include "core/base/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

bool BrowseForFolder(const QString &title, QWidget *owner, const QString &startFolder, QString &chosenFolder)
{
    const QString folder = QFileDialog::getExistingDirectory(
        owner, title, DirectoryExists(startFolder) ? startFolder : QDir::homePath(), QFileDialog::ShowDirsOnly);
    if (!DirectoryExists(folder))
        return false;
    chosenFolder = QDir::toNativeSeparators(QDir::cleanPath(folder));
    return true;
}

void OpenFolder(const QString &folder)
{
    if (!DirectoryExists(folder))
        return;
    // Without its closing separator: a shell that hands the folder on as
    // "C:\out\" gives the file browser C:\out" (the backslash escapes the quote).
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(QDir::fromNativeSeparators(folder))));
}

void ShellOpen(const QString &target)
{
    const QUrl url = QUrl::fromUserInput(target);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
