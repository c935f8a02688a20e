#pragma once

#include <QString>

class QWidget;

// Shell operations: the folder picker and opening addresses and folders.
// None reports failure except through its result.

// The chosen folder without trailing delimiter; false when cancelled.
bool BrowseForFolder(const QString &title, QWidget *owner, QString &chosenFolder);

// Opens the folder in the file manager when it exists.
void OpenFolder(const QString &folder);

// Opens a web address in the browser, or a document with its program.
void ShellOpen(const QString &target);
