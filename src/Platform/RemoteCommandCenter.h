#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <variant>
#include <vector>

namespace Platform {

// Remote commands: what the desktop (media keys, the panel's player applet, a watch, a headset)
// asks of the app's playback, delivered through the MPRIS service. Each command carries an
// event; handlers answer a status and must check the kind of event they got. Main thread.
enum class RemoteCommandStatus { success = 0, noSuchContent = 100, noActionableNowPlayingItem = 110, commandFailed = 200 };

struct RemoteCommandEvent {};
struct ChangePlaybackPositionCommandEvent {
    double positionTime = 0; // seconds
};
struct ChangePlaybackRateCommandEvent {
    float playbackRate = 1;
};
struct SkipIntervalCommandEvent {
    double interval = 0; // seconds, positive
};
using RemoteCommandEventVariant = std::variant<RemoteCommandEvent, ChangePlaybackPositionCommandEvent,
                                               ChangePlaybackRateCommandEvent, SkipIntervalCommandEvent>;

class RemoteCommand : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<RemoteCommandStatus(const RemoteCommandEventVariant &)>;

    explicit RemoteCommand(QObject *parent = nullptr);

    // Adds a handler that stays until `context` is destroyed.
    void addTarget(QObject *context, Handler handler);
    [[nodiscard]] bool hasTargets() const;

    // Calls every handler in the order they were added. The answer is success when all succeed,
    // else the first other status; commandFailed without handlers.
    RemoteCommandStatus dispatch(const RemoteCommandEventVariant &event);

    // Rates a change-rate command offers, ascending (empty: any).
    [[nodiscard]] const QList<float> &supportedPlaybackRates() const { return m_supportedPlaybackRates; }
    void setSupportedPlaybackRates(QList<float> rates);
    // Steps a skip command offers, seconds.
    [[nodiscard]] const QList<double> &preferredIntervals() const { return m_preferredIntervals; }
    void setPreferredIntervals(QList<double> intervals) { m_preferredIntervals = std::move(intervals); }

Q_SIGNALS:
    void targetsChanged();

private:
    struct Target {
        QPointer<QObject> context;
        Handler handler;
    };
    void dropDeadTargets();

    std::vector<Target> m_targets;
    QList<float> m_supportedPlaybackRates;
    QList<double> m_preferredIntervals;
};

class RemoteCommandCenter : public QObject {
    Q_OBJECT
public:
    // The process-wide centre; its first use puts the MPRIS service on the session bus.
    static RemoteCommandCenter &shared();

    explicit RemoteCommandCenter(QObject *parent = nullptr);

    RemoteCommand &playCommand() { return m_play; }
    RemoteCommand &pauseCommand() { return m_pause; }
    RemoteCommand &togglePlayPauseCommand() { return m_togglePlayPause; }
    RemoteCommand &changePlaybackPositionCommand() { return m_changePlaybackPosition; }
    RemoteCommand &changePlaybackRateCommand() { return m_changePlaybackRate; }
    RemoteCommand &skipBackwardCommand() { return m_skipBackward; }
    RemoteCommand &skipForwardCommand() { return m_skipForward; }

Q_SIGNALS:
    // A command gained or lost handlers.
    void targetsChanged();

private:
    RemoteCommand m_play;
    RemoteCommand m_pause;
    RemoteCommand m_togglePlayPause;
    RemoteCommand m_changePlaybackPosition;
    RemoteCommand m_changePlaybackRate;
    RemoteCommand m_skipBackward;
    RemoteCommand m_skipForward;
};

} // namespace Platform
