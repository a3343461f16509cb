// bench_playback: how long a streamed start takes to make the position advance, interleaved with
// its anchor: bare libmpv (null output) opening the same track URL plus the session request on
// its own; and how long a seek into another track takes to play on. A start, seek or bare open
// that fails or times out ends the benchmark with an error. Run by hand:
//   build/bench/bench_playback [pairs]
// It works in a temporary home (defaults, store) without the session bus, so that neither the
// desktop's keyring nor its media controls are touched, and serves generated audio from the
// tests' fake server on 127.0.0.1.

#include "Base/Client/AudiobookshelfClient.h"
#include "Playback/AudioPlayer.h"
#include "Playback/StartPlayback.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"
#include "Support/TestSupport.h"

#include "BenchPairs.h"

#include <mpv/client.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const double trackSeconds = 60;

bool makeTrack(const QString &path, int frequency)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(trackSeconds), QStringLiteral("-ac"),
                  QStringLiteral("1"), QStringLiteral("-b:a"), QStringLiteral("64k"), path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// Spins the event loop until `done` holds; the elapsed milliseconds, or -1 after the timeout.
double waitUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return -1;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Bare libmpv: open the URL and wait for the position to move.
double bareMpv(const QUrl &url)
{
    mpv_handle *mpv = mpv_create();
    if (!mpv)
        return -1;
    for (const auto &[name, value] : std::vector<std::pair<const char *, const char *>>{
             {"config", "no"}, {"ao", "null"}, {"vid", "no"}, {"ytdl", "no"}, {"load-scripts", "no"}, {"idle", "yes"}})
        mpv_set_option_string(mpv, name, value);
    mpv_initialize(mpv);
    mpv_observe_property(mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    QElapsedTimer timer;
    timer.start();
    const QByteArray target = url.toString(QUrl::FullyEncoded).toUtf8();
    const char *args[] = {"loadfile", target.constData(), nullptr};
    mpv_command(mpv, args);
    double result = -1;
    while (timer.elapsed() < 20000) {
        // The fake server lives on this thread: let it answer between waits.
        QCoreApplication::processEvents();
        const mpv_event *event = mpv_wait_event(mpv, 0.001);
        if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
            const auto *property = static_cast<const mpv_event_property *>(event->data);
            if (property->format == MPV_FORMAT_DOUBLE && *static_cast<double *>(property->data) > 0) {
                result = double(timer.nsecsElapsed()) / 1e6;
                break;
            }
        }
    }
    mpv_terminate_destroy(mpv);
    return result;
}

