/*
 * Puts an object with an Activate method on the bus and, from the other side, calls that method on
 * the app that already holds the name. An incoming call reaches the adaptor, which turns it into
 * its parent's activationRequested signal; a second launch sends the call and blocks until the
 * reply or the timeout.
 */
#include "App/Integration/AppActivation.h"

#include "App/Integration/PlayMediaBus.h"

#include <QDBusMessage>

namespace App {

// The adaptor is a child of this object: ExportAdaptors finds it there, and it is deleted with its
// parent.
AppActivation::AppActivation(QObject *parent) : QObject(parent) { new AppActivationAdaptor(this); }

AppActivation::~AppActivation() { unexport(); }

bool AppActivation::exportOn(QDBusConnection connection)
{
    if (!connection.isConnected()
        || !connection.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    m_connection = connection;
    return true;
}

void AppActivation::unexport()
{
    // Set only after a successful export, so a second call, or the destructor without an export,
    // does nothing.
    if (!m_connection)
        return;
    m_connection->unregisterObject(QString::fromLatin1(objectPath));
    m_connection.reset();
}

bool AppActivation::activateRunningApp(QDBusConnection connection, QString &error, int timeoutMs)
{
    auto message = QDBusMessage::createMethodCall(QString::fromLatin1(PlayMediaBus::serviceName),
                                                  QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                                                  QStringLiteral("Activate"));
    // Otherwise the bus could start an app just to answer, and the caller would take it for one
    // already running.
    message.setAutoStartService(false);
    message << QVariantMap();
    const QDBusMessage reply = connection.call(message, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    error = reply.errorMessage();
    return false;
}

AppActivationAdaptor::AppActivationAdaptor(AppActivation *activation)
    : QDBusAbstractAdaptor(activation), m_activation(activation)
{
}

void AppActivationAdaptor::Activate(const QVariantMap &) { Q_EMIT m_activation->activationRequested(); }

} // namespace App
