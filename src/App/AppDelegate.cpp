/*
 * Ends the voice assistant service when the application quits: aboutToQuit unregisters it first,
 * then willTerminate goes out. A failed registration on the session bus is only reported to stderr
 * and to the caller.
 */
#include "App/AppDelegate.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTextStream>

namespace App {

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent), m_termination(new TerminationHandler(this)),
      m_voiceAssistant(new VoiceAssistantService(&AppDelegate::handlerForPlayMediaIntent, this))
{
    // The application object must exist before this constructor runs, since connect() needs its
    // instance.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (m_terminated)
            return;
        // Set before the signal, so a repeated aboutToQuit does nothing.
        m_terminated = true;
        m_voiceAssistant->unregister();
        Q_EMIT willTerminate();
    });
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::startVoiceAssistantService()
{
    if (m_voiceAssistant->registerOn(QDBusConnection::sessionBus()))
        return true;
    QTextStream(stderr) << "hearthlark: play requests from outside are off: " << m_voiceAssistant->errorString()
                        << "\n";
    return false;
}

std::unique_ptr<PlayMediaIntentHandler> AppDelegate::handlerForPlayMediaIntent()
{
    return std::make_unique<PlayMediaIntentHandler>(PlayMediaIntentHandler::standardServices());
}

} // namespace App
