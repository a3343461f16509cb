// The controllers of the audiobook library's tabs (home, library, series) and of the pages they
// lead to (author, series, their loaders, the authors list) against the fake server with the
// recorded answers of a real one: one table of load outcomes run over each controller, and what
// each screen makes of its answer.

#include "App/Audiobooks/AllAudiobooksModel.h"
#include "App/Audiobooks/AuthorSeriesPages.h"
#include "App/Audiobooks/ListenNowModel.h"
#include "App/Audiobooks/SeriesTabModel.h"

#include "../Offline/OfflineRecords.h"
#include "ItemIds.h"
#include "Base/Client/ClientHarness.h"

#include "Support/LogCapture.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using App::ScreenController;
using LoadState = ScreenController::LoadState;
using ErrorKind = ScreenController::ErrorKind;
using TestSupport::FakeResponse;

namespace {

// The home, library, series, series page, authors list and series loader paths all carry this id,
// which is what lets runAnotherLibrary turn a tab's path into the other library's by replacing
// text. The author's path does not carry it.
const QString libraryId = QStringLiteral("da3a4b76-842c-45a2-ab8a-1473505c47bd");

// One answer of the server: the recorded one, a smaller one (its first entry under another id), an
// empty one, or a failure; after `delay` milliseconds.
struct Reply {
    // The default makes a plain Reply{} the recorded answer, sent at once.
    enum Kind { full, smaller, empty, fail } kind = full;
    // Held back by the fake server after the request has come in, so an earlier request can be
    // answered after a later one.
    int delay = 0;
};
// Loads started one after the other (each once the server has its request), then awaited.
using Round = QList<Reply>;

// Text that does not parse gives a null document, and so an empty object here; callers then read
// empty arrays out of it. The functions that take the first entry therefore need a fixture with at
// least one.
QJsonValue readJson(const QString &fixture)
{
    const QJsonDocument document = QJsonDocument::fromJson(TestSupport::readFixture(fixture));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// The way back from readJson. A value that is neither array nor object is written as an empty
// object.
QByteArray bytes(const QJsonValue &value)
{
    return (value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject())).toJson(QJsonDocument::Compact);
}

// Works on a copy and changes the top-level id alone. The new id shows that a list holds the entry
// of the later answer and not just a shortened form of the earlier one.
QJsonObject renamed(QJsonObject entry)
{
    entry.insert("id", QStringLiteral("replaced-") + entry.value("id").toString());
    return entry;
}

// A "results" answer (items, series) in the three shapes.
QByteArray resultsAnswer(const QString &fixture, Reply::Kind kind)
{
    QJsonObject answer = readJson(fixture).toObject();
    // Only the list is exchanged; the other fields of the answer keep their recorded values in all
    // three shapes. The first entry is read for the smaller shape alone, so an empty fixture list
    // would matter only there.
    const QJsonArray results = answer.value("results").toArray();
    answer.insert("results", kind == Reply::full ? results : kind == Reply::smaller ? QJsonArray{renamed(results.first().toObject())} : QJsonArray());
    return bytes(answer);
}

QByteArray homeAnswer(Reply::Kind kind)
{
    // This answer is a bare array of rows, with no "results" around it, so it cannot go through
    // resultsAnswer.
    const QJsonArray rows = readJson(QStringLiteral("audiobooks-home.json")).toArray();
    if (kind == Reply::full)
        return bytes(rows);
    if (kind == Reply::empty)
        return "[]";
    QJsonObject row = rows.at(1).toObject(); // recently-added
    // The smaller shape is one row with one entity. The row keeps its id and label, so the home
    // tab gives it the recorded title and only the entry under it differs.
    row.insert("entities", QJsonArray{renamed(row.value("entities").toArray().first().toObject())});
    return bytes(QJsonArray{row});
}

// How the table reaches each controller: where it asks, what each answer gives, what it shows.
struct HomeTab {
    using Controller = App::ListenNowModel;
    static QString path() { return QStringLiteral("/api/libraries/%1/personalized").arg(libraryId); }
    static QByteArray answer(Reply::Kind kind) { return homeAnswer(kind); }
    static QStringList shown(const Controller &home)
    {
        QStringList out;
        // A row becomes its title and its item ids, for example "Recently Added:a,b", so that a
        // wrong title, a wrong item and a wrong order all show up in one comparison of string
        // lists.
        for (int row = 0; row < home.rows()->rowCount(); ++row)
            out += home.rows()->data(home.rows()->index(row), App::HomeRowsModel::TitleRole).toString() + QLatin1Char(':')
                   + idsOf(*home.rows()->itemsAt(row)).join(QLatin1Char(','));
        return out;
    }
};
struct LibraryTab {
    using Controller = App::AllAudiobooksModel;
    static QString path() { return QStringLiteral("/api/libraries/%1/items").arg(libraryId); }
    static QByteArray answer(Reply::Kind kind) { return resultsAnswer(QStringLiteral("items-page.json"), kind); }
    static QStringList shown(const Controller &library) { return idsOf(*library.audiobooks()); }
};
struct SeriesTab {
    using Controller = App::SeriesTabModel;
    static QString path() { return QStringLiteral("/api/libraries/%1/series").arg(libraryId); }
    static QByteArray answer(Reply::Kind kind) { return resultsAnswer(QStringLiteral("series.json"), kind); }
    static QStringList shown(const Controller &series) { return idsOf(*series.series()); }
};

// An author's answer (author-with-items.json) whose books are the three shapes.
QByteArray authorAnswer(Reply::Kind kind)
{
    // The author's own fields stay in place in all three shapes; the empty one is a known author
    // with an empty list of books, not a missing author.
    QJsonObject answer = readJson(QStringLiteral("author-with-items.json")).toObject();
    const QJsonArray items = answer.value("libraryItems").toArray();
    answer.insert("libraryItems", kind == Reply::full ? items : kind == Reply::smaller ? QJsonArray{renamed(items.first().toObject())} : QJsonArray());
    return bytes(answer);
}

const QString authorId = QStringLiteral("e11f3d98-04de-464d-b6e0-c3c3b2884020"); // Ada Lovelace
const QString seriesId = QStringLiteral("300bb113-4f9e-45c9-8c69-1d374b808b7a"); // Engine Tales

// The page is given a whole handle rather than an id. Its id has to be authorId, since that is the
// id in the path the fake server answers and runLoadOutcomes compares with the requests.
ItemHandle recordedAuthor()
{
    return ItemHandle(std::make_shared<Author>(authorId, libraryId, QStringLiteral("Ada Lovelace"), std::nullopt,
                                               std::nullopt, Item::ImageSource{}, QStringList(), QDateTime(), std::nullopt));
}
ItemHandle recordedSeries()
{
    return ItemHandle(std::make_shared<Series>(seriesId, libraryId, QStringLiteral("Engine Tales"), std::nullopt,
                                               std::nullopt, Item::ImageSource{}, QStringList(), QDateTime(), std::nullopt,
                                               QList<Item::Image>{}));
}

struct AuthorPage {
    using Controller = App::AuthorPageModel;
    static QString path() { return QStringLiteral("/api/authors/%1").arg(authorId); }
    static QByteArray answer(Reply::Kind kind) { return authorAnswer(kind); }
    static QStringList shown(const Controller &page) { return idsOf(*page.audiobooks()); }
    // Fixture::make calls this right after construction, before the library id is set and before
    // the first load.
    static void setUp(Controller &page) { page.setAuthor(recordedAuthor()); }
};
struct SeriesPage {
    using Controller = App::SeriesPageModel;
    // The same path as LibraryTab's. The two do not get in each other's way, since each run of the
    // table builds its own Fixture with its own server.
    static QString path() { return QStringLiteral("/api/libraries/%1/items").arg(libraryId); }
    static QByteArray answer(Reply::Kind kind) { return resultsAnswer(QStringLiteral("series-items-page.json"), kind); }
    static QStringList shown(const Controller &page) { return idsOf(*page.audiobooks()); }
    static void setUp(Controller &page) { page.setSeries(recordedSeries()); }
};
struct AuthorsList {
    using Controller = App::AuthorsModel;
    static QString path() { return QStringLiteral("/api/libraries/%1/authors").arg(libraryId); }
    static QByteArray answer(Reply::Kind kind)
    {
        // The same three shapes as resultsAnswer, but this answer keeps its list under "authors".
        QJsonObject answer = readJson(QStringLiteral("authors.json")).toObject();
        const QJsonArray authors = answer.value("authors").toArray();
        answer.insert("authors", kind == Reply::full ? authors : kind == Reply::smaller ? QJsonArray{renamed(authors.first().toObject())} : QJsonArray());
        return bytes(answer);
    }
    static QStringList shown(const Controller &list) { return idsOf(*list.authors()); }
};
// The loaders: an author or a series by id. Neither has an empty answer: an author always comes
// with a list (maybe empty), and a series the server does not give is a failure; the client tells
// no failure of a series apart from an unknown id.
struct AuthorLoader {
    using Controller = App::AuthorLoadModel;
    static QString path() { return AuthorPage::path(); }
    // The empty kind falls back to the recorded answer so that the function is defined for it;
    // runLoadOutcomes skips the rows that would ask for it.
    static QByteArray answer(Reply::Kind kind) { return authorAnswer(kind == Reply::empty ? Reply::full : kind); }
    static QStringList shown(const Controller &loader)
    {
        // The author's id comes first and the ids of the books follow, so both parts of the answer
        // are compared. The list is dropped at the end when the author is not valid, which matches
        // the empty expectation of the failure rows.
        QStringList out{loader.author().id()};
        const App::AudiobookList books = loader.audiobooks().value<App::AudiobookList>();
        for (const AudiobookPtr &book : books.audiobooks())
            out.append(book->id());
        return loader.author().isValid() ? out : QStringList();
    }
    static void setUp(Controller &loader) { loader.setAuthorId(authorId); }
};
struct SeriesLoader {
    using Controller = App::SeriesLoadModel;
    static QString path() { return QStringLiteral("/api/libraries/%1/series/%2").arg(libraryId, seriesId); }
    static QByteArray answer(Reply::Kind kind)
    {
        QJsonObject series = readJson(QStringLiteral("series-one.json")).toObject();
        // The answer is the series itself, with no list inside, so the smaller shape differs from
        // the full one by its id alone, and the other kinds give the recording.
        return bytes(kind == Reply::smaller ? renamed(series) : series);
    }
    // runLoadOutcomes looks for this member at compile time and expects its value wherever the
    // table says ErrorKind::Server. A tab without it keeps the table's value.
    static constexpr ErrorKind failureKind = ErrorKind::NotFound;
    static QStringList shown(const Controller &loader)
    {
        return loader.series().isValid() ? QStringList{loader.series().id()} : QStringList();
    }
    static void setUp(Controller &loader) { loader.setSeriesId(seriesId); }
};

// Announces what a test names, as the app's source does when progress records change.
class AnnouncedStates : public ItemStateSource {
public:
    // An empty state for whatever item is asked about: a book found finished or unfinished in the
    // tests is so by its stored progress record, not by anything this source says.
    ItemLiveState stateOf(const Item &) override { return {}; }
    // The signal belongs to the base class and is emitted directly, so receivers on the same
    // thread have run when this returns, and a test can compare straight after it.
    void announce(const QStringList &ids) { Q_EMIT changed(ids); }
};

// One test's server, settings and client. The client is a reference obtained from the harness, so
// the harness has to be declared before it. Controllers take that client too, and the tests
// declare them after the Fixture so that they are destroyed first.
struct Fixture {
    ClientHarness harness;
    AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
    // Answers waiting to be given, in the order of queue(). The route's handler takes one from the
    // front per request, so the order in which requests arrive decides which load gets which
    // answer.
    QList<FakeResponse> replies;

