// The search screen's controller against the fake server: what a sequence of searches shows when
// their answers arrive in any order, fail, or find nothing, and a change of library.

#include "App/Search/SearchController.h"

#include "Base/Client/ClientHarness.h"

#include <QTest>

using namespace App;
using State = ScreenController::LoadState;
using TestSupport::FakeResponse;
using TestSupport::RecordedRequest;

namespace {

// The ids are spliced into the fake server's route paths and passed to setLibraryId, so both uses
// must share one constant: a search in a library whose path has no route would not get the fixture
// the test expects.
const QString books = QStringLiteral("da3a4b76-842c-45a2-ab8a-1473505c47bd");
const QString podcasts = QStringLiteral("17467ad1-48a8-4d0d-a02e-ca9dd36a03ab");

// Keeps the model's own order, so the comparisons built on it check the order of the hits as well
// as their names.
QStringList namesOf(const ItemListModel &model)
{
    QStringList names;
    for (const ItemPtr &item : model.items())
        names.append(item->name());
    return names;
}

// What the controller shows: each non-empty section as "<section>: name, name".
QStringList shown(const SearchController &search)
{
    QStringList lines;
    // The order here is the order of the lines in every expected list: audiobooks, podcasts,
    // series, authors. A row that expects audiobooks and series must name them in that order.
    const std::pair<const char *, ItemListModel *> sections[] = {
        {"audiobooks", search.audiobooks()}, {"podcasts", search.podcasts()},
        {"series", search.series()}, {"authors", search.authors()}};
    // Sections without rows add no line, so a screen with no hits gives an empty list. That is why
    // the "nothing found" and failure rows both expect an empty list and are told apart only by
    // their state.
    for (const auto &[name, model] : sections)
        if (model->rowCount() > 0)
            lines.append(QString::fromLatin1(name) + QStringLiteral(": ") + namesOf(*model).join(QStringLiteral(", ")));
    return lines;
}

// One step of a sequence: type a query, or wait for the searches to end.
struct Step {
    QString query; // empty with `settle`: wait for every running search
    bool settle = false;
};

} // namespace

