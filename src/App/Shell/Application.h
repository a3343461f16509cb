#pragma once

#include <QObject>

class QSocketNotifier;

namespace App {

// Turns SIGTERM and SIGINT into an orderly quit of the event loop, so that everything that saves
// on exit runs as it does when the window is closed.
class TerminationHandler : public QObject {
    Q_OBJECT
public:
    explicit TerminationHandler(QObject *parent = nullptr);
    ~TerminationHandler() override;

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace App
