#include "Playback/PlaybackReporter.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Downloads/DownloadManager.h"
#include "Offline/OfflineManager.h"
#include "Offline/ProgressSync.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QTimer>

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

using ServerRecords::MediaProgress;

// A read of the server's progress that settles once: with the answer, or with none at the
// deadline. An answer that comes later is dropped.
struct ProgressReading {
    QPromise<std::optional<MediaProgress>> promise;
    bool settled = false;

    void settle(std::optional<MediaProgress> progress)
    {
        if (settled)
            return;
        settled = true;
        promise.addResult(std::move(progress));
        promise.finish();
    }
};

QCoro::Task<void> readInto(std::shared_ptr<ProgressReading> reading, QString itemId, std::optional<QString> episodeId,
                           std::chrono::milliseconds deadline)
{
    std::optional<MediaProgress> progress;
    try {
        // A server that has not answered by then is given up (the connection is not kept busy).
        progress = co_await AudiobookshelfClient::shared().getMediaProgress(std::move(itemId), std::move(episodeId),
                                                                            deadline);
    } catch (...) {
        // Unreachable or refused: as if there were none.
    }
    reading->settle(std::move(progress));
}

// The server's progress of the item; none when there is none, on any failure, and when it has not
// come within `deadline`.
QFuture<std::optional<MediaProgress>> readProgressWithin(const QString &itemId, const std::optional<QString> &episodeId,
                                                         std::chrono::milliseconds deadline)
{
    auto reading = std::make_shared<ProgressReading>();
    reading->promise.start();
    QFuture<std::optional<MediaProgress>> future = reading->promise.future();
    QTimer::singleShot(deadline, QCoreApplication::instance(), [reading] { reading->settle(std::nullopt); });
    readInto(reading, itemId, episodeId, deadline);
    return future;
}

qint64 wallClockMilliseconds() { return QDateTime::currentMSecsSinceEpoch(); }

// The rule of isOvertakenBy, on the values of a last report.
bool overtakes(double serverTime, double serverDuration, qint64 serverUpdate, qint64 reportedAt,
               const std::optional<double> &reportedPosition)
{
    const bool finished = serverDuration > 0 && serverTime >= serverDuration;
    return serverUpdate > reportedAt && !finished && (!reportedPosition || serverTime != *reportedPosition);
}

} // namespace

PlaybackReporter::PlaybackReporter(QString itemId, std::optional<QString> episodeId,
                                   std::optional<QString> playbackSessionId)
    : m_itemId(std::move(itemId)), m_episodeId(std::move(episodeId)),
      m_playbackSessionId(std::move(playbackSessionId)), m_playingSince(now()),
      m_reportedAt(wallClockMilliseconds()), m_idle(std::make_unique<PlaybackReporterIdle>())
{
}

PlaybackReporter::~PlaybackReporter()
{
    // No report is out: a running one keeps the reporter alive.
    if (m_closed || !hasPosition())
        return;
    m_closed = true;
    // Paused, the pause has reported the place: the server's progress is read before anything
    // more is written, since another device may have listened meanwhile.
    const bool readsServerFirst = !m_playing;
    if (m_playing)
        writeCached();
    Report closing = makeReport(takeListeningTime());
    closing.readsServerFirst = readsServerFirst;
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
    return Report{m_itemId,   m_episodeId,  m_playbackSessionId, m_currentTime, m_duration,
                  timeListened, m_reportedAt, m_reportedPosition,  false};
}

void PlaybackReporter::writeCached()
{
    OfflineManager::shared().updateProgressEntity(m_itemId, m_episodeId, m_currentTime, m_duration, false);
    m_reportedAt = std::max(m_reportedAt, wallClockMilliseconds());
    m_reportedPosition = m_currentTime;
}

std::shared_ptr<PlaybackReporter> PlaybackReporter::withoutSession() const
{
    auto next = std::make_shared<PlaybackReporter>(m_itemId, m_episodeId, std::nullopt);
    next->m_playing = m_playing;
    next->m_reportedAt = m_reportedAt;
    next->m_reportedPosition = m_reportedPosition;
    return next;
}

void PlaybackReporter::setStartingPoint(double currentTime, qint64 since)
{
    m_reportedAt = since;
    m_reportedPosition = currentTime;
}