    template <typename Tab>
    void serve()
    {
        harness.server.route("GET", Tab::path(), [this](const TestSupport::RecordedRequest &) {
            // A request nobody queued an answer for gets a failure. An unexpected extra load
            // therefore shows as an error in the outcome instead of passing unnoticed.
            return replies.isEmpty() ? FakeResponse::text("Server Error", 500) : replies.takeFirst();
        });
    }
    template <typename Tab>
    void queue(const Reply &reply)
    {
        FakeResponse response = FakeResponse::text("Server Error", 500);
        // A failure keeps the response set above, so a tab's answer() is asked only for the three
        // successful kinds.
        if (reply.kind != Reply::fail) {
            if constexpr (requires { Tab::response(reply.kind); })
                response = Tab::response(reply.kind);
            else
                response = FakeResponse::json(Tab::answer(reply.kind));
        }
        // The delay applies to failures as well; the row with the late failure depends on that.
        replies.append(response.withDelay(std::chrono::milliseconds(reply.delay)));
    }

    template <typename Tab>
    std::unique_ptr<typename Tab::Controller> make()
    {
        std::unique_ptr<typename Tab::Controller> controller;
        // The controllers differ in what they are built from. The compiler picks the constructor
        // with settings where there is one, so the same table runs over both sorts without a
        // special case per tab.
        if constexpr (std::is_constructible_v<typename Tab::Controller, AudiobookshelfClient &, Platform::UserDefaults &>)
            controller = std::make_unique<typename Tab::Controller>(client, harness.defaults);
        else
            controller = std::make_unique<typename Tab::Controller>(client);
        // Pages and loaders need their author or series before they can ask for anything; tabs
        // have no setUp and skip this.
        if constexpr (requires { Tab::setUp(*controller); })
            Tab::setUp(*controller);
        return controller;
    }
};

// A personalized answer: each row as "type:id:label" with one entity; entities of book rows are
// recorded audiobooks, of authors rows recorded authors.
QByteArray homeRows(const QStringList &rows)
{
    // Real entities are borrowed from the recording, a book from its second row and an author from
    // its fifth, so the fixture must keep those rows in those places.
    const QJsonArray recorded = readJson(QStringLiteral("audiobooks-home.json")).toArray();
    const QJsonObject book = recorded.at(1).toObject().value("entities").toArray().first().toObject();
    const QJsonObject author = recorded.at(4).toObject().value("entities").toArray().first().toObject();
    QJsonArray out;
    for (const QString &row : rows) {
        // "book:recently-added:Recently Added" gives the type, the id and the label. A label with
        // a colon in it would be cut at the colon, because only the third part is used.
        const QStringList parts = row.split(QLatin1Char(':'));
        // Any type but "authors" gets the book as its entity, the "series" row of
        // homeRowsShown_data included; that row is there to be left out whatever it holds.
        QJsonObject entity = parts.at(0) == QLatin1String("authors") ? author : book;
        // The entity's id follows from its row, for example "recently-added-entry", so no two rows
        // with different ids share an item.
        entity.insert("id", parts.at(1) + QStringLiteral("-entry"));
        out.append(QJsonObject{{"id", parts.at(1)}, {"label", parts.at(2)}, {"type", parts.at(0)},
                               {"entities", QJsonArray{entity}}, {"total", 1}});
    }
    return bytes(out);
}

QStringList titlesOf(const App::HomeRowsModel &rows)
{
    QStringList titles;
    for (int row = 0; row < rows.rowCount(); ++row)
        titles.append(rows.data(rows.index(row), App::HomeRowsModel::TitleRole).toString());
    return titles;
}

} // namespace

