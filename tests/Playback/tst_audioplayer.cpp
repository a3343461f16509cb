// The audio player on real libmpv (null output): items streamed from the fake server with Range
// and played from downloaded files, seeking within and across tracks, the end of tracks and of
// the item, rate, sleep timer, interruptions, now-playing information, covers, starting items and
// quitting.

#include "PlaybackFixture.h"

#include "Offline/OfflineTestSupport.h"
#include "Platform/AudioSession.h"
#include "Platform/NowPlayingCenter.h"
#include "Platform/RemoteCommandCenter.h"
#include "Offline/ProgressSync.h"
#include "Playback/AudioPlayer.h"
#include "Playback/StartPlayback.h"
#include "Support/FakeProgressServer.h"
#include "Support/LogCapture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using PlaybackTest::body;
using PlaybackTest::Chapter;
using PlaybackTest::NotificationCounter;
using PlaybackTest::requestsTo;
using PlaybackTest::Track;
using Platform::NowPlayingCenter;
using ProgressType = OfflineProgress::ProgressType;
using TestSupport::FakeResponse;

namespace {

// A 1x1 PNG.
const QByteArray png = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// Turns the fixture's tracks into the player's track type, keeping index, offset and duration. The
// content path ends in the track index, so track 1 becomes /api/items/direct/file/1, and the route
// handlers in the tests below read that last path segment back to pick the wav file to serve.
// Changing the path here means changing those handlers too.
QList<PlayableItem::AudioTrack> audioTracks(const QList<Track> &tracks)
{
    QList<PlayableItem::AudioTrack> out;
    for (const Track &t : tracks)
        out.append({t.index, t.offset, t.duration, QStringLiteral("pcm"), QStringLiteral("audio/wav"),
                    QStringLiteral("/api/items/direct/file/%1").arg(t.index), QStringLiteral("wav")});
    return out;
}

} // namespace

// The tests share one player, one fake server and one temporary folder, so whatever a test leaves
// behind is there for the next. init() and cleanup() exist to undo that. Qt Test finds the private
// slots by name: init and cleanup run around each test function (and each data row), the two
// TestCase slots once around the whole run, and a slot ending in _data supplies the rows for the
// test it is named after.
class TestAudioPlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void settings();
    void streamsASessionThroughItsTracksToTheEnd();
    void seeksWithinAndAcrossTracks();
    void rebuildsDoNotOverlap();
    void pendingRebuildReportsTheTarget();
    void downloadedItemPlaysFromItsFiles_data();
    void downloadedItemPlaysFromItsFiles();
    void onlyFinishedFilesPlayLocally();
    void episodeSessionUsesPodcastAndEpisode();
    void failedStartLeavesPlaybackAlone();
    void lastRequestedStartWins();
    void emptyTrackListChangesNothing();
    void startAtTheEndStops();
    void failedStartLeavesThePlayerStopped_data();
    void failedStartLeavesThePlayerStopped();
    void switchClosesBeforeTheNextSessionOpens();
    void pausedPlaybackReadsTheServerFirst_data();
    void pausedPlaybackReadsTheServerFirst();
    void serverComingBackDuringARun_data();
    void serverComingBackDuringARun();
    void streamCutMidPlayPausesWhereItWas();
    void removingThePlayingDownload_data();
    void removingThePlayingDownload();
    void listeningTimeAcrossSeeks();
    void nowPlayingWithAndWithoutChapters();
    void coverOfAnEarlierItemNeverLands();
    void sleepTimerCountsPlayback();
    void rateAndInterruptions();
    void remoteCommands();
    void durationMemoStaysSmall();
    void quittingKeepsThePosition();
    void stateReachesTheScreensAsProperties();
    void replacedStartEndsItsWait();

private:
    // Gives a path in the temporary folder whether or not a file is there; the three tones exist
    // once initTestCase() has made them.
    QString media(const QString &name) const { return m_dir.filePath(name); }
    // Three tracks of 3 s laid end to end, written as index, offset, duration and file. The item
    // is therefore 9 s long and a position p lies in track floor(p / 3): 4.5 is 1.5 s into track
    // 1, and 7.0 is 1 s into track 2. The track indexes and queue lengths expected throughout the
    // tests follow from these numbers.
    QList<Track> bookTracks() const
    {
        return {{0, 0, 3, media(QStringLiteral("a.wav"))},
                {1, 3, 3, media(QStringLiteral("b.wav"))},
                {2, 6, 3, media(QStringLiteral("c.wav"))}};
    }
    // Start, end and title. The borders fall on the track borders, so chapter "Two" covers the
    // same 3 to 6 s as track 1. PlayableItem::Chapter takes an id before these values, so this
    // list cannot be handed to startPlayback() as it is.
    QList<Chapter> bookChapters() const
    {
        return {{0, 3, QStringLiteral("One")}, {3, 6, QStringLiteral("Two")}, {6, 9, QStringLiteral("Three")}};
    }
    // Starts playback without a play request to the server, and without chapters. The files come
    // from /api/items/direct/file/, which init() leaves without a route, so a test that needs
    // audio has to serve that prefix itself. When no reporter is given, one without a session id
    // is made; its reports then arrive as PATCH requests under /api/me/progress/ instead of POST
    // requests to a session.
    void startDirect(const PlayableItemPtr &item, double start, std::shared_ptr<PlaybackReporter> reporter = nullptr)
    {
        auto tracks = audioTracks(bookTracks());
        AudioPlayer::shared().startPlayback(item, tracks, {}, start,
                                            reporter ? reporter : std::make_shared<PlaybackReporter>(item->id(), std::nullopt,
                                                                                                    std::nullopt));
    }
    // A start, or a seek into another track, rebuilds the queue asynchronously. Until that is over
    // the queue and the active track are not yet those of the target, so tests poll this with
    // QTRY_VERIFY before they look at either.
    static bool settled() { return !AudioPlayer::shared().rebuildPending(); }
    // Lists the addresses in queue order. They are fully encoded, so that the prefix checks
    // compare the percent-encoded form and not one made for display.
    static QStringList queuedUrls()
    {
        QStringList out;
        for (const auto &item : AudioPlayer::shared().queuePlayer().items())
            out.append(item->url().toString(QUrl::FullyEncoded));
        return out;
    }

    // Declared before the server and so destroyed after it: the route handlers read their wav
    // files from this folder.
    QTemporaryDir m_dir;
    TestSupport::FakeServer m_server;
    // Lives from the start of initTestCase() to the end of cleanupTestCase(). Tests that expect a
    // certain message clear it first, so that an earlier message of the same text cannot satisfy
    // them.
    std::unique_ptr<TestSupport::LogCapture> m_log;
};

// The order counts here. The player reads its settings when AudioPlayer::shared() is first called,
// so the defaults have to be written before that call, and the tones and the sign-in are ready
// before any test can start playback.
void TestAudioPlayer::initTestCase()
{
    // Comes before everything else so that the log lines of the sign-in and of the player's
    // creation are captured too and take part in the token check at the end.
    m_log = std::make_unique<TestSupport::LogCapture>();
    QVERIFY(m_dir.isValid());
    auto &defaults = Platform::UserDefaults::standard();
    // With mpv's null output the tests need no sound device. It still consumes audio at playback
    // speed, which is why positions can be compared with elapsed time further down.
    defaults.setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
    // What the first use of the player finds: one interval set, one not.
    defaults.remove(QStringLiteral("skipForwardsInterval"));
    // Differs from the fallback of 30, so the check below can tell a stored value that was kept
    // from one that was replaced.
    defaults.setInteger(QStringLiteral("skipBackwardsInterval"), 15);
    defaults.setBoolean(QStringLiteral("enableChapterTrack"), true);
    QVERIFY(PlaybackTest::makeTone(media(QStringLiteral("a.wav")), 3, 300));
    QVERIFY(PlaybackTest::makeTone(media(QStringLiteral("b.wav")), 3, 500));
    QVERIFY(PlaybackTest::makeTone(media(QStringLiteral("c.wav")), 3, 700));
    QVERIFY(m_server.listen());
    PlaybackTest::signIn(m_server);

    auto &player = AudioPlayer::shared();
    QVERIFY(player.queuePlayer().isValid());
    // The interval that was not set becomes 30 in the player and is also written back to the
    // defaults, so other readers of the setting see the same value.
    QCOMPARE(player.skipForwardsInterval(), std::optional<qint64>(30));
    QCOMPARE(defaults.integer(QStringLiteral("skipForwardsInterval")), 30);
    QCOMPARE(player.skipBackwardsInterval(), std::optional<qint64>(15));
    QVERIFY(player.enableChapterTrack());
    QCOMPARE(Platform::AudioSession::shared().category(), Platform::AudioSession::Category::playback);
    // Creating the player chooses the category but does not activate the session; that has to wait
    // for playback, otherwise merely opening the app would claim the audio.
    QVERIFY(!Platform::AudioSession::shared().isActive());
}

// Brings the shared server, store and player back to a known state. The closing reports of the
// previous test have to be finished first: one still under way could write into the store just
// emptied or show up among the requests of the new test.
void TestAudioPlayer::init()
{
    QTRY_COMPARE(PlaybackReporter::closingsInFlight(), 0);
    OfflineTest::clearStore();
    m_server.clearRoutes();
    // Reports are sent during playback, on a pause and on closing, whether a test cares for them
    // or not. These two prefixes answer them all with success: the first takes a session's sync
    // and close, the second the reports made without a session. A test that wants another answer
    // adds its own route afterwards.
    m_server.routePrefix("POST", QStringLiteral("/api/session/"), FakeResponse::text("OK"));
    m_server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), FakeResponse::text("OK"));
    // Lets the event loop run once more for stragglers, and only then empties the list of
    // requests, so that a test counts from zero.
    QTest::qWait(20);
    m_server.clearRequests();
    // Speeds other than 1 make mpv's position after a seek inexact (its tempo filter lags).
    AudioPlayer::shared().setPlaybackRate(1);
}

// Stops the player and then waits until its last reports are done, so that nothing of this test is
// still running when the next one clears the routes and the store. It also runs after a failed
// check, when the test left the player in the middle of something.
void TestAudioPlayer::cleanup()
{
    auto &player = AudioPlayer::shared();
    // A report still out keeps the reporter, and its closing report follows: both end here.
    const std::weak_ptr<PlaybackReporter> reporter = player.playbackReporter();
    // The reporter above is held weakly because a shared pointer here would itself keep it alive,
    // and the wait for it to expire could never succeed. If the test left no playback the pointer
    // is expired already and the wait ends at once.
    player.stopPlayback();
    player.setSleepTimer(std::nullopt);
    QTRY_VERIFY(reporter.expired());
    QTRY_COMPARE(PlaybackReporter::closingsInFlight(), 0);
}

void TestAudioPlayer::cleanupTestCase()
{
    // Nothing the player or the libraries below it logged ever held the token.
    for (const auto &line : m_log->lines())
        QVERIFY2(!line.message.contains(PlaybackTest::token), qPrintable(line.message));
    m_log.reset();
}

