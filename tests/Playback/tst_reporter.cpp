// The progress reporter of one playback against the fake server and the real store: when it
// reports, what listening time it carries, how failures hand time on, the local record, the
// closing report and the removal of finished downloads.

#include "PlaybackFixture.h"

#include "Offline/OfflineTestSupport.h"
#include "Offline/ProgressSync.h"
#include "Playback/PlaybackReporter.h"
#include "Support/FakeProgressServer.h"

#include <QTest>

#include <algorithm>
#include <vector>

using PlaybackTest::body;
using PlaybackTest::requestsTo;
using ProgressType = OfflineProgress::ProgressType;
using TestSupport::FakeResponse;

namespace {

const QString sessionId = QStringLiteral("sess-1");
const QString itemId = QStringLiteral("book-1");

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class TestReporter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void reportsInSecondsThatAreMultiplesOfThirty();
    void keepsThePreviousPositionForZero();
    void listeningTimeCountsOnlyPlaying();
    void failedReportHandsItsTimeOn();
    void silentWithoutPosition();
    void withoutSessionPatchesProgress_data();
    void withoutSessionPatchesProgress();
    void closingWritesTheRecordBeforeTheServerAnswers();
    void closingAfterReportsInFlight();
    void recordIsCachedWhileTheReportIsOut();
    void reportsGoOutOneAfterTheOther();
    void forgottenSessionGoesOnAsProgressUpdates();
    void earlierReportAnsweringLateLeavesTheRecord();
    void nothingGoesOutWhileASyncIsOwed();
    void finishedDownloadIsRemoved_data();
    void finishedDownloadIsRemoved();

private:
    std::shared_ptr<PlaybackReporter> reporter(std::optional<QString> session = sessionId,
                                               std::optional<QString> episode = std::nullopt,
                                               const QString &item = itemId)
    {
        auto made = std::make_shared<PlaybackReporter>(item, std::move(episode), std::move(session));
        m_made.push_back(made);
        return made;
    }
    QList<TestSupport::RecordedRequest> syncs() const { return requestsTo(m_server, "POST", QStringLiteral("/api/session/")); }

    TestSupport::FakeServer m_server;
    double m_clock = 1000;
    // Every reporter made: a test ends once all are gone and their reports are done.
    std::vector<std::weak_ptr<PlaybackReporter>> m_made;
};

void TestReporter::initTestCase()
{
    QVERIFY(m_server.listen());
    PlaybackTest::signIn(m_server);
    PlaybackReporter::setClockForTesting([this] { return m_clock; });
}

void TestReporter::init()
{
    OfflineTest::clearStore();
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.route("POST", QStringLiteral("/api/session/") + sessionId + QStringLiteral("/sync"), FakeResponse::text("OK"));
    m_server.route("POST", QStringLiteral("/api/session/") + sessionId + QStringLiteral("/close"), FakeResponse::text("OK"));
    m_server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), FakeResponse::text("OK"));
    m_clock = 1000;
}

void TestReporter::cleanup()
{
    Platform::UserDefaults::standard().remove(QStringLiteral("deleteFinishedDownloads"));
    QTRY_VERIFY(std::all_of(m_made.begin(), m_made.end(), [](const auto &r) { return r.expired(); }));
    QTRY_COMPARE(PlaybackReporter::closingsInFlight(), 0);
    m_made.clear();
}