// Makes the nested list usable as a column type for QTest::addColumn and QFETCH. The macro
// specializes a Qt template and so has to stand outside the unnamed namespace that holds Round.
Q_DECLARE_METATYPE(QList<Round>)

class AudiobookControllersTest : public QObject {
    Q_OBJECT

    // Each round's loads, and the last round's outcome: the state, the error kind, and which
    // answer's entries are shown ("full", "smaller" or none).
    static void loadOutcomes()
    {
        // The values streamed into a row are matched to these columns by position and type, so a
        // new column needs a value at the same place in every row below.
        QTest::addColumn<QList<Round>>("rounds");
        QTest::addColumn<bool>("destroyWhileLoading");
        QTest::addColumn<LoadState>("state");
        QTest::addColumn<ErrorKind>("error");
        // The name of an answer, not ids: the table is shared by controllers that show different
        // things, and runLoadOutcomes works out the ids for the controller at hand.
        QTest::addColumn<QString>("shows");
        const Reply full{Reply::full, 0};
        const Reply smaller{Reply::smaller, 0};
        const Reply empty{Reply::empty, 0};
        const Reply fail{Reply::fail, 0};
        QTest::newRow("success") << QList<Round>{{full}} << false << LoadState::Ready << ErrorKind::None << "full";
        QTest::newRow("failure before data") << QList<Round>{{fail}} << false << LoadState::Failed << ErrorKind::Server << "";
        // Two rounds: the second load starts when the first has finished. The state tells whether
        // there is something to show and the error kind tells how the last load went, so Ready
        // goes together with an error here.
        QTest::newRow("failure after data keeps it")
            << QList<Round>{{full}, {fail}} << false << LoadState::Ready << ErrorKind::Server << "full";
        QTest::newRow("retry after a failure") << QList<Round>{{fail}, {full}} << false << LoadState::Ready << ErrorKind::None << "full";
        QTest::newRow("empty answer") << QList<Round>{{empty}} << false << LoadState::Empty << ErrorKind::None << "";
        // An empty answer is a success and replaces what was there; only a failure keeps the
        // earlier entries.
        QTest::newRow("empty after data") << QList<Round>{{full}, {empty}} << false << LoadState::Empty << ErrorKind::None << "";
        // An empty answer leaves nothing worth keeping, so the failure after it counts like a
        // first failure: Failed, where the same failure after real entries leaves Ready.
        QTest::newRow("failure after an empty answer")
            << QList<Round>{{empty}, {fail}} << false << LoadState::Failed << ErrorKind::Server << "";
        QTest::newRow("reload replaces the data")
            << QList<Round>{{full}, {smaller}} << false << LoadState::Ready << ErrorKind::None << "smaller";
        // One round of two loads, unlike the two rounds above. The first request's answer is held
        // for 400 ms, so the smaller one arrives first and the full one then replaces it:
        // finishing order decides, not starting order.
        QTest::newRow("overlapping loads: the last to finish wins")
            << QList<Round>{{Reply{Reply::full, 400}, smaller}} << false << LoadState::Ready << ErrorKind::None << "full";
        // The second load brings the entries while the first is still out; its failure, 400 ms
        // later, sets the error and leaves state and entries alone.
        QTest::newRow("overlapping loads: a late failure keeps the data")
            << QList<Round>{{Reply{Reply::fail, 400}, full}} << false << LoadState::Ready << ErrorKind::Server << "full";
        // Only the first two columns count in this row: runLoadOutcomes returns once the
        // controller is gone, before it compares state, error or entries.
        QTest::newRow("page gone while loading") << QList<Round>{{Reply{Reply::full, 200}}} << true << LoadState::Loading
                                                 << ErrorKind::None << "";
    }

