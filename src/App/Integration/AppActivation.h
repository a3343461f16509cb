#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <optional>

namespace App {

// The app's own face on the session bus: the standard application interface
// org.freedesktop.Application at /io/qvb/hearthlark, under the app's name. Its Activate brings the
// window to the front; a second launch of the app calls it on the first and ends there, so one app
// runs per session. Open and ActivateAction are not offered: the app opens no files and has no
// actions. Main thread.
class AppActivation : public QObject {
    Q_OBJECT
public:
    static constexpr const char *objectPath = "/io/qvb/hearthlark";
    static constexpr const char *interfaceName = "org.freedesktop.Application";

    explicit AppActivation(QObject *parent = nullptr);
    ~AppActivation() override;

    // Exports the object (the name is taken with the voice assistant's service). False without a
    // bus.
    bool exportOn(QDBusConnection connection);
    void unexport();

    // Asks the app that holds the name to come to the front; false when none answers within
    // `timeoutMs` (the reason in `error`).
    static bool activateRunningApp(QDBusConnection connection, QString &error, int timeoutMs = 5000);

Q_SIGNALS:
    // Another launch (or the desktop) asked for the window.
    void activationRequested();

private:
    std::optional<QDBusConnection> m_connection;
};

class AppActivationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit AppActivationAdaptor(AppActivation *activation);

public Q_SLOTS:
    // The platform data (a startup notification id, an activation token) is not needed.
    void Activate(const QVariantMap &platformData);

private:
    AppActivation *m_activation;
};

} // namespace App
