// Every server operation: the exact request it sends, and what it makes of the recorded answers
// of a real server, including the operations that report failures in their own way.

#include "ClientHarness.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTest>
#include <QThread>

#include <functional>

using TestSupport::FakeResponse;
using Error = AudiobookshelfClientError;

namespace {

// The ids below are those that the recorded answers carry: tests send them and then look for them
// in the decoded objects. A newly recorded fixture with other ids therefore needs these constants
// changed along with it, or comparisons such as the one of the playback session id fail.
const QString bookLibrary = QStringLiteral("da3a4b76-842c-45a2-ab8a-1473505c47bd");
const QString podcastLibrary = QStringLiteral("17467ad1-48a8-4d0d-a02e-ca9dd36a03ab");
const QString firstEngine = QStringLiteral("5d72aca2-9b33-4951-95c6-de8b57781a5f");
const QString secondEngine = QStringLiteral("89a87795-d5c9-4ad8-9158-323bd08d461e");
const QString feedCast = QStringLiteral("d6296c9f-d581-48a4-8739-7880988818f9");
const QString feedCastFirst = QStringLiteral("f2330f04-7ba5-41d9-8e0b-dc1f59d6e298");
const QString feedCastSecond = QStringLiteral("000724c7-5ec2-4d5e-9aae-2f0aca985ed6");
const QString adaLovelace = QStringLiteral("e11f3d98-04de-464d-b6e0-c3c3b2884020");
const QString engineTales = QStringLiteral("300bb113-4f9e-45c9-8c69-1d374b808b7a");
const QString session = QStringLiteral("c46d26f7-b264-4858-a743-f005001e56b1");
// Kept as a plain character pointer because it is used in two forms: as a QString handed to the
// client, and appended to "Bearer " as bytes when the header is checked.
constexpr auto token = "T0KEN";

using Call = std::function<QCoro::Task<void>(AudiobookshelfClient &)>;

// One row of the request table: an operation to run, the answer it is given, and the request it
// must have produced. The same row drives both sides, so the fixture has to be an answer that the
// operation can decode, or the run fails before the request is looked at.
struct RequestCase {
    // Becomes the name of the test row, so it must be unique enough to tell rows apart; operations
    // that occur twice add a word such as "episode".
    const char *name;
    Call call;
    QByteArray method;
    QByteArray target; // raw path and query as they must reach the server
    // Three states: no value means that no body may be sent, a filled object is the exact body,
    // and an empty object stands for the play request, whose body holds the client id and can be
    // built only once a client exists.
    std::optional<QJsonObject> body;
    QString fixture;
};

// Builds the body expected from startPlaybackSession. JSON arrays compare element by element, so
// the order of the MIME types matters here, while the order of the object keys does not.
QJsonObject playBody(const QString &clientId)
{
    return QJsonObject{
        {"deviceInfo", QJsonObject{{"clientName", "Hearthlark Linux"}, {"deviceId", clientId}}},
        {"supportedMimeTypes", QJsonArray{"audio/flac", "audio/mpeg", "audio/mp4", "audio/aac", "audio/x-aiff"}},
    };
}

// Hands out the table by reference. It is built on the first call and then kept for the whole run,
// so the data function and the test function see the same rows under the same indexes.
const QList<RequestCase> &requestCases()
{
    // A static inside the function is filled when a test first asks for it, not during start-up.
    // The lambda runs once and lets the table be put together with append, using the ids converted
    // to bytes.
    static const QList<RequestCase> cases = [] {
        const QByteArray book = bookLibrary.toLatin1();
        const QByteArray pod = podcastLibrary.toLatin1();
        QList<RequestCase> c;
        // The lambdas in this table are coroutines without captures. They reach the ids as
        // namespace constants, so a suspended coroutine depends on nothing but the client it was
        // given, which must outlive it.
        c.append({"ping", [](auto &cl) -> QCoro::Task<void> { co_await cl.ping(); }, "GET", "/ping", std::nullopt,
                  "ping.json"});
        // The spaces around the user name and the non-ASCII letter in the password have to arrive
        // unaltered: the client must neither trim nor re-encode credentials, since a password may
        // really contain such characters.
        c.append({"login",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.login(QStringLiteral(" root "), QStringLiteral("pä ss")); },
                  "POST", "/login", QJsonObject{{"username", " root "}, {"password", "pä ss"}}, "login.json"});
        // This and getAuthorizationProgress send the same body-less POST and are told apart by
        // what they read from the answer.
        c.append({"getUsername", [](auto &cl) -> QCoro::Task<void> { co_await cl.getUsername(); }, "POST",
                  "/api/authorize", std::nullopt, "authorize.json"});
        c.append({"getAuthorizationProgress",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.getAuthorizationProgress(); }, "POST",
                  "/api/authorize", std::nullopt, "authorize.json"});
        c.append({"getLibraries", [](auto &cl) -> QCoro::Task<void> { co_await cl.getLibraries(); }, "GET",
                  "/api/libraries", std::nullopt, "libraries.json"});
        c.append({"getAudiobooksHome", [](auto &cl) -> QCoro::Task<void> { co_await cl.getAudiobooksHome(bookLibrary); },
                  "GET", "/api/libraries/" + book + "/personalized", std::nullopt, "audiobooks-home.json"});
        c.append({"getPodcastsHome", [](auto &cl) -> QCoro::Task<void> { co_await cl.getPodcastsHome(podcastLibrary); },
                  "GET", "/api/libraries/" + pod + "/personalized", std::nullopt, "podcasts-home.json"});
        c.append({"getAllAudiobooks", [](auto &cl) -> QCoro::Task<void> { co_await cl.getAllAudiobooks(bookLibrary); },
                  "GET", "/api/libraries/" + book + "/items", std::nullopt, "items-page.json"});
        // The empty object is the marker for the play body; sendsExactlyTheRequest replaces it
        // with playBody and the id of the client under test.
        c.append({"startPlaybackSession book",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.startPlaybackSession(firstEngine, std::nullopt); },
                  "POST", "/api/items/" + firstEngine.toLatin1() + "/play", QJsonObject{}, "play-session.json"});
        // For an episode the podcast's id comes first in the path and the episode's id is
        // appended, the same pattern that the progress requests follow.
        c.append({"startPlaybackSession episode",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.startPlaybackSession(feedCast, feedCastFirst); },
                  "POST", "/api/items/" + feedCast.toLatin1() + "/play/" + feedCastFirst.toLatin1(), QJsonObject{},
                  "play-session-episode.json"});
        // The arguments are the current time, the duration and the time listened, all in doubles.
        // Here the first and the last are both 3.5, so this row would not notice those two being
        // swapped; the closeSession row, with 4.0 and 0.5, would.
        c.append({"syncSession",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.syncSession(session, 3.5, 22.175, 3.5); }, "POST",
                  "/api/session/" + session.toLatin1() + "/sync",
                  QJsonObject{{"duration", 22.175}, {"currentTime", 3.5}, {"timeListened", 3.5}}, "session-sync.txt"});
        c.append({"closeSession",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.closeSession(session, 4.0, 22.175, 0.5); }, "POST",
                  "/api/session/" + session.toLatin1() + "/close",
                  QJsonObject{{"duration", 22.175}, {"currentTime", 4.0}, {"timeListened", 0.5}}, "session-close.txt"});
        // At 5.0 of 22.175 there are 17.175 left, more than ten, so the body holds three keys and
        // no isFinished. The progress is the plain quotient, written as a division here so that
        // the expected double is computed the same way.
        c.append({"updateProgress",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.updateProgress(firstEngine, std::nullopt, 5.0, 22.175); },
                  "PATCH", "/api/me/progress/" + firstEngine.toLatin1(),
                  QJsonObject{{"duration", 22.175}, {"currentTime", 5.0}, {"progress", 5.0 / 22.175}},
                  "progress-update.txt"});
        // At 90 of 100 exactly ten are left, which already counts as finished, so isFinished joins
        // the body as a fourth key.
        c.append({"updateProgress episode",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.updateProgress(feedCast, feedCastFirst, 90, 100); },
                  "PATCH", "/api/me/progress/" + feedCast.toLatin1() + "/" + feedCastFirst.toLatin1(),
                  QJsonObject{{"duration", 100}, {"currentTime", 90}, {"progress", 0.9}, {"isFinished", true}},
                  "progress-update.txt"});
        // Marking an item sends the flag alone. Neither position nor duration is included, so the
        // request says nothing about where the listener stopped.
        c.append({"setFinished",
                  [](auto &cl) -> QCoro::Task<void> {
                      co_await cl.setFinished(QStringLiteral("af04ab8f-9a08-4458-8036-dbeb0e089298"), std::nullopt, true);
                  },
                  "PATCH", "/api/me/progress/af04ab8f-9a08-4458-8036-dbeb0e089298", QJsonObject{{"isFinished", true}},
                  "progress-set-finished.txt"});
        // Here false is sent explicitly, because the caller asked for the mark to be taken away.
        // updateProgress differs: it leaves the key out when the item is not finished.
        c.append({"setFinished false episode",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.setFinished(feedCast, feedCastSecond, false); },
                  "PATCH", "/api/me/progress/" + feedCast.toLatin1() + "/" + feedCastSecond.toLatin1(),
                  QJsonObject{{"isFinished", false}}, "progress-set-finished.txt"});
        c.append({"getMediaProgress",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.getMediaProgress(firstEngine, std::nullopt); },
                  "GET", "/api/me/progress/" + firstEngine.toLatin1(), std::nullopt, "me-progress.json"});
        c.append({"getMediaProgress episode",
                  [](auto &cl) -> QCoro::Task<void> {
                      co_await cl.getMediaProgress(QStringLiteral("e926494b-37a8-4e34-a4f5-34449e58fd3c"),
                                                   QStringLiteral("e8f5271a-aa0d-498b-be7d-10bb5ac24c54"));
                  },
                  "GET", "/api/me/progress/e926494b-37a8-4e34-a4f5-34449e58fd3c/e8f5271a-aa0d-498b-be7d-10bb5ac24c54",
                  std::nullopt, "me-progress-episode.json"});
        c.append({"getItem", [](auto &cl) -> QCoro::Task<void> { co_await cl.getItem(firstEngine, std::nullopt); },
                  "GET", "/api/items/" + firstEngine.toLatin1() + "?expanded=1", std::nullopt,
                  "item-expanded-book.json"});
        // The episode id does not appear in the request. The server is asked for the whole
        // podcast, and the client picks the episode out of the answer, as episodeDetail shows.
        c.append({"getItem episode", [](auto &cl) -> QCoro::Task<void> { co_await cl.getItem(feedCast, feedCastFirst); },
                  "GET", "/api/items/" + feedCast.toLatin1() + "?expanded=1", std::nullopt,
                  "item-expanded-podcast.json"});
        c.append({"search",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.search(QStringLiteral("engine"), bookLibrary); }, "GET",
                  "/api/libraries/" + book + "/search?q=engine", std::nullopt, "search.json"});
        c.append({"getAllPodcasts", [](auto &cl) -> QCoro::Task<void> { co_await cl.getAllPodcasts(podcastLibrary); },
                  "GET", "/api/libraries/" + pod + "/items", std::nullopt, "podcasts-items-page.json"});
        c.append({"getPodcast", [](auto &cl) -> QCoro::Task<void> { co_await cl.getPodcast(feedCast); }, "GET",
                  "/api/items/" + feedCast.toLatin1(), std::nullopt, "item-podcast.json"});
        // Sends the same request as getPodcast and reads the same answer; the difference lies in
        // what is returned and in how failures are reported, see podcastFailures.
        c.append({"getEpisodes", [](auto &cl) -> QCoro::Task<void> { co_await cl.getEpisodes(feedCast); }, "GET",
                  "/api/items/" + feedCast.toLatin1(), std::nullopt, "item-podcast.json"});
        // The count passed by the caller becomes the limit, and the page is fixed at 0, so the
        // newest entries are asked for in a single request.
        c.append({"getRecentEpisodes",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.getRecentEpisodes(20, podcastLibrary); }, "GET",
                  "/api/libraries/" + pod + "/recent-episodes?page=0&limit=20", std::nullopt, "recent-episodes.json"});
        c.append({"getAuthors", [](auto &cl) -> QCoro::Task<void> { co_await cl.getAuthors(bookLibrary); }, "GET",
                  "/api/libraries/" + book + "/authors", std::nullopt, "authors.json"});
        // The lookup by name goes through the search with a limit of 1. The space must be written
        // as %20 in the raw target; a "+" would fail this comparison even if a server took it for
        // a space.
        c.append({"getAuthorId",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.getAuthorId(QStringLiteral("Ada Lovelace"), bookLibrary); },
                  "GET", "/api/libraries/" + book + "/search?q=Ada%20Lovelace&limit=1", std::nullopt,
                  "search-author.json"});
        // One request brings the author together with books and series. The comma between the two
        // names stays unescaped in the raw target.
        c.append({"getAuthorData",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.getAuthorData(adaLovelace, bookLibrary); }, "GET",
                  "/api/authors/" + adaLovelace.toLatin1() + "?library=" + book + "&include=items,series", std::nullopt,
                  "author-with-items.json"});
        c.append({"getSeriesId",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.getSeriesId(QStringLiteral("Engine Tales"), bookLibrary); },
                  "GET", "/api/libraries/" + book + "/search?q=Engine%20Tales&limit=1", std::nullopt,
                  "search-series.json"});
        c.append({"getSeries", [](auto &cl) -> QCoro::Task<void> { co_await cl.getSeries(engineTales, bookLibrary); },
                  "GET", "/api/libraries/" + book + "/series/" + engineTales.toLatin1(), std::nullopt, "series-one.json"});
        // The series are asked for as page 0 with a limit of 10000 instead of page by page, so one
        // answer has to carry the whole list.
        c.append({"getAllSeries", [](auto &cl) -> QCoro::Task<void> { co_await cl.getAllSeries(bookLibrary); }, "GET",
                  "/api/libraries/" + book + "/series?sort=name&desc=0&filter=all&page=0&limit=10000", std::nullopt,
                  "series.json"});
        // The filter is "series." followed by the Base64 form of the series id. The 36 characters
        // of this id give 48 without padding, so nothing in it needs percent-encoding;
        // seriesFilter covers ids where that is different.
        c.append({"getAudiobooksInSeries",
                  [](auto &cl) -> QCoro::Task<void> { co_await cl.getAudiobooksInSeries(engineTales, bookLibrary); },
                  "GET",
                  "/api/libraries/" + book
                      + "/items?filter=series.MzAwYmIxMTMtNGY5ZS00NWM5LThjNjktMWQzNzRiODA4Yjdh&limit=100&page=0",
                  std::nullopt, "series-items-page.json"});
        return c;
    }();
    return cases;
}

} // namespace

