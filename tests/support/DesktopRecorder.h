#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace testsupport {

// Stands for the desktop on the test's own session bus (the test runs under
// dbus-run-session): the freedesktop notification service, recording each
// notice, and a task manager, recording each LauncherEntry update.
class DesktopRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        QString application;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    struct LauncherUpdate {
        QString application;
        QVariantMap properties;
    };

    // Takes the service's name and listens; false without a session bus.
    bool Listen();
    // As a person clicks the notice's action.
    void Click(uint id, const QString &action);

    QList<Notice> notices;
    QList<LauncherUpdate> launcherUpdates;

public slots:
    uint Notify(const QString &application, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    void LauncherEntryUpdate(const QString &application, const QVariantMap &properties);

signals:
    void ActionInvoked(uint id, const QString &action);
};

} // namespace testsupport
