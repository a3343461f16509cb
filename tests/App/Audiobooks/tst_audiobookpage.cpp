// The audiobook page's three loads (author, series, chapters) and the context menu's author
// look-up against the fake server with the recorded answers of a real one, and the rule that
// turns a series text into the name it is looked up by.

#include "App/Audiobooks/AudiobookPageLoads.h"

#include "Base/Client/ClientHarness.h"
#include "ItemIds.h"

#include <QJsonArray>
#include <QTest>

using App::ScreenController;
using TestSupport::FakeResponse;
using TestSupport::RecordedRequest;

namespace {

const QString libraryId = QStringLiteral("da3a4b76-842c-45a2-ab8a-1473505c47bd");
const QString adaId = QStringLiteral("e11f3d98-04de-464d-b6e0-c3c3b2884020");
const QString engineTalesId = QStringLiteral("300bb113-4f9e-45c9-8c69-1d374b808b7a");
const QString firstEngine = QStringLiteral("5d72aca2-9b33-4951-95c6-de8b57781a5f");
const QString secondEngine = QStringLiteral("89a87795-d5c9-4ad8-9158-323bd08d461e");
const QString searchPath = QStringLiteral("/api/libraries/%1/search").arg(libraryId);
const QString itemsPath = QStringLiteral("/api/libraries/%1/items").arg(libraryId);
const QString authorPath = QStringLiteral("/api/authors/%1").arg(adaId);
const QString itemPath = QStringLiteral("/api/items/%1").arg(firstEngine);

AudiobookPtr audiobook(std::optional<QString> author, Audiobook::ReducedSeries series = {}, QString id = firstEngine)
{
    return std::make_shared<Audiobook>(std::move(id), libraryId, QStringLiteral("The First Engine"), std::move(author),
                                       std::nullopt, Item::ImageSource{}, QStringList(), QDateTime(), std::nullopt, 0,
                                       60.0, std::nullopt, std::move(series), false, false);
}

// The answers of one request path, in turn; a failure once they run out.
struct Answers {
    QList<FakeResponse> queue;
    QStringList queries; // the "q" of each search asked
    FakeResponse next()
    {
        return queue.isEmpty() ? FakeResponse::text("Server Error", 500) : queue.takeFirst();
    }
};

struct Fixture {
    ClientHarness harness;
    AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
    Answers search;
    Answers author;
    Answers items;
    Answers item;

