/*
 * Runs one synchronisation as a coroutine and turns its result, or the user's choice to go
 * offline, into a single finished signal. start() launches run(); run() and enableOffline() both
 * end in finish(), where the first caller wins.
 */
#include "App/Shell/SessionImport.h"

#include "Offline/ProgressSync.h"

#include <QPointer>

namespace App {

SessionImport::SessionImport(QObject *parent)
    : SessionImport([] { return ProgressSync::shared().synchronise(); }, parent)
{
}

SessionImport::SessionImport(Synchronise synchronise, QObject *parent)
    : QObject(parent), m_synchronise(std::move(synchronise))
{
}

void SessionImport::start()
{
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    Q_EMIT runningChanged();
    run();
}

QCoro::Task<void> SessionImport::run()
{
    QPointer<SessionImport> self(this);
    // The local copy keeps the callable and its captures alive while the coroutine waits, even if
    // this object, and m_synchronise with it, is destroyed meanwhile.
    auto synchronise = m_synchronise;
    const bool success = synchronise ? co_await synchronise() : false;
    if (!self)
        co_return;
    // Queued, so that a synchronisation that never waited cannot move the root while the step
    // view is still being built.
    QMetaObject::invokeMethod(
        this,
        [this, success] {
            m_running = false;
            Q_EMIT runningChanged();
            finish(success);
        },
        Qt::QueuedConnection);
}

void SessionImport::enableOffline()
{
    finish(false);
}

void SessionImport::finish(bool success)
{
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished(success);
}

} // namespace App