void TestReporter::reportsInSecondsThatAreMultiplesOfThirty()
{
    auto r = reporter();
    m_clock = 1059.5;
    r->progress(59.5, 600);
    m_clock = 1060;
    r->progress(60.0, 600);
    m_clock = 1060.5;
    r->progress(60.5, 600);
    QVERIFY(m_server.waitForRequests(2));
    const auto sent = syncs();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].path, QStringLiteral("/api/session/sess-1/sync"));
    QCOMPARE(body(sent[0]).value(QStringLiteral("timeListened")).toDouble(), 60.0);
    QCOMPARE(body(sent[1]).value(QStringLiteral("timeListened")).toDouble(), 0.5);
    QCOMPARE(body(sent[1]).value(QStringLiteral("duration")).toDouble(), 600.0);
    // The position is read when the request goes out: both carry the latest.
    QCOMPARE(body(sent[1]).value(QStringLiteral("currentTime")).toDouble(), 60.5);

    QTRY_VERIFY(OfflineManager::shared().progressEntityForItem(itemId));
    const auto record = OfflineManager::shared().progressEntityForItem(itemId);
    QTRY_COMPARE(record->progressType(), ProgressType::localSynced);
    QCOMPARE(record->currentTime(), 60.5);
    QCOMPARE(record->duration(), 600.0);
}

void TestReporter::keepsThePreviousPositionForZero()
{
    auto r = reporter();
    r->progress(45, 600);
    QCOMPARE(m_server.requestCount(), 0);
    // A rewind to the very start: 0 is not taken, but the second reports.
    r->progress(0, 600);
    QCOMPARE(r->currentTime(), 45.0);
    QVERIFY(m_server.waitForRequests(1));
    QCOMPARE(body(syncs().first()).value(QStringLiteral("currentTime")).toDouble(), 45.0);
}

void TestReporter::listeningTimeCountsOnlyPlaying()
{
    // Each pause reports what was played since the last report; the player's seek into another
    // track pauses (or plays) once more at its end.
    struct Step {
        double clock;
        bool playing;
        double position;
        double listened; // of the report a pause sends
    };
    const QList<Step> steps{
        {1010, false, 10, 10},   // played from the start
        {1039, false, 200, 0},   // a seek while paused: 29 s of pause are no listening time
        {1040, true, 200, 0},
        {1050, true, 210, 0},    // the end of a seek while playing: the count goes on
        {1060, false, 220, 20},
        {1100, false, 220, 0},   // a pause while paused adds nothing either
    };
    auto r = reporter();
    for (const Step &step : steps) {
        const qsizetype before = syncs().size();
        m_clock = step.clock;
        r->playStateChanged(step.playing, step.position, 600);
        if (step.playing)
            continue;
        QVERIFY(m_server.waitForRequests(before + 1));
        QTRY_COMPARE(r.use_count(), 1L); // answered
        const QJsonObject sent = body(syncs().last());
        QCOMPARE(sent.value(QStringLiteral("timeListened")).toDouble(), step.listened);
        QCOMPARE(sent.value(QStringLiteral("currentTime")).toDouble(), step.position);
    }
}

void TestReporter::failedReportHandsItsTimeOn()
{
    int calls = 0;
    m_server.route("POST", QStringLiteral("/api/session/sess-1/sync"), [&calls](const TestSupport::RecordedRequest &) {
        return ++calls == 1 ? FakeResponse::text("Internal", 500) : FakeResponse::text("OK");
    });
    auto r = reporter();
    m_clock = 1030;
    r->progress(30.2, 600);
    QVERIFY(m_server.waitForRequests(1));
    QTRY_VERIFY(OfflineManager::shared().progressEntityForItem(itemId));
    const auto record = OfflineManager::shared().progressEntityForItem(itemId);
    QTRY_COMPARE(record->progressType(), ProgressType::localCached);

    m_clock = 1060;
    r->progress(60.1, 600);
    QVERIFY(m_server.waitForRequests(2));
    QCOMPARE(body(syncs()[1]).value(QStringLiteral("timeListened")).toDouble(), 60.0);
    QTRY_COMPARE(record->progressType(), ProgressType::localSynced);
    QCOMPARE(record->currentTime(), 60.1);
}