// Each test creates its own ClientHarness, lets the harness's fake server give a chosen answer,
// and runs an operation of the client to its end with waitFor, or with errorOf when it must throw.
// The harness also collects the printed lines, which tests count to check that a failure is
// reported once and a success not at all. A test with several scenarios uses a separate harness
// for each, or replaces the server's fallback answer in between.
class TestClientOperations : public QObject {
    Q_OBJECT

private:
    // A client of a fake server that answers every request with `fixture`.
    AudiobookshelfClient &serve(ClientHarness &h, const QString &fixture, int status = 200)
    {
        // The predicate accepts whatever arrives, so a wrong path still gets the good answer;
        // serve does not check requests, the tests do that afterwards. The second lambda runs long
        // after serve has returned, so it must hold the fixture name and the status by value.
        h.server.routeWhen([](const auto &) { return true; },
                           [fixture, status](const auto &) { return FakeResponse::fixture(fixture, status); });
        // The client is reached through the harness, so the harness must live at least as long as
        // the returned reference and the operations started on it.
        return h.make(QString::fromLatin1(token));
    }

private Q_SLOTS:
    // Qt Test calls this function first and then runs sendsExactlyTheRequest once for each row.
    // Only the index travels through the test data, because a RequestCase with its std::function
    // is simpler to fetch from the table than to register as a column type.
    void sendsExactlyTheRequest_data()
    {
        QTest::addColumn<int>("index");
        // The column was declared as int and Qt Test insists on the very same type, hence the cast
        // from qsizetype when the row is filled.
        for (qsizetype i = 0; i < requestCases().size(); ++i)
            QTest::newRow(requestCases().at(i).name) << int(i);
    }

    // Runs one row of the table and compares the recorded request piece by piece: count, method,
    // target, headers, body. A failing QCOMPARE leaves the function at once, so the first
    // difference is the one reported.
    void sendsExactlyTheRequest()
    {
        QFETCH(int, index);
        // The reference stays valid for the whole test because the table is static and const.
        const RequestCase &c = requestCases().at(index);
        ClientHarness h;
        auto &client = serve(h, c.fixture);
        TestSupport::waitFor(c.call(client));
        // Nothing printed means that the client accepted the recorded answer. Each row therefore
        // checks the decoding of its fixture a little, besides the request.
        QCOMPARE(h.lines, QStringList());
        // Exactly one request: an operation that asked twice, or fetched something extra
        // beforehand, would fail here even if its last request were right.
        QCOMPARE(h.server.requestCount(), 1);
        const auto request = h.server.lastRequest();
        QCOMPARE(request.method, c.method);
        // The raw target is compared byte for byte, so the percent-encoding and the order of the
        // query parameters count too.
        QCOMPARE(request.target, c.target);
        // The header is expected for every row, even for ping and login, because serve gives the
        // client a token before the operation starts.
        QCOMPARE(request.header("Authorization"), std::optional<QByteArray>(QByteArray("Bearer ") + token));
        if (c.body) {
            QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
            // An empty expected object is swapped for the play body. The device id in it belongs
            // to the client just made, so it has to be read from that client and cannot stand in
            // the table.
            const QJsonObject expected = c.body->isEmpty() ? playBody(client.clientId()) : *c.body;
            QCOMPARE(jsonBody(request), expected);
            // Comparing parsed JSON ignores white space, so the indented layout needs a check of
            // its own: a line break, four spaces and the opening quote of a key.
            QVERIFY(request.body.contains("\n    \"")); // pretty-printed
        } else {
            // Without a body there must be no Content-Type either; the header is absent, not
            // empty.
            QVERIFY(!request.header("Content-Type"));
            QVERIFY(request.body.isEmpty());
            if (c.method != "GET") // a body-less POST still announces its empty body
                QCOMPARE(request.header("Content-Length"), std::optional<QByteArray>("0"));
        }
    }

