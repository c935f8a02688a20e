/*
 * Turns the current choices in the form's combo boxes into an output extension and encoder
 * arguments; Form1 must exist before either call.
 */
#include "app/SelectedProfile.h"

#include "app/OutputProfiles.h"
#include "app/Unit1.h"
#include "ui_Unit1.h"

QString GetOutputExtension()
{
    return OutputExtensionFor(Form1->ui()->ComboBox1->currentIndex());
}

QString BuildEncoderArguments(const QString &source, const QString &destination)
{
    return EncoderArgumentsFor(Form1->ui()->ComboBox1->currentIndex(), Form1->ui()->ComboBox2->currentIndex(), source,
                               destination);
}