// Checks that a setting changed elsewhere reaches a player that already exists. The change arrives
// through the event loop and not inside setInteger(), hence the QTRY checks. A negative interval
// is taken as it is: -10 is read back as -10.
void TestAudioPlayer::settings()
{
    auto &player = AudioPlayer::shared();
    auto &defaults = Platform::UserDefaults::standard();
    defaults.setInteger(QStringLiteral("skipForwardsInterval"), -10);
    QTRY_COMPARE(player.skipForwardsInterval(), std::optional<qint64>(-10));
    // Zero counts as not set. It is replaced by 30, and the 30 is stored, so the player and the
    // defaults agree again.
    defaults.setInteger(QStringLiteral("skipBackwardsInterval"), 0);
    QTRY_COMPARE(player.skipBackwardsInterval(), std::optional<qint64>(30));
    QCOMPARE(defaults.integer(QStringLiteral("skipBackwardsInterval")), 30);
    defaults.setBoolean(QStringLiteral("enableChapterTrack"), false);
    QTRY_VERIFY(!player.enableChapterTrack());
    defaults.setBoolean(QStringLiteral("enableChapterTrack"), true);
    QTRY_VERIFY(player.enableChapterTrack());
    // The remote commands keep what they were given at the start.
    QCOMPARE(Platform::RemoteCommandCenter::shared().skipForwardCommand().preferredIntervals(), QList<double>({30}));
    // The defaults outlive this test and init() does not touch them, so the value changed above is
    // put back here.
    defaults.setInteger(QStringLiteral("skipForwardsInterval"), 30);
}

// Follows one server session from the play request to the close. The start time 4.0 lies in track
// 1, so the run covers a start in the middle of the item, one change of track and the end: about 5
// s of sound.
void TestAudioPlayer::streamsASessionThroughItsTracksToTheEnd()
{
    const QString id = QStringLiteral("book-s");
    PlaybackTest::serveItem(m_server, id, std::nullopt, QStringLiteral("sess-s"), bookTracks(), bookChapters(), 4.0);
    NotificationCounter startStop(AudioPlayer::startStopNotification);
    auto &player = AudioPlayer::shared();
    TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(id)));

    const auto play = requestsTo(m_server, "POST", QStringLiteral("/api/items/book-s/play"));
    QCOMPARE(play.size(), 1);
    QVERIFY(player.item());
    QCOMPARE(player.item()->id(), id);
    QCOMPARE(player.playbackReporter()->playbackSessionId(), std::optional<QString>(QStringLiteral("sess-s")));
    // The item and the session are there as soon as the start has finished, but the active track
    // may only be relied on once the queue has been built.
    QTRY_VERIFY(settled());
    QCOMPARE(player.activeAudioTrackIndex(), std::optional<qint64>(1));
    QVERIFY(player.playing());
    // More than the start time, so this passes only when audio really advances and not merely
    // because the target was set.
    QTRY_VERIFY(player.getCurrentTime() > 4.2);
    // The start time's track and the one after it, streamed with the token as a query item.
    const auto files = requestsTo(m_server, "GET", QStringLiteral("/api/items/book-s/file/"));
    // The first file asked for is number 1. Had the player begun at track 0 and moved on from
    // there, the first request would be for file/0.
    QVERIFY(!files.isEmpty());
    QCOMPARE(files.first().path, QStringLiteral("/api/items/book-s/file/1"));
    QCOMPARE(files.first().queryValue(QStringLiteral("token")), std::optional<QString>(PlaybackTest::token));
    QCOMPARE(player.queuePlayer().items().size(), 2);

    // The second track plays out into the third, which plays out to the end of the item.
    QTRY_COMPARE(player.activeAudioTrackIndex(), std::optional<qint64>(2));
    // The last track alone takes 3 s and its end must then be noticed, so the wait gets 8 s in
    // place of Qt's usual 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!player.item(), 8000);
    QTRY_COMPARE(startStop.count, 2);
    QVERIFY(!Platform::AudioSession::shared().isActive());
    QVERIFY(NowPlayingCenter::defaultCenter().nowPlayingInfo().isEmpty());
    const auto closes = requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-s/close"));
    // The close is sent after the item has already gone from the player, so it has to be waited
    // for.
    QTRY_COMPARE(requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-s/close")).size(), 1);
    const auto close = body(requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-s/close")).first());
    // The position closed with is the full 3 + 3 + 3 = 9 s. QCOMPARE allows doubles only a tiny
    // relative difference, so a last position from mpv that was some milliseconds short would fail
    // here.
    QCOMPARE(close.value(QStringLiteral("currentTime")).toDouble(), 9.0);
    QCOMPARE(close.value(QStringLiteral("duration")).toDouble(), 9.0);
    // Listening time counts from the previous report and not from the start, so the close holds
    // only the last stretch. That is why the check is a lower bound and not the whole 5 s.
    QVERIFY(close.value(QStringLiteral("timeListened")).toDouble() > 1.0);
    const auto record = OfflineManager::shared().progressEntityForItem(id);
    QVERIFY(record);
    // The record turns to localSynced once the server has accepted the report, which may be after
    // the item is gone. Its progress is 9 / 9 = 1.0.
    QTRY_COMPARE(record->progressType(), ProgressType::localSynced);
    QCOMPARE(record->progress(), 1.0);
}

// Walks through the cases of a seek on one playing item: inside the current track, into another
// one, below zero, to a value that is no number, and to the end. Each step relies on the place and
// the paused state the one before it left.
void TestAudioPlayer::seeksWithinAndAcrossTracks()
{
    auto &player = AudioPlayer::shared();
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this](const TestSupport::RecordedRequest &r) {
        // The last path segment is the track index: a request for .../file/2 answers with
        // bookTracks()[2], which is c.wav.
        return FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav");
    });
    startDirect(PlaybackTest::audiobook(QStringLiteral("book-k")), 0);
    QTRY_VERIFY(settled());
    QCOMPARE(player.activeAudioTrackIndex(), std::optional<qint64>(0));
    QTRY_VERIFY(player.getCurrentTime() > 0.2);

    // Within the track: the queue stays as it is.
    const auto first = player.queuePlayer().currentItem();
    player.seek(2.0, false);
    // Checked without waiting: 2.0 is still inside track 0 (0 to 3 s), so no rebuild may have
    // begun, and the queue must still hold the very same player item.
    QVERIFY(settled());
    QCOMPARE(player.queuePlayer().currentItem(), first);
    QTRY_VERIFY(player.getCurrentTime() >= 2.0);
    QVERIFY(player.playing());

    // Into another track while paused: it ends paused.
    player.setPlaying(false);
    // 7.0 is in track 2, so the queue must be rebuilt. While that is pending the player answers
    // with the target itself, since mpv's own position still belongs to the old track.
    player.seek(7.0, false);
    QVERIFY(player.rebuildPending());
    QCOMPARE(player.getCurrentTime(), 7.0);
    QTRY_VERIFY(settled());
    QCOMPARE(player.activeAudioTrackIndex(), std::optional<qint64>(2));
    QVERIFY(!player.playing());
    // (With the null output, mpv settles up to 0.2 s short of a seek made after a pause.)
    QVERIFY2(qAbs(player.getCurrentTime() - 7.0) < 0.3, qPrintable(QString::number(player.getCurrentTime())));
    // Track 2 is the last one, so nothing follows it in the queue.
    QCOMPARE(player.queuePlayer().items().size(), 1);

    // Below 0 is 0; a chapter-relative seek without chapters is a plain one.
    player.seek(-5, true);
    // The -5 becomes 0, which is in track 0, and the queue is built anew with all three tracks
    // although it held just the last one before.
    QTRY_VERIFY(settled());
    QCOMPARE(player.activeAudioTrackIndex(), std::optional<qint64>(0));
    QVERIFY(qAbs(player.getCurrentTime()) < 0.01);
    QCOMPARE(player.queuePlayer().items().size(), 3);

    // A time that is no number moves nothing.
    m_log->clear();
    // NaN compares false with any number, so neither a test for "below 0" nor one for "past the
    // end" catches it. It has to be refused on its own, with a critical log line and with the
    // active track left as it was.
    player.seek(std::nan(""), false);
    QVERIFY(m_log->contains(QStringLiteral("io.qvb.hearthlark.AudioPlayer"), QtCriticalMsg,
                            QStringLiteral("Seek to position outside of range")));
    QCOMPARE(player.activeAudioTrackIndex(), std::optional<qint64>(0));

    // The end of the item: the final position is reported and the player stops.
    NotificationCounter startStop(AudioPlayer::startStopNotification);
    // Taken before the seek, because the stop that the seek causes makes the player let go of its
    // reporter.
    const std::weak_ptr<PlaybackReporter> reporter = player.playbackReporter();
    // 9.0 is exactly the item's duration and counts as finished. The player has stopped by the
    // time seek() returns, so the item is checked without a wait.
    player.seek(9.0, false);
    QVERIFY(!player.item());
    QTRY_COMPARE(startStop.count, 1);
    // The close follows the reports still under way.
    QTRY_VERIFY(reporter.expired());
    QTRY_COMPARE(PlaybackReporter::closingsInFlight(), 0);
    // Earlier seeks and pauses reported their own places, so the last request is the one to look
    // at. The waits above make sure that it has been sent by now.
    QCOMPARE(body(requestsTo(m_server, "PATCH", QStringLiteral("/api/me/progress/book-k")).last())
                 .value(QStringLiteral("currentTime"))
                 .toDouble(),
             9.0);
}

// A seek that arrives while the queue is still being rebuilt must replace the earlier target and
// not mix with it, and a new item must put an end to a rebuild of the old one.
void TestAudioPlayer::rebuildsDoNotOverlap()
{
    auto &player = AudioPlayer::shared();
    // Slow answers, so that the rebuilds overlap for sure.
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this](const TestSupport::RecordedRequest &r) {
        return FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav")
            .withDelay(std::chrono::milliseconds(150));
    });
    // The start and both seeks run without the event loop in between, so none of the rebuilds can
    // finish before the next is asked for. The targets are 0 in track 0, 4.0 in track 1 and 7.5 in
    // track 2; only the last may remain.
    startDirect(PlaybackTest::audiobook(QStringLiteral("book-o")), 0);
    player.seek(4.0, false);
    player.seek(7.5, false);
    QCOMPARE(player.getCurrentTime(), 7.5);
    QTRY_VERIFY(settled());
    QCOMPARE(player.activeAudioTrackIndex(), std::optional<qint64>(2));
    // Still playing: the second seek keeps what the first was to end in.
    QVERIFY(player.playing());
    QTRY_VERIFY(player.getCurrentTime() > 7.5);
    // A queue with a single item shows that it was built for 7.5. Had the rebuild for 4.0 added
    // its tracks as well, there would be more.
    QCOMPARE(player.queuePlayer().items().size(), 1);

    // A new item while a rebuild waits: the old rebuild gives up.
    player.seek(1.0, false);
    // 1.0 is in track 0, which is no longer in the queue, so this seek needs a rebuild and leaves
    // one pending for the new start to interrupt.
    QVERIFY(player.rebuildPending());
    const auto other = PlaybackTest::audiobook(QStringLiteral("book-o2"), QStringLiteral("Other"));
    startDirect(other, 3.5);
    QTRY_VERIFY(settled());
    // Twice the 150 ms by which the server delays its answers. An old rebuild that had not given
    // up would have had time to change the queue or the position by now.
    QTest::qWait(300);
    QCOMPARE(player.item(), PlayableItemPtr(other));
    QCOMPARE(player.activeAudioTrackIndex(), std::optional<qint64>(1));
    // The start at 3.5 queues tracks 1 and 2. The position must also stay below 6.0, which is
    // still inside track 1.
    QCOMPARE(player.queuePlayer().items().size(), 2);
    QVERIFY(player.getCurrentTime() >= 3.5 && player.getCurrentTime() < 6.0);
}

