#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace App {

// The session import step (SessionsImportView): runs the progress synchronisation once when shown
// and reports whether it worked. The user can give up and go offline at once; an import given up
// that way reports nothing afterwards, so it never moves the root out of offline mode.
class SessionImport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    // The synchronisation: true when every step of it succeeded. It never throws.
    using Synchronise = std::function<QCoro::Task<bool>()>;

    // Uses the shared progress synchronisation (which, when this one fails, runs again once the
    // server can be reached).
    explicit SessionImport(QObject *parent = nullptr);
    SessionImport(Synchronise synchronise, QObject *parent = nullptr);

    [[nodiscard]] bool running() const { return m_running; }

    // Starts the synchronisation (the view's appear action). Only the first call starts one.
    Q_INVOKABLE void start();
    // The "offline.enable" button: reports false at once and drops the running import's result.
    Q_INVOKABLE void enableOffline();

Q_SIGNALS:
    // Emitted at most once.
    void finished(bool success);
    void runningChanged();

private:
    QCoro::Task<void> run();
    void finish(bool success);

    Synchronise m_synchronise;
    bool m_started = false;
    bool m_running = false;
    bool m_finished = false;
};

} // namespace App
