/*
 * Plays a title by name in two blocking calls to the running app: ResolveMediaItems turns the name
 * into items and HandlePlayMedia starts the first of them. A step that fails prints why to the
 * error stream and returns at once, so the second call is made only after a successful first
 * result. Both streams are held by reference and have to outlive the command.
 */
#include "App/Integration/PlayMediaCommand.h"

#include "App/Integration/PlayMediaBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace App {

PlayMediaCommand::PlayMediaCommand(QDBusConnection connection, QTextStream &out, QTextStream &err)
    : m_connection(std::move(connection)), m_out(out), m_err(err)
{
}

int PlayMediaCommand::run(const QString &name)
{
    // Has to come before the calls: the aa{sv} reply cannot be read as a QList<QVariantMap> until
    // the type is registered.
    PlayMediaBus::registerDBusTypes();
    const QString service = QString::fromLatin1(PlayMediaBus::serviceName);
    if (!m_connection.isConnected() || !m_connection.interface()
        || !m_connection.interface()->isServiceRegistered(service).value()) {
        m_err << "Hearthlark is not running: start it first.\n";
        m_err.flush();
        return notRunning;
    }

    const auto call = [&](const QString &method, const QVariantMap &intent) {
        auto message = QDBusMessage::createMethodCall(service, QString::fromLatin1(PlayMediaBus::objectPath),
                                                      QString::fromLatin1(PlayMediaBus::interfaceName),
                                                      method);
        message.setAutoStartService(false);
        message << intent;
        return m_connection.call(message, QDBus::Block, timeoutMs);
    };

    PlayMediaIntent resolveIntent;
    resolveIntent.mediaSearch = PlayMediaIntent::MediaSearch{name};
    const QDBusMessage resolved = call(QStringLiteral("ResolveMediaItems"), PlayMediaBus::intentToDBus(resolveIntent));
    if (resolved.type() != QDBusMessage::ReplyMessage) {
        // The app can quit between the check above and this call. As auto-start is off, the bus
        // then answers ServiceUnknown, which counts as not running rather than as a failure.
        if (resolved.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
            m_err << "Hearthlark is not running: start it first.\n";
            m_err.flush();
            return notRunning;
        }
        m_err << "Hearthlark did not answer: " << resolved.errorMessage() << "\n";
        m_err.flush();
        return failed;
    }
    const QDBusReply<QList<QVariantMap>> reply(resolved);
    // A reply of another shape is treated as an empty list, and value(0) of an empty list is an
    // empty map, so both end in the branch below without an index check.
    const QList<QVariantMap> results = reply.isValid() ? reply.value() : QList<QVariantMap>();
    const QVariantMap first = results.value(0);
    if (first.value(QStringLiteral("outcome")).toString() != QLatin1String("success")) {
        // -1 is no reason's number, so a result without the key falls to the default: 1 prints the
        // sign-in message, 7 the server message, none the no-match message.
        switch (first.value(QStringLiteral("reason"), -1).toInt()) {
        case static_cast<int>(UnsupportedReason::loginRequired):
            m_err << "Hearthlark is not signed in to a server.\n";
            break;
        case static_cast<int>(UnsupportedReason::serviceUnavailable):
            m_err << "Hearthlark could not search for \"" << name
                  << "\": the server could not be reached or answered with an error.\n";
            break;
        default:
            m_err << "No audiobook matches \"" << name << "\".\n";
            break;
        }
        m_err.flush();
        return failed;
    }

    const MediaItem item = PlayMediaBus::mediaItemFromDBus(
        PlayMediaBus::mapFromDBus(first.value(QStringLiteral("mediaItem"))));
    // Used for the messages only. value_or replaces an absent value, not an empty one, so an empty
    // title is shown as it is.
    const QString title = item.title.value_or(item.identifier.value_or(name));
    // Only the identifier and the type go back, since the handler looks the item up again by them;
    // cover bytes do not cross the bus a second time.
    MediaItem chosen;
    chosen.identifier = item.identifier;
    chosen.type = item.type;
    PlayMediaIntent handleIntent;
    handleIntent.mediaItems = QList<MediaItem>{chosen};
    const QDBusReply<int> handled = call(QStringLiteral("HandlePlayMedia"), PlayMediaBus::intentToDBus(handleIntent));
    if (!handled.isValid()) {
        m_err << "Hearthlark did not answer: " << handled.error().message() << "\n";
        m_err.flush();
        return failed;
    }
    if (handled.value() != static_cast<int>(PlayMediaResponseCode::success)) {
        m_err << "Could not play \"" << title << "\".\n";
        m_err.flush();
        return failed;
    }
    m_out << "Playing \"" << title << "\".\n";
    m_out.flush();
    return started;
}

} // namespace App