// Between a seek and the end of its rebuild the real position is of no use to anyone. The 300 ms
// delay keeps that gap open long enough to pause in the middle of it and to look at what is
// published, sent and stored.
void TestAudioPlayer::pendingRebuildReportsTheTarget()
{
    auto &player = AudioPlayer::shared();
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this](const TestSupport::RecordedRequest &r) {
        return FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav")
            .withDelay(std::chrono::milliseconds(300));
    });
    const auto item = PlaybackTest::audiobook(QStringLiteral("book-p"));
    // With a session id the reports go to that session's sync address, where they can be told
    // apart and counted.
    startDirect(item, 1.0, std::make_shared<PlaybackReporter>(item->id(), std::nullopt, QStringLiteral("sess-p")));
    QTRY_VERIFY(settled());
    QTRY_VERIFY(player.getCurrentTime() > 1.2);
    // Drops the reports made so far, so that the first sync found below is one made after the seek
    // and its position can be compared with 7.0.
    m_server.clearRequests();

    player.seek(7.0, false);
    // The pause while the queue is rebuilt: the server, the store and the desktop get the target.
    player.setPlaying(false);
    QCOMPARE(NowPlayingCenter::defaultCenter().nowPlayingInfo().value(NowPlayingCenter::elapsedPlaybackTimeKey).toDouble(), 7.0);
    QTRY_COMPARE(requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-p/sync")).size(), 1);
    QCOMPARE(body(requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-p/sync")).first())
                 .value(QStringLiteral("currentTime"))
                 .toDouble(),
             7.0);
    QTRY_VERIFY(OfflineManager::shared().progressEntityForItem(item->id()));
    QTRY_COMPARE(OfflineManager::shared().progressEntityForItem(item->id())->currentTime(), 7.0);
    QTRY_VERIFY(settled());
    // The pause asked for during the rebuild holds after it, at the target (which mpv, with the
    // null output paused, reports up to 0.2 s short at the moment the seek is done).
    QVERIFY(!player.playing());
    QVERIFY2(qAbs(player.getCurrentTime() - 7.0) < 0.01, qPrintable(QString::number(player.getCurrentTime())));
}

// The progress column is a fraction of the 9 s book, with a negative value for no record at all;
// start is the expected position in seconds. Half way gives 0.5 * 9 = 4.5. The finished episode
// has its record at 9 of 9, yet is expected at 0 and not at the end.
void TestAudioPlayer::downloadedItemPlaysFromItsFiles_data()
{
    QTest::addColumn<bool>("isEpisode");
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("start");
    QTest::newRow("audiobook half way") << false << 0.5 << 4.5;
    QTest::newRow("finished episode from the start") << true << 1.0 << 0.0;
    QTest::newRow("audiobook without record") << false << -1.0 << 0.0;
}

// With all its files in place an item plays without the server. No play route is set up here, and
// the last checks make sure that nothing under /api/items/ was asked for.
void TestAudioPlayer::downloadedItemPlaysFromItsFiles()
{
    QFETCH(bool, isEpisode);
    QFETCH(double, progress);
    QFETCH(double, start);
    auto &player = AudioPlayer::shared();
    const QString id = isEpisode ? QStringLiteral("ep-d") : QStringLiteral("book-d");
    PlaybackTest::storeDownload(id, bookTracks(), isEpisode ? OfflineTrack::ParentType::episode : OfflineTrack::ParentType::audiobook);
    // Stored with the second chapter first. The player has to bring them into order of time, as
    // the check for "One" at the front shows.
    OfflineManager::shared().storeChapters({{1, 3, 6, QStringLiteral("Two")}, {0, 0, 3, QStringLiteral("One")}}, id);
    // An audiobook's record carries the book's id alone, while an episode's is filed under its
    // podcast with the episode id beside it. The stored place is progress * 9 of 9 s.
    if (progress >= 0)
        OfflineTest::makeProgress(QStringLiteral("tmp_") + id, isEpisode ? QStringLiteral("pod-d") : id,
                                  isEpisode ? std::optional<QString>(id) : std::nullopt, ProgressType::localSynced,
                                  progress * 9, 9);
    const PlayableItemPtr item = isEpisode ? PlayableItemPtr(PlaybackTest::episode(id, QStringLiteral("pod-d")))
                                           : PlayableItemPtr(PlaybackTest::audiobook(id));
    TestSupport::waitFor(startPlaybackTask(item));
    QTRY_VERIFY(settled());
    QCOMPARE(player.item(), item);
    QCOMPARE(player.chapters().size(), 2);
    QCOMPARE(player.chapters().first().title, QStringLiteral("One"));
    // The upper bound leaves room for what was played between the start and this check; the lower
    // one allows for mpv landing slightly before the target.
    QVERIFY2(player.getCurrentTime() >= start - 0.01 && player.getCurrentTime() < start + 0.5,
             qPrintable(QString::number(player.getCurrentTime())));
    // Without a play request there is no server session, so the reporter has no session id to
    // report to.
    QCOMPARE(player.playbackReporter()->playbackSessionId(), std::nullopt);
    QCOMPARE(player.playbackReporter()->itemId(), isEpisode ? QStringLiteral("pod-d") : id);
    for (const QString &url : queuedUrls())
        QVERIFY2(url.startsWith(QLatin1String("file:")), qPrintable(url));
    // Waits for audio from the files before counting requests, so the two checks below cover the
    // beginning of playback as well as the start itself.
    QTRY_VERIFY(player.getCurrentTime() > start + 0.2);
    // No server session, no stream.
    QCOMPARE(requestsTo(m_server, "POST", QStringLiteral("/api/items/")).size(), 0);
    QCOMPARE(requestsTo(m_server, "GET", QStringLiteral("/api/items/")).size(), 0);
}

// The choice between file and stream is made for each track, not for the item. Here one book has a
// usable file, one still on its way and one that is recorded but missing, so the queue has to mix
// both kinds of address.
void TestAudioPlayer::onlyFinishedFilesPlayLocally()
{
    auto &player = AudioPlayer::shared();
    const QString id = QStringLiteral("book-w");
    const auto tracks = bookTracks();
    PlaybackTest::serveItem(m_server, id, std::nullopt, QStringLiteral("sess-w"), tracks, bookChapters(), 0);
    // Track 0 in place; track 1 still on its way (its partial file is there); track 2 recorded
    // as finished but its file is gone.
    PlaybackTest::storeDownload(id, {tracks[0]}, OfflineTrack::ParentType::audiobook);
    PlaybackTest::storeDownload(id, {tracks[1]}, OfflineTrack::ParentType::audiobook, true, 77);
    PlaybackTest::storeDownload(id, {tracks[2]}, OfflineTrack::ParentType::audiobook, false);
    // A single unfinished track keeps the whole item at "working". It does not count as
    // downloaded, and the start below has to open a server session.
    QCOMPARE(OfflineManager::shared().offlineStatus(id), OfflineStatus::working);

    TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(id)));
    QCOMPARE(requestsTo(m_server, "POST", QStringLiteral("/api/items/book-w/play")).size(), 1);
    QTRY_VERIFY(settled());
    const QStringList urls = queuedUrls();
    // Three entries in track order: the first from disk, the other two from the server with the
    // token in the address. Neither the partial file of track 1 nor the record of track 2 may lead
    // to a local address.
    QCOMPARE(urls.size(), 3);
    QVERIFY2(urls[0].startsWith(QLatin1String("file:")), qPrintable(urls[0]));
    QVERIFY2(urls[1].startsWith(m_server.url().toString() + QStringLiteral("/api/items/book-w/file/1?token=")), qPrintable(urls[1]));
    QVERIFY2(urls[2].startsWith(m_server.url().toString() + QStringLiteral("/api/items/book-w/file/2?token=")), qPrintable(urls[2]));
    QVERIFY(player.playing());
}

// An episode is addressed by two ids. The play request names the podcast first and the episode
// last, as in /api/items/pod-1/play/ep-1, and the reporter keeps the podcast as its item id with
// the episode beside it.
void TestAudioPlayer::episodeSessionUsesPodcastAndEpisode()
{
    auto &player = AudioPlayer::shared();
    PlaybackTest::serveItem(m_server, QStringLiteral("pod-1"), QStringLiteral("ep-1"), QStringLiteral("sess-e"),
                            {bookTracks()[0]}, {}, 0);
    const auto item = PlaybackTest::episode(QStringLiteral("ep-1"), QStringLiteral("pod-1"), 3);
    TestSupport::waitFor(startPlaybackTask(item));
    QCOMPARE(requestsTo(m_server, "POST", QStringLiteral("/api/items/pod-1/play/ep-1")).size(), 1);
    // This shared pointer ends with the function, and so before cleanup() waits for the reporter
    // to expire. Kept any longer, it would make that wait fail.
    const auto reporter = player.playbackReporter();
    QVERIFY(reporter);
    QCOMPARE(reporter->itemId(), QStringLiteral("pod-1"));
    QCOMPARE(reporter->episodeId(), std::optional<QString>(QStringLiteral("ep-1")));
    QCOMPARE(reporter->playbackSessionId(), std::optional<QString>(QStringLiteral("sess-e")));
    // A one-track item has the duration of its player item once it has opened.
    QTRY_VERIFY(player.getDuration() > 2.9);
    // The duration is now the one measured from the opened file and not an exact 3, so it is held
    // between two bounds.
    QVERIFY(player.getDuration() < 3.1);
    // The reports of the first second carry the session.
    QTRY_VERIFY(!requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-e/sync")).isEmpty());
    // The local record is looked up by the episode's id here, not by the podcast's.
    QTRY_VERIFY(OfflineManager::shared().progressEntityForEpisode(QStringLiteral("ep-1")));
}

// A start that the server refuses must not disturb what is already playing: the old item stays,
// goes on playing, and no notification of a start or stop is posted.
void TestAudioPlayer::failedStartLeavesPlaybackAlone()
{
    auto &player = AudioPlayer::shared();
    PlaybackTest::serveItem(m_server, QStringLiteral("book-f1"), std::nullopt, QStringLiteral("sess-f1"), bookTracks(), {}, 0);
    m_server.route("POST", QStringLiteral("/api/items/book-f2/play"), FakeResponse::text("Internal", 500));
    const auto first = PlaybackTest::audiobook(QStringLiteral("book-f1"));
    TestSupport::waitFor(startPlaybackTask(first));
    QTRY_VERIFY(settled());
    // Notifications are posted and arrive later through the event loop. Those of the first start
    // are let through before the counter exists, otherwise they would be counted against the
    // second.
    QTest::qWait(20);
    NotificationCounter startStop(AudioPlayer::startStopNotification);
    TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(QStringLiteral("book-f2"))));
    // Gives a wrongly posted notification time to arrive; checking at once would find 0 in any
    // case.
    QTest::qWait(50);
    QCOMPARE(startStop.count, 0);
    QCOMPARE(player.item(), PlayableItemPtr(first));
    QVERIFY(player.playing());
}

