/*
 * Holds the app's handlers for each desktop playback command and runs them when an event is
 * dispatched. Each command keeps its targets with a guarded context pointer and prunes the dead
 * ones, and the centre passes every command's change signal on as its own.
 */
#include "Platform/RemoteCommandCenter.h"

#include "Platform/MainThread.h"
#include "Platform/NowPlayingCenter.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>

namespace Platform {

RemoteCommand::RemoteCommand(QObject *parent) : QObject(parent) {}

void RemoteCommand::addTarget(QObject *context, Handler handler)
{
    if (!context || !handler)
        return;
    m_targets.push_back(Target{context, std::move(handler)});
    // Qt clears the guarded pointers before it emits destroyed, so the dying context already
    // counts as dead here.
    connect(context, &QObject::destroyed, this, [this] {
        dropDeadTargets();
        Q_EMIT targetsChanged();
    });
    Q_EMIT targetsChanged();
}

bool RemoteCommand::hasTargets() const
{
    return std::any_of(m_targets.begin(), m_targets.end(), [](const Target &t) { return !t.context.isNull(); });
}

void RemoteCommand::dropDeadTargets()
{
    std::erase_if(m_targets, [](const Target &t) { return t.context.isNull(); });
}

RemoteCommandStatus RemoteCommand::dispatch(const RemoteCommandEventVariant &event)
{
    dropDeadTargets();
    if (m_targets.empty())
        return RemoteCommandStatus::commandFailed;
    // A handler may add targets: call a copy.
    const auto targets = m_targets;
    auto status = RemoteCommandStatus::success;
    for (const Target &target : targets) {
        // An earlier handler in this round may have destroyed this context; the copied target
        // still sees that.
        if (!target.context)
            continue;
        const auto answer = target.handler(event);
        // Only the first failure is kept: success, noSuchContent, commandFailed answers
        // noSuchContent, and the later handlers still run.
        if (status == RemoteCommandStatus::success)
            status = answer;
    }
    return status;
}

void RemoteCommand::setSupportedPlaybackRates(QList<float> rates)
{
    std::sort(rates.begin(), rates.end());
    m_supportedPlaybackRates = std::move(rates);
}

RemoteCommandCenter &RemoteCommandCenter::shared()
{
    static RemoteCommandCenter *instance = onMainThread(new RemoteCommandCenter);
    // Commands are only heard through the MPRIS service, which the now-playing centre puts on
    // the bus (and which asks for this centre in turn).
    static std::atomic_bool exported = false;
    // The flag is set before the call, so when the now-playing centre asks for this centre in
    // turn, that inner call skips this step.
    if (!exported.exchange(true))
        NowPlayingCenter::defaultCenter();
    return *instance;
}

RemoteCommandCenter::RemoteCommandCenter(QObject *parent)
    : QObject(parent), m_play(this), m_pause(this), m_togglePlayPause(this), m_changePlaybackPosition(this),
      m_changePlaybackRate(this), m_skipBackward(this), m_skipForward(this)
{
    for (RemoteCommand *command : {&m_play, &m_pause, &m_togglePlayPause, &m_changePlaybackPosition,
                                   &m_changePlaybackRate, &m_skipBackward, &m_skipForward})
        connect(command, &RemoteCommand::targetsChanged, this, &RemoteCommandCenter::targetsChanged);
}

} // namespace Platform
