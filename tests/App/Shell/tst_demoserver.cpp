/*
 * Installs the demo library on a fake server and takes one client through sign-in, libraries,
 * books, podcasts, item details, search and playback, comparing the decoded answers with the
 * library's known contents. Each call goes through waitFor, which hands back the result or throws
 * the client's error. The steps share the server's state, so their order counts: the token from
 * the login serves the calls after it, and the listening near the end creates the progress that
 * the last checks read.
 */
#include "DemoLibrary.h"

#include "Base/Client/ClientHarness.h"

#include <QTest>

using TestSupport::waitFor;

// The demo library answers every operation the app makes in forms the client decodes, so a person
// trying the app meets no decoding failure that a real server would not cause.
class DemoServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failed comparison returns from the method at once, so later steps may rely on the sizes
    // checked before them. Outside the two try blocks a client error is left uncaught, which fails
    // the test: that is how an answer that cannot be decoded shows up.
    void clientReadsEveryAnswer()
    {
        ClientHarness harness;
        Demo::DemoLibrary::Options options;
        // Only the decoded answers are compared here and no track is opened, so the test does
        // without media files.
        options.makeMedia = false;
        Demo::DemoLibrary library(harness.server, options);
        QVERIFY(library.install());
        AudiobookshelfClient &client = harness.make();

        TestSupport::waitFor(client.ping());
        // The flag tells a thrown refusal from a login that returned normally; an error of another
        // type is not caught and fails the test as well.
        bool refused = false;
        try {
            TestSupport::waitFor(client.login(QStringLiteral("demo"), QStringLiteral("wrong")));
        } catch (AudiobookshelfClientError) {
            refused = true;
        }
        QVERIFY(refused);
        const QString token = TestSupport::waitFor(client.login(QStringLiteral("demo"), QStringLiteral("demo")));
        client.setToken(token);
        QCOMPARE(TestSupport::waitFor(client.getUsername()), QStringLiteral("demo"));

        const QList<Library> libraries = TestSupport::waitFor(client.getLibraries());
        QCOMPARE(libraries.size(), 2);
        QCOMPARE(libraries.at(0).type, Library::MediaType::audiobooks);
        QCOMPARE(libraries.at(1).type, Library::MediaType::podcasts);
        // The ids are taken by position, which the two type checks above make sound. Swapped
        // libraries would otherwise send book requests to the podcast library.
        const QString books = libraries.at(0).id;
        const QString podcasts = libraries.at(1).id;

        const auto home = TestSupport::waitFor(client.getAudiobooksHome(books));
        QStringList rowIds;
        for (const AudiobookHomeRow &row : home.first)
            rowIds.append(row.id);
        QCOMPARE(rowIds, (QStringList{"continue-listening", "recently-added", "discover", "listen-again"}));
        // With value(0) a missing row reads as an empty one and fails the count, where at(0) would
        // be out of range.
        QCOMPARE(home.first.value(0).audiobooks.size(), 2);
        QCOMPARE(home.second.value(0).authors.size(), 5);
        QCOMPARE(TestSupport::waitFor(client.getAllAudiobooks(books)).size(), 15);
        const QList<SeriesPtr> series = TestSupport::waitFor(client.getAllSeries(books));
        QCOMPARE(series.size(), 3);
        QCOMPARE(series.first()->name(), QStringLiteral("Coastal Nights"));
        // As many images as the next call lists books in the series.
        QCOMPARE(series.first()->images().size(), 6);
        QCOMPARE(TestSupport::waitFor(client.getAudiobooksInSeries(series.first()->id(), books)).size(), 6);
        QCOMPARE(TestSupport::waitFor(client.getSeries(series.first()->id(), books)).value()->name(),
                 QStringLiteral("Coastal Nights"));
        const QList<AuthorPtr> authors = TestSupport::waitFor(client.getAuthors(books));
        QCOMPARE(authors.size(), 5);
        QVERIFY(authors.first()->image().has_value());
        // Two episodes in progress, six new ones, three podcasts, five finished episodes.
        const auto podcastHome = TestSupport::waitFor(client.getPodcastsHome(podcasts));
        QCOMPARE(podcastHome.first.size(), 3);
        QCOMPARE(podcastHome.first.value(0).id, QStringLiteral("continue-listening"));
        QCOMPARE(podcastHome.first.value(0).episodes.size(), 2);
        QCOMPARE(podcastHome.first.value(1).episodes.size(), 6);
        QCOMPARE(podcastHome.first.value(2).episodes.size(), 5);
        QCOMPARE(podcastHome.second.value(0).podcasts.size(), 3);
        QCOMPARE(TestSupport::waitFor(client.getAllPodcasts(podcasts)).size(), 3);
        // Unfinished ones only, newest first, at most as many as asked for.
        const QList<EpisodePtr> recent = TestSupport::waitFor(client.getRecentEpisodes(20, podcasts));
        QCOMPARE(recent.size(), 20);
        QCOMPARE(recent.first()->id(), QStringLiteral("night-desk-24"));
        // Asking for 40 yields 27, so here the supply ends the list, while the 20 above is the
        // limit at work.
        QCOMPARE(TestSupport::waitFor(client.getRecentEpisodes(40, podcasts)).size(), 27);
        // This podcast covers the optional fields: the client must accept a missing image, author
        // and release date and leave them empty.
        const auto undated = TestSupport::waitFor(client.getPodcast(QStringLiteral("podcast-field-recordings")));
        QVERIFY(!undated.first->image().has_value());
        QVERIFY(!undated.first->author().has_value());
        QVERIFY(!undated.second.first()->releaseDate().has_value());

        const QString bookId = library.audiobookIds().first();
        const auto detail = TestSupport::waitFor(client.getItem(bookId, std::nullopt));
        QCOMPARE(detail.item->name(), QStringLiteral("The Lantern Keeper"));
        QCOMPARE(detail.audioTracks.size(), 3);
        QCOMPARE(detail.chapters.size(), 5);
        QVERIFY(detail.item->image().has_value());

        const auto [podcast, episodes] = TestSupport::waitFor(client.getPodcast(library.podcastId()));
        QCOMPARE(podcast->name(), QStringLiteral("Kitchen Radio"));
        QCOMPARE(episodes.size(), 3);
        // With an episode id the item returned is the episode itself, not its podcast; books pass
        // std::nullopt instead.
        const auto episode = TestSupport::waitFor(client.getItem(library.podcastId(), episodes.first()->id()));
        QCOMPARE(episode.item->id(), episodes.first()->id());
        QCOMPARE(episode.audioTracks.size(), 1);

        const auto hits = TestSupport::waitFor(client.search(QStringLiteral("lantern"), books));
        QCOMPARE(hits.audiobooks.size(), 1);
        QCOMPARE(TestSupport::waitFor(client.search(QStringLiteral("kitchen"), podcasts)).podcasts.size(), 1);

        const auto session = TestSupport::waitFor(client.startPlaybackSession(bookId, std::nullopt));
        QCOMPARE(session.audioTracks.size(), 3);
        TestSupport::waitFor(client.syncSession(session.playbackSessionId, 30, 72, 30));
        // Closing at 31 replaces the 30 just synced, and 31 is where the checks below expect the
        // book to resume.
        TestSupport::waitFor(client.closeSession(session.playbackSessionId, 31, 72, 1));
        TestSupport::waitFor(client.updateProgress(library.podcastId(), episodes.first()->id(), 5, 15));
        const auto progress = TestSupport::waitFor(client.getAuthorizationProgress());
        // Two books under way and two finished, seven episodes heard before, and what was played here.
        QCOMPARE(progress.size(), 4 + 7 + 2);

        // The next session starts where the last one ended; the progress of one item reads the same.
        QCOMPARE(TestSupport::waitFor(client.startPlaybackSession(bookId, std::nullopt)).startTime, 31.0);
        // Read after a second session was opened on the book: opening one leaves the stored
        // position at 31.
        QCOMPARE(TestSupport::waitFor(client.getMediaProgress(bookId, std::nullopt)).value().currentTime, 31.0);
        QCOMPARE(TestSupport::waitFor(client.getMediaProgress(library.podcastId(), episodes.first()->id())).value().currentTime, 5.0);
        // No progress is an empty result rather than an error, which would end the test here.
        QVERIFY(!TestSupport::waitFor(client.getMediaProgress(library.podcastId(), QStringLiteral("no-such-episode"))));
        // Nothing is answered without the token.
        AudiobookshelfClient stranger(harness.server.url(), QStringLiteral("someone-else"), harness.services());
        // The same request succeeded above on this server, so the refusal comes down to the token.
        bool rejected = false;
        try {
            TestSupport::waitFor(stranger.getLibraries());
        } catch (AudiobookshelfClientError) {
            rejected = true;
        }
        QVERIFY(rejected);
    }
};

QTEST_GUILESS_MAIN(DemoServerTest)
#include "tst_demoserver.moc"