// Two starts overlap and their answers come back in the opposite order. What decides is the order
// of the requests, so the late answer for the first book must not push out the second.
void TestAudioPlayer::lastRequestedStartWins()
{
    auto &player = AudioPlayer::shared();
    PlaybackTest::serveItem(m_server, QStringLiteral("book-l1"), std::nullopt, QStringLiteral("sess-l1"), bookTracks(), {}, 0);
    PlaybackTest::serveItem(m_server, QStringLiteral("book-l2"), std::nullopt, QStringLiteral("sess-l2"), bookTracks(), {}, 0);
    // The first one asked for answers last.
    m_server.route("POST", QStringLiteral("/api/items/book-l1/play"),
                   FakeResponse::json(PlaybackTest::sessionAnswer(QStringLiteral("book-l1"), QStringLiteral("sess-l1"),
                                                                  bookTracks(), {}, 0))
                       .withDelay(std::chrono::milliseconds(300)));
    // Kept without waiting for it, so the second request goes out while this one is held back for
    // 300 ms. The route set just above takes the place of the immediate answer that serveItem()
    // had given this book.
    auto slow = startPlaybackTask(PlaybackTest::audiobook(QStringLiteral("book-l1")));
    TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(QStringLiteral("book-l2"))));
    // Waits until the slow start has had its answer as well. Without this the check below would
    // run before the first book had any chance to take over. The task cannot be copied, so it is
    // moved into the wait.
    TestSupport::waitFor(std::move(slow));
    QCOMPARE(player.item()->id(), QStringLiteral("book-l2"));
}

// A start without tracks is turned down before it does anything, so that not even the stop that
// precedes a normal start is announced. The short wait is there because a notification would
// arrive later.
void TestAudioPlayer::emptyTrackListChangesNothing()
{
    auto &player = AudioPlayer::shared();
    NotificationCounter startStop(AudioPlayer::startStopNotification);
    const auto reporter = std::make_shared<PlaybackReporter>(QStringLiteral("x"), std::nullopt, std::nullopt);
    player.startPlayback(PlaybackTest::audiobook(QStringLiteral("x")), {}, {}, 0, reporter);
    QVERIFY(!player.item());
    QTest::qWait(20);
    QCOMPARE(startStop.count, 0);
}

// 12 lies past the end of the 9 s item. The checks right after the start do not wait, because the
// player has to be stopped by the time startPlayback() returns. No audio route is set up, as
// nothing has to be opened.
void TestAudioPlayer::startAtTheEndStops()
{
    auto &player = AudioPlayer::shared();
    NotificationCounter startStop(AudioPlayer::startStopNotification);
    startDirect(PlaybackTest::audiobook(QStringLiteral("book-e")), 12);
    QVERIFY(!player.item());
    QVERIFY(!player.rebuildPending());
    QVERIFY(player.queuePlayer().items().isEmpty());
    // Stopped, not a ghost that plays on without an item.
    QVERIFY(!player.playing());
    QVERIFY(!player.playbackReporter());
    QCOMPARE(NowPlayingCenter::defaultCenter().playbackState(), NowPlayingCenter::PlaybackState::stopped);
    // The stop before the start and the one inside it; the start itself never happened.
    QTRY_COMPARE(startStop.count, 2);
    // QTRY_COMPARE is content as soon as the count reaches 2. The second look after 100 ms catches
    // a start announced late, or a playback state that changes afterwards.
    QTest::qWait(100);
    QCOMPARE(startStop.count, 2);
    QCOMPARE(NowPlayingCenter::defaultCenter().playbackState(), NowPlayingCenter::PlaybackState::stopped);
}

// The failure column names what the test breaks, with an empty string for nothing at all. That
// first row proves that the same setup does start when it is left alone, so the other rows fail
// for the reason they name.
void TestAudioPlayer::failedStartLeavesThePlayerStopped_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("starts");
    QTest::newRow("audio that plays") << QString() << true;
    QTest::newRow("start past the end") << QStringLiteral("past the end") << false;
    QTest::newRow("tracks without duration") << QStringLiteral("no durations") << false;
    QTest::newRow("audio missing") << QStringLiteral("404") << false;
    QTest::newRow("connection cut") << QStringLiteral("hang up") << false;
    QTest::newRow("audio stalled") << QStringLiteral("stall") << false;
}

void TestAudioPlayer::failedStartLeavesThePlayerStopped()
{
    // A play request succeeds only once audio plays; a failed one leaves nothing playing.
    QFETCH(QString, failure);
    QFETCH(bool, starts);
    auto &player = AudioPlayer::shared();
    QList<Track> tracks = bookTracks();
    // Tracks with offset 0 and duration 0 add up to an item of 0 s, so even the start time of 1
    // that the server gives lies beyond its end.
    if (failure == QLatin1String("no durations")) {
        for (Track &track : tracks)
            track = Track{track.index, 0, 0, track.file};
    }
    const QString id = QStringLiteral("book-g");
    // The start time comes from the server's answer: 12 is past the 9 s of the book, while 1 is an
    // ordinary place in track 0. The routes below are added after this call and so take over from
    // the file routes it made.
    PlaybackTest::serveItem(m_server, id, std::nullopt, QStringLiteral("sess-g"), tracks, {},
                            failure == QLatin1String("past the end") ? 12 : 1);
    if (failure == QLatin1String("404"))
        m_server.routePrefix("GET", QStringLiteral("/api/items/book-g/file/"), FakeResponse::text("Not Found", 404));
    else if (failure == QLatin1String("hang up"))
        m_server.routePrefix("GET", QStringLiteral("/api/items/book-g/file/"), FakeResponse::hangUp());
    else if (failure == QLatin1String("stall"))
        m_server.routePrefix("GET", QStringLiteral("/api/items/book-g/file/"), FakeResponse::stall());

    // Two limits are at work. The start itself gives up after 1.5 s without audio, which is what
    // ends the stalled row, since that server never answers. The 10 s only keep the test from
    // hanging should the start not return.
    const bool started = TestSupport::waitFor(
        startPlaybackTask(PlaybackTest::audiobook(id), std::chrono::milliseconds(1500)), std::chrono::seconds(10));
    QCOMPARE(started, starts);
    if (starts) {
        QVERIFY(player.playing());
        // The position is close to the start time of 1, slightly less being allowed because mpv
        // may settle short of its target.
        QVERIFY(player.getCurrentTime() >= 0.9);
        return;
    }
    // A retry or a late step of the failed start would show itself in this time. Only then is the
    // player checked for having nothing left: no item, queue, reporter or now-playing information.
    QTest::qWait(300);
    QVERIFY(!player.item());
    QVERIFY(!player.playing());
    QVERIFY(player.queuePlayer().items().isEmpty());
    QVERIFY(!player.playbackReporter());
    QCOMPARE(NowPlayingCenter::defaultCenter().playbackState(), NowPlayingCenter::PlaybackState::stopped);
    QVERIFY(NowPlayingCenter::defaultCenter().nowPlayingInfo().isEmpty());
}

void TestAudioPlayer::switchClosesBeforeTheNextSessionOpens()
{
    // The server closes a device's open session at its last sync when the device opens the next
    // one: the app's close of the playing item must reach it first.
    auto &player = AudioPlayer::shared();
    // Keeps progress and sessions on top of the plain server, so the test can ask what the server
    // would hold after the reports and not just what was sent to it.
    TestSupport::FakeProgressServer server(m_server);
    PlaybackTest::serveSessions(server, m_server, {QStringLiteral("book-a"), QStringLiteral("book-b")}, bookTracks());
    QVERIFY(TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(QStringLiteral("book-a")))));
    // Read while book-a is playing; after the switch the player's reporter belongs to book-b.
    const QString first = *player.playbackReporter()->playbackSessionId();
    // The report of the first second went out; then A plays on past it.
    QTRY_VERIFY(server.progress(QStringLiteral("book-a")));
    // Moving past the first report matters: if the close were lost, the server would still hold
    // that earlier place, and the comparison with switchedAt would show it.
    QTRY_VERIFY(player.getCurrentTime() > 1.5);
    const double switchedAt = player.getCurrentTime();

    QVERIFY(TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(QStringLiteral("book-b")))));
    QCOMPARE(player.item()->id(), QStringLiteral("book-b"));
    // A's close (at where it was) came before B's session, and the server took it.
    const auto lines = [this] {
        // Gathers the opening and closing requests alone, in the order the server received them.
        // Syncs and file requests are left out, since their number depends on timing.
        QStringList out;
        for (const auto &request : m_server.requests()) {
            if (request.path.endsWith(QLatin1String("/close")) || request.path.endsWith(QLatin1String("/play")))
                out.append(request.path);
        }
        return out;
    }();
    QCOMPARE(lines, (QStringList{QStringLiteral("/api/items/book-a/play"), QStringLiteral("/api/session/") + first + QStringLiteral("/close"),
                                 QStringLiteral("/api/items/book-b/play")}));
    // The kept place must be at or after the position read before the switch, and less than 1 s
    // later, since playback went on while the switch was being made.
    const double kept = server.progress(QStringLiteral("book-a"))->currentTime;
    QVERIFY2(kept >= switchedAt && kept < switchedAt + 1, qPrintable(QString::number(kept)));
    const auto record = OfflineManager::shared().progressEntityForItem(QStringLiteral("book-a"));
    QVERIFY(record);
    // The local record has to follow as well, otherwise the next start of book-a on this device
    // could begin at the older place.
    QVERIFY(record->currentTime() >= switchedAt);
    // The one session left is that of book-b: the first was closed and no extra one was opened on
    // the way.
    QCOMPARE(server.openSessions().size(), 1);
}

// A paused playback goes on (play, or a play request for the same book) or closes (another book
// starts) only after a look at the server's progress: when another device has listened since the
// pause's report, the app goes on from there, and nothing older reaches the server.
void TestAudioPlayer::pausedPlaybackReadsTheServerFirst_data()
{
    // serverHolds says what the server answers when asked for the progress: a later record, an
    // earlier one, a 404, or nothing at all ("late"). The action is how the paused playback ends
    // its pause. fromServer tells which place must win, the server's or the one where it was
    // paused.
    QTest::addColumn<QString>("serverHolds");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("fromServer");
    QTest::newRow("play, newer on the server") << QStringLiteral("newer") << QStringLiteral("play") << true;
    QTest::newRow("play, older on the server") << QStringLiteral("older") << QStringLiteral("play") << false;
    QTest::newRow("play, none on the server") << QStringLiteral("none") << QStringLiteral("play") << false;
    QTest::newRow("play, server late") << QStringLiteral("late") << QStringLiteral("play") << false;
    QTest::newRow("play request, newer on the server") << QStringLiteral("newer") << QStringLiteral("request") << true;
    QTest::newRow("close, newer on the server") << QStringLiteral("newer") << QStringLiteral("close") << true;
    QTest::newRow("close, server late") << QStringLiteral("late") << QStringLiteral("close") << false;
}

