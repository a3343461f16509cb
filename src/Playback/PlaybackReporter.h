#pragma once

#include "Base/Records/ServerRecords.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class PlaybackReporterIdle;

// Reports the listening progress of one playback: to the server as syncs of its playback session
// or, for an item played from the device without a session, as progress updates; and to the local
// progress record. Every report writes the record first (cached, so that a process that ends while
// the request is out keeps the place) and marks it synced once the server has taken it. The
// player owns the reporter of the current playback; when the last reference goes away the
// reporter sends its closing report (and, with "deleteFinishedDownloads" set, removes a download
// whose playback reached its end).
//
// Reports go out whenever the whole second of the position handed in is a multiple of 30, at every
// pause and once more at the close. They reach the server one after the other: a report asked for
// while one is out follows it, with the position of that moment. A session the server no longer
// knows (404: closed, or forgotten in a restart) is given up: the same report goes out again as a
// progress update, and so does every later one of this playback.
//
// Nothing goes to the server while the progress synchronisation is owed (ProgressSync): the
// reports stay cached on the device, and the synchronisation pushes them when they are newer than
// the server's. Before the close of a paused playback the server's progress is read (within a
// short deadline): when another device has listened since this playback's last report, the close
// carries that position instead of the older one here.
//
// Listening time is wall-clock time spent playing, whatever the rate, counted from the creation
// (the player plays at once) and stopped by a pause; a play while playing (the end of a seek into
// another track) neither restarts nor adds to it. A failed report hands its listening time on to
// the next one.
//
// Main thread: positions are handed in there, the requests are coroutines that resume there and
// the local record is written there. Always made with std::make_shared.
class PlaybackReporter : public std::enable_shared_from_this<PlaybackReporter> {
public:
    PlaybackReporter(QString itemId, std::optional<QString> episodeId, std::optional<QString> playbackSessionId);
    ~PlaybackReporter();

    PlaybackReporter(const PlaybackReporter &) = delete;
    PlaybackReporter &operator=(const PlaybackReporter &) = delete;

    [[nodiscard]] const QString &itemId() const { return m_itemId; }
    [[nodiscard]] const std::optional<QString> &episodeId() const { return m_episodeId; }
    // None without a session, and once the server has forgotten it.
    [[nodiscard]] const std::optional<QString> &playbackSessionId() const { return m_playbackSessionId; }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] double currentTime() const { return m_currentTime; }
    [[nodiscard]] bool isCountingListeningTime() const { return m_playing; }

    // A position from the player's tick (or the end of the item); reports when the whole second
    // of `currentTime` is a multiple of 30.
    void progress(double currentTime, double duration);
    // A play or pause; a pause reports.
    void playStateChanged(bool playing, double currentTime, double duration);
    // Sends one report, once both a position and a duration are known.
    void report();

    // Stores a position without reporting (a last position taken at quit).
    void storePosition(double currentTime, double duration);
    // Sends the closing report now instead of at release: the local record is written at once (as
    // cached), then, after any report still out, the server is told; the task ends when the
    // server has answered. Later reports and the release send nothing more.
    QCoro::Task<void> closeNow();

    // Where this playback started from: the position and the time (milliseconds since 1970) of the
    // progress it was taken from (a local record's last update, the opening of a session). Until
    // the first report this stands for the last one; without it, the creation and no position.
    void setStartingPoint(double currentTime, qint64 since);
    // Whether the server's progress (a position and its last update, milliseconds since 1970) was
    // written after this playback's last report by someone else: it names another position than
    // that report, and the item is not finished there. Playback then goes on from there.
    [[nodiscard]] bool isOvertakenBy(double serverTime, double serverDuration, qint64 serverUpdate) const;
    // Takes the server's position as this playback's own, as if reported when the server wrote it,
    // so that nothing older goes out after it.
    void adoptServerPosition(double currentTime, double duration, qint64 serverUpdate);
    // The server's progress of this playback's item when it overtakes this playback, read within
    // `deadline`; none when it does not, or the server has none, cannot be reached or answers late.
    QCoro::Task<std::optional<ServerRecords::MediaProgress>>
    newerServerProgress(std::chrono::milliseconds deadline = serverReadDeadline);
    // How long a read of the server's progress may take before a resume or a close goes on without.
    static constexpr std::chrono::milliseconds serverReadDeadline{2000};

    // A reporter that carries this playback on without a session (its own is being closed):
    // playing or paused as this one, with the same last report.
    [[nodiscard]] std::shared_ptr<PlaybackReporter> withoutSession() const;

    // Closing reports whose server request has not finished yet, in the whole process.
    [[nodiscard]] static int closingsInFlight();

    // The wall clock in seconds (only differences are used). Tests may replace it; an empty
    // function restores the system clock.
    static void setClockForTesting(std::function<double()> clock);
    [[nodiscard]] static double now();

private:
    struct Report {
        QString itemId;
        std::optional<QString> episodeId;
        std::optional<QString> playbackSessionId;
        double currentTime = 0;
        double duration = 0;
        double timeListened = 0;
        // The last report before this one, for a closing report of a paused playback, which
        // reads the server's progress first.
        qint64 reportedAt = 0;
        std::optional<double> reportedPosition;
        bool readsServerFirst = false;
    };
    [[nodiscard]] bool hasPosition() const;
    // The listening time since the last report, counted from now on afresh.
    [[nodiscard]] double takeListeningTime();
    void stopCounting();
    [[nodiscard]] Report makeReport(double timeListened) const;
    // Writes the position to the local record (cached until the server has it): this is then the
    // last report.
    void writeCached();
    QCoro::Task<void> sendReports();
    // Tells the server; false when it did not take the report. Drops the report's session when
    // the server does not know it.
    static QCoro::Task<bool> deliver(Report &report, bool closing);
    // The server part of a closing report already counted in closingsInFlight().
    static QCoro::Task<void> finishClosing(Report report);

    const QString m_itemId;
    const std::optional<QString> m_episodeId;
    std::optional<QString> m_playbackSessionId;
    double m_duration = std::numeric_limits<double>::quiet_NaN();
    double m_currentTime = std::numeric_limits<double>::quiet_NaN();
    // Listening time: played and not yet reported, plus the running stretch while playing.
    double m_listened = 0;
    bool m_playing = true;
    double m_playingSince = 0;
    // The last report: when (milliseconds since 1970) and with what position.
    qint64 m_reportedAt = 0;
    std::optional<double> m_reportedPosition;
    bool m_reportPending = false;
    bool m_sending = false;
    bool m_closed = false;
    std::unique_ptr<PlaybackReporterIdle> m_idle; // tells a waiting close that the reports are out
};
