/*
 * Drives LibraryRoot through loading the library list, choosing the active library, switching it,
 * and failing and retrying. Fixture puts a client on the fake server and gives each root a loader
 * that calls getLibraries(), so a test first sets the answer, then calls reload() and waits for
 * the load state. LibrarySwitcher is handed no root: a selection reaches whichever roots are
 * alive. The chosen id is kept in the standard user defaults, which the tests share, so the key is
 * cleared before each one.
 */
#include "App/Shell/LibraryRoot.h"
#include "App/Shell/LibrarySwitcher.h"

#include "Base/Client/ClientHarness.h"
#include "Platform/UserDefaults.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using App::LibraryListModel;
using App::LibraryRoot;
using State = App::ScreenController::LoadState;
using TestSupport::FakeResponse;

namespace {

// The root has to read and write this very key, otherwise the ids stored by the tests have no
// effect and storedId() finds nothing.
const QString lastActiveKey = QStringLiteral("lastActiveLibraryId");

// Builds the body of the libraries answer from pairs of id and server media type. "book" and
// "podcast" are types the app shows; "comic" serves as one it does not know.
QByteArray librariesAnswer(const QList<std::pair<QString, QString>> &idsAndTypes)
{
    QJsonArray libraries;
    // Counts up with the list, so the display order agrees with the order given: the first pair
    // gets 1, the second 2.
    int order = 1;
    for (const auto &[id, type] : idsAndTypes)
        libraries.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Library ") + id}, {"mediaType", type},
                                     {"displayOrder", order++}});
    return QJsonDocument(QJsonObject{{"libraries", libraries}}).toJson(QJsonDocument::Compact);
}

// Must outlive the roots it makes, because their loader captures this fixture. Tests declare it
// first, so that it is destroyed last.
struct Fixture {
    ClientHarness harness;
    // Has to stay below harness: members are initialised in order of declaration, and this one is
    // made by the harness.
    AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));

    // May be called again in the same test. Requests made afterwards get the new list, which the
    // retry test depends on.
    void answer(const QList<std::pair<QString, QString>> &libraries)
    {
        harness.server.route("GET", QStringLiteral("/api/libraries"), FakeResponse::json(librariesAnswer(libraries)));
    }
    // The root is only built here. It stays in the loading state until the test calls reload() and
    // lets the event loop run.
    std::unique_ptr<LibraryRoot> root()
    {
        return std::make_unique<LibraryRoot>([this] { return client.getLibraries(); });
    }
};

// Gives nullopt when nothing is stored, which is different from a stored empty string.
std::optional<QString> storedId()
{
    return Platform::UserDefaults::standard().string(lastActiveKey);
}

} // namespace

class LibraryRootTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. Without it viewGoneBeforeTheAnswer, which expects
    // nothing stored, would find the id an earlier test left behind.
    void init() { Platform::UserDefaults::standard().remove(lastActiveKey); }

    void choosesTheActiveLibrary_data()
    {
        QTest::addColumn<QString>("stored"); // "" for nothing stored
        QTest::addColumn<QString>("active");
        QTest::newRow("first start: the first library") << "" << "books";
        QTest::newRow("the stored library, not first") << "more-books" << "more-books";
        QTest::newRow("a stored id the server lacks") << "deleted" << "books";
        QTest::newRow("a stored library of an unknown type") << "comics" << "books";
    }

    // "comics" comes first in the answer but has an unknown type, so the first library that can be
    // chosen is "books". A stored "deleted" or "comics" therefore falls back to "books", while a
    // stored "more-books" is found in fourth place and kept.
    void choosesTheActiveLibrary()
    {
        QFETCH(QString, stored);
        QFETCH(QString, active);
        // For the first-start row the key stays absent instead of holding an empty string.
        if (!stored.isEmpty())
            Platform::UserDefaults::standard().setString(lastActiveKey, stored);
        Fixture fixture;
        fixture.answer({{"comics", "comic"}, {"books", "book"}, {"pods", "podcast"}, {"more-books", "book"}});
        auto root = fixture.root();
        QCOMPARE(root->loadState(), State::Loading);
        root->reload();
        QTRY_COMPARE(root->loadState(), State::Ready);
        QCOMPARE(root->libraryId(), active);
        QCOMPARE(root->mediaType(), QStringLiteral("audiobooks"));
        // The choice is written back, so a fallback replaces the unusable id: "deleted" becomes
        // "books".
        QCOMPARE(storedId(), active);
        // The library of a type the app cannot show is not offered.
        QStringList offered;
        for (const Library &library : root->availableLibraries()->libraries())
            offered.append(library.id);
        QCOMPARE(offered, (QStringList{"books", "pods", "more-books"}));
        const auto *list = root->libraryList();
        QCOMPARE(list->rowCount(), 3);
        // Index 1 counts offered libraries only. It is "pods", the second of three, hence the
        // podcast symbol.
        QCOMPARE(list->data(list->index(1), LibraryListModel::SymbolRole).toString(), QStringLiteral("waveform"));
    }

    void switchesLibraries()
    {
        Fixture fixture;
        fixture.answer({{"books", "book"}, {"pods", "podcast"}, {"comics", "comic"}});
        auto root = fixture.root();
        root->reload();
        QTRY_COMPARE(root->loadState(), State::Ready);
        // Attached after the load, so the change made by the load itself is not counted.
        QSignalSpy changed(root.get(), &LibraryRoot::activeLibraryChanged);

        App::LibrarySwitcher::selectLibrary(QStringLiteral("pods"));
        // Compared without waiting: the switch is complete when selectLibrary() returns.
        QCOMPARE(root->libraryId(), QStringLiteral("pods"));
        QCOMPARE(root->mediaType(), QStringLiteral("podcasts"));
        QCOMPARE(storedId(), QStringLiteral("pods"));
        QCOMPARE(changed.size(), 1);

        // The same library again: stays, its id written again.
        Platform::UserDefaults::standard().remove(lastActiveKey);
        App::LibrarySwitcher::selectLibrary(QStringLiteral("pods"));
        QCOMPARE(storedId(), QStringLiteral("pods"));
        // Still one signal: selecting the active library writes its id but announces no change.
        QCOMPARE(changed.size(), 1);

        // Ids that are not offered, and entries that are not a library id, change nothing.
        App::LibrarySwitcher::selectLibrary(QStringLiteral("comics"));
        App::LibrarySwitcher::selectLibrary(QStringLiteral("nowhere"));
        App::LibrarySwitcher::enableOffline();
        Platform::NotificationCenter::defaultCenter().post(Library::libraryChangedNotification(), std::nullopt,
                                                           {{QStringLiteral("libraryId"), 7}});
        Platform::NotificationCenter::defaultCenter().post(Library::libraryChangedNotification());
        QCOMPARE(root->libraryId(), QStringLiteral("pods"));
        QCOMPARE(storedId(), QStringLiteral("pods"));

        // The next start opens the podcast library.
        auto next = fixture.root();
        // "books" is first in the answer, so only the stored id can lead this second root to
        // "pods".
        next->reload();
        QTRY_COMPARE(next->loadState(), State::Ready);
        QCOMPARE(next->libraryId(), QStringLiteral("pods"));
    }

    void failedLoadOffersRetry_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<State>("shown");
        QTest::newRow("refused token") << "401" << State::Failed;
        QTest::newRow("unreachable") << "hang-up" << State::Failed;
        // An answer that arrives but holds nothing to show ends as Empty. Failed is for requests
        // that gave no list at all.
        QTest::newRow("no libraries") << "empty" << State::Empty;
        QTest::newRow("only unknown types") << "unknown" << State::Empty;
    }

    void failedLoadOffersRetry()
    {
        QFETCH(QString, failure);
        QFETCH(State, shown);
        // Stored up front to show that neither a failure nor an empty list erases the earlier
        // choice.
        Platform::UserDefaults::standard().setString(lastActiveKey, QStringLiteral("books"));
        Fixture fixture;
        auto &server = fixture.harness.server;
        if (failure == QLatin1String("401"))
            server.route("GET", QStringLiteral("/api/libraries"), FakeResponse::text("Unauthorized", 401));
        else if (failure == QLatin1String("hang-up"))
            server.route("GET", QStringLiteral("/api/libraries"), FakeResponse::hangUp());
        else if (failure == QLatin1String("empty"))
            fixture.answer({});
        else
            fixture.answer({{"comics", "comic"}});
        auto root = fixture.root();
        root->reload();
        QTRY_COMPARE(root->loadState(), shown);
        QCOMPARE(root->libraryId(), QString());
        QCOMPARE(storedId(), QStringLiteral("books")); // left as it was
        App::LibrarySwitcher::selectLibrary(QStringLiteral("books")); // nothing to switch to
        QCOMPARE(root->loadState(), shown);

        // Retry, now that the server is back: a failure shows the loading view again.
        fixture.answer({{"books", "book"}});
        root->reload();
        QVERIFY(root->loading());
        // loading() is true in both cases, but the load state differs: after a failure it returns
        // to Loading, while an empty result keeps showing Empty until the new answer is in.
        QCOMPARE(root->loadState(), shown == State::Failed ? State::Loading : State::Empty);
        QTRY_COMPARE(root->loadState(), State::Ready);
        QCOMPARE(root->libraryId(), QStringLiteral("books"));
    }

    // No event loop runs between reload() and the selection, so the list cannot have arrived yet.
    // The selection is dropped and not kept for later, and the first library becomes active.
    void notificationWhileLoadingIsIgnored()
    {
        Fixture fixture;
        fixture.answer({{"books", "book"}, {"pods", "podcast"}});
        auto root = fixture.root();
        root->reload();
        App::LibrarySwitcher::selectLibrary(QStringLiteral("pods"));
        QTRY_COMPARE(root->loadState(), State::Ready);
        QCOMPARE(root->libraryId(), QStringLiteral("books"));
    }

    // The root is destroyed while its request is still open. The client belongs to the fixture and
    // lives on, so the answer does come in, and it must not store an id for a root that is gone.
    void viewGoneBeforeTheAnswer()
    {
        Fixture fixture;
        fixture.harness.server.route("GET", QStringLiteral("/api/libraries"),
                                     FakeResponse::json(librariesAnswer({{"books", "book"}}))
                                         .withDelay(std::chrono::milliseconds(50)));
        auto root = fixture.root();
        root->reload();
        root.reset();
        // Longer than the 50 ms delay of the answer. A shorter wait would end the test before
        // there was anything to observe.
        QTest::qWait(100);
        QCOMPARE(storedId(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(LibraryRootTest)
#include "tst_libraryroot.moc"
