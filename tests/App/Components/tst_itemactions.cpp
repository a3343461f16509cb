// The item actions against the fake server: playing, downloading and removing downloads, marking
// finished, and the failures they announce to the user.

#include "App/Components/FailureTexts.h"
#include "App/Components/ItemActions.h"
#include "App/Components/ScreenController.h"
#include "Downloads/DownloadTestSupport.h"
#include "Playback/AudioPlayer.h"
#include "Playback/PlaybackFixture.h"
#include "Platform/Localization.h"

#include <QSignalSpy>
#include <QtTest>

using namespace DownloadTest;
using TestSupport::FakeResponse;

namespace {

// The title matters: the announcements quote the name of the item, and the tests compare the whole
// text.
ItemHandle bookHandle() { return ItemHandle(PlaybackTest::audiobook(bookId, QStringLiteral("The Second Engine"))); }
ItemHandle episodeHandle() { return ItemHandle(PlaybackTest::episode(episodeId, podcastId)); }

int statusOfHandle(const ItemHandle &item) { return statusOf(item.id()); }

} // namespace

// The actions, downloads, offline records and player under test are shared by the whole process,
// so whatever one test leaves is there for the next; init resets the store, the downloads and the
// server before each one. Success is read from the offline records and from the requests the
// server saw, failure from the failed signal, whose first argument is the text shown to the user.
class TestItemActions : public QObject {
    Q_OBJECT
private:
    TestSupport::FakeServer m_server;
    QTemporaryDir m_audio;
    App::ItemActions &actions() { return App::ItemActions::shared(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed first, because the announcements and the expected texts in the tests both come
        // from the translations.
        Platform::Localization::install(*QCoreApplication::instance());
        // Has to listen before signIn, which is handed this server to sign in to.
        m_server.listen();
        PlaybackTest::signIn(m_server);
        // Set before the first playback, so that the tests do not depend on a sound device.
        Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
        QVERIFY(PlaybackTest::makeTone(m_audio.filePath(QStringLiteral("a.wav")), 2));
    }

    // Runs before each test function and before each row of its data.
    void init()
    {
        clearStore();
        DownloadManager::shared().removeAllFiles();
        // Drops the failing routes of the test before; the working library is then served anew,
        // which is why serveLibrary comes after this.
        m_server.clearRoutes();
        m_server.clearRequests();
        serveLibrary(m_server);
        // A prefix route, since the path ends in one id for a book and in two, podcast and
        // episode, for an episode.
        m_server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), FakeResponse::text("OK"));
    }

    void cleanupTestCase()
    {
        // The player outlives this object, so it is stopped here if a test left an item in it.
        if (AudioPlayer::shared().item())
            AudioPlayer::shared().stopPlayback();
    }

    void downloadsAndRemoves_data()
    {
        QTest::addColumn<ItemHandle>("item");
        QTest::newRow("audiobook") << bookHandle();
        QTest::newRow("episode") << episodeHandle();
    }
    void downloadsAndRemoves()
    {
        QFETCH(ItemHandle, item);
        QSignalSpy failed(&actions(), &App::ItemActions::failed);
        // Starts the download and returns without a result, so the status is polled until it
        // arrives. Removing works at once: the status is read right after the call, without a
        // wait.
        actions().download(item);
        QTRY_COMPARE_WITH_TIMEOUT(statusOfHandle(item), int(OfflineStatus::downloaded), 10000);
        actions().removeDownload(item);
        QCOMPARE(statusOfHandle(item), int(OfflineStatus::none));
        QCOMPARE(failed.size(), 0);
        if (item.isEpisode()) // the podcast's record stays for its other episodes
            QVERIFY(OfflineManager::shared().getOfflinePodcast(podcastId));
    }

    // A download that cannot start tells the user which item it was, and nothing of the server.
    void failedDownloadIsAnnounced_data()
    {
        QTest::addColumn<ItemHandle>("item");
        QTest::addColumn<QString>("failingPath");
        QTest::newRow("audiobook") << bookHandle() << QStringLiteral("/api/items/") + bookId;
        // The path that fails for an episode is the one of its podcast, since the episode is
        // looked up through it.
        QTest::newRow("episode") << episodeHandle() << QStringLiteral("/api/items/") + podcastId;
    }
    void failedDownloadIsAnnounced()
    {
        QFETCH(ItemHandle, item);
        QFETCH(QString, failingPath);
        // Takes the place of the working route from init for the same path: the route added last
        // wins.
        m_server.route("GET", failingPath, FakeResponse::text("Internal Server Error", 500));
        QSignalSpy failed(&actions(), &App::ItemActions::failed);
        TestSupport::waitFor(actions().downloadTask(item));
        QCOMPARE(failed.size(), 1);
        const QString message = failed.first().first().toString();
        // The server answered 500: that is the cause named.
        QCOMPARE(message, qtTrId("toast.download.failedBecause")
                              .arg(QStringLiteral("\u201c%1\u201d").arg(item.name()), qtTrId("failure.server")));
        // The text is for the user, so neither the token nor the server's address may slip into it
        // from the error below.
        QVERIFY(!message.contains(PlaybackTest::token));
        QVERIFY(!message.contains(m_server.url().toString()));
        // A start that failed must not leave a record that makes the item look as if it were
        // downloading.
        QCOMPARE(statusOfHandle(item), int(OfflineStatus::none));

        // A second start of an item already downloading is refused quietly by the downloads.
        m_server.route("GET", failingPath, item.isEpisode() ? FakeResponse::fixture(QStringLiteral("item-expanded-podcast.json"))
                                                            : FakeResponse::fixture(bookFixture));
        // Forgets the announcement of the first part, so that the zero below speaks for the two
        // new starts alone.
        failed.clear();
        TestSupport::waitFor(actions().downloadTask(item));
        TestSupport::waitFor(actions().downloadTask(item));
        QCOMPARE(failed.size(), 0);
        // The end of the task does not mean that the files are there, so the status is polled for
        // here as well.
        QTRY_COMPARE_WITH_TIMEOUT(statusOfHandle(item), int(OfflineStatus::downloaded), 10000);
    }

    // A download whose transfer fails later on says so with the cause, in words.
    void transferFailureIsAnnouncedWithItsCause()
    {
        // Only the audio file is refused, while the item itself is still served. The start
        // therefore succeeds and the failure comes from the transfer.
        m_server.route("GET", episodeTrackPaths[0], FakeResponse::text("Forbidden", 403));
        QSignalSpy failed(&actions(), &App::ItemActions::failed);
        TestSupport::waitFor(actions().downloadTask(episodeHandle()));
        // The task may end before the transfer fails, so the announcement is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        // Compared with the finished sentence and not with qtTrId, so that the wording of the
        // cause and its HTTP status are checked too.
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("\u201cFeed Cast 1: Hello Feed\u201d could not be downloaded. The server refused it (HTTP 403)."));

        // A full disk is told as such, not as an unknown error.
        Platform::NotificationCenter::defaultCenter().post(
            DownloadManager::downloadFailedNotification(), bookId,
            QVariantMap{{QLatin1String(DownloadManager::failedNameKey), QStringLiteral("The Second Engine")},
                        {QLatin1String(DownloadManager::failedCauseKey), int(Platform::DownloadError::Kind::DiskFull)},
                        {QLatin1String(DownloadManager::failedStatusKey), 0}});
        // Read without a wait: the posted notification has to reach the actions before post
        // returns. The one announcement from the transfer is still in the spy, hence two.
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.last().first().toString(),
                 QStringLiteral("\u201cThe Second Engine\u201d could not be downloaded. The disk is full."));
    }

    void markFinishedAndReset_data()
    {
        QTest::addColumn<ItemHandle>("item");
        QTest::addColumn<QString>("progressPath");
        QTest::newRow("audiobook") << bookHandle() << QStringLiteral("/api/me/progress/") + bookId;
        // Progress of an episode is kept under its podcast, so the path names the podcast first
        // and then the episode.
        QTest::newRow("episode") << episodeHandle() << QStringLiteral("/api/me/progress/%1/%2").arg(podcastId, episodeId);
    }
    void markFinishedAndReset()
    {
        QFETCH(ItemHandle, item);
        QFETCH(QString, progressPath);
        // Looks the record up anew on each call, so that each check sees what the last task
        // stored. Books and episodes are found through different lookups.
        const auto record = [&] {
            auto &offline = OfflineManager::shared();
            return item.isEpisode() ? offline.progressEntityForEpisode(item.id()) : offline.progressEntityForItem(item.id());
        };
        QSignalSpy failed(&actions(), &App::ItemActions::failed);
        TestSupport::waitFor(actions().setFinishedTask(item, true));
        // Must come before the checks below, which dereference the record.
        QVERIFY(record());
        QCOMPARE(record()->progress(), 1.0);
        // Synced, because the server accepted the mark; compare localCached further down, where it
        // refuses.
        QCOMPARE(record()->progressType(), OfflineProgress::ProgressType::localSynced);
        const auto marks = PlaybackTest::requestsTo(m_server, "PATCH", progressPath);
        // One mark must make exactly one request: a second would mean that the change was sent
        // twice.
        QCOMPARE(marks.size(), 1);
        QCOMPARE(PlaybackTest::body(marks.first()).value(QStringLiteral("isFinished")).toBool(), true);

        TestSupport::waitFor(actions().setFinishedTask(item, false));
        QCOMPARE(record()->progress(), 0.0);
        QCOMPARE(failed.size(), 0);

        // Refused by the server: the local mark stays, cached for the next start, and the user
        // learns that the server does not have it yet.
        m_server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), FakeResponse::text("Nope", 500));
        TestSupport::waitFor(actions().setFinishedTask(item, true));
        QCOMPARE(record()->progress(), 1.0);
        // The progress is the same as after an accepted mark. Only the type tells that the server
        // still lacks it.
        QCOMPARE(record()->progressType(), OfflineProgress::ProgressType::localCached);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(),
                 qtTrId("toast.finished.failed").arg(QStringLiteral("\u201c%1\u201d").arg(item.name())));
        TestSupport::waitFor(actions().setFinishedTask(item, false));
        QCOMPARE(record()->progress(), 0.0);
        // The spy is not cleared in between, so the count grows by one with each refused change.
        // Taking the mark back has a text of its own, checked on the last entry.
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.last().first().toString(),
                 qtTrId("toast.unfinished.failed").arg(QStringLiteral("\u201c%1\u201d").arg(item.name())));
    }

    void playsThroughTheStartOfPlayback()
    {
        const QString id = QStringLiteral("book-actions");
        PlaybackTest::serveItem(m_server, id, std::nullopt, QStringLiteral("session-actions"),
                                {{0, 0, 2, m_audio.filePath(QStringLiteral("a.wav"))}}, {});
        actions().play(ItemHandle(PlaybackTest::audiobook(id)));
        // play() gives no task to wait for, so the player is polled. It may have no item yet,
        // which is why that is tested before the id is read.
        QTRY_VERIFY_WITH_TIMEOUT(AudioPlayer::shared().item() && AudioPlayer::shared().item()->id() == id, 10000);
        // Again on the item that plays: a new start, as from every play button.
        m_server.clearRequests();
        actions().play(ItemHandle(PlaybackTest::audiobook(id)));
        // The log was cleared after the first start, so the one request found here belongs to the
        // second.
        QTRY_COMPARE(PlaybackTest::requestsTo(m_server, "POST", QStringLiteral("/api/items/") + id + QStringLiteral("/play")).size(), 1);
        // The second start replaces what was playing. The position is read only once that is done,
        // so that it belongs to the new start.
        QTRY_VERIFY_WITH_TIMEOUT(!AudioPlayer::shared().rebuildPending(), 15000);
        // The closing report tells the place the reporter took at a tick of play: one has passed.
        QTRY_VERIFY_WITH_TIMEOUT(AudioPlayer::shared().getCurrentTime() > 0.6, 10000);
        AudioPlayer::shared().stopPlayback();
        // The closing report is sent after stopPlayback has returned, so it is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(
            !PlaybackTest::requestsTo(m_server, "POST", QStringLiteral("/api/session/session-actions/close")).isEmpty(),
            15000);
    }

    // A start that gets no session from the server tells the user which item it was and why;
    // nothing plays.
    void failedStartIsAnnounced_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<App::ScreenController::ErrorKind>("cause");
        QTest::newRow("server error") << 500 << App::ScreenController::ErrorKind::Server;
        // A refused token is named as a matter of signing in, not as a general fault of the
        // server.
        QTest::newRow("token refused") << 401 << App::ScreenController::ErrorKind::SignIn;
        QTest::newRow("item gone") << 404 << App::ScreenController::ErrorKind::NotFound;
    }
    void failedStartIsAnnounced()
    {
        QFETCH(int, status);
        QFETCH(App::ScreenController::ErrorKind, cause);
        // Playback left over from another test or row would make the last check fail, since that
        // one expects an empty player.
        if (AudioPlayer::shared().item())
            AudioPlayer::shared().stopPlayback();
        const QString id = QStringLiteral("book-refused");
        // The server refuses the request for a session itself, so no audio is ever asked for.
        m_server.route("POST", QStringLiteral("/api/items/") + id + QStringLiteral("/play"), FakeResponse::text("No", status));
        QSignalSpy failed(&actions(), &App::ItemActions::failed);
        const ItemHandle book(PlaybackTest::audiobook(id, QStringLiteral("The Refused Book")));
        TestSupport::waitFor(actions().playTask(book));
        // (A refused token is also told on its own, before.)
        QVERIFY(!failed.isEmpty());
        // Looks at the last announcement, because with a refused token another comes before it.
        QCOMPARE(failed.last().first().toString(),
                 qtTrId("toast.play.failed").arg(QStringLiteral("“The Refused Book”"), App::FailureTexts::causeText(cause)));
        QVERIFY(!AudioPlayer::shared().item());
    }

    // Podcasts, authors and series have nothing to play, download or mark.
    void otherItemsAreIgnored()
    {
        // A podcast as a whole gives a handle that is not empty but has nothing to act on; the
        // loop adds an empty handle as the second case.
        const auto podcast = std::make_shared<Podcast>(podcastId, QStringLiteral("lib"), QStringLiteral("A Podcast"), std::nullopt,
                                                       std::nullopt, std::nullopt, QStringList(), QDateTime(), std::nullopt, false,
                                                       3, Podcast::PodcastType::episodic);
        QSignalSpy failed(&actions(), &App::ItemActions::failed);
        for (const ItemHandle &item : {ItemHandle(podcast), ItemHandle()}) {
            actions().play(item);
            TestSupport::waitFor(actions().downloadTask(item));
            actions().removeDownload(item);
            TestSupport::waitFor(actions().setFinishedTask(item, true));
        }
        // play and removeDownload return no task, so a request sent by mistake gets a moment to
        // reach the server before the log is read.
        QTest::qWait(50);
        // (Closing reports of the playback before may still arrive.)
        for (const auto &request : m_server.requests())
            QVERIFY2(request.path.startsWith(QLatin1String("/api/session/")), qPrintable(request.path));
        QCOMPARE(failed.size(), 0);
        // Marking must not leave a local record either, which the request log could not show.
        QVERIFY(!OfflineManager::shared().progressEntityForItem(podcastId));
    }
};

// Creates the application object before the tests run; initTestCase needs it to install the
// translations.
QTEST_MAIN(TestItemActions)
#include "tst_itemactions.moc"
