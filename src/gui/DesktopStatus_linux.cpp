/*
 * Turns progress and notices into D-Bus messages on the session bus. Progress goes out as a signal
 * that expects no answer; a notice is a method call whose reply brings the id the notification
 * service gave it. That id links a later click to a folder: the reply handler stores the pair, and
 * the slot for the service's signal takes it out again and opens the folder.
 */
#include "gui/DesktopShell.h"
#include "gui/DesktopStatus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QVariantMap>

namespace {

// The desktop file the task managers know the program by.
const QString DesktopEntryUri = QStringLiteral("application://example.quarrivale.Quarrivale.desktop");
const QString OpenFolderAction = QStringLiteral("open-folder");

// Linux: the progress as the com.canonical.Unity.LauncherEntry signal that
// KDE's task manager and several docks read, the notice through the
// freedesktop notification service, both on the session bus.
class FreedesktopStatus : public DesktopStatus {
public:
    void ShowProgress(double done) override
    {
        SendLauncherEntry(
            {{QStringLiteral("progress"), std::clamp(done, 0.0, 1.0)}, {QStringLiteral("progress-visible"), true}});
    }

    void ClearProgress() override
    {
        SendLauncherEntry({{QStringLiteral("progress"), 0.0}, {QStringLiteral("progress-visible"), false}});
    }

    void Notify(const QString &summary, const QString &body, const QString &folder,
                const QString &openFolderLabel) override
    {
        // The bus is reached at the first notice, not while the program starts.
        if (!listening_) {
            // A failed connect leaves this false, so the next notice tries again; once true, the
            // slot is not connected a second time.
            listening_ = QDBusConnection::sessionBus().connect(
                QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"), this,
                SLOT(ActionInvoked(uint, QString)));
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        // Actions come in pairs of key and label; an empty list gives a notice without a button.
        const QStringList actions = folder.isEmpty() ? QStringList() : QStringList{OpenFolderAction, openFolderLabel};
        // The order and types must match the service's method, hence the unsigned zero. It means
        // that no earlier notice is replaced, and -1 leaves the display time to the service.
        call << QCoreApplication::applicationName() << 0u << QStringLiteral("example.quarrivale.Quarrivale") << summary
             << body << actions
             << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("example.quarrivale.Quarrivale")}} << -1;
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        // The reply arrives after this method has returned, so the folder is captured by copy.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, folder] {
            const QDBusPendingReply<uint> reply = *watcher;
            if (!reply.isError() && !folder.isEmpty())
                folders_.insert(reply.value(), folder);
            watcher->deleteLater();
        });
    }

private:
    Q_OBJECT

private slots:
    void ActionInvoked(uint id, const QString &action)
    {
        // The signal can also concern other programs' notices, so an id not stored here is passed
        // over. Taking the entry out makes a repeated signal for it do nothing.
        if (action == OpenFolderAction && folders_.contains(id))
            OpenFolder(folders_.take(id));
    }

private:
    void SendLauncherEntry(const QVariantMap &properties)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/quarrivale"),
                                       QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
        signal << DesktopEntryUri << properties;
        QDBusConnection::sessionBus().send(signal);
    }

    QHash<uint, QString> folders_;
    bool listening_ = false;
};

} // namespace

std::unique_ptr<DesktopStatus> DesktopStatus::Create(QWidget *)
{
    return std::make_unique<FreedesktopStatus>();
}

#include "DesktopStatus_linux.moc"