QByteArray sessionAnswer(const QString &itemId, int tracks)
{
    QJsonObject session =
        QJsonDocument::fromJson(TestSupport::readFixture(QStringLiteral("play-session-multitrack.json"))).object();
    const QJsonObject trackTemplate = session.value(QStringLiteral("audioTracks")).toArray().first().toObject();
    QJsonArray audioTracks;
    for (int i = 0; i < tracks; ++i) {
        QJsonObject t = trackTemplate;
        t[QStringLiteral("index")] = i + 1;
        t[QStringLiteral("startOffset")] = trackSeconds * i;
        t[QStringLiteral("duration")] = trackSeconds;
        t[QStringLiteral("contentUrl")] = QStringLiteral("/api/items/%1/file/%2").arg(itemId).arg(i + 1);
        audioTracks.append(t);
    }
    session[QStringLiteral("id")] = QStringLiteral("bench-session");
    session[QStringLiteral("audioTracks")] = audioTracks;
    session[QStringLiteral("chapters")] = QJsonArray();
    session[QStringLiteral("startTime")] = 0;
    return QJsonDocument(session).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, home.path().toUtf8() + '/' + name);
    // No bus: the token of the bench stays in memory, never in the user's keyring.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : Bench::minimumPairs;

    std::printf("generating three tracks of %.0f s...\n", trackSeconds);
    std::vector<QString> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(home.filePath(QStringLiteral("track%1.mp3").arg(i)));
        if (!makeTrack(files.back(), 300 + 100 * i)) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return 1;
        }
    }

    TestSupport::FakeServer server;
    if (!server.listen())
        return 1;
    const QString itemId = QStringLiteral("bench-item");
    server.route("POST", QStringLiteral("/api/items/") + itemId + QStringLiteral("/play"),
                 TestSupport::FakeResponse::json(sessionAnswer(itemId, 3)));
    for (int i = 0; i < 3; ++i)
        server.serveFile(QStringLiteral("/api/items/%1/file/%2").arg(itemId).arg(i + 1), files[size_t(i)], "audio/mpeg");
    server.routePrefix("POST", QStringLiteral("/api/session/"), TestSupport::FakeResponse::text("OK"));

    Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
    auto &client = AudiobookshelfClient::shared();
    client.setServerUrl(server.url().toString());
    client.setToken(QStringLiteral("bench-token"));
    auto &player = AudioPlayer::shared();

    QUrl trackUrl = server.url(QStringLiteral("/api/items/%1/file/1").arg(itemId));
    trackUrl.setQuery(QStringLiteral("token=bench-token"));
    const auto item = std::make_shared<Audiobook>(itemId, QStringLiteral("lib"), QStringLiteral("Bench"), std::nullopt,
                                                  std::nullopt, std::nullopt, QStringList(), QDateTime(), std::nullopt, 0,
                                                  3 * trackSeconds, std::nullopt, Audiobook::ReducedSeries{}, false, false);

    // Warm up both paths once (libraries, first connection).
    if (bareMpv(trackUrl) < 0)
        Bench::fail("bare libmpv did not play the track");
    startPlayback(item);
    if (waitUntil([&] { return player.getCurrentTime() > 0.0 && !player.rebuildPending(); }) < 0)
        Bench::fail("the first start did not play");
    player.stopPlayback();

    // Milliseconds of a wait, or the end of the benchmark when it timed out.
    const auto waited = [](double milliseconds, const char *what) {
        if (milliseconds < 0)
            Bench::fail(std::string(what) + " timed out");
        return milliseconds;
    };
    std::vector<double> seekTimes, mpvTimes, sessionTimes;
    const Bench::Pairs starts = Bench::interleave(
        pairs,
        [&] {
            QElapsedTimer start;
            start.start();
            startPlayback(item);
            waited(waitUntil([&] { return player.item() && !player.rebuildPending() && player.getCurrentTime() > 0.0; }),
                   "startPlayback");
            const double seconds = double(start.nsecsElapsed()) / 1e9;

            // Into the third track, then until it plays on past the target.
            const double target = 2 * trackSeconds + 30;
            player.seek(target, false);
            seekTimes.push_back(waited(waitUntil([&] { return !player.rebuildPending() && player.getCurrentTime() > target; }),
                                       "the seek") / 1e3);
            player.stopPlayback();
            waited(waitUntil([] { return PlaybackReporter::closingsInFlight() == 0; }), "closing the session");
            return seconds;
        },
        [&] {
            const double mpvMs = waited(bareMpv(trackUrl), "bare libmpv");
            // The second of two requests in a row: over the kept-alive connection, as the start's
            // own request goes.
            TestSupport::waitFor(client.startPlaybackSession(itemId, std::nullopt));
            QElapsedTimer session;
            session.start();
            TestSupport::waitFor(client.startPlaybackSession(itemId, std::nullopt));
            mpvTimes.push_back(mpvMs);
            sessionTimes.push_back(double(session.nsecsElapsed()) / 1e6);
            return (mpvTimes.back() + sessionTimes.back()) / 1e3;
        });
    Bench::report("startPlayback to first advance vs bare libmpv open + session request", starts);
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double mpvMs = median(mpvTimes), sessionMs = median(sessionTimes), startMs = starts.medianOurs() * 1e3;
    std::printf("  medians: bare libmpv %.1f ms, session request %.1f ms\n", mpvMs, sessionMs);
    std::printf("  target 1.3 x mpv + session = %.1f ms: %s (%.2f x mpv + session)\n", 1.3 * mpvMs + sessionMs,
                startMs <= 1.3 * mpvMs + sessionMs ? "met" : "missed", (startMs - sessionMs) / mpvMs);
    std::printf("seek into another track to playing on: median %.1f ms (%zu seeks)\n", median(seekTimes) * 1e3,
                seekTimes.size());
    AudioPlayer::shared().prepareForQuit(std::chrono::milliseconds(500));
    return 0;
}