void TestReporter::nothingGoesOutWhileASyncIsOwed()
{
    // The start-up synchronisation did not get through: the server may hold newer places.
    auto &sync = ProgressSync::shared();
    sync.setProbeInterval(std::chrono::hours(1));
    m_server.route("POST", QStringLiteral("/api/authorize"), FakeResponse::text("Internal", 500));
    QVERIFY(!TestSupport::waitFor(sync.synchronise()));
    QVERIFY(sync.owed());
    m_server.clearRequests();
    {
        auto r = reporter();
        r->progress(30, 600);
        r->playStateChanged(false, 45, 600);
    }
    QTest::qWait(100);
    // A report, a pause and the close: all on the device, nothing on the wire.
    QCOMPARE(m_server.requestCount(), 0);
    const auto record = OfflineManager::shared().progressEntityForItem(itemId);
    QVERIFY(record);
    QCOMPARE(record->currentTime(), 45.0);
    QCOMPARE(record->progressType(), ProgressType::localCached);

    // Once it has succeeded (pushing that place, newer than the server's none), reports go out.
    m_server.route("POST", QStringLiteral("/api/authorize"),
                   FakeResponse::json(R"({"user": {"id": "u", "token": "t", "username": "root", "mediaProgress": []}})"));
    QVERIFY(TestSupport::waitFor(sync.synchronise()));
    QVERIFY(!sync.owed());
    QCOMPARE(body(requestsTo(m_server, "PATCH", QStringLiteral("/api/me/progress/")).value(0)).value(QStringLiteral("currentTime")).toDouble(),
             45.0);
    auto r = reporter();
    r->progress(60, 600);
    QTRY_COMPARE(syncs().size(), 1);
    sync.setProbeInterval(std::chrono::seconds(30));
}

void TestReporter::silentWithoutPosition()
{
    {
        auto r = reporter();
        // A duration, but never a time that is a position.
        r->progress(0, 600);
        r->progress(std::nan(""), 600);
        r->playStateChanged(false, 0, 600);
        r->report();
    }
    QTest::qWait(100);
    QCOMPARE(m_server.requestCount(), 0);
    QVERIFY(!OfflineManager::shared().progressEntityForItem(itemId));
    QCOMPARE(PlaybackReporter::closingsInFlight(), 0);
}

void TestReporter::withoutSessionPatchesProgress_data()
{
    QTest::addColumn<std::optional<QString>>("episode");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("path");
    QTest::newRow("audiobook") << std::optional<QString>() << itemId << QStringLiteral("/api/me/progress/book-1");
    QTest::newRow("episode") << std::optional<QString>(QStringLiteral("ep-9")) << QStringLiteral("pod-3")
                             << QStringLiteral("/api/me/progress/pod-3/ep-9");
}

void TestReporter::withoutSessionPatchesProgress()
{
    QFETCH(std::optional<QString>, episode);
    QFETCH(QString, item);
    QFETCH(QString, path);
    {
        auto r = reporter(std::nullopt, episode, item);
        r->progress(30, 600);
        QVERIFY(m_server.waitForRequests(1));
        r->progress(31, 600);
    }
    // The report and then the close.
    QVERIFY(m_server.waitForRequests(2));
    const auto sent = m_server.requests();
    for (const auto &request : sent) {
        QCOMPARE(request.method, QByteArray("PATCH"));
        QCOMPARE(request.path, path);
    }
    QCOMPARE(body(sent[1]).value(QStringLiteral("currentTime")).toDouble(), 31.0);
    QCOMPARE(body(sent[1]).value(QStringLiteral("progress")).toDouble(), 31.0 / 600);
    const auto record = episode ? OfflineManager::shared().progressEntityForEpisode(*episode)
                                : OfflineManager::shared().progressEntityForItem(item);
    QVERIFY(record);
    QCOMPARE(record->itemId(), item);
    QTRY_COMPARE(record->progressType(), ProgressType::localSynced);
}