    Fixture()
    {
        harness.server.route("GET", searchPath, [this](const RecordedRequest &request) {
            search.queries.append(request.queryValue(QStringLiteral("q")).value_or(QString()));
            return search.next();
        });
        harness.server.route("GET", authorPath, [this](const RecordedRequest &) { return author.next(); });
        harness.server.route("GET", itemsPath, [this](const RecordedRequest &) { return items.next(); });
        harness.server.route("GET", itemPath, [this](const RecordedRequest &) { return item.next(); });
    }
    qsizetype requestsTo(const QString &path) const
    {
        qsizetype count = 0;
        for (const RecordedRequest &request : harness.server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }
};

FakeResponse fixture(const char *name) { return FakeResponse::fixture(QString::fromLatin1(name)); }
const FakeResponse failure = FakeResponse::text("Server Error", 500);

// Runs the page's loads once and waits for them.
void load(App::AudiobookPageModel &page)
{
    page.reload();
    QTRY_VERIFY(!page.author()->loading() && !page.series()->loading() && !page.chapters()->loading());
}

} // namespace

class AudiobookPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void seriesLookupName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("name, blank, number") << "Engine Tales #2" << "Engine Tales";
        QTest::newRow("no blank before the mark keeps the whole name") << "Engine Tales#2" << "Engine Tales";
        QTest::newRow("no mark: the whole text") << "Foundation" << "Foundation";
        QTest::newRow("no mark, blanks around") << "  Foundation \t" << "Foundation";
        QTest::newRow("several series: the first") << "Engine Tales #2, Other Tales #5" << "Engine Tales";
        QTest::newRow("only marks") << "###" << "";
        QTest::newRow("a number alone") << "#3" << "";
        QTest::newRow("blanks before the mark") << "   # 3" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one character") << "X" << "X";
        QTest::newRow("beyond the basic plane") << QString::fromUtf8("Sagas \xF0\x9F\x90\x89 #1") << QString::fromUtf8("Sagas \xF0\x9F\x90\x89");
    }
    void seriesLookupName()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(App::seriesLookupName(text), name);
    }

    // Which id the series section takes, how it asks for it, and the row it gets.
    void seriesSection_data()
    {
        using Series = Audiobook::ReducedSeries;
        QTest::addColumn<Series>("series");
        QTest::addColumn<bool>("found");       // the search answers with the series
        QTest::addColumn<QStringList>("asked"); // the names searched for
        QTest::addColumn<QString>("seriesId");  // "" for none
        QTest::addColumn<QStringList>("books");
        const QStringList both{firstEngine, secondEngine};
        QTest::newRow("own id: no search") << Series{engineTalesId, std::nullopt, QStringLiteral("Engine Tales #1")} << true
                                           << QStringList() << engineTalesId << both;
        QTest::newRow("id and name: the id") << Series{engineTalesId, QStringLiteral("Engine Tales"), std::nullopt} << true
                                             << QStringList() << engineTalesId << both;
        QTest::newRow("name: searched as it is") << Series{std::nullopt, QStringLiteral("Engine Tales"), std::nullopt} << true
                                                 << QStringList{"Engine Tales"} << engineTalesId << both;
        QTest::newRow("text: its name before the mark")
            << Series{std::nullopt, std::nullopt, QStringLiteral("Engine Tales #1")} << true << QStringList{"Engine Tales"}
            << engineTalesId << both;
        QTest::newRow("text without a blank: the whole name")
            << Series{std::nullopt, std::nullopt, QStringLiteral("Engine Tales#1")} << true << QStringList{"Engine Tales"}
            << engineTalesId << both;
        QTest::newRow("text without a mark: the whole text")
            << Series{std::nullopt, std::nullopt, QStringLiteral("Engine Tales")} << true << QStringList{"Engine Tales"}
            << engineTalesId << both;
        QTest::newRow("text of marks only: no search") << Series{std::nullopt, std::nullopt, QStringLiteral("##")} << true
                                                       << QStringList() << "" << QStringList();
        QTest::newRow("no series: no search") << Series{} << true << QStringList() << "" << QStringList();
        QTest::newRow("name the server does not know")
            << Series{std::nullopt, QStringLiteral("Engine Tales"), std::nullopt} << false << QStringList{"Engine Tales"} << ""
            << QStringList();
    }
    void seriesSection()
    {
        QFETCH(Audiobook::ReducedSeries, series);
        QFETCH(bool, found);
        QFETCH(QStringList, asked);
        QFETCH(QString, seriesId);
        QFETCH(QStringList, books);
        Fixture f;
        f.search.queue = {fixture(found ? "search-series.json" : "search-no-hits.json")};
        f.items.queue = {fixture("series-items-page.json")};
        App::AudiobookPageModel page(f.client);
        page.setLibraryId(libraryId);
        page.setAudiobook(ItemHandle(audiobook(std::nullopt, series)));
        load(page);
        QCOMPARE(f.search.queries, asked);
        QCOMPARE(page.series()->hasSeriesId(), !seriesId.isEmpty());
        QCOMPARE(page.series()->seriesId(), seriesId);
        QCOMPARE(idsOf(*page.series()->audiobooks()), books);
        QCOMPARE(f.requestsTo(itemsPath), seriesId.isEmpty() ? 0 : 1);
        for (const RecordedRequest &request : f.harness.server.requests())
            if (request.path == itemsPath)
                QCOMPARE(request.queryValue(QStringLiteral("filter")), AudiobookshelfClient::seriesFilter(engineTalesId));
    }

    // A section keeps what it showed when a later load fails; a search that finds nothing on a
    // later appearance takes the id away (the link then leads to the unavailable view) but leaves
    // the row.
    void sectionsKeepWhatTheyShowed()
    {
        Fixture f;
        f.search.queue = {fixture("search-author.json"), fixture("search-series.json")};
        f.author.queue = {fixture("author-with-items.json")};
        f.items.queue = {fixture("series-items-page.json")};
        f.item.queue = {fixture("item-expanded-book.json")};
        App::AudiobookPageModel page(f.client);
        page.setLibraryId(libraryId);
        page.setAudiobook(ItemHandle(audiobook(QStringLiteral("Ada Lovelace"), {std::nullopt, QStringLiteral("Engine Tales"), std::nullopt})));
        load(page);
        const QStringList both{firstEngine, secondEngine};
        QCOMPARE(page.author()->authorId(), adaId);
        QCOMPARE(idsOf(*page.author()->audiobooks()), both);
        QCOMPARE(page.series()->seriesId(), engineTalesId);
        QCOMPARE(idsOf(*page.series()->audiobooks()), both);
        QCOMPARE(page.chapters()->chapters().size(), 3);

        // Every request fails now (the author search included); the series search finds nothing.
        f.search.queue = {failure, fixture("search-no-hits.json")};
        load(page);
        QCOMPARE(page.author()->authorId(), adaId);
        QCOMPARE(idsOf(*page.author()->audiobooks()), both);
        QVERIFY(!page.series()->hasSeriesId());
        QCOMPARE(idsOf(*page.series()->audiobooks()), both);
        QCOMPARE(page.chapters()->chapters().size(), 3);

        // The author is found again but the books fail: the row stays.
        f.search.queue = {fixture("search-author.json"), fixture("search-series.json")};
        load(page);
        QCOMPARE(page.author()->authorId(), adaId);
        QCOMPARE(idsOf(*page.author()->audiobooks()), both);
        QCOMPARE(page.series()->seriesId(), engineTalesId);
        QCOMPARE(idsOf(*page.series()->audiobooks()), both);
    }

    // An audiobook without author asks nothing about one; a look-up that fails gives no id, and
    // while it runs the author is not known yet (the link waits).
    void authorSection()
    {
        Fixture f;
        App::AudiobookPageModel page(f.client);
        page.setLibraryId(libraryId);
        page.setAudiobook(ItemHandle(audiobook(std::nullopt)));
        f.item.queue = {fixture("item-expanded-book-no-series-no-cover.json")};
        load(page);
        QCOMPARE(f.requestsTo(searchPath), 0);
        QVERIFY(!page.author()->hasAuthorId());
        QCOMPARE(page.chapters()->chapters().size(), 0);

        App::AudiobookPageModel other(f.client);
        other.setLibraryId(libraryId);
        other.setAudiobook(ItemHandle(audiobook(QStringLiteral("Ada Lovelace"))));
        f.search.queue = {fixture("search-author.json").withDelay(std::chrono::milliseconds(200))};
        f.author.queue = {fixture("author-with-items.json")};
        other.reload();
        QVERIFY(other.author()->loading());
        QVERIFY(!other.author()->hasAuthorId());
        QTRY_VERIFY(!other.author()->loading());
        QCOMPARE(other.author()->authorId(), adaId);

        App::AudiobookPageModel unknown(f.client);
        unknown.setLibraryId(libraryId);
        unknown.setAudiobook(ItemHandle(audiobook(QStringLiteral("Nobody"))));
        f.search.queue = {fixture("search-no-hits.json")};
        load(unknown);
        QVERIFY(!unknown.author()->hasAuthorId());
        QCOMPARE(unknown.author()->audiobooks()->rowCount(), 0);
        QCOMPARE(f.search.queries.last(), QStringLiteral("Nobody"));
    }

    // A page popped while its loads run gets nothing written and nothing breaks.
    void pagePoppedDuringTheLoads()
    {
        Fixture f;
        const auto slow = [](const char *name) { return fixture(name).withDelay(std::chrono::milliseconds(200)); };
        f.search.queue = {slow("search-author.json"), slow("search-series.json")};
        f.item.queue = {slow("item-expanded-book.json")};
        auto page = std::make_unique<App::AudiobookPageModel>(f.client);
        page->setLibraryId(libraryId);
        page->setAudiobook(ItemHandle(audiobook(QStringLiteral("Ada Lovelace"), {std::nullopt, QStringLiteral("Engine Tales"), std::nullopt})));
        page->reload();
        QVERIFY(f.harness.server.waitForRequests(3));
        page.reset();
        QTest::qWait(400);
    }

    // The menu's author look-up keeps what it found by audiobook: a menu opened for another
    // audiobook while the first look-up runs never offers the first audiobook's author, and the
    // first audiobook's answer, when it comes, is there when its menu opens again.
    void menuLookupIsKeptByAudiobook()
    {
        Fixture f;
        App::AudiobookAuthorLookup lookup(f.client);
        const ItemHandle ada(audiobook(QStringLiteral("Ada Lovelace")));
        const ItemHandle nobody(audiobook(QStringLiteral("Nobody"), {}, secondEngine));
        const ItemHandle anonymous(audiobook(std::nullopt, {}, QStringLiteral("anonymous")));
        f.search.queue = {fixture("search-author.json").withDelay(std::chrono::milliseconds(300)),
                          fixture("search-no-hits.json")};
        lookup.lookUp(ada);
        QVERIFY(lookup.running());
        QVERIFY(f.harness.server.waitForRequests(1));
        lookup.lookUp(nobody);
        QTRY_VERIFY(!lookup.running());
        QVERIFY(!lookup.hasAuthorId());
        QTest::qWait(500); // the first audiobook's answer arrives
        QVERIFY(!lookup.hasAuthorId());
        QCOMPARE(lookup.audiobook().id(), secondEngine);

        f.search.queue = {FakeResponse(failure).withDelay(std::chrono::milliseconds(200))};
        lookup.lookUp(ada);
        QVERIFY(lookup.hasAuthorId()); // found before, shown while it is looked up again
        QCOMPARE(lookup.authorId(), adaId);
        QTRY_VERIFY(!lookup.running());
        QVERIFY(!lookup.hasAuthorId()); // a failure clears it

        const qsizetype before = f.harness.server.requestCount();
        lookup.lookUp(anonymous);
        QVERIFY(!lookup.running());
        QVERIFY(!lookup.hasAuthorId());
        QCOMPARE(f.harness.server.requestCount(), before);
    }
};

QTEST_GUILESS_MAIN(AudiobookPageTest)
#include "tst_audiobookpage.moc"