    template <typename Tab>
    void runLoadOutcomes()
    {
        if constexpr (std::is_same_v<Tab, AuthorLoader> || std::is_same_v<Tab, SeriesLoader>) {
            // The skip goes by the row's name, so a new row with an empty reply must have "empty"
            // in its name. Three of the eleven rows match today, which leaves eight for the
            // loaders.
            if (QByteArray(QTest::currentDataTag()).contains("empty"))
                QSKIP("A loader has no empty answer.");
        }
        QFETCH(QList<Round>, rounds);
        QFETCH(bool, destroyWhileLoading);
        QFETCH(LoadState, state);
        QFETCH(ErrorKind, error);
        // Only the expected Server is exchanged. Rows that expect no error keep None, so the
        // loader still has to clear its error after a successful retry.
        if constexpr (requires { Tab::failureKind; }) {
            if (error == ErrorKind::Server)
                error = Tab::failureKind;
        }
        QFETCH(QString, shows);

        Fixture fixture;
        fixture.serve<Tab>();
        auto controller = fixture.template make<Tab>();
        controller->setLibraryId(libraryId);
        QStringList expected;
        if (!shows.isEmpty()) {
            // What the same answer shows in a controller of its own.
            Fixture alone;
            alone.serve<Tab>();
            alone.template queue<Tab>(Reply{shows == QLatin1String("full") ? Reply::full : Reply::smaller, 0});
            auto reference = alone.template make<Tab>();
            reference->setLibraryId(libraryId);
            reference->reload();
            QTRY_COMPARE(reference->loadState(), LoadState::Ready);
            expected = Tab::shown(*reference);
            // An empty expectation would let a controller that shows nothing pass as showing the
            // answer.
            QVERIFY(!expected.isEmpty());
        }

        for (const Round &round : rounds) {
            for (const Reply &reply : round) {
                // The answer has to be in the queue before the request can arrive, or the handler
                // would send its failure instead.
                fixture.template queue<Tab>(reply);
                // Read before the load starts, so a request that arrives quickly is still counted
                // as new. In a second round this is 1 and the wait below is for 2.
                const qsizetype before = fixture.harness.server.requestCount();
                controller->reload();
                // The next load of the round starts only after this request has reached the
                // server. Without the wait two requests could arrive in either order and take each
                // other's answers.
                QVERIFY(fixture.harness.server.waitForRequests(before + 1));
            }
            if (destroyWhileLoading) {
                // Turns null when the controller is deleted, which proves that the load under way
                // does not keep it alive.
                QPointer<typename Tab::Controller> gone = controller.get();
                controller.reset();
                QVERIFY(!gone);
                // Twice the 200 ms for which the row holds its answer, with the event loop
                // running, so the answer is delivered while the Fixture still exists.
                QTest::qWait(400); // the answer arrives and finds nobody
                return;
            }
            // With overlapping loads, loading() has to stay true until the slower answer is in. If
            // it dropped after the quick one, the comparison below would find the smaller answer
            // where the table expects the full one.
            QTRY_VERIFY(!controller->loading());
        }
        QCOMPARE(controller->loadState(), state);
        QCOMPARE(controller->errorKind(), error);
        QCOMPARE(Tab::shown(*controller), expected);
        // Every load asked for the library it was given.
        for (const auto &request : fixture.harness.server.requests())
            QCOMPARE(request.path, Tab::path());
    }

