#include "App/Shell/AppDelegate.h"

#include "Downloads/DownloadManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTextStream>
#include <QTimer>

namespace App {

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent), m_termination(new TerminationHandler(this)),
      m_voiceAssistant(new VoiceAssistantService(&AppDelegate::handlerForPlayMediaIntent, this))
{
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (m_terminated)
            return;
        m_terminated = true;
        m_voiceAssistant->unregister();
        Q_EMIT willTerminate();
    });
    // The background download session delivers what it owes from the last run (transfers that
    // were under way when the app ended) once the download manager exists: bring it up as soon
    // as the event loop runs.
    QTimer::singleShot(0, this, [] { DownloadManager::shared(); });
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
