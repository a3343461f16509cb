/*
 * Checks how a play request is turned into search results, playback and media items, with the
 * handler's services replaced by lambdas over plain tables. Each test fills a FakeApp, takes a
 * handler from it, waits for the coroutine's result and then compares both the result and what the
 * fake recorded. The lambdas read the tables at call time through a pointer to the FakeApp, so a
 * test may change it between calls but must keep it in place and alive while a handler is used.
 * The tests cover the choice between downloaded and server copies, the order and failure of
 * searches, and cover images.
 */
#include "App/Integration/PlayMediaIntentHandler.h"

#include "Support/TestSupport.h"

#include <QTest>

#include <stdexcept>

using namespace App;


namespace {

// Only the id, name and cover vary. The author is the same for every book, and the artist check in
// the search test relies on it.
AudiobookPtr audiobook(const QString &id, const QString &name,
                       std::optional<Item::Image> image = std::nullopt)
{
    return std::make_shared<Audiobook>(id, QStringLiteral("lib-books"), name, QStringLiteral("An Author"),
                                       std::nullopt, image, QStringList(), QDateTime(), std::nullopt, 0, 60.0,
                                       std::nullopt, Audiobook::ReducedSeries(), false, false);
}

// The id is free so that an episode can be stored under a book's id, as the wrong kind of answer
// from the server.
EpisodePtr episode(const QString &id)
{
    return std::make_shared<Episode>(id, QStringLiteral("lib-pods"), QStringLiteral("Episode"), std::nullopt,
                                     std::nullopt, std::nullopt, QStringList(), QDateTime(), std::nullopt, 0,
                                     60.0, QStringLiteral("pod-1"), QStringLiteral("Podcast"), 1);
}

// The app's services as a table: what is downloaded, what the server has, what played.
struct FakeApp {
    bool token = true;
    QList<AudiobookPtr> downloaded;
    bool downloadsFail = false;
    // Without a value the request for the library ids throws. By default there are two libraries
    // without hits, so a search succeeds and finds nothing.
    std::optional<QStringList> libraries = QStringList{QStringLiteral("lib-a"), QStringLiteral("lib-b")};
    QHash<QString, QList<AudiobookPtr>> hitsByLibrary;
    QSet<QString> failingLibraries;
    // An id that is not in the table makes the item request throw; there is no null answer.
    QHash<QString, ItemPtr> serverItems;
    bool serverDown = false;
    bool playerAccepts = true;

    // Filled in call order, and before a failure is thrown, so failed searches are listed too.
    QStringList searchedLibraries;
    QStringList serverRequests;
    // Holds only what the player accepted: a refused item leaves no trace here.
    QList<PlayableItemPtr> started;

