/*
 * Redirects what the program would show or open into lists that a test can read, and prepares
 * files and timings for whole jobs. The recorders work by their lifetime: the constructor installs
 * the handlers, the destructor takes them out, so one must live as long as the code it watches.
 */
#include "TestSupport.h"

#include "core/base/Paths.h"
#include "core/encoder/EncoderRun.h"
#include "core/net/StreamTransfer.h"
#include "core/update/UpdateCheck.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>

namespace testsupport {

OpenedUrls::OpenedUrls()
{
    // The slot is looked up by this name at run time, so the two must stay the same.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

OpenedUrls::~OpenedUrls()
{
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

QString CompletionSoundFile()
{
    return QDir::toNativeSeparators(GetAppFolder() + QStringLiteral("sound/success.wav"));
}

QString WatchPageAskedFile()
{
    return GetTempFolder() + QStringLiteral("watch-page-asked");
}

QString PrepareForWholeJobs()
{
    const QString sound = GetAppFolder() + QStringLiteral("sound/success.wav");
    QDir().mkpath(GetAppFolder() + QStringLiteral("sound"));
    // QFile::copy does not overwrite, so a sound left by an earlier call would make it fail.
    QFile::remove(sound);
    UpdateCheckTimings().dailyCheckDelayMs = 10 * 60 * 1000;
    EncoderTimings().progressPollMs = 100;
    RetryPauseUnitMs() = 20;
    if (!QFile::copy(qEnvironmentVariable("QUARRIVALE_APP_DIR") + QStringLiteral("/sound/success.wav"), sound))
        return {};
    return QDir::toNativeSeparators(sound);
}

MessageRecorder::MessageRecorder()
{
    SetMessageBoxInterceptor([this](const QString &text, const QString &caption, MessageIcon icon) {
        messages.append({text, caption, icon});
    });
    SetQuestionInterceptor([this](const QString &text, const QStringList &answers) {
        questions.append(text);
        const qsizetype chosen = answers.indexOf(answer);
        return int(chosen >= 0 ? chosen : answers.size() - 1);
    });
    SetQuestionDetailsInterceptor([this](int defaultAnswer, const QString &checkBox) {
        defaults << defaultAnswer;
        checkBoxes << checkBox;
        return tick;
    });
}

QStringList MessageRecorder::Texts() const
{
    QStringList texts;
    for (const Message &message : messages)
        texts << message.text;
    return texts;
}

// The interceptors hold a pointer to this recorder and must not outlive it.
MessageRecorder::~MessageRecorder()
{
    SetMessageBoxInterceptor({});
    SetQuestionInterceptor({});
    SetQuestionDetailsInterceptor({});
}

// Draws the widget with its text, then with an empty one, and puts the text back. A pixel that
// goes from black to white adds 1, one from grey 128 to white about 0.5.
double InkOfText(QWidget *widget)
{
    const QString text = widget->property("text").toString();
    const QImage with = widget->grab().toImage();
    widget->setProperty("text", QString());
    const QImage without = widget->grab().toImage();
    widget->setProperty("text", text);
    double ink = 0;
    // Only the area common to both pictures is compared, should their sizes differ.
    for (int y = 0; y < with.height() && y < without.height(); ++y) {
        for (int x = 0; x < with.width() && x < without.width(); ++x)
            ink += std::abs(qGray(with.pixel(x, y)) - qGray(without.pixel(x, y))) / 255.0;
    }
    return ink;
}

} // namespace testsupport