    // Another library while the first one's load is under way: the tab drops what it showed at
    // once, shows its loading view, and never takes the late answer of the first library.
    template <typename Tab>
    void runAnotherLibrary()
    {
        Fixture fixture;
        fixture.serve<Tab>();
        fixture.template queue<Tab>(Reply{Reply::full, 0});
        // Held long enough to be still on its way when the library changes. The first answer fills
        // the list, so there is something to drop.
        fixture.template queue<Tab>(Reply{Reply::full, 400});
        auto controller = fixture.template make<Tab>();
        controller->setLibraryId(libraryId);
        controller->reload();
        QTRY_COMPARE(controller->loadState(), LoadState::Ready);
        controller->reload();
        QVERIFY(fixture.harness.server.waitForRequests(2));

        const QString other = QStringLiteral("other-library");
        QString otherPath = Tab::path();
        otherPath.replace(libraryId, other);
        // The other library has its own route with a fixed answer and takes nothing from the
        // queue. The answer is empty, so an entry shown after the change could only come from the
        // first library.
        fixture.harness.server.route("GET", otherPath, FakeResponse::json(Tab::answer(Reply::empty)));
        controller->setLibraryId(other);
        // Compared without waiting: the old entries are gone and the state is Loading by the time
        // setLibraryId returns.
        QCOMPARE(Tab::shown(*controller), QStringList());
        QCOMPARE(controller->loadState(), LoadState::Loading);
        // The third request comes from setLibraryId itself, as reload() is not called again. The
        // first two were the two loads of the first library.
        QVERIFY(fixture.harness.server.waitForRequests(3));
        QCOMPARE(fixture.harness.server.lastRequest().path, otherPath);
        QTRY_VERIFY(!controller->loading());
        QCOMPARE(controller->loadState(), LoadState::Empty);
        QCOMPARE(Tab::shown(*controller), QStringList());
    }

private Q_SLOTS:
    void init()
    {
        // QTest calls this before every test function and every row of its table. Without it the
        // audiobook stored for one row of homeRowsShown would give later rows a "Downloaded" row
        // they do not expect.
        OfflineTest::clearStore();
    }

    // QTest finds a table by the test's name with _data added, and moc does not accept templates
    // as slots, so each controller needs this plain pair around the shared table and the shared
    // run.
    void homeLoads_data() { loadOutcomes(); }
    void homeLoads() { runLoadOutcomes<HomeTab>(); }
    void libraryLoads_data() { loadOutcomes(); }
    void libraryLoads() { runLoadOutcomes<LibraryTab>(); }
    void seriesLoads_data() { loadOutcomes(); }
    void seriesLoads() { runLoadOutcomes<SeriesTab>(); }
    void authorPageLoads_data() { loadOutcomes(); }
    void authorPageLoads() { runLoadOutcomes<AuthorPage>(); }
    void seriesPageLoads_data() { loadOutcomes(); }
    void seriesPageLoads() { runLoadOutcomes<SeriesPage>(); }
    void authorsListLoads_data() { loadOutcomes(); }
    void authorsListLoads() { runLoadOutcomes<AuthorsList>(); }
    void authorLoaderLoads_data() { loadOutcomes(); }
    void authorLoaderLoads() { runLoadOutcomes<AuthorLoader>(); }
    void seriesLoaderLoads_data() { loadOutcomes(); }
    void seriesLoaderLoads() { runLoadOutcomes<SeriesLoader>(); }
    void homeInAnotherLibrary() { runAnotherLibrary<HomeTab>(); }
    void libraryInAnotherLibrary() { runAnotherLibrary<LibraryTab>(); }
    void seriesInAnotherLibrary() { runAnotherLibrary<SeriesTab>(); }