    // ---- Sign-in

    void signIn()
    {
        // The token in the recorded answer differs from the one the client started with, which
        // lets the test tell the returned value from the stored one.
        ClientHarness h;
        auto &client = serve(h, QStringLiteral("login.json"));
        QCOMPARE(TestSupport::waitFor(client.login(QStringLiteral("root"), QStringLiteral("pw"))), QStringLiteral("REDACTED-TOKEN"));
        // The client keeps its own token until the caller stores the new one.
        QCOMPARE(client.token(), std::optional<QString>(QString::fromLatin1(token)));

        // One authorize answer serves both calls: getUsername takes the user's name from it and
        // getAuthorizationProgress the list of progress entries.
        ClientHarness a;
        auto &authorized = serve(a, QStringLiteral("authorize.json"));
        QCOMPARE(TestSupport::waitFor(authorized.getUsername()), QStringLiteral("root"));
        const auto progress = TestSupport::waitFor(authorized.getAuthorizationProgress());
        QCOMPARE(progress.size(), 7);
        QCOMPARE(progress.first().libraryItemId, firstEngine);
    }

    void signInFailures()
    {
        // A refused login has to come out as unauthorized, so that a caller can tell wrong
        // credentials from a broken answer.
        ClientHarness h;
        auto &client = serve(h, QStringLiteral("login-bad-password.txt"), 401);
        QCOMPARE(errorOf(client.login(QStringLiteral("root"), QStringLiteral("wrong"))), Error::unauthorized);
        QCOMPARE(h.lines.size(), 1);
        // The printed line may describe the failure but must not contain the password that was
        // typed. The word "wrong" is that password here, so a message using the same word in
        // another sense would also fail.
        QVERIFY(!h.lines.first().contains(QLatin1String("wrong")));

        ClientHarness p;
        // The status is a success and the JSON is well formed; it is the value false that makes
        // ping fail. Checking the status alone would let this answer pass.
        p.server.setFallback(FakeResponse::json(R"({"success":false})"));
        QCOMPARE(errorOf(p.make().ping()), Error::invalidResponse);
    }

    // ---- Playback sessions and progress

    void playbackSession()
    {
        // Covers the three shapes of a session: a book in one file with chapters, a book in
        // several files, and an episode without chapters.
        ClientHarness h;
        auto &client = serve(h, QStringLiteral("play-session.json"));
        const auto result = TestSupport::waitFor(client.startPlaybackSession(firstEngine, std::nullopt));
        QCOMPARE(result.playbackSessionId, session);
        QCOMPARE(result.startTime, 12.0);
        QCOMPARE(result.audioTracks.size(), 1);
        QCOMPARE(result.audioTracks.first().index, 1);
        QCOMPARE(result.audioTracks.first().fileExtension, QStringLiteral(".m4b"));
        // The track's address is a path without scheme and host, and it is handed on as the server
        // sent it.
        QVERIFY(result.audioTracks.first().contentUrl.startsWith(QLatin1String("/api/items/") + firstEngine));
        QCOMPARE(result.chapters.size(), 3);
        // A chapter id of 0 is a valid id and must not be mistaken for a missing one.
        QCOMPARE(result.chapters.first().id, 0);

        ClientHarness m;
        const auto multi = TestSupport::waitFor(serve(m, QStringLiteral("play-session-multitrack.json"))
                                                    .startPlaybackSession(secondEngine, std::nullopt));
        QCOMPARE(multi.audioTracks.size(), 2);
        // QCOMPARE is tolerant with doubles, but the tolerance is relative and shrinks to nothing
        // at zero, so this demands exactly 0.0.
        QCOMPARE(multi.startTime, 0.0);

        ClientHarness e;
        const auto episode = TestSupport::waitFor(serve(e, QStringLiteral("play-session-episode.json"))
                                                      .startPlaybackSession(feedCast, feedCastFirst));
        QCOMPARE(episode.audioTracks.size(), 1);
        QVERIFY(episode.chapters.isEmpty());
    }

    void playbackSessionEdges_data()
    {
        // The rows hold handwritten answers. Where usable is false, startTime and indexes are
        // fillers: the test fetches them but returns before comparing them.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<double>("startTime");
        QTest::addColumn<QList<int>>("indexes");
        // The %1 is filled in by the lambda below. Everything else a track needs is present, so
        // the rows vary only in what they mean to vary.
        const QByteArray track = R"({"index":%1,"startOffset":0,"duration":1,"contentUrl":"/a","mimeType":"audio/mpeg","codec":"mp3","metadata":{"ext":".mp3"}})";
        const auto tracks = [&](QList<int> idx) {
            QByteArrayList parts;
            // The replacement works on a fresh copy for each index, because QByteArray::replace
            // changes the array it is called on and the pattern is needed again.
            for (int i : idx)
                parts.append(QByteArray(track).replace("%1", QByteArray::number(i)));
            return "[" + parts.join(',') + "]";
        };
        // The indexes 2, 0, 1 must come out as 2, 0, 1. The client does not sort tracks, so code
        // that needs them in playing order cannot rely on it having done so.
        QTest::newRow("unsorted tracks kept") << R"({"id":"s","startTime":754.5,"chapters":[],"audioTracks":)" + tracks({2, 0, 1}) + "}"
                                              << true << 754.5 << QList<int>{2, 0, 1};
        // A start time of null reads as 0.0 and is no error. The explicit QByteArray is needed
        // because Qt Test stores a bare literal as a QString, which would not match the column's
        // type.
        QTest::newRow("null start") << QByteArray(R"({"id":"s","startTime":null,"chapters":[],"audioTracks":[]})") << true << 0.0
                                    << QList<int>{};
        // A missing chapters list makes the session unusable, whereas an empty one, as in the row
        // above, is accepted. The same holds for the tracks in the next row.
        QTest::newRow("no chapters") << R"({"id":"s","audioTracks":)" + tracks({0}) + "}" << false << 0.0 << QList<int>{};
        QTest::newRow("no tracks") << QByteArray(R"({"id":"s","chapters":[]})") << false << 0.0 << QList<int>{};
        // The track is complete except for its index. The client must not invent one, so the
        // single bad track makes the whole session fail.
        QTest::newRow("track without index")
            << QByteArray(R"({"id":"s","chapters":[],"audioTracks":[{"startOffset":0,"duration":1,"contentUrl":"/a","mimeType":"audio/mpeg","codec":"mp3","metadata":{"ext":".mp3"}}]})")
            << false << 0.0 << QList<int>{};
    }

