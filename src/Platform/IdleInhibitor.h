#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <optional>
#include <variant>

namespace Platform {

class NowPlayingCenter;

// Keeps the desktop from going idle (blanking the screen, suspending on idle) while audio plays,
// as desktop media players do. It follows the now-playing centre's playback state: playing asks
// the desktop to inhibit idleness, anything else (paused, stopped) releases it, and so does the
// end of the process (QCoreApplication::aboutToQuit, or the inhibitor's end).
//
// It asks the screen saver (org.freedesktop.ScreenSaver Inhibit and UnInhibit at
// /org/freedesktop/ScreenSaver) and, where none answers, the desktop portal
// (org.freedesktop.portal.Inhibit with the idle flag; the request's Close releases it). Calls go
// out without waiting; a desktop with neither leaves the machine to its idle settings. Main thread.
class IdleInhibitor : public QObject {
    Q_OBJECT
public:
    // The bus names asked, replaceable for tests.
    struct Services {
        QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
        QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
    };

    IdleInhibitor(NowPlayingCenter &center, QDBusConnection connection, Services services, QObject *parent = nullptr);
    IdleInhibitor(NowPlayingCenter &center, QDBusConnection connection, QObject *parent = nullptr);
    ~IdleInhibitor() override;

    // Whether the desktop holds an inhibition of ours now.
    [[nodiscard]] bool isInhibiting() const { return m_held.has_value(); }

private:
    // What the desktop gave for an inhibition: the screen saver's cookie or the portal's request.
    using Held = std::variant<uint, QDBusObjectPath>;

    void update();
    void askScreenSaver();
    void askPortal();
    void granted(std::optional<Held> held);
    // Releases what is held; with `wait`, the release has reached the bus when it returns.
    void release(bool wait);

    NowPlayingCenter &m_center;
    QDBusConnection m_connection;
    Services m_services;
    bool m_asking = false;
    std::optional<Held> m_held;
};

} // namespace Platform