void TestReporter::closingWritesTheRecordBeforeTheServerAnswers()
{
    m_server.route("POST", QStringLiteral("/api/session/sess-1/close"),
                   FakeResponse::text("OK").withDelay(std::chrono::milliseconds(300)));
    {
        auto r = reporter();
        r->progress(100, 600);
        m_clock = 1200;
    }
    // At once, before any answer: a process that ends now keeps the place.
    const auto record = OfflineManager::shared().progressEntityForItem(itemId);
    QVERIFY(record);
    QCOMPARE(record->currentTime(), 100.0);
    QCOMPARE(record->progressType(), ProgressType::localCached);
    QCOMPARE(PlaybackReporter::closingsInFlight(), 1);
    QVERIFY(m_server.waitForRequests(1));
    const auto close = m_server.lastRequest();
    QCOMPARE(close.path, QStringLiteral("/api/session/sess-1/close"));
    QCOMPARE(body(close).value(QStringLiteral("timeListened")).toDouble(), 200.0);
    QTRY_COMPARE(PlaybackReporter::closingsInFlight(), 0);
    QCOMPARE(record->progressType(), ProgressType::localSynced);

    // A refused close leaves the record cached for the next synchronisation.
    m_server.route("POST", QStringLiteral("/api/session/sess-1/close"), FakeResponse::text("Internal", 500));
    {
        auto r = reporter();
        r->storePosition(150, 600);
    }
    QTRY_COMPARE(PlaybackReporter::closingsInFlight(), 0);
    QCOMPARE(record->currentTime(), 150.0);
    QCOMPARE(record->progressType(), ProgressType::localCached);
}

void TestReporter::closingAfterReportsInFlight()
{
    // A report under way keeps the reporter: the close goes out after it, with the rest of the
    // listening time.
    m_server.route("POST", QStringLiteral("/api/session/sess-1/sync"), FakeResponse::text("OK").withDelay(std::chrono::milliseconds(200)));
    {
        auto r = reporter();
        m_clock = 1030;
        r->progress(30, 600);
        m_clock = 1034;
        r->storePosition(34, 600);
    }
    QCOMPARE(m_server.requestCount(), 0);
    QVERIFY(m_server.waitForRequests(2));
    const auto sent = m_server.requests();
    QCOMPARE(sent[0].path, QStringLiteral("/api/session/sess-1/sync"));
    QCOMPARE(sent[1].path, QStringLiteral("/api/session/sess-1/close"));
    QCOMPARE(body(sent[1]).value(QStringLiteral("timeListened")).toDouble(), 4.0);
    QCOMPARE(body(sent[1]).value(QStringLiteral("currentTime")).toDouble(), 34.0);
}

void TestReporter::recordIsCachedWhileTheReportIsOut()
{
    // The place is on the device before the request goes out, and counts as synced only once the
    // server has answered: a process that ends while the request is held keeps it cached.
    m_server.route("POST", QStringLiteral("/api/session/sess-1/sync"),
                   FakeResponse::text("OK").withDelay(std::chrono::milliseconds(400)));
    auto r = reporter();
    r->progress(60, 600);
    const auto record = OfflineManager::shared().progressEntityForItem(itemId);
    QVERIFY(record);
    QCOMPARE(record->currentTime(), 60.0);
    QCOMPARE(record->progressType(), ProgressType::localCached);
    QVERIFY(m_server.waitForRequests(1));
    QTest::qWait(150);
    QCOMPARE(record->progressType(), ProgressType::localCached);
    QTRY_COMPARE(record->progressType(), ProgressType::localSynced);
    QCOMPARE(record->currentTime(), 60.0);

    // A failed report leaves it cached.
    m_server.route("POST", QStringLiteral("/api/session/sess-1/sync"), FakeResponse::text("Internal", 500));
    r->progress(90, 600);
    QCOMPARE(record->currentTime(), 90.0);
    QCOMPARE(record->progressType(), ProgressType::localCached);
    QVERIFY(m_server.waitForRequests(2));
    QTRY_VERIFY(r.use_count() == 1);
    QCOMPARE(record->progressType(), ProgressType::localCached);
}

