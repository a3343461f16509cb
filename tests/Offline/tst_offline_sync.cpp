/*
 * Checks how listening progress kept on the device is reconciled with a server, by running
 * OfflineManager against a fake HTTP server and then reading the request log, the store and the
 * record objects. A full sync reads the server's progress, sends the cached records that win over
 * it, marks them synced, reads the server again after sending, and replaces the synced records by
 * an import. The tests share one manager and one store, so init clears the store before each run.
 * Routes must be registered before the call that sends the requests they answer.
 */
#include "OfflineTestSupport.h"

#include "Base/Client/ClientHarness.h"
#include "Support/FakeProgressServer.h"
#include "Support/LogCapture.h"

#include <QSqlQuery>
#include <QtTest>

#include <limits>

using ProgressType = OfflineProgress::ProgressType;
using OfflineTest::audiobook;
using OfflineTest::episode;
using TestSupport::FakeResponse;
using TestSupport::RecordedRequest;

// addColumn and QFETCH pass values through Qt's meta-type system, so the optional column of
// newerProgressWins needs this declaration. The macro has to stand at global scope and ahead of
// the first use, which is why it is outside the anonymous namespace below.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Restricts the captured log to the lines of one category, so that lines of other categories
// cannot upset the exact count of 3 + 7.
const QString category = QStringLiteral("io.qvb.hearthlark.OfflineProgress");

// The server's side of a plain sync: progress updates accepted, the sign-in answered as recorded.
void acceptSync(TestSupport::FakeServer &server)
{
    // The prefix covers item paths such as b1 as well as episode paths such as pod1/ep1. Tests
    // that need one path to fail register a further route after calling this function and rely on
    // that one being chosen.
    server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), FakeResponse::text("OK"));
    server.route("POST", QStringLiteral("/api/authorize"), FakeResponse::fixture(QStringLiteral("authorize.json")));
}

// A sign-in answer of a user with no listening progress on the server.
FakeResponse signInWithoutProgress()
{
    // With an empty mediaProgress list a cached record has nothing to lose against, so it is sent,
    // and the import adds no records. What is left in the store afterwards is then only what the
    // sync kept of the test's own records.
    return FakeResponse::json(R"({"user": {"id": "u", "token": "t", "username": "root", "mediaProgress": []}})");
}

// Gives each request as method, space and path, in the order of the server's list. Comparing the
// whole list catches a surplus, lacking or misplaced request at once; bodies and headers have to
// be checked separately.
QStringList requestLines(const TestSupport::FakeServer &server)
{
    QStringList out;
    for (const auto &request : server.requests())
        out.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    return out;
}

// Keeps the order of the server's list, which firstPatch depends on. That helper reads the result
// with value(0), so when nothing was sent it yields a default-constructed request and the
// comparisons after it fail, instead of an access past the end.
QList<RecordedRequest> requestsTo(const TestSupport::FakeServer &server, const QByteArray &method)
{
    QList<RecordedRequest> out;
    for (const auto &request : server.requests()) {
        if (request.method == method)
            out.append(request);
    }
    return out;
}

// The first progress update sent (the sync reads the server's progress before it).
RecordedRequest firstPatch(const TestSupport::FakeServer &server) { return requestsTo(server, "PATCH").value(0); }

// Sorting makes the expected text independent of the order in which the store returns the records,
// so tmp_c and tmp_b compare as "tmp_b,tmp_c". No records give an empty text.
QString idsOf(const QList<OfflineProgressPtr> &records)
{
    QStringList ids;
    for (const auto &record : records)
        ids.append(record->id());
    ids.sort();
    return ids.join(QLatin1Char(','));
}

} // namespace

