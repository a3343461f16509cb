#pragma once

#include "App/Integration/PlayMediaIntentHandler.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace App {

// The voice assistant's entry on the session bus: it owns the app's name "io.qvb.hearthlark" and
// answers the resolve and handle steps of play-media requests at /io/qvb/hearthlark/PlayMedia
// (the forms are in PlayMediaBus.h). A new handler answers each call.
//
// While answering is off, requests wait (unanswered) until it is turned on: the app takes its name
// first thing, to stay one app per session, but answers only once its shared services are up, so
// that no request runs into their making (the API client reads the keyring on an event loop of
// its own, which a request would otherwise enter).
class VoiceAssistantService : public QObject {
    Q_OBJECT
public:
    using HandlerFactory = std::function<std::unique_ptr<PlayMediaIntentHandler>()>;

    explicit VoiceAssistantService(HandlerFactory factory, QObject *parent = nullptr);
    ~VoiceAssistantService() override;

    // Exports the object and takes the name. False (with the reason in errorString()) when the
    // bus is not there or another process holds the name.
    bool registerOn(QDBusConnection connection);
    void unregister();
    [[nodiscard]] QString errorString() const { return m_error; }

    // On unless turned off. Turning it on answers the requests that waited, in order.
    void setAnswering(bool answering);

private:
    struct Request {
        bool resolve = true; // else handle
        QVariantMap intent;
        QDBusMessage message;
    };

    friend class VoiceAssistantAdaptor;
    void receive(Request request);
    void answer(const Request &request);

    HandlerFactory m_factory;
    bool m_answering = true;
    QList<Request> m_waiting;
    std::optional<QDBusConnection> m_connection;
    QString m_error;
};

class VoiceAssistantAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.qvb.hearthlark.PlayMedia")
public:
    explicit VoiceAssistantAdaptor(VoiceAssistantService *service);

public Q_SLOTS:
    QList<QVariantMap> ResolveMediaItems(const QVariantMap &intent, const QDBusMessage &message);
    int HandlePlayMedia(const QVariantMap &intent, const QDBusMessage &message);

private:
    VoiceAssistantService *m_service;
};

} // namespace App