void TestReporter::reportsGoOutOneAfterTheOther()
{
    // A report asked for while one is out follows it once it is answered, with the place of that
    // moment: the server never gets an older place after a newer one.
    m_server.route("POST", QStringLiteral("/api/session/sess-1/sync"),
                   FakeResponse::text("OK").withDelay(std::chrono::milliseconds(300)));
    auto r = reporter();
    m_clock = 1030;
    r->progress(30, 600);
    QVERIFY(m_server.waitForRequests(1));
    m_clock = 1040;
    r->playStateChanged(false, 40, 600);
    m_clock = 1041;
    r->storePosition(41, 600);
    // The record has the newest place at once; the request waits for the one out.
    QCOMPARE(OfflineManager::shared().progressEntityForItem(itemId)->currentTime(), 40.0);
    QTest::qWait(150);
    QCOMPARE(syncs().size(), 1);
    QVERIFY(m_server.waitForRequests(2));
    const auto sent = syncs();
    QCOMPARE(body(sent[0]).value(QStringLiteral("currentTime")).toDouble(), 30.0);
    QCOMPARE(body(sent[1]).value(QStringLiteral("currentTime")).toDouble(), 41.0);
    QCOMPARE(body(sent[1]).value(QStringLiteral("timeListened")).toDouble(), 10.0);
    QTRY_VERIFY(r.use_count() == 1);
    const auto record = OfflineManager::shared().progressEntityForItem(itemId);
    // The record holds 40 (written by the pause), the server 41: it stays cached until a report
    // of its own place is answered.
    QCOMPARE(record->currentTime(), 40.0);
    QCOMPARE(record->progressType(), ProgressType::localCached);
}

void TestReporter::forgottenSessionGoesOnAsProgressUpdates()
{
    // The server forgets its sessions when it restarts: the report it answers 404 goes out again
    // as a progress update with the same place, and so does the rest of the playback.
    TestSupport::FakeProgressServer server(m_server);
    server.install();
    server.setPlayAnswer([](const QString &, const std::optional<QString> &) {
        return QJsonDocument::fromJson(PlaybackTest::sessionAnswer(itemId, QString(), {}, {}, 0)).object();
    });
    const auto session = TestSupport::waitFor(AudiobookshelfClient::shared().startPlaybackSession(itemId, std::nullopt));
    m_server.clearRequests();
    {
        auto r = reporter(session.playbackSessionId);
        m_clock = 1030;
        r->progress(30, 600);
        QVERIFY(m_server.waitForRequests(1));
        QTRY_COMPARE(server.progress(itemId)->currentTime, 30.0);

        server.restart();
        m_clock = 1060;
        r->progress(60, 600);
        QVERIFY(m_server.waitForRequests(3));
        QCOMPARE(m_server.requests()[1].path, QStringLiteral("/api/session/") + session.playbackSessionId + QStringLiteral("/sync"));
        QCOMPARE(m_server.requests()[2].method, QByteArray("PATCH"));
        QCOMPARE(m_server.requests()[2].path, QStringLiteral("/api/me/progress/book-1"));
        QCOMPARE(body(m_server.requests()[2]).value(QStringLiteral("currentTime")).toDouble(), 60.0);
        QTRY_COMPARE(server.progress(itemId)->currentTime, 60.0);
        const auto record = OfflineManager::shared().progressEntityForItem(itemId);
        QTRY_COMPARE(record->progressType(), ProgressType::localSynced);
        QVERIFY(!r->playbackSessionId());

        m_clock = 1090;
        r->progress(90, 600);
        QVERIFY(m_server.waitForRequests(4));
        QCOMPARE(m_server.requests()[3].method, QByteArray("PATCH"));
        QTRY_VERIFY(r.use_count() == 1);
        r->storePosition(95, 600);
    }
    // The close too.
    QVERIFY(m_server.waitForRequests(5));
    QCOMPARE(m_server.lastRequest().method, QByteArray("PATCH"));
    QTRY_COMPARE(server.progress(itemId)->currentTime, 95.0);
    QTRY_COMPARE(PlaybackReporter::closingsInFlight(), 0);

    // When the progress update fails as well, the record stays cached for the next sync.
    const auto again = TestSupport::waitFor(AudiobookshelfClient::shared().startPlaybackSession(itemId, std::nullopt));
    m_server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), FakeResponse::text("Internal", 500));
    server.restart();
    {
        auto r = reporter(again.playbackSessionId);
        r->storePosition(120, 600);
    }
    QTRY_COMPARE(PlaybackReporter::closingsInFlight(), 0);
    QCOMPARE(m_server.lastRequest().method, QByteArray("PATCH"));
    const auto record = OfflineManager::shared().progressEntityForItem(itemId);
    QCOMPARE(record->currentTime(), 120.0);
    QCOMPARE(record->progressType(), ProgressType::localCached);
    QCOMPARE(server.progress(itemId)->currentTime, 95.0);
}