bool PlaybackReporter::isOvertakenBy(double serverTime, double serverDuration, qint64 serverUpdate) const
{
    return overtakes(serverTime, serverDuration, serverUpdate, m_reportedAt, m_reportedPosition);
}

void PlaybackReporter::adoptServerPosition(double currentTime, double duration, qint64 serverUpdate)
{
    storePosition(currentTime, duration);
    m_reportedAt = std::max(m_reportedAt, serverUpdate);
    m_reportedPosition = currentTime;
}

QCoro::Task<std::optional<MediaProgress>> PlaybackReporter::newerServerProgress(std::chrono::milliseconds deadline)
{
    const std::shared_ptr<PlaybackReporter> self = shared_from_this();
    QFuture<std::optional<MediaProgress>> reading = readProgressWithin(m_itemId, m_episodeId, deadline);
    std::optional<MediaProgress> progress = co_await reading;
    if (progress && isOvertakenBy(progress->currentTime, progress->duration, progress->lastUpdate))
        co_return progress;
    co_return std::nullopt;
}

void PlaybackReporter::report()
{
    if (m_closed || !hasPosition())
        return;
    // The place is on the device before anything goes to the server.
    writeCached();
    // Owed a synchronisation, the server may hold a newer place: the record stays cached, and
    // the synchronisation decides which one wins.
    if (ProgressSync::shared().owed())
        return;
    m_reportPending = true;
    if (!m_sending)
        sendReports();
}

QCoro::Task<void> PlaybackReporter::sendReports()
{
    // The running reports keep the reporter alive: its close follows after them.
    const std::shared_ptr<PlaybackReporter> self = shared_from_this();
    m_sending = true;
    while (m_reportPending && !m_closed && !ProgressSync::shared().owed()) {
        m_reportPending = false;
        // The position and the listening time of the moment it goes out.
        Report report = makeReport(takeListeningTime());
        const bool delivered = co_await deliver(report, false);
        m_playbackSessionId = report.playbackSessionId;
        if (!delivered) {
            // The next report carries this listening time again; the record stays cached.
            m_listened += report.timeListened;
            continue;
        }
        // The server has written it by now: what it holds for this playback is this report.
        m_reportedAt = std::max(m_reportedAt, wallClockMilliseconds());
        if (!m_reportPending)
            m_reportedPosition = report.currentTime;
        // Unless a later report (or the close) has written the record since, which its own
        // outcome marks.
        if (!m_reportPending && !m_closed) {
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
    const bool readsServerFirst = !m_playing;
    if (m_playing)
        writeCached();
    // The playback ends here, whatever is still out.
    stopCounting();
    if (m_sending)
        co_await qCoro(m_idle.get(), &PlaybackReporterIdle::reached);
    Report closing = makeReport(takeListeningTime());
    closing.readsServerFirst = readsServerFirst;
    co_await finishClosing(std::move(closing));
}

QCoro::Task<void> PlaybackReporter::finishClosing(Report report)
{
    // Owed a synchronisation: the record stays as the last report left it, for the
    // synchronisation to weigh.
    if (ProgressSync::shared().owed()) {
        --inFlight();
        co_return;
    }
    if (report.readsServerFirst) {
        QFuture<std::optional<MediaProgress>> reading =
            readProgressWithin(report.itemId, report.episodeId, serverReadDeadline);
        const std::optional<MediaProgress> progress = co_await reading;
        if (progress && overtakes(progress->currentTime, progress->duration, progress->lastUpdate, report.reportedAt,
                                  report.reportedPosition)) {
            // Another device listened since: the close carries its place, not the older one here.
            qCInfo(Platform::Log::audioPlayer, "The server holds a newer position: closing there");
            report.currentTime = progress->currentTime;
            if (progress->duration > 0)
                report.duration = progress->duration;
        }
    }
    const bool delivered = co_await deliver(report, true);
    --inFlight();
    if (report.readsServerFirst) {
        OfflineManager::shared().updateProgressEntity(report.itemId, report.episodeId, report.currentTime,
                                                      report.duration, delivered);
        co_return;
    }
    // Otherwise the record stays cached for the next synchronisation.
    if (delivered)
        OfflineManager::shared().markProgressSynced(report.itemId, report.episodeId, report.currentTime,
                                                    report.duration);
}

#include "PlaybackReporter.moc"
