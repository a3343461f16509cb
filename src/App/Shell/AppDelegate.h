#pragma once

#include "App/Integration/AppActivation.h"
#include "App/Integration/PlayMediaIntentHandler.h"
#include "App/Integration/VoiceAssistantService.h"
#include "App/Shell/Application.h"

#include <QObject>

#include <memory>

namespace App {

// The application delegate: the app's life cycle. Closing the window and SIGTERM both end the
// event loop in order, and willTerminate() is emitted once before the process leaves it (the
// player closes its session there). It gives the voice assistant a new play-media handler for
// each request, over the session bus, keeps the app to one process per session, and takes up the
// downloads left from the last run once the window is up.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class Launch {
        // This process is the session's app.
        first,
        // Another process is the session's app and has been asked to bring its window to the
        // front: this one ends.
        alreadyRunning,
        // Another process holds the app's name but did not answer: this one ends too, rather
        // than open a second app on the same store.
        unanswered,
    };

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Takes the app's place on the session bus: the application object (Activate brings the
    // window to the front) and the voice assistant's service with the app's name. When another
    // process of the session holds the name, that one is asked to come to the front instead.
    // Without a bus the app runs on without either (with a warning).
    Launch startSessionServices();

    // The window has shown its first frame: what waits for it comes up now, off the start's
    // critical path: answers to play requests, and the downloads left from the last run.
    void windowShown();

    // A handler for one play-media request.
    [[nodiscard]] static std::unique_ptr<PlayMediaIntentHandler> handlerForPlayMediaIntent();

Q_SIGNALS:
    void willTerminate();
    // The window is asked for: another launch, or the desktop.
    void activationRequested();

private:
    TerminationHandler *m_termination = nullptr;
    VoiceAssistantService *m_voiceAssistant = nullptr;
    AppActivation *m_activation = nullptr;
    bool m_terminated = false;
    bool m_windowShown = false;
};

} // namespace App
