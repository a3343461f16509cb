#include "Platform/IdleInhibitor.h"

#include "Platform/AppInfo.h"
#include "Platform/Log.h"
#include "Platform/NowPlayingCenter.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace Platform {

namespace {

const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The portal's flag for idleness (1 logout, 2 user switch, 4 suspend, 8 idle).
constexpr uint portalIdleFlag = 8;
const QString reason = QStringLiteral("Playing audio");

// Calls `method` and hands its reply to `done` on this thread.
template <typename Done>
void callAsync(QDBusConnection &connection, const QDBusMessage &message, QObject *context, Done done)
{
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(message), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done] {
        watcher->deleteLater();
        done(QDBusMessage(watcher->reply()));
    });
}

} // namespace

IdleInhibitor::IdleInhibitor(NowPlayingCenter &center, QDBusConnection connection, Services services, QObject *parent)
    : QObject(parent), m_center(center), m_connection(std::move(connection)), m_services(std::move(services))
{
    connect(&m_center, &NowPlayingCenter::playbackStateChanged, this, &IdleInhibitor::update);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { release(true); });
    update();
}

IdleInhibitor::IdleInhibitor(NowPlayingCenter &center, QDBusConnection connection, QObject *parent)
    : IdleInhibitor(center, std::move(connection), Services(), parent)
{
}

IdleInhibitor::~IdleInhibitor() { release(true); }

void IdleInhibitor::update()
{
    const bool playing = m_center.playbackState() == NowPlayingCenter::PlaybackState::playing;
    if (playing && !m_held && !m_asking && m_connection.isConnected())
        askScreenSaver();
    else if (!playing && m_held)
        release(false);
}

void IdleInhibitor::askScreenSaver()
{
    m_asking = true;
    auto message = QDBusMessage::createMethodCall(m_services.screenSaver, screenSaverPath, screenSaverInterface,
                                                  QStringLiteral("Inhibit"));
    // The screen saver runs with the session; nothing is started for it.
    message.setAutoStartService(false);
    message << AppInfo::displayName() << reason;
    callAsync(m_connection, message, this, [this](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
            granted(Held(reply.arguments().first().toUInt()));
        else
            // No screen saver, or one without Inhibit (GNOME's): the portal may do it.
            askPortal();
    });
}

void IdleInhibitor::askPortal()
{
    auto message = QDBusMessage::createMethodCall(m_services.portal, portalPath, portalInterface, QStringLiteral("Inhibit"));
    message << QString() << portalIdleFlag << QVariantMap{{QStringLiteral("reason"), reason}};
    callAsync(m_connection, message, this, [this](const QDBusMessage &reply) {
        const QVariant handle = reply.arguments().value(0);
        if (reply.type() == QDBusMessage::ReplyMessage && handle.canConvert<QDBusObjectPath>()) {
            granted(Held(handle.value<QDBusObjectPath>()));
            return;
        }
        qCInfo(Log::platform, "The desktop keeps its idle settings while playing: %s", qUtf8Printable(reply.errorMessage()));
        granted(std::nullopt);
    });
}

void IdleInhibitor::granted(std::optional<Held> held)
{
    m_asking = false;
    m_held = std::move(held);
    // Paused (or ended) while the desktop answered: give it back at once. Still playing without
    // an inhibition: the desktop refused, and is not asked again until the next start.
    if (m_center.playbackState() != NowPlayingCenter::PlaybackState::playing && m_held)
        release(false);
}

void IdleInhibitor::release(bool wait)
{
    if (!m_held)
        return;
    QDBusMessage message;
    if (const auto *cookie = std::get_if<uint>(&*m_held)) {
        message = QDBusMessage::createMethodCall(m_services.screenSaver, screenSaverPath, screenSaverInterface,
                                                 QStringLiteral("UnInhibit"));
        message << *cookie;
    } else {
        message = QDBusMessage::createMethodCall(m_services.portal, std::get<QDBusObjectPath>(*m_held).path(),
                                                 requestInterface, QStringLiteral("Close"));
    }
    message.setAutoStartService(false);
    m_held.reset();
    m_connection.send(message);
    if (wait) {
        // The bus answers in the order it is asked: once it answers this, the release has reached
        // it, and it delivers the release even when this process ends right after.
        const auto ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                         QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        m_connection.call(ping, QDBus::Block, 2000);
    }
}

} // namespace Platform
