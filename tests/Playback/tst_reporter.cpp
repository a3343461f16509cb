// The progress reporter of one playback against the fake server and the real store: when it
// reports, what listening time it carries, how failures hand time on, the local record, the
// closing report and the removal of finished downloads.

#include "PlaybackFixture.h"

#include "Offline/OfflineTestSupport.h"
#include "Playback/PlaybackReporter.h"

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
    void pauseReportsTimeSincePlay();
    void failedReportHandsItsTimeOn();
    void silentWithoutPosition();
    void withoutSessionPatchesProgress_data();
    void withoutSessionPatchesProgress();
    void closingWritesTheRecordBeforeTheServerAnswers();
    void closingAfterReportsInFlight();
    void earlierReportAnsweringLateLeavesTheRecord();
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

void TestReporter::pauseReportsTimeSincePlay()
{
    auto r = reporter();
    m_clock = 1500; // a long pause before playing: not listening time
    r->playStateChanged(true, 40, 600);
    QCOMPARE(m_server.requestCount(), 0);
    m_clock = 1505;
    r->playStateChanged(false, 45, 600);
    QVERIFY(m_server.waitForRequests(1));
    const auto sent = body(syncs().first());
    QCOMPARE(sent.value(QStringLiteral("timeListened")).toDouble(), 5.0);
    QCOMPARE(sent.value(QStringLiteral("currentTime")).toDouble(), 45.0);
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
    m_server.route("POST", QStringLiteral("/api/session/sess-1/close"), FakeResponse::text("Not Found", 404));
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