// The slots ending in _data are not tests of their own: Qt Test calls each one to fill the table
// for the slot of the same name without the suffix, and then runs that slot once per row.
class TestOfflineSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before each test function and again before each data row. Without the
    // clearing, records of an earlier run would be sent along, since the manager and its store
    // outlive the single test.
    void init() { OfflineTest::clearStore(); }

    // Runs a whole sync over records of all three types: two cached ones to send, one already
    // synced to delete, and one from an earlier import that has to be left alone.
    void pushesDeletesAndImportsInOrder()
    {
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        acceptSync(h.server);
        OfflineTest::makeProgress(QStringLiteral("tmp_b1"), QStringLiteral("b1"), std::nullopt, ProgressType::localCached, 90, 100);
        OfflineTest::makeProgress(QStringLiteral("tmp_ep1"), QStringLiteral("pod1"), QStringLiteral("ep1"), ProgressType::localCached, 30, 120);
        OfflineTest::makeProgress(QStringLiteral("tmp_b2"), QStringLiteral("b2"), std::nullopt, ProgressType::localSynced);
        auto server = OfflineTest::makeProgress(QStringLiteral("srv"), QStringLiteral("b3"), std::nullopt, ProgressType::receivedFromServer);

        // The capture has to exist before the sync starts, because the lines checked at the end
        // are written while it runs.
        TestSupport::LogCapture log;
        QVERIFY(TestSupport::waitFor(OfflineManager::shared().syncCachedProgress(client)));

        // The server's progress, one request per cached record, one after the other in the store's
        // order, then the server's progress again for the import.
        QCOMPARE(requestLines(h.server), (QStringList{"POST /api/authorize", "PATCH /api/me/progress/b1",
                                                      "PATCH /api/me/progress/pod1/ep1", "POST /api/authorize"}));
        const auto first = firstPatch(h.server);
        // 90 of 100 gives progress 0.9, and such a record already goes out with isFinished true,
        // so the flag does not wait for progress 1. Comparing the whole object also rules out
        // additional fields.
        QCOMPARE(jsonBody(first), QJsonObject({{"currentTime", 90.0}, {"duration", 100.0}, {"progress", 0.9}, {"isFinished", true}}));
        QVERIFY(first.header("Authorization") == QByteArray("Bearer tok"));

        // Pushed and synced records are gone, the server's list is in, the old server record stays.
        auto &manager = OfflineManager::shared();
        QVERIFY(manager.getProgressEntitiesByType(ProgressType::localSynced).isEmpty());
        QVERIFY(manager.getProgressEntitiesByType(ProgressType::localCached).isEmpty());
        // Seven entries of the recorded sign-in answer plus the older record for b3 make eight.
        // The import therefore adds to the records of this type and does not clear them first.
        QCOMPARE(manager.getProgressEntitiesByType(ProgressType::receivedFromServer).size(), 8);
        QVERIFY(server->isInserted());
        auto imported = manager.progressEntityForEpisode(QStringLiteral("63a4fdbb-8b51-437b-9430-8a9cd885f20d"));
        QCOMPARE(imported->id(), QStringLiteral("b047c99a-a6f1-4cce-aa38-f82355d4b517"));
        // A duration of 0 next to a progress of 1 shows that the import takes the progress as the
        // server states it; dividing time by duration could not give 1 here.
        QCOMPARE(imported->duration(), 0.0);
        QCOMPARE(imported->progress(), 1.0);
        // The server's time has to survive to the millisecond, because a later sync compares it
        // with the local time at that precision to decide which side wins.
        QCOMPARE(imported->lastUpdate().toMSecsSinceEpoch(), 1798247654164LL);

        const auto logged = log.lines(category, QtInfoMsg);
        // One timed line each for the push, the deletion and the import, and seven more between
        // the last two, as many as the records imported.
        QCOMPARE(logged.size(), 3 + 7);
        QVERIFY(logged.first().message.startsWith(QLatin1String("Synced progress to server (took ")));
        QVERIFY(logged.at(1).message.startsWith(QLatin1String("Deleted synced progress (took ")));
        QVERIFY(logged.last().message.startsWith(QLatin1String("Imported sessions (took ")));
        // The time is written with exactly six decimals, as in "took 0.001234s", so the pattern
        // accepts neither a shorter fraction nor an exponent.
        QVERIFY(QRegularExpression(QStringLiteral("^Imported sessions \\(took \\d+\\.\\d{6}s\\)$")).match(logged.last().message).hasMatch());
    }

    // With nothing to send, the first answer of the server also serves the import: a single
    // request is expected, yet the seven records arrive and the synced one is gone.
    void nothingCachedStillDeletesAndImports()
    {
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        h.server.route("POST", QStringLiteral("/api/authorize"), FakeResponse::fixture(QStringLiteral("authorize.json")));
        OfflineTest::makeProgress(QStringLiteral("tmp_b2"), QStringLiteral("b2"), std::nullopt, ProgressType::localSynced);
        QVERIFY(TestSupport::waitFor(OfflineManager::shared().syncCachedProgress(client)));
        QCOMPARE(requestLines(h.server), QStringList{"POST /api/authorize"});
        QCOMPARE(OfflineManager::shared().getProgressEntities().size(), 7);
    }

    // When the second push is refused, a has been accepted and is marked synced, b is refused and
    // c is not tried. So tmp_b and tmp_c stay cached, and tmp_a joins old among the synced ones,
    // because the deletion is not reached.
    void failureStopsAtItsStep_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("cachedAfter");
        QTest::addColumn<QString>("syncedAfter");
        // The records are pushed in the store's order: a, b, c.
        QTest::newRow("second push refused")
            << QStringLiteral("/api/me/progress/b")
            << QStringList{"POST /api/authorize", "PATCH /api/me/progress/a", "PATCH /api/me/progress/b"}
            << QStringLiteral("tmp_b,tmp_c") << QStringLiteral("old,tmp_a");
        QTest::newRow("first push refused")
            << QStringLiteral("/api/me/progress/a") << QStringList{"POST /api/authorize", "PATCH /api/me/progress/a"}
            << QStringLiteral("tmp_a,tmp_b,tmp_c") << QStringLiteral("old");
        // Without the server's progress there is nothing to compare the cached records with, so
        // none of them is sent and the store stays as it was.
        QTest::newRow("server progress refused")
            << QStringLiteral("/api/authorize") << QStringList{"POST /api/authorize"}
            << QStringLiteral("tmp_a,tmp_b,tmp_c") << QStringLiteral("old");
    }

    void failureStopsAtItsStep()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, requests);
        QFETCH(QString, cachedAfter);
        QFETCH(QString, syncedAfter);
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        acceptSync(h.server);
        // This one call serves the rows that refuse a PATCH as well as the row that refuses the
        // POST. It comes after acceptSync because it has to take precedence over the accepting
        // answers registered there.
        h.server.route("", failing, FakeResponse::text("Internal Server Error", 500));
        for (const char *id : {"a", "b", "c"})
            OfflineTest::makeProgress(QStringLiteral("tmp_") + id, QString::fromLatin1(id), std::nullopt, ProgressType::localCached);
        OfflineTest::makeProgress(QStringLiteral("old"), QStringLiteral("x"), std::nullopt, ProgressType::localSynced);

        QVERIFY(!TestSupport::waitFor(OfflineManager::shared().syncCachedProgress(client)));
        QCOMPARE(requestLines(h.server), requests);
        auto &manager = OfflineManager::shared();
        QCOMPARE(idsOf(manager.getProgressEntitiesByType(ProgressType::localCached)), cachedAfter);
        QCOMPARE(idsOf(manager.getProgressEntitiesByType(ProgressType::localSynced)), syncedAfter);
        // No imported record may appear after a failure, even though in the rows with a refused
        // push the server's progress had already been read once.
        QVERIFY(manager.getProgressEntitiesByType(ProgressType::receivedFromServer).isEmpty());
    }

    // Reading the cached records comes before any network traffic, so a store that cannot be read
    // ends the sync with false and a request count of 0.
    void unreadableStoreAnswersFalseBeforeAnyRequest()
    {
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        OfflineTest::makeProgress(QStringLiteral("tmp_a"), QStringLiteral("a"), std::nullopt, ProgressType::localCached);
        QSqlQuery query(OfflineManager::context().database());
        // Renaming the table makes the manager's statements on it fail while the data stays
        // intact, so the same records are back once the name is restored.
        QVERIFY(query.exec(QStringLiteral(R"(ALTER TABLE "OfflineProgress" RENAME TO "Hidden")")));
        const bool result = TestSupport::waitFor(OfflineManager::shared().syncCachedProgress(client));
        // The name is restored before the result is checked: a failed QVERIFY leaves the function
        // at once, and the tests that follow would then find no table.
        QVERIFY(query.exec(QStringLiteral(R"(ALTER TABLE "Hidden" RENAME TO "OfflineProgress")")));
        QVERIFY(!result);
        QCOMPARE(h.server.requestCount(), 0);
    }

    void storeFailingAfterThePushStopsBeforeTheImport()
    {
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        // A statement that fails here ends the whole test process, so nothing later runs against a
        // table left under the wrong name.
        auto run = [](const QString &sql) {
            QSqlQuery query(OfflineManager::context().database());
            if (!query.exec(sql))
                qFatal("cannot run %s", qPrintable(sql));
        };
        // The store becomes unreadable while the second push is out.
        h.server.route("POST", QStringLiteral("/api/authorize"), signInWithoutProgress());
        h.server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), [&run](const RecordedRequest &request) {
            // The table disappears before b is answered. The mark of a has been written by then,
            // while the mark of b meets the missing table.
            if (request.path.endsWith(QLatin1String("/b")))
                run(QStringLiteral(R"(ALTER TABLE "OfflineProgress" RENAME TO "Hidden")"));
            return FakeResponse::text("OK");
        });
        auto a = OfflineTest::makeProgress(QStringLiteral("tmp_a"), QStringLiteral("a"), std::nullopt, ProgressType::localCached);
        auto b = OfflineTest::makeProgress(QStringLiteral("tmp_b"), QStringLiteral("b"), std::nullopt, ProgressType::localCached);
        const bool result = TestSupport::waitFor(OfflineManager::shared().syncCachedProgress(client));
        run(QStringLiteral(R"(ALTER TABLE "Hidden" RENAME TO "OfflineProgress")"));
        QVERIFY(!result);
        // The unwritten mark of b does not stop the requests: the second read of the server is
        // still sent before the sync gives up and answers false.
        QCOMPARE(requestLines(h.server), (QStringList{"POST /api/authorize", "PATCH /api/me/progress/a",
                                                      "PATCH /api/me/progress/b", "POST /api/authorize"}));
        // Nothing deleted; the record whose mark could not be written still says cached, as the
        // store does, and goes out again next time.
        QCOMPARE(a->progressType(), ProgressType::localSynced);
        QCOMPARE(b->progressType(), ProgressType::localCached);
        QCOMPARE(idsOf(OfflineManager::shared().getProgressEntitiesByType(ProgressType::localCached)), QStringLiteral("tmp_b"));
        QCOMPARE(idsOf(OfflineManager::shared().getProgressEntitiesByType(ProgressType::localSynced)), QStringLiteral("tmp_a"));
    }

    // Dividing the time by a duration of 0 would give infinity or not a number, which JSON cannot
    // hold. The stored progress has to be sent instead, 0 in the first row and 1 in the second.
    void recordsWithoutDurationGoOutWithAFiniteProgress_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("finished");
        QTest::newRow("played without a duration") << 0.0 << false;
        QTest::newRow("marked finished, never played") << 1.0 << true;
    }

    void recordsWithoutDurationGoOutWithAFiniteProgress()
    {
        QFETCH(double, progress);
        QFETCH(bool, finished);
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        acceptSync(h.server);
        // The record is built directly, not through makeProgress, so that its progress can be set
        // apart from its time and duration: 12 s played, duration 0, and the progress of the row.
        auto record = std::make_shared<OfflineProgress>(QStringLiteral("tmp_ep9"), QStringLiteral("pod9"), QStringLiteral("ep9"),
                                                        0.0, 12.0, progress, OfflineTest::at(0), OfflineTest::at(1000),
                                                        ProgressType::localCached);
        OfflineManager::context().insert(record);
        QVERIFY(TestSupport::waitFor(OfflineManager::shared().syncCachedProgress(client)));
        const auto request = firstPatch(h.server);
        QCOMPARE(request.path, QStringLiteral("/api/me/progress/pod9/ep9"));
        const QJsonObject body = jsonBody(request);
        QCOMPARE(body.value("duration").toDouble(-1), 0.0);
        QCOMPARE(body.value("progress").toDouble(-1), progress);
        // The flag goes along only for a finished mark.
        QCOMPARE(body.contains("isFinished"), finished);
        QCOMPARE(body.value("isFinished").toBool(), finished);
        QVERIFY(record->isDeleted());
    }

    void recordThatCannotBeSentDoesNotHoldBackTheRest()
    {
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        acceptSync(h.server);
        // An infinite position cannot be written as JSON, so there is no valid body for this
        // record. It comes first in the store's order, which shows that the loop goes on to b
        // after skipping it.
        auto unsendable = OfflineTest::makeProgress(QStringLiteral("tmp_a"), QStringLiteral("a"), std::nullopt,
                                                    ProgressType::localCached, std::numeric_limits<double>::infinity(), 100);
        auto fine = OfflineTest::makeProgress(QStringLiteral("tmp_b"), QStringLiteral("b"), std::nullopt, ProgressType::localCached);
        QVERIFY(TestSupport::waitFor(OfflineManager::shared().syncCachedProgress(client)));
        QCOMPARE(requestLines(h.server), (QStringList{"POST /api/authorize", "PATCH /api/me/progress/b", "POST /api/authorize"}));
        // The skipped record keeps its type and stays in the store, while the sync as a whole
        // still answers true and the import still runs.
        QCOMPARE(unsendable->progressType(), ProgressType::localCached);
        QVERIFY(unsendable->isInserted());
        QVERIFY(fine->isDeleted());
    }

    // The server answers 404 to progress of an item it no longer has: that record would be refused
    // at every start, so it gives way to the server's progress, and the others still go out.
    void recordOfAnItemGoneFromTheServerDoesNotHoldBackTheRest()
    {
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        acceptSync(h.server);
        // Only this path answers 404; the prefix route of acceptSync still accepts b. A 404 is
        // treated apart from the 500 in failureStopsAtItsStep, which ends the sync and leaves the
        // record cached.
        h.server.route("PATCH", QStringLiteral("/api/me/progress/gone"), FakeResponse::text("Not Found", 404));
        auto gone = OfflineTest::makeProgress(QStringLiteral("tmp_gone"), QStringLiteral("gone"), std::nullopt,
                                              ProgressType::localCached);
        auto fine = OfflineTest::makeProgress(QStringLiteral("tmp_b"), QStringLiteral("b"), std::nullopt, ProgressType::localCached);
        QVERIFY(TestSupport::waitFor(OfflineManager::shared().syncCachedProgress(client)));
        QVERIFY(requestLines(h.server).contains(QStringLiteral("PATCH /api/me/progress/b")));
        QVERIFY(gone->isDeleted());
        QVERIFY(fine->isDeleted());
        QVERIFY(OfflineManager::shared().getProgressEntitiesByType(ProgressType::localCached).isEmpty());
    }

    // The sync may mark a record as synced only if it still holds what was sent. Otherwise the
    // position written in the meantime would be deleted as synced and never reach the server.
    void recordRewrittenDuringItsPushStaysCached()
    {
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        auto &manager = OfflineManager::shared();
        // Playback reports a newer position (and fails to reach the server) while the push is out.
        h.server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), [&manager](const RecordedRequest &) {
            manager.updateProgressEntity(QStringLiteral("b1"), std::nullopt, 95, 100, false);
            return FakeResponse::text("OK");
        });
        h.server.route("POST", QStringLiteral("/api/authorize"), signInWithoutProgress());
        auto record = OfflineTest::makeProgress(QStringLiteral("tmp_b1"), QStringLiteral("b1"), std::nullopt,
                                                ProgressType::localCached, 30, 100);
        QVERIFY(TestSupport::waitFor(manager.syncCachedProgress(client)));
        // The two reads of the server and one push: the rewritten record is not sent a second time
        // within the same sync.
        QCOMPARE(h.server.requestCount(), 3);
        QCOMPARE(jsonBody(firstPatch(h.server)).value("currentTime").toDouble(), 30.0);
        QVERIFY(record->isInserted());
        QCOMPARE(record->currentTime(), 95.0);
        QCOMPARE(record->progressType(), ProgressType::localCached);

        // The next synchronisation sends the newer position.
        h.server.clearRoutes();
        // The rewriting handler has to go before the second run, as it would change the record
        // during that push too. The request log is emptied because firstPatch would otherwise
        // still find the push with 30.
        h.server.clearRequests();
        h.server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), FakeResponse::text("OK"));
        h.server.route("POST", QStringLiteral("/api/authorize"), signInWithoutProgress());
        QVERIFY(TestSupport::waitFor(manager.syncCachedProgress(client)));
        QCOMPARE(jsonBody(firstPatch(h.server)).value("currentTime").toDouble(), 95.0);
        QVERIFY(record->isDeleted());
    }

    void refusedFinishedMarkIsKeptForTheNextSync_data()
    {
        QTest::addColumn<bool>("episodeItem");
        QTest::addColumn<bool>("finished");
        QTest::newRow("audiobook") << false << true;
        QTest::newRow("episode") << true << true;
        // Taken back: only the flag itself resets the server's finished mark.
        QTest::newRow("audiobook unfinished") << false << false;
    }

    void refusedFinishedMarkIsKeptForTheNextSync()
    {
        QFETCH(bool, episodeItem);
        QFETCH(bool, finished);
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        auto &manager = OfflineManager::shared();
        h.server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), FakeResponse::text("Not Found", 404));
        PlayableItemPtr item = episodeItem ? PlayableItemPtr(episode(QStringLiteral("ep1"), QStringLiteral("pod1")))
                                           : PlayableItemPtr(audiobook(QStringLiteral("b1")));
        const QString path = episodeItem ? QStringLiteral("/api/me/progress/pod1/ep1") : QStringLiteral("/api/me/progress/b1");
        // Starts from 40 of 600 so that both outcomes show: marking as finished moves the record
        // to 600 and progress 1, taking the mark back moves it to 0 and progress 0.
        manager.updateProgressEntity(episodeItem ? QStringLiteral("pod1") : QStringLiteral("b1"),
                                     episodeItem ? std::optional<QString>(QStringLiteral("ep1")) : std::nullopt, 40, 600, true);
        auto record = manager.progressEntityForPlayableItem(*item);

        std::optional<AudiobookshelfClientError> error = errorOf(manager.setFinished(item, finished, client));
        // Here a 404 is handed to the caller and the record stays cached. A sync, in contrast,
        // drops a record that is answered with 404.
        QCOMPARE(error, std::optional<AudiobookshelfClientError>(AudiobookshelfClientError::notFound));
        QCOMPARE(h.server.lastRequest().path, path);
        QCOMPARE(jsonBody(h.server.lastRequest()), QJsonObject({{"isFinished", finished}}));
        QCOMPARE(record->progress(), finished ? 1.0 : 0.0);
        QCOMPARE(record->currentTime(), finished ? 600.0 : 0.0);
        QCOMPARE(record->progressType(), ProgressType::localCached);

        // The next synchronisation pushes the mark.
        h.server.clearRoutes();
        // The record is kept with its new values although the server refused them, so the server
        // only has to accept now for the same mark to go out from the store.
        h.server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), FakeResponse::text("OK"));
        h.server.route("POST", QStringLiteral("/api/authorize"), signInWithoutProgress());
        h.server.clearRequests();
        QVERIFY(TestSupport::waitFor(manager.syncCachedProgress(client)));
        const QJsonObject pushed = jsonBody(firstPatch(h.server));
        QCOMPARE(firstPatch(h.server).path, path);
        if (finished) {
            QCOMPARE(pushed.value("isFinished").toBool(), true);
            QCOMPARE(pushed.value("progress").toDouble(), 1.0);
        } else {
            // An unfinished mark is sent as the flag alone, without time, duration or progress,
            // exactly as setFinished sent it the first time.
            QCOMPARE(pushed, QJsonObject({{"isFinished", false}}));
        }
        QVERIFY(record->isDeleted());
    }

    void acceptedFinishedMarkIsSynced()
    {
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        h.server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), FakeResponse::text("OK"));
        auto item = audiobook(QStringLiteral("b1"));
        // No record exists for b1 yet, so setFinished has to create one. As the server accepts the
        // mark, that record ends as synced and not as cached.
        TestSupport::waitFor(OfflineManager::shared().setFinished(item, false, client));
        auto record = OfflineManager::shared().progressEntityForItem(QStringLiteral("b1"));
        QCOMPARE(record->progressType(), ProgressType::localSynced);
        QCOMPARE(record->progress(), 0.0);
        QCOMPARE(jsonBody(h.server.lastRequest()), QJsonObject({{"isFinished", false}}));
    }

    void finishedMarkUnderWayIsCached()
    {
        // Until the server has taken the mark, the record is cached: a process that ends while
        // the request is under way keeps the mark for the next synchronisation, instead of a
        // synced record that the next start drops.
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        // The delay of 200 ms keeps the request open long enough for the checks between the call
        // and the wait to see the state before the answer.
        h.server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"),
                             FakeResponse::text("OK").withDelay(std::chrono::milliseconds(200)));
        auto item = audiobook(QStringLiteral("b1"));
        auto task = OfflineManager::shared().setFinished(item, true, client);
        // The record is looked up before the task is awaited, so setFinished must have written it
        // by the time it returns.
        auto record = OfflineManager::shared().progressEntityForItem(QStringLiteral("b1"));
        QVERIFY(record);
        QCOMPARE(record->progress(), 1.0);
        QCOMPARE(record->progressType(), ProgressType::localCached);
        TestSupport::waitFor(std::move(task));
        QCOMPARE(record->progressType(), ProgressType::localSynced);

        // A position written while the mark was on its way is not what the server got.
        task = OfflineManager::shared().setFinished(item, false, client);
        // The answer to the mark arrives after this write. On its arrival the record must not be
        // set to synced, since the server was told of the mark and not of the position 75.
        OfflineManager::shared().updateProgressEntity(QStringLiteral("b1"), std::nullopt, 75, 600, false);
        TestSupport::waitFor(std::move(task));
        QCOMPARE(record->currentTime(), 75.0);
        QCOMPARE(record->progressType(), ProgressType::localCached);
    }

    // A cached record reaches the server only when it is newer than the server's progress for
    // its item or episode; otherwise the server's record (another device's place, a finished
    // mark) comes in. Times in milliseconds; the server's entry, when there is one, is at 300 s.
    void newerProgressWins_data()
    {
        QTest::addColumn<bool>("isEpisode");
        QTest::addColumn<qint64>("localUpdate");
        QTest::addColumn<std::optional<qint64>>("serverUpdate");
        QTest::addColumn<bool>("serverFinished");
        QTest::addColumn<bool>("localFinished");
        QTest::addColumn<bool>("pushed");
        const std::optional<qint64> none;
        QTest::newRow("later here") << false << qint64(2'000'000) << std::optional<qint64>(1'000'000) << false << false << true;
        QTest::newRow("later on the server") << false << qint64(1'000'000) << std::optional<qint64>(2'000'000) << false << false << false;
        // Equal times count for the server: the local record has to be strictly newer to be sent.
        QTest::newRow("the same millisecond") << false << qint64(1'000'000) << std::optional<qint64>(1'000'000) << false << false << false;
        QTest::newRow("nothing on the server") << false << qint64(1'000'000) << none << false << false << true;
        QTest::newRow("finished elsewhere later") << false << qint64(1'000'000) << std::optional<qint64>(2'000'000) << true << false << false;
        // The later local position wins although the server's entry is finished, so being finished
        // gives no precedence over time.
        QTest::newRow("finished elsewhere earlier") << false << qint64(2'000'000) << std::optional<qint64>(1'000'000) << true << false << true;
        QTest::newRow("finished here later") << false << qint64(2'000'000) << std::optional<qint64>(1'000'000) << false << true << true;
        QTest::newRow("episode later on the server") << true << qint64(1'000'000) << std::optional<qint64>(2'000'000) << false << false << false;
        QTest::newRow("episode later here") << true << qint64(2'000'000) << std::optional<qint64>(1'000'000) << false << false << true;
    }

    void newerProgressWins()
    {
        QFETCH(bool, isEpisode);
        QFETCH(qint64, localUpdate);
        QFETCH(std::optional<qint64>, serverUpdate);
        QFETCH(bool, serverFinished);
        QFETCH(bool, localFinished);
        QFETCH(bool, pushed);
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        TestSupport::FakeProgressServer server(h.server);
        server.install();
        const QString itemId = isEpisode ? QStringLiteral("pod1") : QStringLiteral("b1");
        const std::optional<QString> episodeId = isEpisode ? std::optional(QStringLiteral("ep1")) : std::nullopt;
        if (serverUpdate) {
            TestSupport::FakeProgressServer::Progress other;
            other.itemId = itemId;
            other.episodeId = episodeId;
            other.duration = 600;
            other.currentTime = serverFinished ? 600 : 300;
            other.progress = serverFinished ? 1 : 0.5;
            other.isFinished = serverFinished;
            other.lastUpdate = *serverUpdate;
            other.startedAt = 500'000;
            server.setProgress(other);
        }
        // Another item's newer server entry has no say over this record.
        TestSupport::FakeProgressServer::Progress unrelated;
        // The time of 9'000'000 is later than every local time in the table. If the sync compared
        // against the newest entry of the server and not the one for the same item, no row would
        // send anything.
        unrelated.itemId = QStringLiteral("b9");
        unrelated.lastUpdate = 9'000'000;
        server.setProgress(unrelated);
        auto record = OfflineTest::makeProgress(QStringLiteral("tmp_x"), itemId, episodeId, ProgressType::localCached,
                                                localFinished ? 600 : 60, 600, localUpdate);
        if (localFinished)
            record->setProgress(1);

        QVERIFY(TestSupport::waitFor(OfflineManager::shared().syncCachedProgress(client)));
        QCOMPARE(requestsTo(h.server, "PATCH").size(), pushed ? 1 : 0);
        const auto kept = server.progress(itemId, episodeId);
        // In each row the entry was either sent or already there, so a value is expected
        // throughout, and the checks below read it on that basis.
        QCOMPARE(kept.has_value(), pushed || serverUpdate.has_value());
        // Whatever won is on both sides now.
        const double expectedTime = pushed ? (localFinished ? 600 : 60) : (serverFinished ? 600 : 300);
        // For "later on the server" both sides end at 300, for "finished elsewhere earlier" at 60,
        // and at 600 when the winner is finished.
        QCOMPARE(kept->currentTime, expectedTime);
        // A pushed position does not take back the server's finished mark: in "finished elsewhere
        // earlier" the entry moves to 60 of 600 and stays finished. Only an explicit isFinished
        // false resets it.
        QCOMPARE(kept->isFinished, pushed ? localFinished || serverFinished : serverFinished);
        const auto local = isEpisode ? OfflineManager::shared().progressEntityForEpisode(*episodeId)
                                     : OfflineManager::shared().progressEntityForItem(itemId);
        QVERIFY(local);
        QCOMPARE(local->progressType(), ProgressType::receivedFromServer);
        QCOMPARE(local->currentTime(), expectedTime);
        // Even when it wins, the original record does not survive: the import puts a new one with
        // the server's values in its place.
        QVERIFY(record->isDeleted());
    }

    // A synchronisation that fails changes no local record: the synced ones are replaced only by
    // the server's answer, once it is in and imported as a whole.
    void failedSyncKeepsTheLocalRecords_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("server cannot be reached") << QStringLiteral("hang up");
        QTest::newRow("server refuses") << QStringLiteral("500");
        QTest::newRow("store refuses the import") << QStringLiteral("import");
    }

    void failedSyncKeepsTheLocalRecords()
    {
        QFETCH(QString, failure);
        ClientHarness h;
        auto &client = h.make(QStringLiteral("tok"));
        // Neither record is cached, so no push takes place in any row. The failures hit the read
        // of the server's progress or, in the last row, the import after a successful read.
        if (failure == QLatin1String("hang up")) {
            h.server.setFallback(FakeResponse::hangUp());
        } else if (failure == QLatin1String("500")) {
            h.server.route("POST", QStringLiteral("/api/authorize"), FakeResponse::text("Internal Server Error", 500));
        } else {
            acceptSync(h.server);
        }
        // A downloaded book at 3:23, known to the server; a record the last import brought.
        auto synced = OfflineTest::makeProgress(QStringLiteral("tmp_b1"), QStringLiteral("b1"), std::nullopt,
                                                ProgressType::localSynced, 203, 600);
        auto imported = OfflineTest::makeProgress(QStringLiteral("srv"), QStringLiteral("b2"), std::nullopt,
                                                  ProgressType::receivedFromServer, 40, 600);
        QSqlQuery query(OfflineManager::context().database());
        // The trigger aborts every insert into the table, so it can be created only after the two
        // records above are stored. The server's answer then arrives intact and the import fails
        // at its first insert.
        if (failure == QLatin1String("import"))
            QVERIFY(query.exec(QStringLiteral(R"(CREATE TRIGGER refuse BEFORE INSERT ON "OfflineProgress" )"
                                              R"(BEGIN SELECT RAISE(ABORT, 'refused'); END)")));
        const bool result = TestSupport::waitFor(OfflineManager::shared().syncCachedProgress(client));
        // Dropped before any further check, because a failed QVERIFY leaves the function and the
        // trigger would go on refusing the inserts of later tests.
        if (failure == QLatin1String("import"))
            QVERIFY(query.exec(QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY(!result);
        // Nothing but the read of the server's progress (which the network layer may send twice
        // to a server that hangs up).
        QCOMPARE(requestLines(h.server).filter(QStringLiteral("POST /api/authorize")), requestLines(h.server));
        auto &manager = OfflineManager::shared();
        // In the import row this also shows that deleting the synced record and inserting the
        // server's records stand or fall together: the refused insert must leave tmp_b1 in place.
        QCOMPARE(idsOf(manager.getProgressEntities()), QStringLiteral("srv,tmp_b1"));
        const auto kept = manager.progressEntityForItem(QStringLiteral("b1"));
        QVERIFY(kept);
        QCOMPARE(kept->currentTime(), 203.0);
        QCOMPARE(kept->progressType(), ProgressType::localSynced);
        QCOMPARE(manager.progressEntityForItem(QStringLiteral("b2"))->currentTime(), 40.0);
        // The objects held by the test must still count as stored, so the failure may not leave
        // them marked as deleted while their rows exist.
        QVERIFY(synced->isInserted() && imported->isInserted());
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop without needing a
// display. The moc output is included below because the Q_OBJECT class is defined in this source
// and not in a header.
QTEST_GUILESS_MAIN(TestOfflineSync)
#include "tst_offline_sync.moc"
