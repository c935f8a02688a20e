/*
 * Hands the current row numbers of Form1's lists to the profile functions, so the order of the
 * lists must match the numbering those functions use.
 */
#include "gui/MainWindowSelectedProfile.h"

#include "core/OutputProfiles.h"
#include "gui/MainWindow.h"
#include "ui_MainWindow.h"

QString GetOutputExtension()
{
    return OutputExtensionFor(Form1->ui()->ComboBox1->currentIndex());
}

QString BuildEncoderArguments(const QString &source, const QString &destination)
{
    return EncoderArgumentsFor(Form1->ui()->ComboBox1->currentIndex(), Form1->ui()->ComboBox2->currentIndex(), source,
                               destination);
}
