#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

// Reports the listening progress of one playback: to the server as syncs of its playback session
// or, for an item played from the device without a session, as progress updates; and to the local
// progress record, marked synced or cached by the outcome. The player owns the reporter of the
// current playback; when the last reference goes away the reporter sends its closing report (and,
// with "deleteFinishedDownloads" set, removes a download whose playback reached its end).
//
// Reports go out whenever the whole second of the position handed in is a multiple of 30, at every
// pause and once more at the close. Listening time is wall-clock time between reports, whatever
// the rate; a failed report hands its listening time on to the next one.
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
    [[nodiscard]] const std::optional<QString> &playbackSessionId() const { return m_playbackSessionId; }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] double currentTime() const { return m_currentTime; }
    [[nodiscard]] double lastReportedTime() const { return m_lastReportedTime; }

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
    // cached), then the server is told; the task ends when the server has answered. Later reports
    // and the release send nothing more.
    QCoro::Task<void> closeNow();

    // Closing reports whose server request has not finished yet, in the whole process.
    [[nodiscard]] static int closingsInFlight();

    // The wall clock in seconds (only differences are used). Tests may replace it; an empty
    // function restores the system clock.
    static void setClockForTesting(std::function<double()> clock);
    [[nodiscard]] static double now();

private:
    struct Closing {
        QString itemId;
        std::optional<QString> episodeId;
        std::optional<QString> playbackSessionId;
        double currentTime = 0;
        double duration = 0;
        double timeListened = 0;
    };

    QCoro::Task<void> sendReport(double timeListened);
    [[nodiscard]] std::optional<Closing> takeClosing();
    static QCoro::Task<void> reportClosing(Closing closing);

    const QString m_itemId;
    const std::optional<QString> m_episodeId;
    const std::optional<QString> m_playbackSessionId;
    double m_duration = std::numeric_limits<double>::quiet_NaN();
    double m_currentTime = std::numeric_limits<double>::quiet_NaN();
    double m_lastReportedTime = 0;
    quint64 m_reportSerial = 0;
    bool m_closed = false;
};