    void playbackSessionEdges()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, usable);
        QFETCH(double, startTime);
        QFETCH(QList<int>, indexes);
        ClientHarness h;
        h.server.setFallback(FakeResponse::json(answer));
        auto &client = h.make();
        // An unusable answer must throw and leave exactly one printed line. The early return keeps
        // the filler columns from being compared.
        if (!usable) {
            QCOMPARE(errorOf(client.startPlaybackSession(QStringLiteral("i"), std::nullopt)), Error::invalidResponse);
            QCOMPARE(h.lines.size(), 1);
            return;
        }
        const auto result = TestSupport::waitFor(client.startPlaybackSession(QStringLiteral("i"), std::nullopt));
        QCOMPARE(result.startTime, startTime);
        // The indexes are gathered in the order of the result, so the comparison checks the order
        // along with the values.
        QList<int> got;
        for (const auto &t : result.audioTracks)
            got.append(t.index);
        QCOMPARE(got, indexes);
    }

    void transcodedSessionPlays()
    {
        // A transcoded session gives a single track that points to a playlist ending in .m3u8
        // instead of an audio file. The client has to pass it on like any other track.
        ClientHarness h;
        const auto result = TestSupport::waitFor(
            serve(h, QStringLiteral("play-session-transcode.json")).startPlaybackSession(QStringLiteral("x"), std::nullopt));
        QCOMPARE(result.audioTracks.size(), 1);
        QVERIFY(result.audioTracks.first().contentUrl.endsWith(QLatin1String(".m3u8")));
    }

    void progressDecisions_data()
    {
        // The finished mark depends on what is left, not on the fraction played. With 90 of 100,
        // ten are left and the item is finished; with 89.5, there are 10.5 left and it is not;
        // with 120, the rest is negative and it is finished. The progress is not capped, so the
        // last row expects 1.2.
        QTest::addColumn<double>("currentTime");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("finished");
        QTest::newRow("exactly ten left") << 90.0 << 100.0 << 0.9 << true;
        QTest::newRow("more than ten left") << 89.5 << 100.0 << 0.895 << false;
        QTest::newRow("past the end") << 120.0 << 100.0 << 1.2 << true;
    }

    void progressDecisions()
    {
        QFETCH(double, currentTime);
        QFETCH(double, duration);
        QFETCH(double, progress);
        QFETCH(bool, finished);
        // The item id is arbitrary since the server answers whatever is asked; the test looks only
        // at the body that was sent.
        ClientHarness h;
        TestSupport::waitFor(serve(h, QStringLiteral("progress-update.txt")).updateProgress(QStringLiteral("i"), std::nullopt, currentTime, duration));
        const QJsonObject body = jsonBody(h.server.lastRequest());
        // Doubles are compared with a small relative tolerance, so 89.5 / 100 may differ from
        // 0.895 in its last bits without failing.
        QCOMPARE(body.value("progress").toDouble(), progress);
        // Only a finished mark is sent: false would reset an item finished elsewhere.
        QCOMPARE(body.contains("isFinished"), finished);
        // A missing key reads as false, so this line holds in both cases; the check before it is
        // the one that proves whether the key was there at all.
        QCOMPARE(body.value("isFinished").toBool(), finished);
        // Three keys are duration, currentTime and progress; the fourth is isFinished. The count
        // catches an additional key that the other checks would not name.
        QCOMPARE(body.size(), finished ? 4 : 3);
    }

    void mediaProgress()
    {
        // The call asks for "p" and "e", yet the expected ids are those of the recorded answer:
        // the result is filled from what the server says, not from the arguments.
        ClientHarness h;
        auto &client = serve(h, QStringLiteral("me-progress-episode.json"));
        const auto progress = TestSupport::waitFor(client.getMediaProgress(QStringLiteral("p"), QStringLiteral("e")));
        QVERIFY(progress);
        QCOMPARE(progress->libraryItemId, QStringLiteral("e926494b-37a8-4e34-a4f5-34449e58fd3c"));
        QCOMPARE(progress->episodeId, std::optional<QString>(QStringLiteral("e8f5271a-aa0d-498b-be7d-10bb5ac24c54")));
        QCOMPARE(progress->currentTime, 2.0);
        QCOMPARE(progress->duration, 8.124082);
        // The value is far beyond the 32-bit range, so it must be kept in a 64-bit integer all the
        // way; the LL suffix gives the expected side the same width.
        QCOMPARE(progress->lastUpdate, 1798249485248LL);

        // No progress of the user there: none; any other failure throws.
        ClientHarness none;
        none.server.setFallback(FakeResponse::text("Not Found", 404));
        QVERIFY(!TestSupport::waitFor(none.make(QString::fromLatin1(token)).getMediaProgress(QStringLiteral("i"), std::nullopt)));
        ClientHarness refused;
        refused.server.setFallback(FakeResponse::text("Internal Server Error", 500));
        QCOMPARE(errorOf(refused.make(QString::fromLatin1(token)).getMediaProgress(QStringLiteral("i"), std::nullopt)),
                 Error::invalidResponse);
    }

    void refusedReportsOfARealServer_data()
    {
        // The operations take different arguments, so a row names the one to run by a number that
        // the switch in the test resolves. Numbers and cases have to be kept in step.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("which");
        // Bare literals are fine in these rows because the column is a QString, the type in which
        // Qt Test stores them.
        QTest::newRow("sync after close") << "session-sync-after-close.txt" << 0;
        QTest::newRow("progress of an unknown item") << "progress-update-unknown-item.txt" << 1;
        QTest::newRow("progress of an unknown episode") << "progress-update-unknown-episode.txt" << 2;
        QTest::newRow("close of a closed session") << "session-sync-after-close.txt" << 3;
        QTest::newRow("finished flag of an unknown item") << "progress-update-unknown-item.txt" << 4;
    }

    void refusedReportsOfARealServer()
    {
        QFETCH(QString, fixture);
        QFETCH(int, which);
        ClientHarness h;
        // A status of 404 becomes notFound for all of these reports. getMediaProgress treats the
        // same status differently and returns an empty result instead of throwing.
        auto &client = serve(h, fixture, 404);
        // Stays empty if a row carries a number without a case, and an empty value does not equal
        // notFound, so a forgotten case fails instead of passing unnoticed.
        std::optional<Error> error;
        switch (which) {
        case 0: error = errorOf(client.syncSession(session, 4.5, 22.175, 0.5)); break;
        case 1: error = errorOf(client.updateProgress(QStringLiteral("00000000-0000-0000-0000-000000000000"), std::nullopt, 1, 100)); break;
        case 2: error = errorOf(client.updateProgress(feedCast, QStringLiteral("00000000-0000-0000-0000-000000000000"), 1, 100)); break;
        case 3: error = errorOf(client.closeSession(session, 4.5, 22.175, 0.5)); break;
        case 4: error = errorOf(client.setFinished(QStringLiteral("00000000-0000-0000-0000-000000000000"), std::nullopt, true)); break;
        }
        QCOMPARE(error, Error::notFound);
    }

    // ---- Items and search

    void itemDetail()
    {
        ClientHarness h;
        auto &client = serve(h, QStringLiteral("item-expanded-book.json"));
        const auto detail = TestSupport::waitFor(client.getItem(firstEngine, std::nullopt));
        // The detail holds its item by a pointer to a common base type, and the cast tells which
        // kind the client built. It gives null for any other kind, which the next line catches
        // before the pointer is used.
        const auto book = std::dynamic_pointer_cast<Audiobook>(detail.item);
        QVERIFY(book);
        QCOMPARE(book->id(), firstEngine);
        QCOMPARE(book->name(), QStringLiteral("The First Engine"));
        QCOMPARE(detail.audioTracks.size(), 1);
        QCOMPARE(detail.chapters.size(), 3);
        QVERIFY(book->image());
        // The cover address is not taken from the answer as it stands: it consists of the server's
        // own address, the item id and a fixed width of 1000.
        QCOMPARE(book->image()->url.toString(),
                 h.server.url().toString() + QStringLiteral("/api/items/") + firstEngine + QStringLiteral("/cover?width=1000"));

        ClientHarness m;
        const auto multi = TestSupport::waitFor(serve(m, QStringLiteral("item-expanded-book-multitrack.json")).getItem(secondEngine, std::nullopt));
        QCOMPARE(multi.audioTracks.size(), 2);
        // The tracks of this book are numbered from 1, not from 0, so an index must not be used
        // directly as a position in the list.
        QCOMPARE(multi.audioTracks.at(0).index, 1);
        QCOMPARE(multi.audioTracks.at(1).index, 2);
    }

    void episodeDetail()
    {
        ClientHarness h;
        auto &client = serve(h, QStringLiteral("item-expanded-podcast.json"));
        // Asks for the second episode on purpose: code that simply took the first one of the
        // podcast would return the wrong id and name.
        const auto detail = TestSupport::waitFor(client.getItem(feedCast, feedCastSecond));
        const auto episode = std::dynamic_pointer_cast<Episode>(detail.item);
        QVERIFY(episode);
        QCOMPARE(episode->id(), feedCastSecond);
        QCOMPARE(episode->name(), QStringLiteral("Feed Cast 2: Goodbye Feed"));
        // The podcast's id and name come from the surrounding item, and the client copies them
        // into the episode so that it can be shown alone.
        QCOMPARE(episode->podcastId(), feedCast);
        QCOMPARE(episode->podcastName(), QStringLiteral("Feed Cast"));
        QCOMPARE(detail.audioTracks.size(), 1);
        QVERIFY(detail.chapters.isEmpty());

        // An episode id that no episode carries reads the podcast as an audiobook, which has no
        // tracks.
        QCOMPARE(errorOf(client.getItem(feedCast, QStringLiteral("nope"))), Error::invalidResponse);
    }

    // Uses one handwritten podcast for both questions, so the difference between them comes from
    // the requested episode id alone.
    void itemDetailEdges()
    {
        // Two episodes with the same id: the first is taken; an episode without its audio track
        // is unusable.
        const QByteArray podcast = R"({"id":"p","libraryId":"l","mediaType":"podcast","media":{"metadata":{"title":"P","genres":[]},"episodes":[
            {"id":"e","title":"First","chapters":[],"audioTrack":{"index":1,"startOffset":0,"duration":5,"contentUrl":"/1","mimeType":"audio/mpeg","codec":"mp3","metadata":{"ext":".mp3"}}},
            {"id":"e","title":"Second","chapters":[],"audioTrack":{"index":1,"startOffset":0,"duration":5,"contentUrl":"/2","mimeType":"audio/mpeg","codec":"mp3","metadata":{"ext":".mp3"}}},
            {"id":"bare","title":"Bare","chapters":[]}]}})";
        ClientHarness h;
        h.server.setFallback(FakeResponse::json(podcast));
        auto &client = h.make();
        const auto detail = TestSupport::waitFor(client.getItem(QStringLiteral("p"), QStringLiteral("e")));
        QCOMPARE(detail.item->name(), QStringLiteral("First"));
        // Name and track address are both checked, because the tracks are collected beside the
        // item: they must belong to the same first episode, not to its namesake.
        QCOMPARE(detail.audioTracks.first().contentUrl, QStringLiteral("/1"));
        QCOMPARE(errorOf(client.getItem(QStringLiteral("p"), QStringLiteral("bare"))), Error::invalidResponse);
        // One line for two calls: the lookup of "e" succeeds silently and only "bare" is reported.
        // The incomplete episode does not disturb a request for another one in the same podcast.
        QCOMPARE(h.lines.size(), 1);
    }

    void conversionErrorsNameTheFieldFromTheRoot_data()
    {
        // A chapter id beyond int and a track without its index cannot be converted; the printed
        // line names the field from the answer's root.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("session");
        QTest::addColumn<QString>("episodeId");
        QTest::addColumn<QString>("path");
        const QByteArray track = R"({"startOffset":0,"duration":1,"contentUrl":"/a","mimeType":"audio/mpeg","codec":"mp3","metadata":{"ext":".mp3"}})";
        // The id 3000000000 is larger than 2147483647, the greatest 32-bit int. It must be
        // refused, because a silent conversion would wrap it to a different, plausible-looking
        // number.
        const QByteArray badChapter = R"([{"id":3000000000,"start":0,"end":1,"title":"C"}])";
        QTest::newRow("session track") << R"({"id":"s","chapters":[],"audioTracks":[)" + track + "]}" << true << QString()
                                       << QStringLiteral("audioTracks[0].index");
        // The track list is empty so that the chapter is the only thing that can fail, which makes
        // the expected path unambiguous.
        QTest::newRow("session chapter") << R"({"id":"s","audioTracks":[],"chapters":)" + badChapter + "}" << true << QString()
                                         << QStringLiteral("chapters[0].id");
        // The path begins with "media", the parent object, although the chapters are converted by
        // a nested step. Without that prefix the message could not be matched to a place in the
        // answer.
        QTest::newRow("book chapter")
            << R"({"id":"b","libraryId":"l","mediaType":"book","size":1,"media":{"metadata":{"title":"B","genres":[]},"tracks":[],"chapters":)" + badChapter + "}}"
            << false << QString() << QStringLiteral("media.chapters[0].id");
        // The deepest case: two list positions in one path. The audio track is complete here, so
        // that the bad chapter is what stops the conversion.
        QTest::newRow("episode chapter")
            << R"({"id":"p","libraryId":"l","mediaType":"podcast","media":{"metadata":{"title":"P","genres":[]},"episodes":[
                  {"id":"e","title":"E","audioTrack":{"index":1,"startOffset":0,"duration":5,"contentUrl":"/1","mimeType":"audio/mpeg","codec":"mp3","metadata":{"ext":".mp3"}},"chapters":)" + badChapter + "}]}}"
            << false << QStringLiteral("e") << QStringLiteral("media.episodes[0].chapters[0].id");
    }

    void conversionErrorsNameTheFieldFromTheRoot()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, session);
        QFETCH(QString, episodeId);
        QFETCH(QString, path);
        ClientHarness h;
        h.server.setFallback(FakeResponse::json(answer));
        auto &client = h.make();
        // The column holds a plain string, so an empty one stands for "no episode" and is turned
        // into an empty optional, which makes getItem read the answer as a book.
        const std::optional<QString> episode = episodeId.isEmpty() ? std::nullopt : std::optional<QString>(episodeId);
        // The macros expand to a single statement each, which is why this if and else work without
        // braces.
        if (session)
            QCOMPARE(errorOf(client.startPlaybackSession(QStringLiteral("i"), std::nullopt)), Error::invalidResponse);
        else
            QCOMPARE(errorOf(client.getItem(QStringLiteral("i"), episode)), Error::invalidResponse);
        QCOMPARE(h.lines.size(), 1);
        // The path is searched with a space in front and a colon behind, so it has to be complete.
        // For "media.chapters[0].id", a line that names only "chapters[0].id" does not match, nor
        // does one that continues the path further.
        QVERIFY2(h.lines.first().contains(u' ' + path + u':'), qPrintable(h.lines.first()));
    }

    void searchResults()
    {
        // The search result has four separate groups. The word "engine" finds two books and one
        // series here, while the groups without hits are empty lists.
        ClientHarness h;
        const auto result = TestSupport::waitFor(serve(h, QStringLiteral("search.json")).search(QStringLiteral("engine"), bookLibrary));
        QCOMPARE(result.audiobooks.size(), 2);
        QVERIFY(result.podcasts.isEmpty());
        QVERIFY(result.authors.isEmpty());
        QCOMPARE(result.series.size(), 1);
        QCOMPARE(result.series.first()->id(), engineTales);
        QCOMPARE(result.series.first()->name(), QStringLiteral("Engine Tales"));

        ClientHarness p;
        const auto podcasts = TestSupport::waitFor(serve(p, QStringLiteral("search-podcasts.json")).search(QStringLiteral("loopback"), podcastLibrary));
        // The order of the hits is the server's and is kept, so the positions can be compared
        // directly.
        QCOMPARE(podcasts.podcasts.size(), 2);
        QCOMPARE(podcasts.podcasts.at(0)->name(), QStringLiteral("Loopback Radio"));
        QCOMPARE(podcasts.podcasts.at(1)->name(), QStringLiteral("Feed Cast"));

        ClientHarness n;
        const auto none = TestSupport::waitFor(serve(n, QStringLiteral("search-no-hits.json")).search(QStringLiteral("zzzz-nothing"), bookLibrary));
        QVERIFY(none.audiobooks.isEmpty() && none.podcasts.isEmpty() && none.authors.isEmpty() && none.series.isEmpty());

        ClientHarness a;
        // This answer names no group but the authors. Groups that are absent count as empty and
        // are not an error, unlike the lists that a playback session needs.
        a.server.setFallback(FakeResponse::json(R"({"authors":[{"id":"a1","libraryId":"l","name":"A"},{"id":"a2","libraryId":"l","name":"B"}]})"));
        const auto authors = TestSupport::waitFor(a.make().search(QStringLiteral("x"), QStringLiteral("l")));
        QCOMPARE(authors.authors.size(), 2);
        QCOMPARE(authors.authors.at(1)->id(), QStringLiteral("a2"));
        QVERIFY(authors.audiobooks.isEmpty());
    }

    // Listings are decoded off the caller's thread; the operation resumes on it with the objects.
    void listingsResumeOnTheCallersThread()
    {
        ClientHarness h;
        auto &client = serve(h, QStringLiteral("items-page.json"));
        QThread *resumedOn = nullptr;
        // A coroutine lambda with captures reads them from the lambda object, not from its own
        // frame. It therefore has a name and lives until the end of the test; calling a temporary
        // one would leave the resumed code with dangling captures.
        const auto list = [&]() -> QCoro::Task<QList<AudiobookPtr>> {
            QList<AudiobookPtr> books = co_await client.getAllAudiobooks(bookLibrary);
            resumedOn = QThread::currentThread();
            co_return books;
        };
        const QList<AudiobookPtr> books = TestSupport::waitFor(list());
        // waitFor runs on the test's thread, so this compares the thread after the co_await with
        // the one that started the call. Callers may then touch objects bound to their thread
        // without switching back themselves.
        QCOMPARE(resumedOn, QThread::currentThread());
        QCOMPARE(books.size(), 3);
    }

    // A list asked for again names the last answer by its validator; while the server answers
    // 304 Not Modified, the operation gives back the very list it decoded before, without a body.
    // A changed answer is decoded anew; another token forgets what was remembered.
    void unchangedListsAreNotFetchedAgain()
    {
        ClientHarness h;
        // The handler below holds this variable by reference, so assigning a new value later
        // changes what the server answers from then on, without a new route.
        QByteArray answer = TestSupport::readFixture(QStringLiteral("items-page.json"));
        QList<QByteArray> validatorsSent;
        h.server.routeWhen([](const auto &) { return true; }, [&](const TestSupport::RecordedRequest &request) {
            // Each request adds one entry, empty if no validator was sent. The order is: 0 and 1
            // for the list, 2 and 3 for the home rows, 4 for the changed list, and 5 after the
            // token was replaced. An additional request above would shift the positions used in
            // the checks.
            validatorsSent.append(request.header("If-None-Match").value_or(QByteArray()));
            return FakeResponse::json(answer);
        });
        auto &client = h.make(QString::fromLatin1(token));
        const QList<AudiobookPtr> first = TestSupport::waitFor(client.getAllAudiobooks(bookLibrary));
        const QList<AudiobookPtr> again = TestSupport::waitFor(client.getAllAudiobooks(bookLibrary));
        QCOMPARE(first.size(), 3);
        // isSharedWith is true only if both lists use the same memory. Equal contents would not be
        // enough: this shows that nothing was decoded a second time. The lists are const so that
        // reading them cannot detach one from the other.
        QVERIFY(again.isSharedWith(first));
        QCOMPARE(validatorsSent.size(), 2);
        QVERIFY(validatorsSent.at(0).isEmpty());
        // The prefix W/ marks a weak validator, which promises an equivalent answer and not one
        // that is equal byte for byte. It must be sent back with the prefix, as received.
        QVERIFY2(validatorsSent.at(1).startsWith("W/\""), validatorsSent.at(1).constData());

        // The home rows are remembered apart from the list.
        answer = TestSupport::readFixture(QStringLiteral("audiobooks-home.json"));
        const auto home = TestSupport::waitFor(client.getAudiobooksHome(bookLibrary));
        const auto homeAgain = TestSupport::waitFor(client.getAudiobooksHome(bookLibrary));
        QVERIFY(homeAgain.first.isSharedWith(home.first));
        // Entry 3 is the second request for the home rows. Its validator shows that the client
        // remembered this answer too, next to the one for the list.
        QVERIFY(!validatorsSent.at(3).isEmpty());

        answer = "{\"results\":[{\"id\":\"b9\",\"libraryId\":\"l\",\"mediaType\":\"book\",\"size\":1,"
                 "\"media\":{\"metadata\":{\"title\":\"New\",\"genres\":[]}}}]}";
        const QList<AudiobookPtr> changed = TestSupport::waitFor(client.getAllAudiobooks(bookLibrary));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first()->name(), QStringLiteral("New"));
        // Although the home rows were fetched in between, the list is asked for with its own
        // earlier validator. The server's answer has changed meanwhile, so the new content must
        // come back and not the remembered list.
        QCOMPARE(validatorsSent.at(4), validatorsSent.at(1));

        // Another token may belong to another user with different access, so a remembered list
        // must not be reused. The next request has to go out without a validator, as if it were
        // the first.
        client.setToken(QStringLiteral("another-user"));
        (void)TestSupport::waitFor(client.getAllAudiobooks(bookLibrary));
        QVERIFY(validatorsSent.last().isEmpty());
        // A 304 is part of normal operation here and must not be printed as a failure.
        QCOMPARE(h.lines, QStringList());
    }

    // 304 to a request that named no answer is no answer at all.
    void notModifiedWithoutValidatorFails()
    {
        ClientHarness h;
        // A fresh client has nothing remembered to give back, so treating this status as success
        // would mean inventing a list.
        h.server.setFallback(FakeResponse::status(304));
        QCOMPARE(errorOf(h.make().getAllAudiobooks(QStringLiteral("l"))), Error::invalidResponse);
    }

    // A long list that arrives in pieces (read as it comes, into one buffer) and is read in runs on
    // several threads comes out whole, in the server's order.
    void longListArrivingInPieces()
    {
        // The "#" becomes 300 letters at once, to make the entries big, while "@" stays as the
        // place for the running number. It occurs in the id and in the title, so both can be
        // checked later.
        const QByteArray entry = QByteArray("{\"id\":\"b@\",\"libraryId\":\"l\",\"mediaType\":\"book\",\"size\":1,\"media\":{\"coverPath\":\"/c\","
                                                "\"metadata\":{\"title\":\"Book @\",\"genres\":[\"a\",\"b\"],\"description\":\"#\"}}}")
                                     .replace('#', QByteArray(300, 'x'));
        QByteArray answer = "{\"total\":4000,\"results\":[";
        for (int i = 0; i < 4000; ++i) {
            if (i > 0)
                answer += ',';
            // Copies the pattern first, because replace alters the array in place and the "@"
            // would be gone after the first entry.
            answer += QByteArray(entry).replace('@', QByteArray::number(i));
        }
        answer += "]}";
        // A guard for the test itself: below this size the answer would not be split and the test
        // would pass without touching the code it is for. With 4000 entries of more than 300 bytes
        // each there are over 1200000 bytes; if the limit is raised beyond the answer's size, this
        // line says so.
        QVERIFY(answer.size() > ServerRecords::splitAnswerBytes);
        ClientHarness h;
        h.server.setFallback(FakeResponse::json(answer).slowly(64 * 1024, std::chrono::milliseconds(1)));
        const QList<AudiobookPtr> books = TestSupport::waitFor(h.make().getAllAudiobooks(QStringLiteral("l")));
        QCOMPARE(books.size(), 4000);
        // Samples every 397th entry, from 0 to 3970, which makes eleven. Runs that were joined in
        // the wrong order would show a different number at these positions.
        for (int i = 0; i < 4000; i += 397)
            QCOMPARE(books.at(i)->name(), QStringLiteral("Book %1").arg(i));
        // The last entry is checked separately, since the samples end before it and a lost tail is
        // an easy mistake when an answer is cut into runs.
        QCOMPARE(books.last()->id(), QStringLiteral("b3999"));
    }

    void oneUnconvertibleEntryFailsTheWholeList()
    {
        // The second book lacks its size, which an audiobook needs.
        const QByteArray answer = R"({"results":[
            {"id":"b1","libraryId":"l","mediaType":"book","size":1,"media":{"metadata":{"title":"One","genres":[]}}},
            {"id":"b2","libraryId":"l","mediaType":"book","media":{"metadata":{"title":"Two","genres":[]}}}]})";
        ClientHarness h;
        h.server.setFallback(FakeResponse::json(answer));
        auto &client = h.make();
        QCOMPARE(errorOf(client.getAllAudiobooks(QStringLiteral("l"))), Error::invalidResponse);
        // The books of a series are read in the same way as the full list, so the same answer has
        // to fail here too.
        QCOMPARE(errorOf(client.getAudiobooksInSeries(QStringLiteral("s"), QStringLiteral("l"))), Error::invalidResponse);
        // Two failed calls, two lines: each failure is reported exactly once.
        QCOMPARE(h.lines.size(), 2);
        // The position counts from 0, so the second book is results[1]. The message has to give
        // the place in the whole list even if the entries are converted in separate runs.
        QVERIFY2(h.lines.first().contains(QLatin1String("results[1]")), qPrintable(h.lines.first()));
    }

    // ---- Libraries and home rows

    void libraries()
    {
        ClientHarness h;
        const auto libraries = TestSupport::waitFor(serve(h, QStringLiteral("libraries.json")).getLibraries());
        QCOMPARE(libraries.size(), 2);
        // The parentheses around the expected value are needed: the preprocessor does not treat
        // braces as grouping and would take the commas inside for further macro arguments.
        QCOMPARE(libraries.at(0), (Library{bookLibrary, QStringLiteral("Audiobooks"), Library::MediaType::audiobooks, 1}));
        QCOMPARE(libraries.at(1), (Library{podcastLibrary, QStringLiteral("Podcasts"), Library::MediaType::podcasts, 2}));

        ClientHarness k;
        // The media type is matched exactly: "video" is unknown and "Book" differs from "book" by
        // its capital letter. Both libraries stay in the list with an empty type, so a caller has
        // to expect libraries whose kind is not known.
        k.server.setFallback(FakeResponse::json(R"({"libraries":[
            {"id":"c","name":"C","mediaType":"video","displayOrder":3},
            {"id":"a","name":"A","mediaType":"Book","displayOrder":1},
            {"id":"b","name":"B","mediaType":"podcast","displayOrder":2}]})"));
        const auto kinds = TestSupport::waitFor(k.make().getLibraries());
        QCOMPARE(kinds.size(), 3);
        QCOMPARE(kinds.at(0).id, QStringLiteral("c")); // the server's order, not sorted
        QVERIFY(!kinds.at(0).type);
        QVERIFY(!kinds.at(1).type);
        QCOMPARE(kinds.at(2).type, std::optional<Library::MediaType>(Library::MediaType::podcasts));
    }

    void audiobooksHome()
    {
        ClientHarness h;
        // The rows of one answer are divided by type into two lists, first the book rows and then
        // the author rows. Their relative order within each list is the server's.
        const auto [books, authors] = TestSupport::waitFor(serve(h, QStringLiteral("audiobooks-home.json")).getAudiobooksHome(bookLibrary));
        QStringList ids;
        for (const auto &row : books)
            ids.append(row.id);
        QCOMPARE(ids, (QStringList{"continue-listening", "recently-added", "listen-again"}));
        QCOMPARE(books.at(1).audiobooks.size(), 3);
        QCOMPARE(authors.size(), 1);
        QCOMPARE(authors.first().id, QStringLiteral("newest-authors"));
        QCOMPARE(authors.first().authors.size(), 2);

        ClientHarness t;
        // Of these five rows, 1 and 5 are book rows and 3 is an author row. The series row and the
        // one with the capital "Book" are left out silently, because a home row of an unknown type
        // should not spoil the rest.
        t.server.setFallback(FakeResponse::json(R"([
            {"id":"1","label":"One","type":"book","entities":[]},
            {"id":"2","label":"Two","type":"series","entities":[]},
            {"id":"3","label":"Three","type":"authors","entities":[]},
            {"id":"4","label":"Four","type":"Book","entities":[]},
            {"id":"5","label":"Five","type":"book","entities":[]}])"));
        auto &client = t.make();
        const auto [typedBooks, typedAuthors] = TestSupport::waitFor(client.getAudiobooksHome(QStringLiteral("l")));
        QCOMPARE(typedBooks.size(), 2);
        QCOMPARE(typedBooks.at(0).id, QStringLiteral("1"));
        QCOMPARE(typedBooks.at(1).id, QStringLiteral("5"));
        // A row without entities is kept as an empty row; leaving it out or hiding it is up to the
        // caller.
        QVERIFY(typedBooks.at(0).audiobooks.isEmpty());
        QCOMPARE(typedAuthors.size(), 1);

        // The same client goes on with a new fallback answer. An empty home is a valid result, not
        // a failure.
        t.server.setFallback(FakeResponse::json("[]"));
        const auto [noBooks, noAuthors] = TestSupport::waitFor(client.getAudiobooksHome(QStringLiteral("l")));
        QVERIFY(noBooks.isEmpty() && noAuthors.isEmpty());

        // One entity that cannot become an audiobook (no size) fails the whole home.
        t.server.setFallback(FakeResponse::json(R"([{"id":"1","label":"One","type":"book","entities":[
            {"id":"b","libraryId":"l","mediaType":"book","media":{"metadata":{"title":"T","genres":[]}}}]}])"));
        QCOMPARE(errorOf(client.getAudiobooksHome(QStringLiteral("l"))), Error::invalidResponse);
    }

    void podcastsHome()
    {
        ClientHarness h;
        // As with the audiobook home, rows are divided by type, here into episode rows and podcast
        // rows.
        const auto [episodes, podcasts] = TestSupport::waitFor(serve(h, QStringLiteral("podcasts-home.json")).getPodcastsHome(podcastLibrary));
        QCOMPARE(episodes.size(), 2);
        QCOMPARE(episodes.at(0).id, QStringLiteral("newest-episodes"));
        QCOMPARE(episodes.at(1).id, QStringLiteral("listen-again"));
        QCOMPARE(episodes.at(0).episodes.size(), 4);
        QCOMPARE(podcasts.size(), 1);
        QCOMPARE(podcasts.first().podcasts.size(), 2);
        // In an episode row the entity is a podcast that carries the episode inside it. The
        // episode must take over the podcast's id and name from there, or it could not be played
        // or labelled alone.
        const EpisodePtr first = episodes.at(0).episodes.first();
        QVERIFY(!first->podcastId().isEmpty());
        QVERIFY(!first->podcastName().isEmpty());

        // The second entity of an episode row lacks its episode: the whole home fails.
        ClientHarness m;
        m.server.setFallback(FakeResponse::json(R"([{"id":"e","label":"E","type":"episode","entities":[
            {"id":"p","libraryId":"l","mediaType":"podcast","media":{"metadata":{"title":"P","genres":[]}},"recentEpisode":{"id":"x","title":"X"}},
            {"id":"p","libraryId":"l","mediaType":"podcast","media":{"metadata":{"title":"P","genres":[]}}}]}])"));
        auto &client = m.make();
        QCOMPARE(errorOf(client.getPodcastsHome(QStringLiteral("l"))), Error::invalidResponse);
        m.server.setFallback(FakeResponse::json("[]"));
        const auto [noEpisodes, noPodcasts] = TestSupport::waitFor(client.getPodcastsHome(QStringLiteral("l")));
        QVERIFY(noEpisodes.isEmpty() && noPodcasts.isEmpty());
    }

    // ---- Audiobook, podcast and episode lists

    void audiobookList()
    {
        ClientHarness h;
        const auto books = TestSupport::waitFor(serve(h, QStringLiteral("items-page.json")).getAllAudiobooks(bookLibrary));
        QStringList names;
        for (const auto &b : books)
            names.append(b->name());
        // The names come in the order of the answer; the client does not sort them again.
        QCOMPARE(names, (QStringList{"Difference Notes", "The Second Engine", "The First Engine"}));

        ClientHarness e;
        e.server.setFallback(FakeResponse::json(R"({"results":[]})"));
        // An empty results list gives an empty list of books. It is the missing or unusable entry
        // that counts as an error, not the lack of entries.
        QVERIFY(TestSupport::waitFor(e.make().getAllAudiobooks(QStringLiteral("l"))).isEmpty());
    }

    void podcastLists()
    {
        ClientHarness h;
        const auto podcasts = TestSupport::waitFor(serve(h, QStringLiteral("podcasts-items-page.json")).getAllPodcasts(podcastLibrary));
        QCOMPARE(podcasts.size(), 2);
        QCOMPARE(podcasts.at(0)->name(), QStringLiteral("Loopback Radio"));
        QCOMPARE(podcasts.at(1)->name(), QStringLiteral("Feed Cast"));

        ClientHarness p;
        auto &client = serve(p, QStringLiteral("item-podcast.json"));
        // One answer yields both the podcast and its episodes, so showing a podcast page takes a
        // single request.
        const auto [podcast, episodes] = TestSupport::waitFor(client.getPodcast(feedCast));
        QCOMPARE(podcast->id(), feedCast);
        QCOMPARE(podcast->episodeCount(), 2);
        QCOMPARE(episodes.size(), 2);
        QCOMPARE(episodes.at(0)->id(), feedCastFirst);
        QCOMPARE(episodes.at(1)->id(), feedCastSecond);
        const auto alone = TestSupport::waitFor(client.getEpisodes(feedCast));
        QCOMPARE(alone.size(), 2);
        // The name is not asked for separately: even when the episodes are fetched alone, each is
        // given the name of the podcast they came with.
        QCOMPARE(alone.at(1)->podcastName(), QStringLiteral("Feed Cast"));

        ClientHarness r;
        const auto recent = TestSupport::waitFor(serve(r, QStringLiteral("recent-episodes.json")).getRecentEpisodes(20, podcastLibrary));
        QCOMPARE(recent.size(), 2);
        // The second episode stands first here, so the recent list has its own order, that of the
        // answer, and not the order of the podcast's episode list.
        QCOMPARE(recent.at(0)->id(), feedCastSecond);
        QCOMPARE(recent.at(0)->podcastId(), feedCast);
        ClientHarness re;
        QVERIFY(TestSupport::waitFor(serve(re, QStringLiteral("recent-episodes-empty.json")).getRecentEpisodes(20, podcastLibrary)).isEmpty());
    }

    void podcastFailures()
    {
        // Unreachable: the podcast fetch and the episode list both throw invalidResponse.
        ClientHarness h;
        // The connection ends without any answer. The caller sees the same error as for an
        // unreadable one, so invalidResponse does not prove that a server replied.
        h.server.setFallback(FakeResponse::hangUp());
        auto &client = h.make();
        QCOMPARE(errorOf(client.getPodcast(feedCast)), Error::invalidResponse);
        QCOMPARE(errorOf(client.getEpisodes(feedCast)), Error::invalidResponse);
        // The podcast fetch reports even a missing server address as invalidResponse.
        AudiobookshelfClient noServer(std::nullopt, std::nullopt, h.services());
        QCOMPARE(errorOf(noServer.getPodcast(feedCast)), Error::invalidResponse);
        // Unlike getPodcast, the episode list lets this cause through. A caller that wants to tell
        // a missing address from a bad answer can do so here, but not with the podcast fetch.
        QCOMPARE(errorOf(noServer.getEpisodes(feedCast)), Error::invalidServerUrl);

        // Without media, or without episodes, both fail; with "episodes": [] both succeed.
        ClientHarness m;
        m.server.setFallback(FakeResponse::json(R"({"id":"p","libraryId":"l"})"));
        QCOMPARE(errorOf(m.make().getPodcast(QStringLiteral("p"))), Error::invalidResponse);
        // Uses the client that make has already put into the harness on the line before, so both
        // operations run against the same client.
        QCOMPARE(errorOf(m.client->getEpisodes(QStringLiteral("p"))), Error::invalidResponse);
        ClientHarness e;
        // The empty episodes list makes the difference to the answer above: present but empty is a
        // podcast without episodes, absent is an unusable answer.
        e.server.setFallback(FakeResponse::json(R"({"id":"p","libraryId":"l","media":{"metadata":{"title":"P","genres":[]},"episodes":[]}})"));
        const auto [podcast, episodes] = TestSupport::waitFor(e.make().getPodcast(QStringLiteral("p")));
        QCOMPARE(podcast->name(), QStringLiteral("P"));
        QVERIFY(episodes.isEmpty());

        // A book library has no recent episodes: the server answers 404.
        ClientHarness b;
        QCOMPARE(errorOf(serve(b, QStringLiteral("recent-episodes-book-library.txt"), 404).getRecentEpisodes(20, bookLibrary)),
                 Error::notFound);
    }

    // ---- Authors and series

    void authors()
    {
        ClientHarness h;
        const auto authors = TestSupport::waitFor(serve(h, QStringLiteral("authors.json")).getAuthors(bookLibrary));
        QCOMPARE(authors.size(), 2);
        QCOMPARE(authors.at(0)->name(), QStringLiteral("Charles Babbage"));
        QCOMPARE(authors.at(1)->id(), adaLovelace);
        // The image is optional, and an author without one has none; the client does not make up
        // an address that would lead nowhere.
        QVERIFY(!authors.at(1)->image());

        ClientHarness s;
        QCOMPARE(TestSupport::waitFor(serve(s, QStringLiteral("search-author.json")).getAuthorId(QStringLiteral("Ada Lovelace"), bookLibrary)),
                 adaLovelace);

        ClientHarness d;
        const auto data = TestSupport::waitFor(serve(d, QStringLiteral("author-with-items.json")).getAuthorData(adaLovelace, bookLibrary));
        QCOMPARE(data.author->name(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(data.audiobooks.size(), 2);
        QCOMPARE(data.series.size(), 1);
        QCOMPARE(data.series.first()->name(), QStringLiteral("Engine Tales"));

        ClientHarness n;
        const auto lonely = TestSupport::waitFor(serve(n, QStringLiteral("author-with-items-no-series.json"))
                                                     .getAuthorData(QStringLiteral("e3bace07-b6ed-49f5-bb02-f99feb4ed114"), bookLibrary));
        // The author has a book that belongs to no series. The series list is then empty while the
        // books are still returned.
        QCOMPARE(lonely.audiobooks.size(), 1);
        QVERIFY(lonely.series.isEmpty());

        ClientHarness bare;
        // Here the keys for books and series are absent altogether, which is accepted as "none" as
        // long as the author itself can be read.
        bare.server.setFallback(FakeResponse::json(R"({"id":"a","libraryId":"l","name":"A"})"));
        const auto minimal = TestSupport::waitFor(bare.make().getAuthorData(QStringLiteral("a"), QStringLiteral("l")));
        QVERIFY(minimal.audiobooks.isEmpty() && minimal.series.isEmpty());
    }

    void authorLookupReportsMissing_data()
    {
        // The rows cover the ways in which the search can yield no author, from an empty group to
        // a server that cannot be reached, plus one with two hits.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("expected"); // empty: missing
        QTest::newRow("no authors") << QByteArray(R"({"authors":[]})") << true << QString();
        QTest::newRow("authors absent") << QByteArray(R"({"book":[]})") << true << QString();
        QTest::newRow("undecodable") << QByteArray("<html>") << true << QString();
        // The answer is a filler: the test makes the server hang up when reachable is false and
        // does not use it.
        QTest::newRow("unreachable") << QByteArray() << false << QString();
        QTest::newRow("first of two") << QByteArray(R"({"authors":[{"id":"first","name":"X"},{"id":"second","name":"Y"}]})")
                                      << true << QStringLiteral("first");
    }

    void authorLookupReportsMissing()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, reachable);
        QFETCH(QString, expected);
        ClientHarness h;
        h.server.setFallback(reachable ? FakeResponse::json(answer) : FakeResponse::hangUp());
        auto &client = h.make();
        // All of these causes end in the same error, missing. A caller cannot learn from it
        // whether the author does not exist or the server failed.
        if (expected.isEmpty())
            QCOMPARE(errorOf(client.getAuthorId(QStringLiteral("X"), QStringLiteral("l"))), Error::missing);
        else
            QCOMPARE(TestSupport::waitFor(client.getAuthorId(QStringLiteral("X"), QStringLiteral("l"))), expected);
        // The series lookup answers none in the same situations and throws nothing.
        const auto series = TestSupport::waitFor(client.getSeriesId(QStringLiteral("X"), QStringLiteral("l")));
        // This runs for the last row as well. Its answer holds authors but no series, so the
        // author lookup succeeds there while the series lookup still finds nothing.
        QVERIFY(!series);
    }

    void series()
    {
        ClientHarness h;
        auto &client = serve(h, QStringLiteral("search-series.json"));
        QCOMPARE(TestSupport::waitFor(client.getSeriesId(QStringLiteral("Engine Tales"), bookLibrary)),
                 std::optional<QString>(engineTales));

        ClientHarness o;
        const auto one = TestSupport::waitFor(serve(o, QStringLiteral("series-one.json")).getSeries(engineTales, bookLibrary));
        QVERIFY(one);
        // The result is an optional that holds a pointer, so one dereference reaches the pointer
        // and the arrow then reaches the series.
        QCOMPARE((*one)->name(), QStringLiteral("Engine Tales"));
        QVERIFY((*one)->images().isEmpty());

        ClientHarness a;
        const auto all = TestSupport::waitFor(serve(a, QStringLiteral("series.json")).getAllSeries(bookLibrary));
        QCOMPARE(all.size(), 1);
        // The same series has two images in the listing and none when fetched by its id, so the
        // single fetch cannot replace the listing where covers are shown.
        QCOMPARE(all.first()->images().size(), 2);

        ClientHarness b;
        const auto books = TestSupport::waitFor(serve(b, QStringLiteral("series-items-page.json")).getAudiobooksInSeries(engineTales, bookLibrary));
        QCOMPARE(books.size(), 2);
        QCOMPARE(books.at(0)->name(), QStringLiteral("The First Engine"));
        // The listing is filtered by series, and its books name the series they belong to; the
        // name is optional because a book need not be in one.
        QCOMPARE(books.at(0)->series().name, std::optional<QString>(QStringLiteral("Engine Tales")));
    }

    void seriesLookupAnswersNone()
    {
        ClientHarness h;
        h.server.setFallback(FakeResponse::json(R"({"id":"s","libraryId":"l"})")); // decodes, but has no name
        auto &client = h.make();
        QVERIFY(!TestSupport::waitFor(client.getSeries(QStringLiteral("s"), QStringLiteral("l"))));
        // Being unreachable also gives an empty result and no exception, so callers of the series
        // lookups need no error handling but must check for an empty value.
        h.server.setFallback(FakeResponse::hangUp());
        QVERIFY(!TestSupport::waitFor(client.getSeries(QStringLiteral("s"), QStringLiteral("l"))));
        // Even without a server address both lookups answer none. getEpisodes throws
        // invalidServerUrl in the same situation.
        AudiobookshelfClient noServer(std::nullopt, std::nullopt, h.services());
        QVERIFY(!TestSupport::waitFor(noServer.getSeries(QStringLiteral("s"), QStringLiteral("l"))));
        QVERIFY(!TestSupport::waitFor(noServer.getSeriesId(QStringLiteral("s"), QStringLiteral("l"))));

        // A name that also matches a book title still finds the series.
        ClientHarness t;
        // The search for "Engine" answers with books as well as the series. The id must come from
        // the series group, whatever else was found.
        const auto id = TestSupport::waitFor(serve(t, QStringLiteral("search-series-name-matches-title.json"))
                                                 .getSeriesId(QStringLiteral("Engine"), bookLibrary));
        QCOMPARE(id, std::optional<QString>(engineTales));
    }

    void seriesFilter_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("filter");
        // Base64 turns three bytes into four characters. The 36 bytes of the id make twelve full
        // groups and so 48 characters with nothing left over.
        QTest::newRow("uuid: 48 characters, no padding")
            << engineTales << QStringLiteral("series.MzAwYmIxMTMtNGY5ZS00NWM5LThjNjktMWQzNzRiODA4Yjdh");
        // Ten bytes are three full groups and one single byte, which takes two characters and two
        // pad signs. The padding belongs to the value and must not be cut off.
        QTest::newRow("10 characters: two pad signs") << QStringLiteral("abcdefghij") << QStringLiteral("series.YWJjZGVmZ2hpag==");
        // The letter has to be encoded as its two UTF-8 bytes, C3 BC, which give "w7w=". As one
        // Latin-1 byte it would give "/A==" and match no series.
        QTest::newRow("UTF-8 bytes") << QStringLiteral("ü") << QStringLiteral("series.w7w=");
        // Shows that the standard alphabet is used, with "+" and "/", and not the URL variant that
        // puts "-" and "_" in their place.
        QTest::newRow("plus and slash") << QStringLiteral("?>>???") << QStringLiteral("series.Pz4+Pz8/");
    }

    void seriesFilter()
    {
        QFETCH(QString, id);
        QFETCH(QString, filter);
        QCOMPARE(AudiobookshelfClient::seriesFilter(id), filter);
        // On the wire "+", "/" and "=" of the filter reach the server unchanged in meaning.
        ClientHarness h;
        h.server.setFallback(FakeResponse::json(R"({"results":[]})"));
        TestSupport::waitFor(h.make().getAudiobooksInSeries(id, QStringLiteral("l")));
        // Compares the value after the query has been taken apart again. A "+" sent as it is may
        // be read as a space in a query, so the filter would no longer name the series.
        QCOMPARE(h.server.lastRequest().queryValue(QStringLiteral("filter")), std::optional<QString>(filter));
        // The names are checked in order and in full, which would also reveal a filter that broke
        // up into further parameters.
        QCOMPARE(h.server.lastRequest().queryNames(), (QStringList{"filter", "limit", "page"}));
    }
};

// Runs the tests with a QCoreApplication: the network and the coroutines need its event loop, but
// no display is required.
QTEST_GUILESS_MAIN(TestClientOperations)
#include "tst_clientoperations.moc"
