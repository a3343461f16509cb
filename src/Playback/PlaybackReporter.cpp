#include "Playback/PlaybackReporter.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Downloads/DownloadManager.h"
#include "Offline/OfflineManager.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"

#include <QCoro/QCoroSignal>

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>

#include <cmath>
#include <utility>

// Announces that a reporter has no report out any more.
class PlaybackReporterIdle : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void reached();
};

namespace {

std::function<double()> &clockOverride()
{
    static std::function<double()> clock;
    return clock;
}

int &inFlight()
{
    static int count = 0;
    return count;
}

bool usable(double value) { return std::isfinite(value) && value != 0; }

} // namespace

PlaybackReporter::PlaybackReporter(QString itemId, std::optional<QString> episodeId,
                                   std::optional<QString> playbackSessionId)
    : m_itemId(std::move(itemId)), m_episodeId(std::move(episodeId)),
      m_playbackSessionId(std::move(playbackSessionId)), m_playingSince(now()),
      m_idle(std::make_unique<PlaybackReporterIdle>())
{
}

PlaybackReporter::~PlaybackReporter()
{
    // No report is out: a running one keeps the reporter alive.
    if (m_closed || !hasPosition())
        return;
    m_closed = true;
    const Report closing = makeReport(takeListeningTime());
    writeCached();
    ++inFlight();
    finishClosing(closing);

    // A download whose playback reached the end goes, when the user asked for that. It does not
    // wait for the closing report.
    const bool finished = closing.currentTime >= closing.duration;
    if (finished && Platform::UserDefaults::standard().boolean(QStringLiteral("deleteFinishedDownloads"))) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [itemId = closing.itemId, episodeId = closing.episodeId] {
                if (episodeId)
                    DownloadManager::shared().removeEpisode(*episodeId);
                else
                    DownloadManager::shared().removeAudiobook(itemId);
            },
            Qt::QueuedConnection);
    }
}

double PlaybackReporter::now()
{
    if (const auto &clock = clockOverride())
        return clock();
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void PlaybackReporter::setClockForTesting(std::function<double()> clock) { clockOverride() = std::move(clock); }

int PlaybackReporter::closingsInFlight() { return inFlight(); }

bool PlaybackReporter::hasPosition() const { return !std::isnan(m_currentTime) && !std::isnan(m_duration); }

void PlaybackReporter::storePosition(double currentTime, double duration)
{
    if (usable(duration))
        m_duration = duration;
    if (usable(currentTime))
        m_currentTime = currentTime;
}

void PlaybackReporter::progress(double currentTime, double duration)
{
    storePosition(currentTime, duration);
    // Decided on the time handed in, also when it was not stored (0 or below 1).
    if (std::isfinite(currentTime) && std::fmod(std::trunc(currentTime), 30.0) == 0)
        report();
}

void PlaybackReporter::playStateChanged(bool playing, double currentTime, double duration)
{
    storePosition(currentTime, duration);
    if (playing) {
        // Time spent paused is not listening time; a play while playing changes nothing.
        if (!m_playing) {
            m_playing = true;
            m_playingSince = now();
        }
    } else {
        stopCounting();
        report();
    }
}

void PlaybackReporter::stopCounting()
{
    if (!m_playing)
        return;
    const double played = now() - m_playingSince;
    if (std::isfinite(played) && played > 0)
        m_listened += played;
    m_playing = false;
}

double PlaybackReporter::takeListeningTime()
{
    double listened = m_listened;
    if (m_playing) {
        const double at = now();
        const double played = at - m_playingSince;
        if (std::isfinite(played) && played > 0)
            listened += played;
        m_playingSince = at;
    }
    m_listened = 0;
    return std::isfinite(listened) ? listened : 0.0;
}

PlaybackReporter::Report PlaybackReporter::makeReport(double timeListened) const
{
    return Report{m_itemId, m_episodeId, m_playbackSessionId, m_currentTime, m_duration, timeListened};
}

void PlaybackReporter::writeCached() const
{
    OfflineManager::shared().updateProgressEntity(m_itemId, m_episodeId, m_currentTime, m_duration, false);
}

void PlaybackReporter::report()
{
    if (m_closed || !hasPosition())
        return;
    // The place is on the device before anything goes to the server.
    writeCached();
    m_reportPending = true;
    if (!m_sending)
        sendReports();
}

QCoro::Task<void> PlaybackReporter::sendReports()
{
    // The running reports keep the reporter alive: its close follows after them.
    const std::shared_ptr<PlaybackReporter> self = shared_from_this();
    m_sending = true;
    while (m_reportPending && !m_closed) {
        m_reportPending = false;
        // The position and the listening time of the moment it goes out.
        Report report = makeReport(takeListeningTime());
        const bool delivered = co_await deliver(report, false);
        m_playbackSessionId = report.playbackSessionId;
        if (!delivered) {
            // The next report carries this listening time again; the record stays cached.
            m_listened += report.timeListened;
        } else if (!m_reportPending && !m_closed) {
            // A later report (or the close) has written the record since: its own outcome marks
            // it.
            OfflineManager::shared().markProgressSynced(report.itemId, report.episodeId, report.currentTime,
                                                        report.duration);
        }
    }
    m_sending = false;
    Q_EMIT m_idle->reached();
}

QCoro::Task<bool> PlaybackReporter::deliver(Report &report, bool closing)
{
    auto &client = AudiobookshelfClient::shared();
    if (report.playbackSessionId) {
        bool forgotten = false;
        try {
            if (closing)
                co_await client.closeSession(*report.playbackSessionId, report.currentTime, report.duration,
                                             report.timeListened);
            else
                co_await client.syncSession(*report.playbackSessionId, report.currentTime, report.duration,
                                            report.timeListened);
            co_return true;
        } catch (AudiobookshelfClientError error) {
            forgotten = error == AudiobookshelfClientError::notFound;
        } catch (...) {
        }
        if (!forgotten)
            co_return false;
        // The server does not know the session (it forgets them all when it restarts): the same
        // position goes out as a progress update, and so does the rest of this playback.
        qCInfo(Platform::Log::audioPlayer, "The server no longer knows the playback session: reporting progress");
        report.playbackSessionId.reset();
    }
    try {
        co_await client.updateProgress(report.itemId, report.episodeId, report.currentTime, report.duration);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> PlaybackReporter::closeNow()
{
    if (m_closed)
        co_return;
    m_closed = true;
    if (!hasPosition())
        co_return; // never got a position: nothing to tell anyone
    const std::shared_ptr<PlaybackReporter> self = shared_from_this();
    ++inFlight();
    writeCached();
    // The playback ends here, whatever is still out.
    stopCounting();
    if (m_sending)
        co_await qCoro(m_idle.get(), &PlaybackReporterIdle::reached);
    co_await finishClosing(makeReport(takeListeningTime()));
}

QCoro::Task<void> PlaybackReporter::finishClosing(Report report)
{
    const bool delivered = co_await deliver(report, true);
    --inFlight();
    // Otherwise the record stays cached for the next synchronisation.
    if (delivered)
        OfflineManager::shared().markProgressSynced(report.itemId, report.episodeId, report.currentTime,
                                                    report.duration);
}

#include "PlaybackReporter.moc"