    // Every service but the image reader captures this object's address. Copy or move a FakeApp
    // only before calling handler(), as the services would go on using the old object.
    PlayMediaIntentHandler handler()
    {
        PlayMediaIntentHandler::Services s;
        s.hasToken = [this] { return token; };
        s.searchDownloadedAudiobooks = [this](const QString &name) {
            // This service is no coroutine, so the exception leaves the call itself and not a
            // later co_await.
            if (downloadsFail)
                throw std::runtime_error("store");
            QList<AudiobookPtr> hits;
            for (const auto &book : std::as_const(downloaded))
                if (book->name().contains(name, Qt::CaseInsensitive))
                    hits.append(book);
            return hits;
        };
        s.downloadedAudiobook = [this](const QString &id) -> AudiobookPtr {
            for (const auto &book : std::as_const(downloaded))
                if (book->id() == id)
                    return book;
            // A book that isn't downloaded is reported by throwing, not by a null pointer. The
            // "server audiobook" case expects the handler to take this as a reason to ask the
            // server.
            throw std::runtime_error("missing");
        };
        s.audiobookLibraryIds = [this]() -> QCoro::Task<QStringList> {
            // Recorded before the failure check, so an empty list of requests proves that the
            // server was not even tried.
            serverRequests.append(QStringLiteral("libraries"));
            if (serverDown || !libraries)
                throw std::runtime_error("unreachable");
            co_return *libraries;
        };
        // Name and id are taken by value because a coroutine keeps copies of such parameters in
        // its frame, whereas references could dangle once it suspends.
        s.searchLibrary = [this](QString name, QString libraryId) -> QCoro::Task<QList<AudiobookPtr>> {
            searchedLibraries.append(libraryId);
            serverRequests.append(QStringLiteral("search"));
            if (serverDown || failingLibraries.contains(libraryId))
                throw std::runtime_error("search failed");
            QList<AudiobookPtr> hits;
            for (const auto &book : hitsByLibrary.value(libraryId))
                if (book->name().contains(name, Qt::CaseInsensitive))
                    hits.append(book);
            co_return hits;
        };
        s.getItem = [this](QString id) -> QCoro::Task<ItemPtr> {
            serverRequests.append(QStringLiteral("item"));
            if (serverDown || !serverItems.contains(id))
                throw std::runtime_error("404");
            co_return serverItems.value(id);
        };
        s.startPlayback = [this](PlayableItemPtr item) -> QCoro::Task<bool> {
            // A refusal is an ordinary false and not an exception, so the handler has to look at
            // the result to avoid reporting success.
            if (!playerAccepts)
                co_return false;
            started.append(item);
            co_return true;
        };
        // The bytes are built from the URL's path alone, which lets a test tell which cover was
        // read. The one special host stands for an image that can't be read.
        s.readImage = [](QUrl url) -> QCoro::Task<std::optional<QByteArray>> {
            if (url.host() == QLatin1String("unreadable.invalid"))
                co_return std::nullopt;
            co_return QByteArray("bytes of ") + url.path().toUtf8();
        };
        return PlayMediaIntentHandler(std::move(s));
    }
};

// Sets the search only and leaves the media items as they are by default. An empty optional is a
// search without a name, which is not the same as an intent without a search.
PlayMediaIntent search(std::optional<QString> name)
{
    PlayMediaIntent intent;
    intent.mediaSearch = PlayMediaIntent::MediaSearch{std::move(name)};
    return intent;
}

MediaItem chosen(std::optional<QString> identifier, int type)
{
    MediaItem item;
    item.identifier = std::move(identifier);
    item.type = type;
    return item;
}

// A result without an item becomes "-", and an item without a title becomes an empty text, so a
// comparison tells the two apart.
QStringList titles(const QList<MediaItemResolution> &results)
{
    QStringList out;
    for (const auto &result : results)
        out.append(result.item ? result.item->title.value_or(QString()) : QStringLiteral("-"));
    return out;
}

} // namespace

// Needed for the response code to be stored in a test column and fetched again.
Q_DECLARE_METATYPE(PlayMediaResponseCode)

class PlayMediaIntentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handleDecisionTable_data()
    {
        QTest::addColumn<bool>("withItems");
        QTest::addColumn<QStringList>("identifiers"); // "" for an item without identifier
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<QString>("serverItem"); // "audiobook", "episode", "podcast-id", "fails"
        QTest::addColumn<bool>("playerAccepts");
        QTest::addColumn<QString>("played");
        QTest::addColumn<PlayMediaResponseCode>("code");

        const auto failure = PlayMediaResponseCode::failure;
        const auto success = PlayMediaResponseCode::success;
        // Here the intent has no list at all; the next case has a list with nothing in it. Both
        // must fail.
        QTest::newRow("no media items") << false << QStringList() << 10 << false << "audiobook" << true << "" << failure;
        QTest::newRow("empty media items") << true << QStringList() << 10 << false << "audiobook" << true << "" << failure;
        QTest::newRow("no identifier") << true << QStringList{""} << 10 << false << "audiobook" << true << "" << failure;
        // Nothing plays for a podcast or an episode, so neither is answered with success.
        QTest::newRow("podcast") << true << QStringList{"book-1"} << 6 << true << "audiobook" << true << "" << failure;
        QTest::newRow("episode") << true << QStringList{"book-1"} << 7 << true << "audiobook" << true << "" << failure;
        // The server is set to fail, so success can only come from the downloaded copy.
        QTest::newRow("downloaded audiobook") << true << QStringList{"book-1"} << 10 << true << "fails" << true
                                              << "downloaded" << success;
        QTest::newRow("server audiobook") << true << QStringList{"book-1"} << 10 << false << "audiobook" << true
                                          << "server" << success;
        QTest::newRow("server answers an episode") << true << QStringList{"book-1"} << 10 << false << "episode"
                                                   << true << "" << failure;
        QTest::newRow("server request fails") << true << QStringList{"book-1"} << 10 << false << "fails" << true << ""
                                              << failure;
        // The book is downloaded and on the server, so the failure can only be due to the type.
        QTest::newRow("unknown type") << true << QStringList{"book-1"} << 0 << true << "audiobook" << true << ""
                                      << failure;
        // The item is found and handed over, but the player answers false, and that must reach the
        // caller as a failure.
        QTest::newRow("player refuses") << true << QStringList{"book-1"} << 10 << false << "audiobook" << false << ""
                                        << failure;
        // Both books are on the server under different names. Exactly one item may start, and it
        // must be book-1, so playing the second or both fails the checks.
        QTest::newRow("first of two") << true << QStringList{"book-1", "book-2"} << 10 << false << "audiobook" << true
                                      << "server" << success;
    }

    void handleDecisionTable()
    {
        QFETCH(bool, withItems);
        QFETCH(QStringList, identifiers);
        QFETCH(int, type);
        QFETCH(bool, downloaded);
        QFETCH(QString, serverItem);
        QFETCH(bool, playerAccepts);
        QFETCH(QString, played);
        QFETCH(PlayMediaResponseCode, code);

        FakeApp app;
        app.playerAccepts = playerAccepts;
        // The local and the server copy share the id book-1 and differ in name, so the name of the
        // started item shows which copy was played.
        const auto localBook = audiobook(QStringLiteral("book-1"), QStringLiteral("Local copy"));
        if (downloaded)
            app.downloaded = {localBook};
        const auto serverBook = audiobook(QStringLiteral("book-1"), QStringLiteral("Server copy"));
        // For "fails" neither branch applies: book-1 stays out of the table and its request
        // throws.
        if (serverItem == QLatin1String("audiobook"))
            app.serverItems.insert(QStringLiteral("book-1"), serverBook);
        else if (serverItem == QLatin1String("episode"))
            app.serverItems.insert(QStringLiteral("book-1"), episode(QStringLiteral("book-1")));
        app.serverItems.insert(QStringLiteral("book-2"), audiobook(QStringLiteral("book-2"), QStringLiteral("Second")));

        PlayMediaIntent intent;
        if (withItems) {
            QList<MediaItem> items;
            for (const QString &id : identifiers)
                items.append(chosen(id.isEmpty() ? std::nullopt : std::optional<QString>(id), type));
            intent.mediaItems = items;
        }
        const auto handler = app.handler();
        QCOMPARE(TestSupport::waitFor(handler.handlePlayMedia(intent)), code);

        // The response code alone is not enough: a failure must also have started nothing.
        if (played.isEmpty()) {
            QVERIFY(app.started.isEmpty());
        } else {
            QCOMPARE(app.started.size(), 1);
            QCOMPARE(app.started.first()->name(), played == QLatin1String("downloaded") ? localBook->name()
                                                                                     : serverBook->name());
        }
        if (played == QLatin1String("downloaded"))
            QVERIFY(app.serverRequests.isEmpty()); // a downloaded book plays without the server
    }

    void resolveWithoutTokenOrSearch()
    {
        FakeApp app;
        // The token is checked first: a matching download exists, and the answer is still a single
        // request to log in.
        app.token = false;
        app.downloaded = {audiobook(QStringLiteral("b"), QStringLiteral("Dune"))};
        auto results = TestSupport::waitFor(app.handler().resolveMediaItems(search(QStringLiteral("Dune"))));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().outcome, MediaItemResolution::Outcome::unsupported);
        QCOMPARE(results.first().reason, UnsupportedReason::loginRequired);

        app.token = true;
        // With a token but no search in the intent there is nothing to look for, and the answer is
        // one unsupported result and not an empty list.
        results = TestSupport::waitFor(app.handler().resolveMediaItems(PlayMediaIntent()));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().reason, UnsupportedReason::serviceUnavailable);
        // Covers both calls above, as the fake's record is not cleared between them.
        QVERIFY(app.serverRequests.isEmpty());
    }

    void resolveFindsDownloadsThenLibrariesInOrder()
    {
        FakeApp app;
        app.downloaded = {audiobook(QStringLiteral("d1"), QStringLiteral("Dune (downloaded)"))};
        app.libraries = QStringList{QStringLiteral("lib-a"), QStringLiteral("lib-b")};
        app.hitsByLibrary.insert(QStringLiteral("lib-a"), {audiobook(QStringLiteral("a1"), QStringLiteral("Dune Messiah"))});
        // The book d1 is downloaded and also in lib-b. It is expected twice below, so results are
        // joined without removing duplicates.
        app.hitsByLibrary.insert(QStringLiteral("lib-b"), {audiobook(QStringLiteral("b1"), QStringLiteral("Dune")),
                                                           audiobook(QStringLiteral("d1"), QStringLiteral("Dune (downloaded)"))});
        // The handler is a temporary that lives until the end of this full expression, and so
        // through the whole wait. The lower-case text matches because the fake compares without
        // regard to case.
        const auto results = TestSupport::waitFor(app.handler().resolveMediaItems(search(QStringLiteral("dune"))));
        QCOMPARE(titles(results), (QStringList{"Dune (downloaded)", "Dune Messiah", "Dune", "Dune (downloaded)"}));
        for (const auto &result : results) {
            QCOMPARE(result.outcome, MediaItemResolution::Outcome::success);
            // The same number the decision table uses for playable audiobooks, so a result found
            // here can be handed back as a chosen item.
            QCOMPARE(result.item->type, 10);
            QCOMPARE(result.item->artist, QStringLiteral("An Author"));
        }
        QCOMPARE(app.searchedLibraries, (QStringList{"lib-a", "lib-b"}));
    }

    void resolveKeepsDownloadsWhenTheServerFails_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<bool>("oneLibraryFails");
        QTest::newRow("server unreachable") << true << false;
        QTest::newRow("one library's search fails") << false << true;
    }

    void resolveKeepsDownloadsWhenTheServerFails()
    {
        QFETCH(bool, serverDown);
        QFETCH(bool, oneLibraryFails);
        // Builds a fresh fake for each half of the test, so no records or downloads carry over. It
        // is returned before any handler exists, so no service points to the local object.
        const auto failing = [&] {
            FakeApp app;
            app.serverDown = serverDown;
            // The library lib-b is searched after lib-a, so the failure comes when a hit has
            // already been found.
            if (oneLibraryFails)
                app.failingLibraries = {QStringLiteral("lib-b")};
            // "Dune Messiah" contains the searched "Dune", so it would appear in the titles if the
            // hits of lib-a were kept.
            app.hitsByLibrary.insert(QStringLiteral("lib-a"), {audiobook(QStringLiteral("a1"), QStringLiteral("Dune Messiah"))});
            return app;
        };
        FakeApp app = failing();
        app.downloaded = {audiobook(QStringLiteral("d1"), QStringLiteral("Dune"))};
        const auto results = TestSupport::waitFor(app.handler().resolveMediaItems(search(QStringLiteral("Dune"))));
        // A failed search in one library drops the server's hits of all libraries.
        QCOMPARE(titles(results), QStringList{"Dune"});
        // Without a download to offer, the answer says the server could not be searched, not that
        // nothing matches.
        FakeApp nothingDownloaded = failing();
        const auto none = TestSupport::waitFor(nothingDownloaded.handler().resolveMediaItems(search(QStringLiteral("Dune"))));
        QCOMPARE(none.size(), 1);
        QCOMPARE(none.first().outcome, MediaItemResolution::Outcome::unsupported);
        QCOMPARE(none.first().reason, UnsupportedReason::serviceUnavailable);
    }

    void resolveNothingFound()
    {
        FakeApp app;
        // The local search throws, but that must neither end the request nor show in the answer:
        // the libraries are still searched.
        app.downloadsFail = true;
        const auto results = TestSupport::waitFor(app.handler().resolveMediaItems(search(QStringLiteral("Nothing"))));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().outcome, MediaItemResolution::Outcome::unsupported);
        // No reason is given because the server did answer and had no match. A failed server
        // search gives serviceUnavailable instead.
        QCOMPARE(results.first().reason, std::nullopt);
        // A search without a name searches for the empty text.
        FakeApp empty;
        empty.libraries = QStringList{QStringLiteral("lib-a")};
        empty.hitsByLibrary.insert(QStringLiteral("lib-a"), {audiobook(QStringLiteral("a1"), QStringLiteral("Any"))});
        // Every string contains the empty text, so the search without a name matches "Any" and
        // each other book in the library.
        QCOMPARE(titles(TestSupport::waitFor(empty.handler().resolveMediaItems(search(std::nullopt)))), QStringList{"Any"});
    }

    void mediaItemArtwork()
    {
        FakeApp app;
        const auto handler = app.handler();
        const QUrl localCover = QUrl::fromLocalFile(QStringLiteral("/data/images/b1.png"));
        auto item = TestSupport::waitFor(handler.makeMediaItem(
            audiobook(QStringLiteral("b1"), QStringLiteral("Local"), Item::Image{localCover, Item::Image::ImageType::local})));
        // A cover on disk is passed on as its URL, without reading the file.
        QCOMPARE(item.artwork, std::optional<MediaItem::Artwork>(localCover));

        const QUrl serverCover(QStringLiteral("http://127.0.0.1:1/api/items/b2/cover?width=1000&token=secret"));
        item = TestSupport::waitFor(handler.makeMediaItem(audiobook(QStringLiteral("b2"), QStringLiteral("Server"),
                                                       Item::Image{serverCover, Item::Image::ImageType::audiobookshelf})));
        // A server cover arrives as its bytes. The expected text has the path without the query,
        // since the fake uses only the path, and the artwork no longer carries the URL with its
        // token.
        QCOMPARE(item.artwork, std::optional<MediaItem::Artwork>(QByteArray("bytes of /api/items/b2/cover")));

        item = TestSupport::waitFor(handler.makeMediaItem(audiobook(
            QStringLiteral("b3"), QStringLiteral("Unreadable"),
            Item::Image{QUrl(QStringLiteral("https://unreadable.invalid/c.jpg")), Item::Image::ImageType::remote})));
        // An unreadable cover costs only the artwork: the item is still made, with its title.
        QCOMPARE(item.artwork, std::nullopt);
        QCOMPARE(item.title, QStringLiteral("Unreadable"));

        // The kind follows from the object's class, so no handler or service is needed. The author
        // below is neither a book nor a podcast and falls to unknown.
        QCOMPARE(PlayMediaIntentHandler::mediaItemType(*episode(QStringLiteral("e"))), MediaItemType::podcastEpisode);
        const Podcast podcast(QStringLiteral("p"), QStringLiteral("lib-pods"), QStringLiteral("Podcast"), std::nullopt,
                              std::nullopt, std::nullopt, QStringList(), QDateTime(), std::nullopt, false, 3,
                              std::nullopt);
        QCOMPARE(PlayMediaIntentHandler::mediaItemType(podcast), MediaItemType::podcastShow);
        const Author author(QStringLiteral("a"), QStringLiteral("lib-books"), QStringLiteral("Author"), std::nullopt,
                            std::nullopt, std::nullopt, QStringList(), QDateTime(), std::nullopt);
        QCOMPARE(PlayMediaIntentHandler::mediaItemType(author), MediaItemType::unknown);
    }
};

QTEST_GUILESS_MAIN(PlayMediaIntentTest)
#include "tst_playmediaintent.moc"
