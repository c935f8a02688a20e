/*
 * Puts one object on the session bus as both the notification service and a listener for launcher
 * updates, and appends what arrives to two lists that a test reads. Listen() must succeed first,
 * and the calls come in through the event loop, so a test has to let events run before it looks.
 */
#include "DesktopRecorder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace testsupport {

bool DesktopRecorder::Listen()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return false;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return false;
    return bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                       QStringLiteral("Update"), this, SLOT(LauncherEntryUpdate(QString, QVariantMap)));
}

void DesktopRecorder::Click(uint id, const QString &action)
{
    emit ActionInvoked(id, action);
}

uint DesktopRecorder::Notify(const QString &application, uint, const QString &icon, const QString &summary,
                             const QString &body, const QStringList &actions, const QVariantMap &hints, int)
{
    notices << Notice{application, icon, summary, body, actions, hints};
    // The id is the list's new length: the first notice gets 1, never 0, and stands at notices[0].
    return static_cast<uint>(notices.size());
}

void DesktopRecorder::LauncherEntryUpdate(const QString &application, const QVariantMap &properties)
{
    launcherUpdates << LauncherUpdate{application, properties};
}

} // namespace testsupport
