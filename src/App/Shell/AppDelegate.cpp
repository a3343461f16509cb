#include "App/Shell/AppDelegate.h"

#include "App/Integration/PlayMediaBus.h"
#include "Downloads/DownloadManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTextStream>
#include <QTimer>

namespace App {

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent), m_termination(new TerminationHandler(this)),
      m_voiceAssistant(new VoiceAssistantService(&AppDelegate::handlerForPlayMediaIntent, this)),
      m_activation(new AppActivation(this))
{
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (m_terminated)
            return;
        m_terminated = true;
        m_voiceAssistant->unregister();
        m_activation->unexport();
        Q_EMIT willTerminate();
    });
    connect(m_activation, &AppActivation::activationRequested, this, &AppDelegate::activationRequested);
}

AppDelegate::~AppDelegate() = default;

AppDelegate::Launch AppDelegate::startSessionServices()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object comes first, so that whoever finds the name finds it too.
    m_activation->exportOn(bus);
    // Requests wait until the window is up: see VoiceAssistantService.
    m_voiceAssistant->setAnswering(false);
    // A second try for a name whose holder ended in between.
    for (int attempt = 0; attempt < 2 && bus.isConnected(); ++attempt) {
        if (m_voiceAssistant->registerOn(bus))
            return Launch::first;
        if (!bus.interface()->isServiceRegistered(QString::fromLatin1(PlayMediaBus::serviceName)).value())
            continue;
        m_activation->unexport();
        QString error;
        if (AppActivation::activateRunningApp(bus, error))
            return Launch::alreadyRunning;
        QTextStream(stderr) << "hearthlark: another Hearthlark runs in this session but does not answer: " << error
                            << "\n";
        return Launch::unanswered;
    }
    QTextStream(stderr) << "hearthlark: play requests from outside are off: " << m_voiceAssistant->errorString()
                        << "\n";
    return Launch::first;
}

void AppDelegate::windowShown()
{
    if (m_windowShown)
        return;
    m_windowShown = true;
    m_voiceAssistant->setAnswering(true);
    // The background download session delivers what it owes from the last run (transfers that
    // were under way when the app ended) once the download manager exists.
    QTimer::singleShot(0, this, [] { DownloadManager::shared(); });
}

std::unique_ptr<PlayMediaIntentHandler> AppDelegate::handlerForPlayMediaIntent()
{
    return std::make_unique<PlayMediaIntentHandler>(PlayMediaIntentHandler::standardServices());
}

} // namespace App