    // Which rows the home tab shows of an answer, by the two settings and the downloads.
    void homeRowsShown_data()
    {
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<bool>("disableDiscover");
        QTest::addColumn<bool>("showAuthors");
        QTest::addColumn<bool>("downloads");
        QTest::addColumn<QStringList>("titles"); // empty: the empty state
        // Two ids differ only in case, "discover" and "Discover", to show that the setting
        // compares the id exactly and does not look at the label.
        const QStringList rows{"book:discover:Discover", "book:Discover:Other Discover", "series:recent-series:Series",
                               "book:recently-added:Recently Added", "authors:newest-authors:Newest Authors"};
        QTest::newRow("nothing set") << rows << false << false << false
                                     << QStringList{"Discover", "Other Discover", "Recently Added"};
        QTest::newRow("discover row off: only its exact id")
            << rows << true << false << false << QStringList{"Other Discover", "Recently Added"};
        QTest::newRow("downloads after the server's rows")
            << rows << false << false << true << QStringList{"Discover", "Other Discover", "Recently Added", "Downloaded"};
        // With both settings on, the discover row is gone and the authors row comes last, behind
        // the downloads, although the server sent it straight after the books.
        QTest::newRow("authors row on: after the downloads")
            << rows << true << true << true << QStringList{"Other Discover", "Recently Added", "Downloaded", "Newest Authors"};
        QTest::newRow("no book rows: the downloads all the same")
            << QStringList{"authors:newest-authors:Newest Authors"} << false << false << true << QStringList{"Downloaded"};
        QTest::newRow("no book rows: the authors when shown")
            << QStringList{"authors:newest-authors:Newest Authors"} << false << true << false << QStringList{"Newest Authors"};
        // Both rows of the answer are left out, one by each setting, and there are no downloads.
        // The answer had rows, yet the state is Empty: what is shown decides.
        QTest::newRow("nothing to show: the empty state")
            << QStringList{"authors:newest-authors:Newest Authors", "book:discover:Discover"} << true << false << false
            << QStringList{};
    }

    void homeRowsShown()
    {
        QFETCH(QStringList, answer);
        QFETCH(bool, disableDiscover);
        QFETCH(bool, showAuthors);
        QFETCH(bool, downloads);
        QFETCH(QStringList, titles);
        Fixture fixture;
        // Settings and the download are in place before the model is built and loads, so this test
        // covers the first reading only; homeFollowsSettingsAndLibrary covers later changes.
        fixture.harness.defaults.setBoolean(QStringLiteral("disableDiscoverRow"), disableDiscover);
        fixture.harness.defaults.setBoolean(QStringLiteral("showAuthorsRow"), showAuthors);
        if (downloads)
            OfflineRecords::storeAudiobook(QStringLiteral("downloaded-book"), QStringLiteral("On This Computer"));
        fixture.harness.server.route("GET", HomeTab::path(), FakeResponse::json(homeRows(answer)));
        App::ListenNowModel home(fixture.client, fixture.harness.defaults);
        home.setLibraryId(libraryId);
        home.reload();
        QTRY_VERIFY(!home.loading());
        QCOMPARE(home.loadState(), titles.isEmpty() ? LoadState::Empty : LoadState::Ready);
        QCOMPARE(titlesOf(*home.rows()), titles);
        if (downloads && !titles.isEmpty()) {
            // Looked up by its keys and not by position, since the authors row may stand behind
            // it.
            const int row = home.rows()->indexOf(QStringLiteral("audiobooks"), QStringLiteral("downloaded"));
            QCOMPARE(idsOf(*home.rows()->itemsAt(row)), QStringList{"downloaded-book"});
        }
    }

    // The settings are read again when they change, without a request; rows that stay keep their
    // lists. Another library is asked for at once.
    void homeFollowsSettingsAndLibrary()
    {
        Fixture fixture;
        fixture.harness.server.route("GET", HomeTab::path(),
                                     FakeResponse::json(homeRows({"book:discover:Discover", "book:recently-added:Recently Added",
                                                                  "authors:newest-authors:Newest Authors"})));
        App::ListenNowModel home(fixture.client, fixture.harness.defaults);
        home.setLibraryId(libraryId);
        home.reload();
        QTRY_COMPARE(home.loadState(), LoadState::Ready);
        QCOMPARE(titlesOf(*home.rows()), (QStringList{"Discover", "Recently Added"}));
        // Kept as an address, to be compared after the row has moved.
        ItemListModel *recent = home.rows()->itemsAt(1);

        fixture.harness.defaults.setBoolean(QStringLiteral("showAuthorsRow"), true);
        // No wait: the rows have been rebuilt from the answer already held when the setter
        // returns.
        QCOMPARE(titlesOf(*home.rows()), (QStringList{"Discover", "Recently Added", "Newest Authors"}));
        fixture.harness.defaults.setBoolean(QStringLiteral("disableDiscoverRow"), true);
        QCOMPARE(titlesOf(*home.rows()), (QStringList{"Recently Added", "Newest Authors"}));
        // With Discover gone the row moved from place 1 to 0 and still has the same list object,
        // so a view bound to that list keeps it.
        QCOMPARE(home.rows()->itemsAt(0), recent);
        // One request for the first library id, the reload and both settings together: setting the
        // first library sends nothing by itself.
        QCOMPARE(fixture.harness.server.requestCount(), 1);

        const QString other = QStringLiteral("other-library");
        fixture.harness.server.route("GET", QStringLiteral("/api/libraries/%1/personalized").arg(other),
                                     FakeResponse::json(homeRows({"book:recently-added:Newest Here"})));
        home.setLibraryId(other);
        QTRY_VERIFY(!home.loading());
        QCOMPARE(fixture.harness.server.requestCount(), 2);
        QCOMPARE(fixture.harness.server.lastRequest().path, QStringLiteral("/api/libraries/%1/personalized").arg(other));
        QCOMPARE(titlesOf(*home.rows()), (QStringList{"Newest Here"}));
    }