void TestAudioPlayer::pausedPlaybackReadsTheServerFirst()
{
    QFETCH(QString, serverHolds);
    QFETCH(QString, action);
    QFETCH(bool, fromServer);
    auto &player = AudioPlayer::shared();
    TestSupport::FakeProgressServer server(m_server);
    const QString id = QStringLiteral("book-r1");
    PlaybackTest::serveSessions(server, m_server, {id, QStringLiteral("book-r2")}, bookTracks());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    TestSupport::FakeProgressServer::Progress earlier{{}, id, std::nullopt, 9, 2, 2.0 / 9, false, now - 3'600'000, now - 7'200'000};
    // The server first knows the book at 2 s of 9, updated an hour ago and begun two hours ago.
    // Playback therefore starts at 2, and the pause's report is recognised by an update time later
    // than this one.
    server.setProgress(earlier);
    const auto book = PlaybackTest::audiobook(id);
    QVERIFY(TestSupport::waitFor(startPlaybackTask(book)));
    QTRY_VERIFY(settled());
    player.setPlaying(false);
    // The pause's report has reached the server.
    QTRY_VERIFY(server.progress(id)->lastUpdate > earlier.lastUpdate);
    QTRY_COMPARE(OfflineManager::shared().progressEntityForItem(id)->progressType(), ProgressType::localSynced);
    // Taken once the pause has been reported and its record is synced; this is the place to go on
    // from when the server has nothing newer.
    const double pausedAt = player.getCurrentTime();
    // Update times are in milliseconds. The gap makes the other device's record, stamped next,
    // definitely later than the pause's report; with an equal time "newer" would not be certain.
    QTest::qWait(5);

    // Meanwhile on the server.
    TestSupport::FakeProgressServer::Progress other{{}, id, std::nullopt, 9, 6.5, 6.5 / 9, false,
                                                    QDateTime::currentMSecsSinceEpoch(), earlier.startedAt};
    const QString progressPath = QStringLiteral("/api/me/progress/") + id;
    if (serverHolds == QLatin1String("newer")) {
        server.setProgress(other);
    } else if (serverHolds == QLatin1String("older")) {
        // One minute before the test began: later than the hour-old record but earlier than the
        // pause's report, so its 6.5 s must not be taken.
        other.lastUpdate = now - 60'000;
        server.setProgress(other);
    } else if (serverHolds == QLatin1String("none")) {
        m_server.route("GET", progressPath, FakeResponse::text("Not Found", 404));
    } else {
        // A server that never answers this question. The player has to stop waiting by itself and
        // go on from where it was paused.
        m_server.route("GET", progressPath, FakeResponse::stall());
    }
    // With a newer record that is 6.5, in track 2, so going on also means changing tracks. In the
    // other rows it is the paused position, a little past 2.
    const double expected = fromServer ? other.currentTime : pausedAt;
    // Used as a prefix, so it matches the session's sync as well as its close. It is read now
    // because the close row replaces the reporter that knows the id.
    const QString session = QStringLiteral("/api/session/") + *player.playbackReporter()->playbackSessionId();
    m_server.clearRequests();

    QElapsedTimer elapsed;
    elapsed.start();
    if (action == QLatin1String("play")) {
        // Two states are told apart from here on: playingState() is what the user is shown and is
        // true at once, while playing() turns true only when playback goes on after the server was
        // asked or the wait was given up. The 3.5 s limit also holds for the row where no answer
        // comes.
        player.resume();
        // Shown as playing while the server is asked.
        QVERIFY(player.playingState());
        QTRY_VERIFY(player.playing());
        QVERIFY2(elapsed.elapsed() < 3500, qPrintable(QString::number(elapsed.elapsed())));
    } else if (action == QLatin1String("request")) {
        // A second object with the same id. The player must recognise the book and keep the one it
        // has, which is why the comparison below is with the first object.
        QVERIFY(TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(id))));
        // The same playback plays on: no new session.
        QCOMPARE(player.item(), PlayableItemPtr(book));
        QVERIFY(requestsTo(m_server, "POST", QStringLiteral("/api/items/")).isEmpty());
    } else {
        QVERIFY(TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(QStringLiteral("book-r2")))));
    }
    // What the paused playback's session told the server.
    const auto closes = [this, &session] { return requestsTo(m_server, "POST", session); };
    if (action == QLatin1String("close")) {
        // One request in all from the old session, and it is the close. A sync before it would
        // have sent the paused place although another device had moved on.
        QCOMPARE(closes().size(), 1);
        QVERIFY(closes().first().path.endsWith(QLatin1String("/close")));
        // (Paused, mpv may still move the position by a few milliseconds.)
        const double closedAt = body(closes().first()).value(QStringLiteral("currentTime")).toDouble();
        QVERIFY2(qAbs(closedAt - expected) < 0.1, qPrintable(QString::number(closedAt)));
        // The local record takes over the same place, so a later start of this book begins there
        // too.
        QTRY_VERIFY(qAbs(OfflineManager::shared().progressEntityForItem(id)->currentTime() - expected) < 0.1);
    } else {
        QTRY_VERIFY(settled());
        const double at = player.getCurrentTime();
        // Slightly below the target is allowed for mpv's inexact seeks, and up to 1 s above for
        // what has been played since.
        QVERIFY2(at >= expected - 0.05 && at < expected + 1, qPrintable(QString::number(at)));
        // A pause sends a report, so the loop below has at least one position to check.
        player.setPlaying(false);
        QTRY_VERIFY(!closes().isEmpty());
    }
    // Nothing older than where playback went on from reached the server.
    for (const auto &sent : closes())
        QVERIFY2(body(sent).value(QStringLiteral("currentTime")).toDouble() >= expected - 0.1,
                 qPrintable(QString::fromUtf8(sent.body)));
    // The server's own record may not have gone back either, whatever the order in which the
    // requests arrived.
    QTRY_VERIFY(server.progress(id)->currentTime >= expected - 0.1);
}

// An app started offline syncs as soon as the server can be reached again (a probe, or any
// request answered), before any report of its own, and a playback started meanwhile moves to the
// newer place that brings.
void TestAudioPlayer::serverComingBackDuringARun_data()
{
    QTest::addColumn<bool>("probe");
    QTest::newRow("a probe finds the server") << true;
    QTest::newRow("a request is answered") << false;
}

// Two records disagree: 7.5 s on the server, from ten minutes ago, and 1.5 s on this device, from
// an hour ago. Playback has to begin at the older place, since the server is away, and then move
// to the newer one without ever sending the older.
void TestAudioPlayer::serverComingBackDuringARun()
{
    QFETCH(bool, probe);
    auto &player = AudioPlayer::shared();
    auto &sync = ProgressSync::shared();
    // A probe every 300 ms finds the server quickly in the first row. In the second the interval
    // is an hour, so no probe can come in time, and the sync has to be set off by the answered
    // request.
    sync.setProbeInterval(probe ? std::chrono::milliseconds(300) : std::chrono::hours(1));
    TestSupport::FakeProgressServer server(m_server);
    server.install();
    m_server.route("GET", QStringLiteral("/ping"), FakeResponse::fixture(QStringLiteral("ping.json")));
    const QString id = QStringLiteral("book-o");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Another device listened to 7.5 s ten minutes ago; here the book is downloaded, at 1.5 s an
    // hour ago.
    server.setProgress({{}, id, std::nullopt, 9, 7.5, 7.5 / 9, false, now - 600'000, now - 7'200'000});
    PlaybackTest::storeDownload(id, bookTracks(), OfflineTrack::ParentType::audiobook);
    OfflineTest::makeProgress(QStringLiteral("tmp_") + id, id, std::nullopt, ProgressType::localSynced, 1.5, 9, now - 3'600'000);

    // The app starts while the server cannot be reached, and plays the download.
    const auto down = m_server.routeWhen([](const auto &) { return true; }, [](const auto &) { return FakeResponse::hangUp(); });
    // The route just above matches every request and hangs up, so this sync fails. The failed sync
    // stays owed, and that debt is what makes the app catch up once the server answers again.
    QVERIFY(!TestSupport::waitFor(sync.synchronise()));
    QVERIFY(sync.owed());
    // The start announces a seek of its own, to the place it begins at. For that reason the check
    // further down looks at the last signal and not at the number of them.
    QSignalSpy seeked(&player, &AudioPlayer::seeked);
    // Succeeds without the server because all three files are on disk.
    QVERIFY(TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(id))));
    QTRY_VERIFY(settled());
    // Began at 1.5 from the local record. At or beyond 7.5 would mean that the server's place had
    // been used before the server could be reached.
    QVERIFY2(player.getCurrentTime() < 2.5, qPrintable(QString::number(player.getCurrentTime())));

    // The server is back.
    m_server.removeRoute(down);
    // (A connection the server dropped while it was away may fail the first request.)
    const auto answered = [] {
        // The exception is turned into false, so that QTRY_VERIFY calls this again until a ping
        // gets through.
        try {
            TestSupport::waitFor(AudiobookshelfClient::shared().ping());
            return true;
        } catch (AudiobookshelfClientError) {
            return false;
        }
    };
    // In the probe row the test itself sends nothing; the app has to find the server alone.
    if (!probe)
        QTRY_VERIFY(answered());
    QTRY_VERIFY(!sync.owed());
    // The move is announced as a seek to exactly 7.5, and playback goes on across it.
    QTRY_VERIFY(!seeked.isEmpty() && seeked.last().first().toDouble() == 7.5);
    QVERIFY(player.playingState());
    player.setPlaying(false);
    const auto reports = [this, &id] { return requestsTo(m_server, "PATCH", QStringLiteral("/api/me/progress/") + id); };
    QTRY_VERIFY(!reports().isEmpty());
    // All reports for the book have to lie at or past 7.5. One near 1.5 would mean that the app
    // had reported before it synced, and the other device's progress would have been overwritten.
    for (const auto &sent : reports())
        QVERIFY2(body(sent).value(QStringLiteral("currentTime")).toDouble() >= 7.5, qPrintable(QString::fromUtf8(sent.body)));
    QVERIFY(server.progress(id)->currentTime >= 7.5);
    // ProgressSync is shared with the tests that follow, so neither the very short nor the very
    // long interval may stay.
    sync.setProbeInterval(std::chrono::seconds(30));
}

