/*
 * Answers play-media calls that come in on the session bus under the app's name. The adaptor marks
 * each call for a delayed reply and hands it to receive, which queues it; setAnswering empties the
 * queue in order of arrival while answering is on. For each request, answer starts a coroutine
 * that runs the handler and sends the real reply when it is done, so a slow search does not hold
 * up the caller of receive.
 */
#include "App/Integration/VoiceAssistantService.h"

#include "App/Integration/PlayMediaBus.h"

#include <QCoro/QCoroTask>
#include <QDBusConnectionInterface>

namespace App {

VoiceAssistantService::VoiceAssistantService(HandlerFactory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
    PlayMediaBus::registerDBusTypes();
    // Owned by this object as its child, where ExportAdaptors looks for it.
    new VoiceAssistantAdaptor(this);
}

VoiceAssistantService::~VoiceAssistantService()
{
    unregister();
}

bool VoiceAssistantService::registerOn(QDBusConnection connection)
{
    if (!connection.isConnected()) {
        m_error = QStringLiteral("no session bus");
        return false;
    }
    // The object is exported before the name is taken, so whoever sees the name finds the object
    // behind it. If the name is refused, the export is undone.
    if (!connection.registerObject(QString::fromLatin1(PlayMediaBus::objectPath), this, QDBusConnection::ExportAdaptors)) {
        m_error = QStringLiteral("the object path is taken");
        return false;
    }
    // Never queue behind or take over from another running app.
    const auto reply = connection.interface()->registerService(
        QString::fromLatin1(PlayMediaBus::serviceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        connection.unregisterObject(QString::fromLatin1(PlayMediaBus::objectPath));
        m_error = reply.isValid() ? QStringLiteral("another process owns %1").arg(QString::fromLatin1(PlayMediaBus::serviceName))
                                  : reply.error().message();
        return false;
    }
    // Set only when both steps have succeeded; unregister relies on it to know that there is
    // something to undo.
    m_connection = connection;
    return true;
}

void VoiceAssistantService::unregister()
{
    if (!m_connection)
        return;
    // The reverse of registering: the name goes first, so that it never points to a missing
    // object.
    m_connection->unregisterService(QString::fromLatin1(PlayMediaBus::serviceName));
    m_connection->unregisterObject(QString::fromLatin1(PlayMediaBus::objectPath));
    m_connection.reset();
}

void VoiceAssistantService::setAnswering(bool answering)
{
    m_answering = answering;
    // The flag is read again on each turn and the request leaves the queue before it is answered,
    // so a change made meanwhile applies from the next request and none is answered twice.
    while (m_answering && !m_waiting.isEmpty())
        answer(m_waiting.takeFirst());
}

void VoiceAssistantService::receive(Request request)
{
    // Even while answering is on, a request goes through the queue, so it cannot overtake those
    // waiting. Passing the unchanged flag just starts the emptying.
    m_waiting.append(std::move(request));
    setAnswering(m_answering);
}

void VoiceAssistantService::answer(const Request &request)
{
    std::shared_ptr<PlayMediaIntentHandler> handler = m_factory();
    auto connection = m_connection.value_or(QDBusConnection::sessionBus());
    PlayMediaIntent intent = PlayMediaBus::intentFromDBus(request.intent);
    if (request.resolve) {
        // The lambda captures nothing because the closure is gone after this statement, while the
        // coroutine may still be suspended. Parameters are kept in the coroutine's frame, so the
        // shared handler lives until the reply is sent. The returned task is dropped; a QCoro task
        // runs on without it.
        [](std::shared_ptr<PlayMediaIntentHandler> handler, PlayMediaIntent intent, QDBusMessage message,
           QDBusConnection connection) -> QCoro::Task<void> {
            const auto results = co_await handler->resolveMediaItems(std::move(intent));
            connection.send(message.createReply(QVariant::fromValue(PlayMediaBus::resolutionsToDBus(results))));
        }(std::move(handler), std::move(intent), request.message, connection);
        return;
    }
    // Built like the one above, for the same reasons; the reply is the bare code, 4 or 6.
    [](std::shared_ptr<PlayMediaIntentHandler> handler, PlayMediaIntent intent, QDBusMessage message,
       QDBusConnection connection) -> QCoro::Task<void> {
        const auto code = co_await handler->handlePlayMedia(std::move(intent));
        connection.send(message.createReply(static_cast<int>(code)));
    }(std::move(handler), std::move(intent), request.message, connection);
}

VoiceAssistantAdaptor::VoiceAssistantAdaptor(VoiceAssistantService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
}

QList<QVariantMap> VoiceAssistantAdaptor::ResolveMediaItems(const QVariantMap &intent, const QDBusMessage &message)
{
    // Keeps Qt from sending the return value as the reply, so the empty list below does not reach
    // the caller.
    message.setDelayedReply(true);
    m_service->receive({true, intent, message});
    return {};
}

int VoiceAssistantAdaptor::HandlePlayMedia(const QVariantMap &intent, const QDBusMessage &message)
{
    // As above: the 0 returned here is not sent and is not a response code.
    message.setDelayedReply(true);
    m_service->receive({false, intent, message});
    return 0;
}

} // namespace App