    // The library tab shows the library in its choices, which start from the stored settings
    // (nothing stored: by name, Z to A) and change what is shown at once, without a request.
    void libraryFollowsItsChoices()
    {
        Fixture fixture;
        fixture.harness.server.route("GET", LibraryTab::path(), FakeResponse::json(LibraryTab::answer(Reply::full)));
        App::AllAudiobooksModel library(fixture.client, fixture.harness.defaults);
        library.setLibraryId(libraryId);
        library.reload();
        QTRY_COMPARE(library.loadState(), LoadState::Ready);
        const QString notes = QStringLiteral("af04ab8f-9a08-4458-8036-dbeb0e089298");  // Difference Notes, 1830
        const QString second = QStringLiteral("89a87795-d5c9-4ad8-9158-323bd08d461e"); // The Second Engine, 2022
        const QString first = QStringLiteral("5d72aca2-9b33-4951-95c6-de8b57781a5f");  // The First Engine, 2021
        QCOMPARE(library.choices()->display(), App::AudiobooksFilterSort::DisplayType::list);
        // By name from Z to A: Second, First, Difference.
        QCOMPARE(idsOf(*library.audiobooks()), (QStringList{second, first, notes}));

        library.choices()->toggleAscending();
        QCOMPARE(idsOf(*library.audiobooks()), (QStringList{notes, first, second}));
        library.choices()->chooseSort(App::AudiobooksFilterSort::SortOrder::released);
        // Release years ascending, 1830, 2021, 2022, give the same order as the names from A to Z,
        // so the list stays as it was.
        QCOMPARE(idsOf(*library.audiobooks()), (QStringList{notes, first, second}));
        library.choices()->chooseFilter(App::AudiobooksFilterSort::Filter::finished);
        // No progress is stored, so no book is finished and the list is empty. The state stays
        // Ready because the library itself has books; Empty is kept for a library without any.
        QCOMPARE(idsOf(*library.audiobooks()), QStringList());
        QCOMPARE(library.loadState(), LoadState::Ready);
        QCOMPARE(fixture.harness.server.requestCount(), 1);
        // Stored for the next screen.
        QCOMPARE(fixture.harness.defaults.string(QStringLiteral("audiobooks.sort")), QStringLiteral("sort.released"));
        // Never loaded: its choices come from the settings alone, so filter and direction must
        // have been stored along with the sort.
        App::AllAudiobooksModel next(fixture.client, fixture.harness.defaults);
        QCOMPARE(next.choices()->filter(), App::AudiobooksFilterSort::Filter::finished);
        QVERIFY(next.choices()->ascending());
    }