// The stream breaks off in the middle of a track. That must not be taken for the end of the track:
// no change to the next one, no stop, but a pause at the last place that was heard, with an error
// to show and a way to go on.
void TestAudioPlayer::streamCutMidPlayPausesWhereItWas()
{
    auto &player = AudioPlayer::shared();
    // About 1.5 s of the first track, then the network goes: every request fails until it is back.
    bool down = false;
    bool resumed = false;
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this, &down, &resumed](const TestSupport::RecordedRequest &r) {
        if (down)
            return FakeResponse::hangUp();
        auto file = FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav");
        // (The player asks for the stream's address first: only the transfer itself breaks off.)
        if (r.path.endsWith(QLatin1String("/0")) && !resumed && r.method == "GET") {
            // 44 bytes are the usual header of a PCM wav file and the 24000 after it are the
            // sound, so the transfer ends inside the 3 s of track 0. From then on "down" makes the
            // attempts to reconnect fail as well.
            file.droppingAfter(44 + 24000);
            down = true;
        }
        return file;
    });
    NotificationCounter playPause(AudioPlayer::playPauseNotification);
    const auto item = PlaybackTest::audiobook(QStringLiteral("book-c"));
    startDirect(item, 0);
    // (The network layer tries to reconnect for about 11 s first.)
    QTRY_VERIFY_WITH_TIMEOUT(player.playbackError().has_value(), 25000);
    QCOMPARE(*player.playbackError(), QStringLiteral("player.error.stream"));
    // Paused at the last good place, still holding the item, and everyone is told so.
    QCOMPARE(player.item(), PlayableItemPtr(item));
    QVERIFY(!player.playing());
    // Read once and compared several times below: the now-playing information, the report and the
    // position after a wait must all give this same value, because a paused player has no reason
    // to move.
    const double at = player.getCurrentTime();
    QVERIFY2(at > 0.5 && at < 1.7, qPrintable(QString::number(at))); // (mpv waits for its cache before the end)
    // Still the length of the whole item. The part that arrived before the break must not be taken
    // for the duration.
    QCOMPARE(player.getDuration(), 9.0);
    QCOMPARE(NowPlayingCenter::defaultCenter().playbackState(), NowPlayingCenter::PlaybackState::paused);
    QCOMPARE(NowPlayingCenter::defaultCenter().nowPlayingInfo().value(NowPlayingCenter::elapsedPlaybackTimeKey).toDouble(), at);
    QTRY_VERIFY(playPause.count >= 1);
    // The pause reported that place (and not the start of the next track).
    const auto lastReported = [this] {
        const auto sent = requestsTo(m_server, "PATCH", QStringLiteral("/api/me/progress/book-c"));
        // -1 stands for "nothing sent yet", a value no real position can equal, so the wait goes
        // on until a report is there.
        return sent.isEmpty() ? -1.0 : body(sent.last()).value(QStringLiteral("currentTime")).toDouble();
    };
    QTRY_COMPARE(lastReported(), at);
    // Half a second in which nothing may happen: the player must neither start again by itself nor
    // let the position drift.
    QTest::qWait(500);
    QVERIFY(!player.playing());
    QCOMPARE(player.getCurrentTime(), at);

    // The network is back: play goes on from there.
    down = false;
    resumed = true;
    // Playing again has to clear the error and build the queue anew, since the broken stream
    // cannot be continued.
    player.setPlaying(true);
    QTRY_VERIFY(settled());
    QVERIFY(!player.playbackError());
    QCOMPARE(player.activeAudioTrackIndex(), std::optional<qint64>(0));
    QTRY_VERIFY(player.playing());
    // Moves on from the old place, and the check after it rules out a jump ahead. For a break at
    // 1.2 the position must pass 1.5 and be below 3.2; a restart at 0 would have the wrong place
    // to begin with.
    QTRY_VERIFY(player.getCurrentTime() > at + 0.3);
    QVERIFY(player.getCurrentTime() < at + 2);
}

// The download of the item playing is removed: the rest streams from the server at the same
// place; without the server, playback pauses there and says why, and a play tries again. No
// address is ever built from the placeholder path of a downloaded track.
void TestAudioPlayer::removingThePlayingDownload_data()
{
    QTest::addColumn<bool>("serverThere");
    QTest::newRow("the server streams the rest") << true;
    QTest::newRow("the server cannot be reached") << false;
}

// The book starts from its files, then the files go away while it plays. What follows depends on
// whether a session can be opened at that moment.
void TestAudioPlayer::removingThePlayingDownload()
{
    QFETCH(bool, serverThere);
    auto &player = AudioPlayer::shared();
    const QString id = QStringLiteral("book-rm");
    // The session and its files are served from the beginning although the download is played
    // first; they are needed once the download has been removed.
    PlaybackTest::serveItem(m_server, id, std::nullopt, QStringLiteral("sess-rm"), bookTracks(), {}, 0);
    PlaybackTest::storeDownload(id, bookTracks(), OfflineTrack::ParentType::audiobook);
    OfflineTest::makeProgress(QStringLiteral("tmp_") + id, id, std::nullopt, ProgressType::localSynced, 2.0, 9);
    // Set in the row without the server only. It cuts off the play request alone, so the other
    // requests still get their answers, and it is kept by id so that the route can be taken away
    // later.
    std::optional<TestSupport::FakeServer::RouteId> away;
    if (!serverThere)
        away = m_server.routePrefix("POST", QStringLiteral("/api/items/"), FakeResponse::hangUp());
    QVERIFY(TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(id))));
    QTRY_VERIFY(settled());
    QTRY_VERIFY(player.getCurrentTime() > 2.3);
    NotificationCounter failed(AudioPlayer::playbackFailedNotification);

    DownloadManager::shared().removeAudiobook(id);
    // Read straight after the removal. Streaming on and pausing alike have to keep to this place.
    const double removedAt = player.getCurrentTime();
    // What both rows must reach in the end: the server's session, a queue with addresses on the
    // server only, no error, and a position from just before the removal to 1.5 s after it. The
    // second row gets here after two failed attempts.
    const auto streamsOn = [&] {
        // The queue must not be empty, otherwise the loop over its addresses would pass without
        // having looked at one.
        QTRY_VERIFY(player.playing() && settled() && !queuedUrls().isEmpty());
        QCOMPARE(player.playbackReporter()->playbackSessionId(), std::optional<QString>(QStringLiteral("sess-rm")));
        for (const QString &url : queuedUrls())
            QVERIFY2(url.startsWith(m_server.url().toString()), qPrintable(url));
        QVERIFY2(player.getCurrentTime() >= removedAt - 0.05 && player.getCurrentTime() < removedAt + 1.5,
                 qPrintable(QString::number(player.getCurrentTime())));
        QVERIFY(!player.playbackError());
    };
    if (serverThere) {
        streamsOn();
        QCOMPARE(failed.count, 0);
    } else {
        QTRY_COMPARE(player.playbackErrorKey(), QStringLiteral("player.error.removed"));
        // Each failed attempt is announced once, so the count is 1 after the removal and 2 after
        // the play that finds the server still away.
        QTRY_COMPARE(failed.count, 1);
        QVERIFY(!player.playingState());
        QCOMPARE(player.getCurrentTime(), removedAt);
        // Play asks the server again: still away, and said again.
        player.resume();
        QTRY_COMPARE(failed.count, 2);
        QVERIFY(!player.playingState());
        QCOMPARE(player.getCurrentTime(), removedAt);
        // Back: play streams the rest from there.
        m_server.removeRoute(*away);
        // The same call as before, now with the play request answered: it opens the session and
        // streams from the kept place.
        player.resume();
        streamsOn();
    }
    for (const auto &request : m_server.requests())
        QVERIFY2(!request.path.contains(QLatin1String("unknown")), qPrintable(request.path));
}

// The time reported as listened is the time that was really played. It must survive a change of
// tracks and must not grow while paused, and neither can be read from the position, which jumps
// with each seek.
void TestAudioPlayer::listeningTimeAcrossSeeks()
{
    auto &player = AudioPlayer::shared();
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this](const TestSupport::RecordedRequest &r) {
        return FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav");
    });
    const auto syncs = [this] { return requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-t/sync")); };
    const auto item = PlaybackTest::audiobook(QStringLiteral("book-t"));
    startDirect(item, 0, std::make_shared<PlaybackReporter>(item->id(), std::nullopt, QStringLiteral("sess-t")));
    QTRY_VERIFY(settled());
    QTRY_VERIFY(!syncs().isEmpty()); // the report of the first second
    // Started just after a report, from which the player counts its listening time anew. The clock
    // therefore gives an upper limit for the next report, with 0.1 s allowed for the gap between
    // the two.
    QElapsedTimer played;
    played.start();
    QTRY_VERIFY(player.getCurrentTime() > 1.5);

    // A seek into another track while playing keeps the time played before it.
    player.seek(4.5, false);
    QTRY_VERIFY(settled());
    // Plays on a little after the seek, and lets reports caused by the seek arrive before they are
    // counted, so that the pause adds exactly one.
    QTest::qWait(300);
    const qsizetype before = syncs().size();
    player.setPlaying(false);
    QTRY_COMPARE(syncs().size(), before + 1);
    const double listened = body(syncs().last()).value(QStringLiteral("timeListened")).toDouble();
    // The lower bound is far above the 0.3 s played since the seek, so it can only be met if the
    // time before the seek was kept.
    QVERIFY2(listened > 1.2 && listened <= played.elapsed() / 1000.0 + 0.1, qPrintable(QString::number(listened)));

    // One while paused counts none of the pause.
    QTest::qWait(1000);
    player.seek(7.5, false);
    QTRY_VERIFY(settled());
    // A seek while paused is reported too. After a pause of 1 s the listened time in that report
    // has to stay below 0.2, so a clock that ran on through the pause would be noticed.
    QTRY_COMPARE(syncs().size(), before + 2);
    QVERIFY(!player.playing());
    const double paused = body(syncs().last()).value(QStringLiteral("timeListened")).toDouble();
    QVERIFY2(paused < 0.2, qPrintable(QString::number(paused)));
}