// Each test function builds its own ClientHarness and SearchController, so no requests or hits
// carry over from one test or data row to the next. The functions ending in _data run first and
// supply the rows for the test of the same name.
class TestSearchController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Answers keyed by query: a delay before each, failures, hits for one section. Only the
    // newest search's outcome shows, whatever order the answers arrive in.
    void sequences_data()
    {
        // QFETCH looks a column up by name and checks its type, so each column here must match its
        // QFETCH in sequences().
        QTest::addColumn<QStringList>("queries"); // typed one after the other, at once
        // With true, each search ends before the next query is set, so its outcome is on show when
        // the next begins. With false, the queries are set without returning to the event loop, so
        // the searches overlap.
        QTest::addColumn<bool>("settleBetween");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<State>("state");

        QTest::newRow("one search") << QStringList{"engine"} << false
                                    << QStringList{"audiobooks: The Second Engine, The First Engine", "series: Engine Tales"} << State::Ready;
        // "slow-engine" is answered after 400 ms and "loopback" without delay, so the first
        // query's hits come last and must not replace the podcasts.
        QTest::newRow("the older answer arrives after the newer one is dropped")
            << QStringList{"slow-engine", "loopback"} << false << QStringList{"podcasts: Loopback Radio, Feed Cast"} << State::Ready;
        // The reverse order: the hits for "engine" are ready first, while the newer search is
        // still waiting out its 400 ms, and they must not be what remains.
        QTest::newRow("a newer search that is slower still wins")
            << QStringList{"engine", "slow-loopback"} << false << QStringList{"podcasts: Loopback Radio, Feed Cast"} << State::Ready;
        // Matches none of the handler's known words and so gets the fixture without hits: a
        // successful answer, which must end as Empty and not as Failed.
        QTest::newRow("nothing found") << QStringList{"zzzz-nothing"} << false << QStringList{} << State::Empty;
        QTest::newRow("a failed search after hits shows the failure, not the old hits")
            << QStringList{"engine", "fail"} << true << QStringList{} << State::Failed;
        QTest::newRow("hits after a failure") << QStringList{"fail", "engine"} << true
                                              << QStringList{"audiobooks: The Second Engine, The First Engine", "series: Engine Tales"} << State::Ready;
        // The 500 for "slow-fail" comes about 400 ms after the hits for "engine", and must neither
        // clear them nor turn Ready into Failed.
        QTest::newRow("a failed older search is dropped") << QStringList{"slow-fail", "engine"} << false
                                                          << QStringList{"audiobooks: The Second Engine, The First Engine", "series: Engine Tales"} << State::Ready;
    }
    void sequences()
    {
        QFETCH(QStringList, queries);
        QFETCH(bool, settleBetween);
        QFETCH(QStringList, expected);
        QFETCH(State, state);

        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("token"));
        harness.server.routePrefix("GET", QStringLiteral("/api/libraries/") + books + QStringLiteral("/search"),
                                   [](const RecordedRequest &request) {
                                       // A request without a "q" parameter is treated like an
                                       // empty one and gets the 400 below.
                                       QString query = request.queryValue(QStringLiteral("q")).value_or(QString());
                                       const bool slow = query.startsWith(QLatin1String("slow-"));
                                       // Drops the five characters of "slow-", so "slow-engine" is
                                       // answered exactly like "engine", only later.
                                       if (slow)
                                           query = query.mid(5);
                                       // The server refuses an empty query.
                                       FakeResponse response = query.isEmpty() ? FakeResponse::text("Bad Request", 400)
                                           : query == QLatin1String("fail")
                                           ? FakeResponse::text("Internal Server Error", 500)
                                           : query == QLatin1String("engine")
                                           ? FakeResponse::json(TestSupport::readFixture(QStringLiteral("search.json")))
                                           : query == QLatin1String("loopback")
                                           ? FakeResponse::json(TestSupport::readFixture(QStringLiteral("search-podcasts.json")))
                                           : FakeResponse::json(TestSupport::readFixture(QStringLiteral("search-no-hits.json")));
                                       // The delay must stay below the 500 ms wait at the end of
                                       // the test, or a late answer could arrive after the checks
                                       // and go unnoticed.
                                       return slow ? response.withDelay(std::chrono::milliseconds(400)) : response;
                                   });
        // The lambda holds the client by reference. The harness is declared before the controller,
        // so it is destroyed after it.
        SearchController search([&client](QString query, QString libraryId) { return client.search(query, libraryId); });
        search.setLibraryId(books);
        // Choosing a library alone does not count as a search; only a query does.
        QVERIFY(!search.searched());

        for (const QString &query : queries) {
            search.setQuery(query);
            if (settleBetween)
                QTRY_VERIFY_WITH_TIMEOUT(!search.loading(), 5000);
        }
        // Holds for every row, including those that fail or find nothing: it tells that a search
        // was asked for, not that it had hits.
        QVERIFY(search.searched());
        QTRY_VERIFY_WITH_TIMEOUT(!search.loading(), 5000);
        // Any answer still under way arrives now, and is dropped.
        QTest::qWait(500);
        QCOMPARE(shown(search), expected);
        QCOMPARE(search.loadState(), state);
    }

    // An emptied (or blank) field asks the server nothing, which would refuse it: the hits go
    // and the invitation shows again, also while a search was under way (its answer is dropped).
    void emptiedFieldInvitesAgain_data()
    {
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<bool>("whileSearching");
        QTest::newRow("emptied after the hits") << QString() << false;
        QTest::newRow("emptied while searching") << QString() << true;
        // Only spaces and a tab: not an empty string, yet it must be handled like one.
        QTest::newRow("blank") << QStringLiteral("  \t ") << false;
    }
    void emptiedFieldInvitesAgain()
    {
        QFETCH(QString, emptied);
        QFETCH(bool, whileSearching);
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("token"));
        // The 300 ms delay keeps the search under way when the field is emptied; without it, the
        // row would not differ reliably from emptying after the hits.
        harness.server.route("GET", QStringLiteral("/api/libraries/") + books + QStringLiteral("/search"),
                             FakeResponse::json(TestSupport::readFixture(QStringLiteral("search.json")))
                                 .withDelay(std::chrono::milliseconds(whileSearching ? 300 : 0)));
        SearchController search([&client](QString query, QString libraryId) { return client.search(query, libraryId); });
        search.setLibraryId(books);
        search.setQuery(QStringLiteral("engine"));
        // Waits for the hits, so that emptying the field has something to clear.
        if (!whileSearching)
            QTRY_COMPARE(search.loadState(), State::Ready);
        search.setQuery(emptied);
        // Checked straight after setQuery, with no wait between: the field's emptying takes effect
        // at once, not when an answer comes.
        QVERIFY(!search.searched());
        QCOMPARE(shown(search), QStringList());
        QTRY_VERIFY(!search.loading());
        QCOMPARE(shown(search), QStringList());
        // The one request is the search for "engine". Had the emptied or blank query been sent
        // too, there would be two.
        QCOMPARE(harness.server.requests().size(), 1);
    }

    // While a search runs, the hits of the one before stay.
    void hitsStayWhileTheNextSearchRuns()
    {
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("token"));
        const QString path = QStringLiteral("/api/libraries/") + books + QStringLiteral("/search");
        // The delay leaves time to look at the controller between sending a search and getting its
        // answer.
        harness.server.route("GET", path, FakeResponse::json(TestSupport::readFixture(QStringLiteral("search.json")))
                                               .withDelay(std::chrono::milliseconds(200)));
        SearchController search([&client](QString query, QString libraryId) { return client.search(query, libraryId); });
        search.setLibraryId(books);
        search.setQuery(QStringLiteral("en"));
        // The first search has no earlier hits to keep, so the state is Loading here, whereas the
        // second search below leaves it at Ready.
        QCOMPARE(search.loadState(), State::Loading);
        QTRY_COMPARE(search.loadState(), State::Ready);
        search.setQuery(QStringLiteral("eng"));
        // loading() tells that a search is running, while loadState() tells what the screen shows.
        // During a repeated search they differ: loading is true and the state is still Ready.
        QVERIFY(search.loading());
        QCOMPARE(search.loadState(), State::Ready);
        QCOMPARE(search.audiobooks()->rowCount(), 2);
        QTRY_VERIFY(!search.loading());
        QCOMPARE(harness.server.requests().size(), 2);
        QCOMPARE(harness.server.requests().last().queryValue(QStringLiteral("q")), QStringLiteral("eng"));
    }

    // Another library: its hits are gone and the query is searched there; before any search,
    // nothing is asked.
    void anotherLibrarySearchesAgain()
    {
        ClientHarness harness;
        AudiobookshelfClient &client = harness.make(QStringLiteral("token"));
        harness.server.route("GET", QStringLiteral("/api/libraries/") + books + QStringLiteral("/search"),
                             FakeResponse::json(TestSupport::readFixture(QStringLiteral("search.json"))));
        // Delayed so that the Loading state and the cleared hits can be seen before the new
        // library answers.
        harness.server.route("GET", QStringLiteral("/api/libraries/") + podcasts + QStringLiteral("/search"),
                             FakeResponse::json(TestSupport::readFixture(QStringLiteral("search-podcasts.json")))
                                 .withDelay(std::chrono::milliseconds(200)));
        SearchController search([&client](QString query, QString libraryId) { return client.search(query, libraryId); });
        search.setLibraryId(podcasts);
        search.setLibraryId(books);
        QVERIFY(harness.server.requests().isEmpty());
        search.setQuery(QStringLiteral("engine"));
        QTRY_COMPARE(search.loadState(), State::Ready);
        // No query is set again: the change of library alone must repeat the search for "engine".
        search.setLibraryId(podcasts);
        // Unlike a new query in the same library, which keeps the state at Ready, a change of
        // library goes back to Loading, since the old hits do not belong to the new library.
        QCOMPARE(search.loadState(), State::Loading);
        QCOMPARE(shown(search), QStringList());
        QTRY_COMPARE(search.loadState(), State::Ready);
        QCOMPARE(shown(search), QStringList{"podcasts: Loopback Radio, Feed Cast"});
        // The route returns the podcast fixture whatever the query, so the hits alone would not
        // show that "engine" was kept; the recorded request does.
        QCOMPARE(harness.server.requests().last().queryValue(QStringLiteral("q")), QStringLiteral("engine"));
    }
};

// Runs with a QCoreApplication: the tests need an event loop for the server's answers and delays,
// but no display.
QTEST_GUILESS_MAIN(TestSearchController)
#include "tst_searchcontroller.moc"
