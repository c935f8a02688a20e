/*
 * Wraps Qt's folder dialog and desktop services, checking that a folder exists before it is
 * returned or opened.
 */
#include "util/uShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

bool BrowseForFolder(const QString &title, QWidget *owner, QString &chosenFolder)
{
    const QString folder = QFileDialog::getExistingDirectory(owner, title, QString(),
                                                             QFileDialog::ShowDirsOnly);
    // Cancelling gives an empty name. In both refused cases chosenFolder keeps its old value.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    chosenFolder = QDir::toNativeSeparators(QDir::cleanPath(folder));
    return true;
}

void OpenFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void ShellOpen(const QString &target)
{
    // fromUserInput accepts loosely written targets: a bare host name gets a scheme, and an
    // absolute path becomes a file address.
    const QUrl url = QUrl::fromUserInput(target);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