// The desktop is shown either the chapter or the whole item. With chapters tracked, title,
// duration and elapsed time are those of the chapter and the book's name moves to the album title.
void TestAudioPlayer::nowPlayingWithAndWithoutChapters()
{
    auto &player = AudioPlayer::shared();
    auto &defaults = Platform::UserDefaults::standard();
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this](const TestSupport::RecordedRequest &r) {
        return FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav");
    });
    // Out of order, with "Two" in the last place. The chapter number expected below is 1, its
    // place counted from zero after sorting; unsorted it would be 2.
    QList<PlayableItem::Chapter> chapters{{2, 6, 9, QStringLiteral("Three")}, {0, 0, 3, QStringLiteral("One")},
                                          {1, 3, 6, QStringLiteral("Two")}};
    const auto item = PlaybackTest::audiobook(QStringLiteral("book-n"));
    player.startPlayback(item, audioTracks(bookTracks()), chapters, 4.0,
                         std::make_shared<PlaybackReporter>(item->id(), std::nullopt, std::nullopt));
    QTRY_VERIFY(settled());
    player.setPlaying(false);
    // Works out the current chapter right away, so the values read next do not depend on when the
    // player's regular tick comes.
    player.updateChapterIndex();
    QVariantMap info = NowPlayingCenter::defaultCenter().nowPlayingInfo();
    QCOMPARE(player.getChapter()->title, QStringLiteral("Two"));
    QCOMPARE(info.value(NowPlayingCenter::titleKey).toString(), QStringLiteral("Two"));
    QCOMPARE(info.value(NowPlayingCenter::albumTitleKey).toString(), QStringLiteral("The Long Book"));
    QCOMPARE(info.value(NowPlayingCenter::artistKey).toString(), QStringLiteral("Ann Author"));
    QCOMPARE(info.value(NowPlayingCenter::chapterNumberKey).toInt(), 1);
    QCOMPARE(info.value(NowPlayingCenter::chapterCountKey).toInt(), 3);
    QCOMPARE(info.value(NowPlayingCenter::playbackDurationKey).toDouble(), 3.0);
    // Elapsed time counts from the start of the chapter: the start at 4.0 is 4.0 - 3.0 = 1.0 into
    // "Two". The range above it allows for what was played before the pause.
    const double elapsed = info.value(NowPlayingCenter::elapsedPlaybackTimeKey).toDouble();
    QVERIFY2(elapsed >= 0.99 && elapsed < 2.0, qPrintable(QString::number(elapsed)));
    QCOMPARE(player.getChapterDuration(), 3.0);
    // The default rate is the speed the user chose and stays 1 while paused; the rate checked
    // below is the actual one and goes to 0.
    QCOMPARE(info.value(NowPlayingCenter::defaultPlaybackRateKey).toFloat(), 1.0f);
    // The pause reaches the published rate with the tick that follows it.
    QTRY_COMPARE(NowPlayingCenter::defaultCenter().nowPlayingInfo().value(NowPlayingCenter::playbackRateKey).toFloat(), 0.0f);

    // Chapter tracking off: the whole item.
    defaults.setBoolean(QStringLiteral("enableChapterTrack"), false);
    QTRY_VERIFY(!player.enableChapterTrack());
    player.updateChapterIndex();
    // 4.5 lies in "Two" as well. That no chapter is found there now is due to the setting and not
    // to the position.
    player.seek(4.5, false);
    info = NowPlayingCenter::defaultCenter().nowPlayingInfo();
    QVERIFY(!player.getChapter());
    QCOMPARE(info.value(NowPlayingCenter::titleKey).toString(), QStringLiteral("The Long Book"));
    QVERIFY(!info.contains(NowPlayingCenter::chapterNumberKey));
    // The chapters themselves are still known, so their count stays; only the number of the
    // current one is left out.
    QCOMPARE(info.value(NowPlayingCenter::chapterCountKey).toInt(), 3);
    QCOMPARE(info.value(NowPlayingCenter::playbackDurationKey).toDouble(), 9.0);
    // Without a current chapter, the chapter's duration and time fall back to those of the whole
    // item, so a caller need not tell the two cases apart.
    QCOMPARE(player.getChapterDuration(), player.getDuration());
    QCOMPARE(player.getChapterCurrentTime(), player.getCurrentTime());
    defaults.setBoolean(QStringLiteral("enableChapterTrack"), true);
    QTRY_VERIFY(player.enableChapterTrack());

    // An item without author has no artist.
    player.startPlayback(PlaybackTest::audiobook(QStringLiteral("book-n2"), QStringLiteral("Anon"), std::nullopt),
                         audioTracks(bookTracks()), {}, 0, nullptr);
    // The key is missing altogether, not present with an empty text.
    QVERIFY(!NowPlayingCenter::defaultCenter().nowPlayingInfo().contains(NowPlayingCenter::artistKey));
}

// Covers are fetched in the background and may arrive after the item has changed. The answer for
// the first item is held back until the second, which has no cover, has taken over; it must then
// be dropped.
void TestAudioPlayer::coverOfAnEarlierItemNeverLands()
{
    auto &player = AudioPlayer::shared();
    // The server's covers want the token, which the fetch sends in the header.
    m_server.routeRequiringToken("GET", QStringLiteral("/covers/slow"), PlaybackTest::token,
                                 FakeResponse::status(200, png, "image/png").withDelay(std::chrono::milliseconds(300)));
    m_server.routeRequiringToken("GET", QStringLiteral("/covers/fast"), PlaybackTest::token,
                                 FakeResponse::status(200, png, "image/png"));
    auto cover = [this](const QString &name) {
        return Item::Image{m_server.url(QStringLiteral("/covers/") + name), Item::Image::ImageType::audiobookshelf};
    };
    // The audio never arrives. Only the covers matter here, and the items stay in place without
    // playing out.
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), FakeResponse::stall());

    startDirect(PlaybackTest::audiobook(QStringLiteral("book-c1"), QStringLiteral("First"), QStringLiteral("A"), cover(QStringLiteral("slow"))), 0);
    startDirect(PlaybackTest::audiobook(QStringLiteral("book-c2"), QStringLiteral("Second"), QStringLiteral("A")), 0);
    QVERIFY(m_server.waitForRequests(1));
    // Twice the 300 ms the slow cover takes, so its answer has come back by the time the artwork
    // is checked.
    QTest::qWait(600);
    QVERIFY(!NowPlayingCenter::defaultCenter().nowPlayingInfo().contains(NowPlayingCenter::artworkKey));
    QVERIFY(!player.nowPlayingInfo().contains(NowPlayingCenter::artworkKey));

    // A cover of the item itself lands, as a file of the cache folder.
    startDirect(PlaybackTest::audiobook(QStringLiteral("book-c3"), QStringLiteral("Third"), QStringLiteral("A"), cover(QStringLiteral("fast"))), 0);
    // The counterpart to the check above: without it a player that never showed any cover would
    // pass. The artwork is given as a local file, so the desktop needs no token to read it.
    QTRY_VERIFY(player.nowPlayingInfo().contains(NowPlayingCenter::artworkKey));
    const QUrl art = player.nowPlayingInfo().value(NowPlayingCenter::artworkKey).toUrl();
    QVERIFY(art.isLocalFile());
    QVERIFY(NowPlayingCenter::isSavedArtwork(art));
}

// The timer measures time played and not time passed, and when it runs out it pauses the playback.
void TestAudioPlayer::sleepTimerCountsPlayback()
{
    auto &player = AudioPlayer::shared();
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this](const TestSupport::RecordedRequest &r) {
        return FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav");
    });
    startDirect(PlaybackTest::audiobook(QStringLiteral("book-t")), 0);
    QTRY_VERIFY(settled());
    player.setPlaying(false);
    NotificationCounter changed(AudioPlayer::sleepTimerChangedNotification);
    player.setSleepTimer(1.0);
    QCOMPARE(changed.count, 1); // before it returns
    // Called by hand, so that a tick has certainly happened. The remaining time must not change,
    // and without a change there is no notification.
    player.tick();
    // Paused: the timer does not run.
    QCOMPARE(player.remainingSleepTimerTime(), std::optional<double>(1.0));
    QCOMPARE(changed.count, 1);

    player.setPlaying(true);
    // About 1 s of playback uses up the timer, which then pauses the player by itself.
    QTRY_VERIFY(!player.playing());
    // An expired timer is gone, which is not the same as a timer with 0 s left.
    QCOMPARE(player.remainingSleepTimerTime(), std::nullopt);
    // One notification came from setting the timer; the other two or more belong to its countdown
    // and end.
    QVERIFY(changed.count >= 3);
    // Paused and not stopped: the item stays, so that play can go on from here.
    QVERIFY(player.item());
}

void TestAudioPlayer::rateAndInterruptions()
{
    auto &player = AudioPlayer::shared();
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this](const TestSupport::RecordedRequest &r) {
        return FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav");
    });
    startDirect(PlaybackTest::audiobook(QStringLiteral("book-r")), 0);
    QTRY_VERIFY(settled());
    player.setPlaying(false);
    NotificationCounter rate(AudioPlayer::rateChangedNotification);
    player.setPlaybackRate(1.5f);
    QCOMPARE(rate.count, 1);
    QCOMPARE(player.getPlaybackRate(), 1.5f);
    // Choosing a speed while paused must not start playback. The speed is remembered and applied
    // with the next play, as the checks of the queue player and of mpv's own speed property show.
    QVERIFY(!player.playing());
    player.setPlaying(true);
    QCOMPARE(player.queuePlayer().rate(), 1.5f);
    QCOMPARE(player.queuePlayer().mpvProperty("speed").value_or(QString()).toDouble(), 1.5);

    // Delivers the notifications still posted from the calls above, so that the new counter sees
    // those of the interruptions alone.
    QCoreApplication::processEvents();
    NotificationCounter playPause(AudioPlayer::playPauseNotification);
    auto &session = Platform::AudioSession::shared();
    session.postInterruption(Platform::AudioSession::InterruptionType::began);
    QVERIFY(!player.playing());
    // An interruption that ends without the resume option leaves the player paused. Only the same
    // event with the option set, sent next, makes it play again.
    session.postInterruption(Platform::AudioSession::InterruptionType::ended, 0);
    QVERIFY(!player.playing());
    session.postInterruption(Platform::AudioSession::InterruptionType::ended, Platform::AudioSession::interruptionOptionShouldResume);
    QVERIFY(player.playing());
    QVERIFY(session.isActive());
    // The notifications come after the calls.
    QCOMPARE(playPause.count, 0);
    // Two changes, the pause and the resume. The end without the option changed nothing and adds
    // nothing to the count.
    QTRY_COMPARE(playPause.count, 2);

    // A refusing session is logged and playback goes on.
    m_log->clear();
    // Failures are switched on around this one call only, since the session is shared with the
    // player and with the tests that follow.
    session.simulateFailures(true);
    player.setPlaying(true);
    session.simulateFailures(false);
    QVERIFY(player.playing());
    QVERIFY(m_log->contains(QStringLiteral("io.qvb.hearthlark.AudioPlayer"), QtCriticalMsg, QStringLiteral("Failed to update audio session")));
}