void TestReporter::earlierReportAnsweringLateLeavesTheRecord()
{
    // The sync at 30 is answered late, after the pause at 32 was refused: the server has 30, so
    // the record must stay cached at 32 (a synced record is dropped at the next start and the
    // server's older place imported).
    int calls = 0;
    m_server.route("POST", QStringLiteral("/api/session/sess-1/sync"), [&calls](const TestSupport::RecordedRequest &) {
        return ++calls == 1 ? FakeResponse::text("OK").withDelay(std::chrono::milliseconds(300))
                            : FakeResponse::text("Internal", 500);
    });
    auto r = reporter();
    m_clock = 1030;
    r->progress(30, 600);
    m_clock = 1032;
    r->playStateChanged(false, 32, 600);
    QVERIFY(m_server.waitForRequests(2));
    QTRY_VERIFY(OfflineManager::shared().progressEntityForItem(itemId));
    const auto record = OfflineManager::shared().progressEntityForItem(itemId);
    QTRY_COMPARE(record->progressType(), ProgressType::localCached);
    QCOMPARE(record->currentTime(), 32.0);
    // Both reports are done once they no longer hold the reporter.
    QTRY_COMPARE(r.use_count(), 1L);
    QCOMPARE(record->progressType(), ProgressType::localCached);
    QCOMPARE(record->currentTime(), 32.0);
}

void TestReporter::finishedDownloadIsRemoved_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("isEpisode");
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("removed");
    QTest::newRow("episode at its end") << true << true << 600.0 << true;
    QTest::newRow("audiobook at its end") << true << false << 600.0 << true;
    QTest::newRow("short of the end") << true << false << 599.0 << false;
    QTest::newRow("setting off") << false << true << 600.0 << false;
}

void TestReporter::finishedDownloadIsRemoved()
{
    QFETCH(bool, setting);
    QFETCH(bool, isEpisode);
    QFETCH(double, position);
    QFETCH(bool, removed);
    Platform::UserDefaults::standard().setBoolean(QStringLiteral("deleteFinishedDownloads"), setting);
    const QString parent = isEpisode ? QStringLiteral("ep-9") : itemId;
    PlaybackTest::storeDownload(parent, {{0, 0, 600, QString()}},
                                isEpisode ? OfflineTrack::ParentType::episode : OfflineTrack::ParentType::audiobook, false);
    PlaybackTest::NotificationCounter updated(OfflineManager::downloadUpdatedNotification());
    {
        auto r = isEpisode ? reporter(std::nullopt, QStringLiteral("ep-9"), QStringLiteral("pod-3")) : reporter(std::nullopt);
        r->progress(position, 600);
        QVERIFY(m_server.waitForRequests(1) || position != 600);
    }
    if (removed) {
        QTRY_COMPARE(updated.count, 1);
        QVERIFY(OfflineManager::shared().getTracks(parent).isEmpty());
    } else {
        QTest::qWait(50);
        QCOMPARE(updated.count, 0);
        QCOMPARE(OfflineManager::shared().getTracks(parent).size(), 1);
    }
    // The closing report carried the final position.
    QTRY_VERIFY(!requestsTo(m_server, "PATCH", QStringLiteral("/api/me/progress/")).isEmpty());
    QCOMPARE(body(m_server.lastRequest()).value(QStringLiteral("currentTime")).toDouble(), position);
}

QTEST_GUILESS_MAIN(TestReporter)
#include "tst_reporter.moc"