    // A large library is arranged on a worker thread: its rows reach the list in the order of the
    // choices, marked once as shown. Asked for again while the server's answer stands (304), it
    // changes nothing in the list at all.
    void largeLibraryArrivesArrangedAndUnchangedChangesNothing()
    {
        // Above the threshold whatever its value is, so the arranging takes the path through the
        // worker thread.
        const qsizetype count = App::AllAudiobooksModel::arrangedOffThread + 500;
        const QByteArray entry = "{\"id\":\"b@\",\"libraryId\":\"l\",\"mediaType\":\"book\",\"size\":1,\"addedAt\":@,"
                                 "\"media\":{\"metadata\":{\"title\":\"The Book @\",\"genres\":[]}}}";
        QByteArrayList entries;
        for (qsizetype i = 0; i < count; ++i)
            entries.append(QByteArray(entry).replace('@', QByteArray::number((i * 7919) % count)));
        Fixture fixture;
        fixture.harness.server.route("GET", LibraryTab::path(), FakeResponse::json("{\"results\":[" + entries.join(',') + "]}"));
        TestSupport::LogCapture log;
        QLoggingCategory::setFilterRules(QStringLiteral("io.qvb.hearthlark.Screens.info=true"));
        // Restores the logging rules when a failed comparison leaves the function early, too; they
        // hold for the whole process.
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        App::AllAudiobooksModel library(fixture.client, fixture.harness.defaults);
        library.setLibraryId(libraryId);
        library.reload();
        QTRY_COMPARE(library.audiobooks()->rowCount(), int(count));
        // Arranges the current library by the current choices on this thread, so the same lambda
        // gives the new expectation after the sort has changed.
        const auto expected = [&] {
            QStringList ids;
            for (const AudiobookPtr &book : App::AllAudiobooksModel::shownAudiobooks(library.library(), *library.choices()))
                ids.append(book->id());
            return ids;
        };
        QCOMPARE(idsOf(*library.audiobooks()), expected());
        // expected() uses the model's own arranging, so a fixed id checks the direction
        // independently: from Z to A by characters, "The Book 999" stands above "The Book 1000".
        QCOMPARE(idsOf(*library.audiobooks()).first(), QStringLiteral("b999"));
        QCOMPARE(log.lines(QStringLiteral("io.qvb.hearthlark.Screens")).size(), 1);
        QVERIFY(log.contains(QStringLiteral("AllAudiobooksModel: rows shown (%1)").arg(count)));

        // Another order is arranged anew and arrives too.
        library.choices()->chooseSort(App::AudiobooksFilterSort::SortOrder::added);
        // Waits, unlike the small library of libraryFollowsItsChoices, because this order comes
        // from the worker as well. The spies below are set up only afterwards and so count nothing
        // of this change.
        QTRY_COMPARE(idsOf(*library.audiobooks()), expected());

        QSignalSpy inserted(library.audiobooks(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(library.audiobooks(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(library.audiobooks(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(library.audiobooks(), &QAbstractItemModel::dataChanged);
        const QList<AudiobookPtr> shownLibrary = library.library();
        library.reload();
        QTRY_VERIFY(!library.loading());
        QCOMPARE(fixture.harness.server.requestCount(), 2);
        QVERIFY(fixture.harness.server.lastRequest().header("If-None-Match").has_value());
        // Holds only while both lists use the same storage. Equal books in a newly built list
        // would fail here, so the second answer was not turned into a library again.
        QVERIFY(library.library().isSharedWith(shownLibrary));
        // Gives a late result from the worker thread the chance to reach the list before the
        // signals are counted.
        QTest::qWait(20);
        QCOMPARE(inserted.count() + removed.count() + reset.count() + changed.count(), 0);
        QCOMPARE(library.loadState(), LoadState::Ready);
        // Still the one line from the first time, after another order and another load.
        QCOMPARE(log.lines(QStringLiteral("io.qvb.hearthlark.Screens")).size(), 1);
    }

    // A filtered library follows the progress of its audiobooks: a book whose record crosses the
    // end leaves or joins the list where the order puts it, without a request; a move that
    // crosses nothing, or an announcement of an item outside the library, changes no row.
    void libraryFollowsProgressAcrossTheEnd()
    {
        Fixture fixture;
        fixture.harness.server.route("GET", LibraryTab::path(), FakeResponse::json(LibraryTab::answer(Reply::full)));
        AnnouncedStates states;
        ItemStateSource::setCurrent(&states);
        // The source is installed for the whole process while `states` lives on the stack. The
        // guard is declared after it and so runs before it is destroyed.
        const auto uninstall = qScopeGuard([] { ItemStateSource::setCurrent(nullptr); });
        const QString notes = QStringLiteral("af04ab8f-9a08-4458-8036-dbeb0e089298");
        const QString second = QStringLiteral("89a87795-d5c9-4ad8-9158-323bd08d461e");
        const QString first = QStringLiteral("5d72aca2-9b33-4951-95c6-de8b57781a5f");
        const auto record = OfflineTest::makeProgress(QStringLiteral("tmp_first"), first, std::nullopt,
                                                      OfflineProgress::ProgressType::localCached, 10, 20);
        // Stored before the model exists, because its choices start from the settings.
        fixture.harness.defaults.setString(QStringLiteral("audiobooks.filter"), QStringLiteral("filter.unfinished"));
        App::AllAudiobooksModel library(fixture.client, fixture.harness.defaults);
        library.setLibraryId(libraryId);
        library.reload();
        QTRY_COMPARE(library.loadState(), LoadState::Ready);
        QCOMPARE(idsOf(*library.audiobooks()), (QStringList{second, first, notes}));

        QSignalSpy removed(library.audiobooks(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(library.audiobooks(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(library.audiobooks(), &QAbstractItemModel::modelReset);
        // The record changes first and is announced second, so whoever hears the announcement
        // reads the new time. The progress is the time over the record's 20 seconds, and an id
        // unknown to the library goes along each time.
        const auto moveTo = [&](double time) {
            record->setCurrentTime(time);
            record->setProgress(time / 20);
            states.announce({first, QStringLiteral("some-episode")});
        };
        // 19.5 / 20 is 0.975, still short of the end, so the book stays unfinished and no row may
        // move.
        moveTo(19.5);
        states.announce({QStringLiteral("not-in-this-library")});
        QCOMPARE(removed.count() + inserted.count() + reset.count(), 0);

        // 20 / 20 is 1: the book is finished and leaves the unfinished list at once.
        moveTo(20);
        QCOMPARE(idsOf(*library.audiobooks()), (QStringList{second, notes}));
        // Back to 0.25: the book returns to its place between the other two, not to the end of the
        // list.
        moveTo(5);
        QCOMPARE(idsOf(*library.audiobooks()), (QStringList{second, first, notes}));
        // One removal, one insertion and no reset for the two crossings, so the other rows were
        // left alone.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);

        library.choices()->chooseFilter(App::AudiobooksFilterSort::Filter::finished);
        QCOMPARE(idsOf(*library.audiobooks()), QStringList());
        // The same crossing seen from the other filter: the book joins a list that was empty.
        moveTo(20);
        QCOMPARE(idsOf(*library.audiobooks()), QStringList{first});
        QCOMPARE(fixture.harness.server.requestCount(), 1);
    }
};

// A core application without a GUI gives the event loop that the fake server and the waiting
// macros need, so the test runs without a display.
QTEST_GUILESS_MAIN(AudiobookControllersTest)
#include "tst_audiobookcontrollers.moc"
