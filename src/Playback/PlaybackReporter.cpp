#include "Playback/PlaybackReporter.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Downloads/DownloadManager.h"
#include "Offline/OfflineManager.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>

#include <cmath>
#include <utility>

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
      m_playbackSessionId(std::move(playbackSessionId)), m_lastReportedTime(now())
{
}

PlaybackReporter::~PlaybackReporter()
{
    auto closing = takeClosing();
    if (!closing)
        return;
    const bool finished = closing->currentTime >= closing->duration;
    const QString itemId = closing->itemId;
    const std::optional<QString> episodeId = closing->episodeId;
    reportClosing(std::move(*closing));

    // A download whose playback reached the end goes, when the user asked for that. It does not
    // wait for the closing report.
    if (finished && Platform::UserDefaults::standard().boolean(QStringLiteral("deleteFinishedDownloads"))) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [itemId, episodeId] {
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
    if (playing)
        m_lastReportedTime = now(); // time spent paused is not listening time
    else
        report();
}

void PlaybackReporter::report()
{
    if (m_closed || std::isnan(m_currentTime) || std::isnan(m_duration))
        return;
    const double at = now();
    double timeListened = at - m_lastReportedTime;
    if (!std::isfinite(timeListened))
        timeListened = 0;
    m_lastReportedTime = at;
    sendReport(timeListened);
}

QCoro::Task<void> PlaybackReporter::sendReport(double timeListened)
{
    // The running report keeps the reporter alive: its close follows after it.
    const std::shared_ptr<PlaybackReporter> self = shared_from_this();
    // The record gets the position this report told the server, and only from the latest report:
    // an earlier one answered late would mark as synced a position the server never got.
    const quint64 serial = ++m_reportSerial;
    const double currentTime = m_currentTime;
    const double duration = m_duration;
    bool success = true;
    try {
        auto &client = AudiobookshelfClient::shared();
        if (m_playbackSessionId)
            co_await client.syncSession(*m_playbackSessionId, currentTime, duration, timeListened);
        else
            co_await client.updateProgress(m_itemId, m_episodeId, currentTime, duration);
    } catch (...) {
        // The next report carries this listening time again.
        m_lastReportedTime -= timeListened;
        success = false;
    }
    // A later report or the closing report writes the record.
    if (serial != m_reportSerial || m_closed)
        co_return;
    OfflineManager::shared().updateProgressEntity(m_itemId, m_episodeId, currentTime, duration, success);
}

std::optional<PlaybackReporter::Closing> PlaybackReporter::takeClosing()
{
    if (m_closed)
        return std::nullopt;
    m_closed = true;
    const double at = now();
    double timeListened = at - m_lastReportedTime;
    if (!std::isfinite(timeListened))
        timeListened = 0;
    m_lastReportedTime = at;
    if (std::isnan(m_currentTime) || std::isnan(m_duration))
        return std::nullopt; // never got a position: nothing to tell anyone
    return Closing{m_itemId, m_episodeId, m_playbackSessionId, m_currentTime, m_duration, timeListened};
}

QCoro::Task<void> PlaybackReporter::closeNow()
{
    auto closing = takeClosing();
    if (closing)
        co_await reportClosing(std::move(*closing));
}

QCoro::Task<void> PlaybackReporter::reportClosing(Closing closing)
{
    // The position is on the device before anything goes to the server, so that a process that
    // ends while the request is under way keeps it (cached, for the next synchronisation).
    OfflineManager::shared().updateProgressEntity(closing.itemId, closing.episodeId, closing.currentTime,
                                                  closing.duration, false);
    ++inFlight();
    bool success = true;
    try {
        auto &client = AudiobookshelfClient::shared();
        if (closing.playbackSessionId)
            co_await client.closeSession(*closing.playbackSessionId, closing.currentTime, closing.duration,
                                         closing.timeListened);
        else
            co_await client.updateProgress(closing.itemId, closing.episodeId, closing.currentTime, closing.duration);
    } catch (...) {
        success = false;
    }
    --inFlight();
    if (success)
        OfflineManager::shared().updateProgressEntity(closing.itemId, closing.episodeId, closing.currentTime,
                                                      closing.duration, true);
}
