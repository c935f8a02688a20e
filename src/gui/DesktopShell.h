#pragma once

#include <QString>

class QWidget;

// Shell operations: the folder picker and opening addresses and folders.
// None reports failure except through its result.

// The chosen folder without trailing delimiter; false when cancelled. The
// picker opens at the start folder when it exists, else at the home folder.
bool BrowseForFolder(const QString &title, QWidget *owner, const QString &startFolder, QString &chosenFolder);

// Opens the folder in the file manager when it exists.
void OpenFolder(const QString &folder);

// Opens a web address in the browser, or a document with its program.
void ShellOpen(const QString &target);
