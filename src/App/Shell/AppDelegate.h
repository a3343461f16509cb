#pragma once

#include "App/Integration/PlayMediaIntentHandler.h"
#include "App/Integration/VoiceAssistantService.h"
#include "App/Shell/Application.h"

#include <QObject>

#include <memory>

namespace App {

// The application delegate: the app's life cycle. Closing the window and SIGTERM both end the
// event loop in order, and willTerminate() is emitted once before the process leaves it (the
// player closes its session there). It gives the voice assistant a new play-media handler for
// each request, over the session bus, and takes up the downloads left from the last run.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Takes the voice-assistant name on the session bus; false (with a warning) when another
    // process holds it or there is no bus. The app runs on either way.
    bool startVoiceAssistantService();

    // A handler for one play-media request.
    [[nodiscard]] static std::unique_ptr<PlayMediaIntentHandler> handlerForPlayMediaIntent();

Q_SIGNALS:
    void willTerminate();

private:
    TerminationHandler *m_termination = nullptr;
    VoiceAssistantService *m_voiceAssistant = nullptr;
    bool m_terminated = false;
};

} // namespace App