// The commands of the desktop's media controls are sent straight to their handlers. Playback is
// paused first, so that positions stand still and can be compared exactly.
void TestAudioPlayer::remoteCommands()
{
    auto &player = AudioPlayer::shared();
    auto &commands = Platform::RemoteCommandCenter::shared();
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this](const TestSupport::RecordedRequest &r) {
        return FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav");
    });
    const auto item = PlaybackTest::audiobook(QStringLiteral("book-m"));
    player.startPlayback(item, audioTracks(bookTracks()),
                         {{0, 0, 3, QStringLiteral("One")}, {1, 3, 6, QStringLiteral("Two")}, {2, 6, 9, QStringLiteral("Three")}},
                         3.5, nullptr);
    QTRY_VERIFY(settled());
    QCOMPARE(commands.pauseCommand().dispatch(Platform::RemoteCommandEvent{}), Platform::RemoteCommandStatus::success);
    QVERIFY(!player.playing());
    player.updateChapterIndex();
    // Chapter-relative, like the published elapsed time.
    QCOMPARE(commands.changePlaybackPositionCommand().dispatch(Platform::ChangePlaybackPositionCommandEvent{1.0}),
             Platform::RemoteCommandStatus::success);
    // The command's 1.0 counts from the start of chapter "Two" at 3.0, which gives 4.0 in the
    // item. Taken as a place in the whole item it would have led to 1.0.
    QCOMPARE(player.getCurrentTime(), 4.0);
    // A plain event has no position in it. The handler has to refuse it with commandFailed and not
    // seek to some default place.
    QCOMPARE(commands.changePlaybackPositionCommand().dispatch(Platform::RemoteCommandEvent{}),
             Platform::RemoteCommandStatus::commandFailed);
    // The interval in the event decides, not the one in the settings: 4.0 + 3 = 7.0. That is in
    // track 2, so a rebuild must be waited for before the next command.
    QCOMPARE(commands.skipForwardCommand().dispatch(Platform::SkipIntervalCommandEvent{3}), Platform::RemoteCommandStatus::success);
    QCOMPARE(player.getCurrentTime(), 7.0);
    QTRY_VERIFY(settled());
    // 7.0 - 30 is below zero and ends at 0.
    QCOMPARE(commands.skipBackwardCommand().dispatch(Platform::SkipIntervalCommandEvent{30}), Platform::RemoteCommandStatus::success);
    QCOMPARE(player.getCurrentTime(), 0.0);
    QTRY_VERIFY(settled());
    QVERIFY(!player.playing());
    NotificationCounter rate(AudioPlayer::rateChangedNotification);
    QCOMPARE(commands.changePlaybackRateCommand().dispatch(Platform::ChangePlaybackRateCommandEvent{1.25f}),
             Platform::RemoteCommandStatus::success);
    QCOMPARE(rate.count, 1);
    QCOMPARE(player.getPlaybackRate(), 1.25f);
    // The chosen speed is already 1.25 while the queue player, being paused, has the rate 0. The
    // toggle below then plays at the chosen speed and not at 1.
    QCOMPARE(player.queuePlayer().rate(), 0.0f);
    QCOMPARE(commands.togglePlayPauseCommand().dispatch(Platform::RemoteCommandEvent{}), Platform::RemoteCommandStatus::success);
    QVERIFY(player.playing());
    QCOMPARE(player.queuePlayer().rate(), 1.25f);
}

// Durations are remembered under a key made of the item's id and the track index, with -1 for no
// active track. A long run with many items must not pile these entries up.
void TestAudioPlayer::durationMemoStaysSmall()
{
    auto &player = AudioPlayer::shared();
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), FakeResponse::stall());
    // Each start is followed by reading the position and the duration, which is what fills the
    // memory. If old entries stayed, 20 items would leave well over the 8 entries allowed below.
    for (int i = 0; i < 20; ++i) {
        startDirect(PlaybackTest::audiobook(QStringLiteral("memo-%1").arg(i)), 4.0);
        (void)player.getCurrentTime();
        (void)player.getDuration();
    }
    // Only the item being played is memoised: its tracks and the state without an active track.
    QVERIFY2(player.cacheSize() <= 2 * (3 + 1), qPrintable(QString::number(player.cacheSize())));
    // The sum of the track list, 3 + 3 + 3. No file has opened, as the server stalls, so the value
    // cannot come from mpv.
    QCOMPARE(player.cachedValue(QStringLiteral("duration.memo-19.-1")), std::optional<double>(9.0));
    QCOMPARE(player.cachedValue(QStringLiteral("duration.memo-0.-1")), std::nullopt);
}

// Quitting has to save the position in the local store whatever the server does, and may wait for
// the server only for a limited time. The first half has a server that is too slow, the second one
// that answers.
void TestAudioPlayer::quittingKeepsThePosition()
{
    auto &player = AudioPlayer::shared();
    PlaybackTest::serveItem(m_server, QStringLiteral("book-q"), std::nullopt, QStringLiteral("sess-q"), bookTracks(), {}, 1.0);
    m_server.route("POST", QStringLiteral("/api/session/sess-q/close"),
                   FakeResponse::text("OK").withDelay(std::chrono::milliseconds(1500)));
    TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(QStringLiteral("book-q"))));
    QTRY_VERIFY(settled());
    QTRY_VERIFY(player.getCurrentTime() > 1.6);
    const double before = player.getCurrentTime();

    // A server that never answers the close costs no more than the bound.
    QElapsedTimer elapsed;
    elapsed.start();
    // The answer takes 1500 ms and the bound is 400 ms, so the call has to return with the close
    // still under way.
    player.prepareForQuit(std::chrono::milliseconds(400));
    QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(!player.playbackReporter());
    const auto record = OfflineManager::shared().progressEntityForItem(QStringLiteral("book-q"));
    QVERIFY(record);
    QVERIFY2(record->currentTime() >= before && record->currentTime() < before + 1.0, qPrintable(QString::number(record->currentTime())));
    // The position is stored but marked localCached, because the server has not confirmed it. That
    // mark tells it apart from the record at the end of this test.
    QCOMPARE(record->progressType(), ProgressType::localCached);
    QCOMPARE(requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-q/close")).size(), 1);
    // The slow close has to end before the second half starts, otherwise it would be counted among
    // the closings checked there.
    QTRY_COMPARE(PlaybackReporter::closingsInFlight(), 0);

    // A server that answers: the call returns as soon as it has, with the record synced.
    m_server.route("POST", QStringLiteral("/api/session/sess-q/close"), FakeResponse::text("OK"));
    TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(QStringLiteral("book-q"))));
    QTRY_VERIFY(settled());
    QTRY_VERIFY(player.getCurrentTime() > 1.4);
    elapsed.restart();
    player.prepareForQuit();
    QVERIFY(elapsed.elapsed() < 2000);
    // Compared without a wait: with a server that answers, the closing is already finished when
    // prepareForQuit() returns.
    QCOMPARE(PlaybackReporter::closingsInFlight(), 0);
    // The record fetched in the first half is still the same one and shows the new state, so it
    // need not be looked up again.
    QCOMPARE(record->progressType(), ProgressType::localSynced);
}

// The screens learn of changes through signals, other parts through notifications. Signals are
// emitted during the call and can be counted at once, while notifications are posted and need a
// QTRY. A signal stands for a real change of value, which a notification does not have to.
void TestAudioPlayer::stateReachesTheScreensAsProperties()
{
    auto &player = AudioPlayer::shared();
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this](const TestSupport::RecordedRequest &r) {
        return FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav");
    });
    QList<PlayableItem::Chapter> chapters;
    // The running number becomes the chapter's id. The size is read before the append, so the
    // first chapter gets 0.
    for (const Chapter &chapter : bookChapters())
        chapters.append({int(chapters.size()), chapter.start, chapter.end, chapter.title});
    QSignalSpy item(&player, &AudioPlayer::itemChanged);
    QSignalSpy playing(&player, &AudioPlayer::playingChanged);
    QSignalSpy position(&player, &AudioPlayer::currentTimeChanged);
    QSignalSpy seeked(&player, &AudioPlayer::seeked);
    QSignalSpy chapter(&player, &AudioPlayer::chapterChanged);
    QSignalSpy rate(&player, &AudioPlayer::rateChanged);
    QSignalSpy sleep(&player, &AudioPlayer::sleepTimerChanged);
    NotificationCounter startStop(AudioPlayer::startStopNotification);
    NotificationCounter rateNotification(AudioPlayer::rateChangedNotification);

    // A start stops what played before: the screens hear of the new item once, while both
    // notifications of the start are posted.
    const auto book = PlaybackTest::audiobook(QStringLiteral("book-p"));
    player.startPlayback(book, audioTracks(bookTracks()), chapters, 4, nullptr);
    QCOMPARE(item.size(), 1);
    QCOMPARE(player.itemHandle().id(), QStringLiteral("book-p"));
    QCOMPARE(player.chapterValues().size(), 3);
    QCOMPARE(playing.size(), 1);
    QCOMPARE(seeked.size(), 1);
    QCOMPARE(seeked.first().first().toDouble(), 4.0);
    QVERIFY(player.hasChapter());
    QCOMPARE(player.chapterValue().title(), QStringLiteral("Two"));
    QTRY_COMPARE(startStop.count, 2);

    // Playback moving on changes the position, and is no seek.
    QTRY_VERIFY(settled());
    // Counts anew from here, so that only the progress of playback adds to it. Two or more changes
    // of position must leave the number of seeks where it was.
    position.clear();
    QTRY_VERIFY(position.size() >= 2);
    QCOMPARE(seeked.size(), 1);
    player.seek(7, false);
    // Announced once and at once with the target, even though 7 lies in another track and the
    // queue has yet to be rebuilt.
    QCOMPARE(seeked.size(), 2);
    QCOMPARE(seeked.last().first().toDouble(), 7.0);
    QVERIFY(chapter.size() >= 2);

    // A value set again is no change, though its notification is posted again.
    player.setPlaybackRate(1.25f);
    player.setPlaybackRate(1.25f);
    // The second call with the same speed emits no signal, while the notification count below
    // still goes up for it.
    QCOMPARE(rate.size(), 1);
    QCOMPARE(rateNotification.count, 2);
    player.setSleepTimer(60);
    QCOMPARE(sleep.size(), 1);
    QVERIFY(player.sleepTimerRunning());
    QCOMPARE(player.remainingSleepTimerSeconds(), 60.0);

    // Stopping adds one more change to the item and one to the playing state: with the start that
    // makes two of each. The seek in between must not have shown up as a pause.
    player.stopPlayback();
    QCOMPARE(item.size(), 2);
    QVERIFY(!player.hasItem());
    QCOMPARE(playing.size(), 2);
}

// A start replaced by another one has to learn that its audio never began. Otherwise its caller
// would wait the full 5 s, or take the second item's audio for its own.
void TestAudioPlayer::replacedStartEndsItsWait()
{
    m_server.routePrefix("GET", QStringLiteral("/api/items/direct/file/"), [this](const TestSupport::RecordedRequest &r) {
        return FakeResponse::file(bookTracks()[r.path.section(QLatin1Char('/'), -1).toInt()].file, "audio/wav");
    });
    auto &player = AudioPlayer::shared();
    startDirect(PlaybackTest::audiobook(QStringLiteral("book-w1")), 0);
    // Empty while the wait goes on, so that "not finished yet" can be told apart from "finished
    // with false".
    std::optional<bool> started;
    // A coroutine made from a lambda reaches its captures through the lambda object. It is
    // therefore given a name and lives as long as the task; called as a temporary, it would be
    // gone when the coroutine resumes.
    const auto wait = [&]() -> QCoro::Task<void> { started = co_await player.audioStarted(std::chrono::seconds(5)); };
    auto task = wait();
    // Another start before the event loop runs: the first one's state moves twice (failed, then
    // opening for the new one). Its wait ends on the first move, and the second must not reach it.
    startDirect(PlaybackTest::audiobook(QStringLiteral("book-w2")), 0);
    QTRY_VERIFY(started.has_value());
    QVERIFY(!*started);
    // Leaves time for the second change of state to be delivered. A wait that was still attached
    // would be resumed again after it had already ended.
    QTest::qWait(50);
    QCOMPARE(player.item()->id(), QStringLiteral("book-w2"));
}

// Runs the tests with a QCoreApplication, so there is an event loop but no need for a display. The
// moc file is included below because the class with Q_OBJECT is defined in this source and not in
// a header.
QTEST_GUILESS_MAIN(TestAudioPlayer)
#include "tst_audioplayer.moc"
