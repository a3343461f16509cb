/*
 * Drives the shared download manager against a fake server and checks whole items, failures, names
 * sent by the server and the address of a track request. The manager can be configured only until
 * it exists, so one harness and one set of options serve all tests, and init() resets records,
 * files, routes and recorded requests before each of them. A test usually replaces a few routes
 * and waits for the download call, which returns while the transfers still run. It then polls the
 * item's status until it settles and compares files, records, requests and log lines. The short
 * timeout and the single quick retry keep the failure cases within their polling limits.
 */
#include "DownloadTestSupport.h"

#include "Support/LogCapture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace DownloadTest;
using TestSupport::FakeResponse;
using TestSupport::LogCapture;
using namespace std::chrono_literals;

namespace {

// The statuses are plain ints because statusOf() returns an int and QCOMPARE needs the same type
// on both sides; a failed comparison can then print both numbers.
constexpr int none = int(OfflineStatus::none);
constexpr int working = int(OfflineStatus::working);
constexpr int downloaded = int(OfflineStatus::downloaded);
// The plus sign and the slash matter: percent-encoding turns them into %2B and %2F, so the plain
// and the encoded form differ. A test can thus tell whether the query was encoded properly, and a
// search for leaks has to look for both forms.
const QString token = QStringLiteral("tok+en/s3cr3t");
const QString downloadCategory = QStringLiteral("io.qvb.brindlewick.Download");

// Counts exact matches of the path, without the query. A request for an item's cover therefore
// does not count as a request for the item, although its path begins with the same text.
qsizetype requestsFor(const TestSupport::FakeServer &server, const QString &path)
{
    qsizetype count = 0;
    for (const auto &request : server.requests())
        count += request.path == path ? 1 : 0;
    return count;
}

// Gives -1 when the query yields no row, as after a failed statement, so that a wrong table name
// cannot pass for an empty table in a comparison with 0. The name is joined into the text because
// SQL cannot bind a table name as a value; callers pass literals.
int recordCount(const char *table)
{
    QSqlQuery query(OfflineManager::context().database());
    query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
    return query.next() ? query.value(0).toInt() : -1;
}

// Nothing of the book left: no records (progress aside) and no file but those of other items.
void verifyBookGone()
{
    // A failing QCOMPARE or QVERIFY returns from this helper, not from the test that called it.
    // The test is recorded as failed but may go on, so nothing after the call should rely on these
    // checks having held.
    QCOMPARE(statusOf(bookId), none);
    QVERIFY(!QFile::exists(trackPath(bookId, 1)));
    QVERIFY(!QFile::exists(trackPath(bookId, 2)));
    QVERIFY(!QFile::exists(DownloadManager::shared().coverURL(bookId).toLocalFile()));
    QCOMPARE(OfflineManager::shared().getTracks(bookId).size(), 0);
    QVERIFY_THROWS_EXCEPTION(OfflineManager::Error, (void)OfflineManager::shared().getOfflineAudiobook(bookId));
    QCOMPARE(OfflineManager::shared().getChapters(bookId).size(), 0);
}

} // namespace

class TestDownloads : public QObject {
    Q_OBJECT
private:
    // Holds the server and the client. The manager's options take a raw pointer to that client, so
    // the harness is made once and kept for the life of the test object instead of being renewed
    // for each test.
    std::unique_ptr<ClientHarness> m_harness;
    TestSupport::FakeServer &server() { return m_harness->server; }

private Q_SLOTS:
    void initTestCase()
    {
        m_harness = std::make_unique<ClientHarness>();
        m_harness->make(token);
        DownloadManager::Options options;
        options.client = m_harness->client.get();
        // The delays that tests put on answers, from 50 to 300 ms, have to stay below this
        // timeout, or a merely slow answer would count as a stall. The stalled answer in the
        // failure table is the one meant to run into it.
        options.transferTimeout = 700ms;
        // One retry separates two rows of the failure table: a connection dropped once recovers on
        // the second attempt, while one dropped every time uses up its attempts and fails the
        // item.
        options.maximumRetries = 1;
        options.retryDelay = 20ms;
        // Has to come before the first use of shared(), which the next line makes; from then on
        // the options are fixed, and the same call is refused.
        QVERIFY(DownloadManager::configure(options));
        QVERIFY(DownloadManager::shared().documentsURL().isLocalFile());
        QVERIFY(!DownloadManager::configure(options)); // too late once the manager exists
    }

    void init()
    {
        // The manager and the server outlive each test, so whatever a test stored, routed or
        // requested would show up in the next one's counts. serveLibrary() has to come after
        // clearRoutes(), which would otherwise take away the routes it sets.
        clearStore();
        DownloadManager::shared().removeAllFiles();
        server().clearRoutes();
        server().clearRequests();
        serveLibrary(server());
    }

    // ---- whole items ------------------------------------------------------------------------

    void audiobookDownloadedTrackedAndRemoved()
    {
        // The transfers take a moment, so that the item is seen working first.
        for (const QString &path : bookTrackPaths)
            server().route("GET", path, FakeResponse::status(200, bodyFor(path), "audio/mpeg").withDelay(50ms));
        // Set up before the download starts, so that the search for the token at the end covers
        // the log lines of the whole run, from the first request to the removal.
        LogCapture logs;
        ItemOfflineTracker tracker(bookId);
        QCOMPARE(int(tracker.status()), none);
        QList<int> seen;
        // Collects the values in the order they are signalled. The later comparison with working,
        // downloaded shows that each change is signalled once: the first finished track posts a
        // notification too, but the item is still working then and no value is added.
        connect(&tracker, &ItemOfflineTracker::statusChanged, this, [&] { seen.append(tracker.statusValue()); });
        QSignalSpy posted(&Platform::NotificationCenter::defaultCenter(), &Platform::NotificationCenter::posted);

        TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
        // The records exist and the transfers run when the call returns.
        QCOMPARE(statusOf(bookId), working);
        QTRY_COMPARE_WITH_TIMEOUT(int(tracker.status()), downloaded, 10000);
        QCOMPARE(seen, (QList<int>{working, downloaded}));

        for (int i = 0; i < 2; ++i) {
            QCOMPARE(contentOf(trackPath(bookId, i + 1)), bodyFor(bookTrackPaths[i]));
            // Finds the first request for this track. If there was none, an empty request comes
            // back, and the token comparison below fails instead of an invalid element being read.
            const auto request = [&] {
                for (const auto &r : server().requests())
                    if (r.path == bookTrackPaths[i])
                        return r;
                return TestSupport::RecordedRequest{};
            }();
            QCOMPARE(request.queryValue(QStringLiteral("token")), std::optional<QString>(token));
        }
        // Files keep the stored extension after the added dot, as earlier versions wrote them.
        QVERIFY(trackPath(bookId, 1).endsWith(bookId + QLatin1String("_1..mp3")));
        QCOMPARE(contentOf(DownloadManager::shared().coverURL(bookId).toLocalFile()), coverBytes());
        // The cover went out with the token in the header, not in its address.
        for (const auto &r : server().requests()) {
            if (r.path == QStringLiteral("/api/items/") + bookId + "/cover") {
                QCOMPARE(r.header("Authorization"), std::optional<QByteArray>("Bearer " + token.toUtf8()));
                QVERIFY(!r.hasQuery || !r.queryNames().contains(QStringLiteral("token")));
            }
        }
        QCOMPARE(OfflineManager::shared().getChapters(bookId).size(), 2);
        const auto record = OfflineManager::shared().getOfflineAudiobook(bookId);
        QCOMPARE(record->name(), QStringLiteral("The Second Engine"));
        // Nothing is left between the two stages, and nothing outside the two folders.
        QCOMPARE(filesBelowDocuments(),
                 (QStringList{QStringLiteral("images/") + bookId + QLatin1String(".png"),
                              QStringLiteral("tracks/") + bookId + QLatin1String("_1..mp3"),
                              QStringLiteral("tracks/") + bookId + QLatin1String("_2..mp3")}));
        QVERIFY(logs.contains(downloadCategory, QtInfoMsg, QStringLiteral("Download track finished: ") + bookId + "_1"));
        // The spy records the postings for all objects, so those for this book are picked out. One
        // for the start and one for each of the two tracks give 3; the cover adds none.
        int announced = 0;
        for (const auto &args : posted)
            announced += args.at(0).value<Platform::Notification>().object == bookId ? 1 : 0;
        QCOMPARE(announced, 3); // started, then each track in place

        DownloadManager::shared().removeAudiobook(bookId);
        QTRY_COMPARE(int(tracker.status()), none);
        verifyBookGone();
        QCOMPARE(filesBelowDocuments(), QStringList());

        // The token is in no log line and no printed line.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(token));
        // Both forms are searched for because track addresses carry the token percent-encoded in
        // their query, while the cover's header carries it plain. A logged address would escape a
        // search for the plain form alone.
        for (const auto &line : logs.lines()) {
            QVERIFY2(!line.message.contains(token) && !line.message.contains(encoded), qPrintable(line.message));
        }
        for (const QString &line : m_harness->lines)
            QVERIFY(!line.contains(token) && !line.contains(encoded));
    }

    void episodesDownloadedWithTheirPodcast()
    {
        // The podcast has no record yet, so this call has to store the podcast and fetch its cover
        // as well as the episode. Both go under the podcast's id, whereas the track file is named
        // after the episode.
        TestSupport::waitFor(DownloadManager::shared().downloadEpisode(episodeId, podcastId));
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(episodeId), downloaded, 10000);
        QCOMPARE(contentOf(trackPath(episodeId, 1)), bodyFor(episodeTrackPaths[0]));
        const auto podcast = OfflineManager::shared().getOfflinePodcast(podcastId);
        QCOMPARE(podcast->name(), QStringLiteral("Feed Cast"));
        QCOMPARE(contentOf(DownloadManager::shared().coverURL(podcastId).toLocalFile()), coverBytes());
        QCOMPARE(OfflineManager::shared().getOfflineEpisode(episodeId)->podcastId(), podcastId);

        // The second episode reuses the podcast: neither the podcast nor its cover is fetched again.
        const qsizetype podcastFetches = requestsFor(server(), QStringLiteral("/api/items/") + podcastId);
        TestSupport::waitFor(DownloadManager::shared().downloadEpisode(secondEpisodeId, podcastId));
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(secondEpisodeId), downloaded, 10000);
        // The podcast's item is requested once more for the second episode, so a count of 1 before
        // has to be 2 now. What is reused is the cover, which stays at one request for both
        // episodes together.
        QCOMPARE(requestsFor(server(), QStringLiteral("/api/items/") + podcastId), podcastFetches + 1);
        QCOMPARE(requestsFor(server(), QStringLiteral("/api/items/") + podcastId + "/cover"), 1);
        const auto status = OfflineManager::shared().getDownloadStatus();
        QCOMPARE(status.podcasts.size(), 1);
        QCOMPARE(status.podcasts.first().second, (OfflineManager::DownloadCount{2, 2}));

        LogCapture logs;
        // The removal takes effect before the call returns, so the checks below need no polling.
        // The log merely says that the podcast may be orphaned; nothing of the podcast itself is
        // deleted, even though this episode is gone.
        DownloadManager::shared().removeEpisode(episodeId);
        QCOMPARE(statusOf(episodeId), none);
        QVERIFY(!QFile::exists(trackPath(episodeId, 1)));
        QVERIFY(logs.contains(QStringLiteral("Podcast may be orphaned: ") + podcastId));
        // The podcast and its cover stay while the other episode is on the device.
        QVERIFY(QFile::exists(DownloadManager::shared().coverURL(podcastId).toLocalFile()));
        QCOMPARE(statusOf(secondEpisodeId), downloaded);

        // Removing the podcast takes its remaining episode along, both the record and the track
        // file, without a separate removeEpisode().
        DownloadManager::shared().removePodcast(podcastId);
        QCOMPARE(statusOf(secondEpisodeId), none);
        QVERIFY(!QFile::exists(trackPath(secondEpisodeId, 1)));
    }

    void removeAllDownloadsEmptiesOnlyTheDocumentsFolder()
    {
        TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
        TestSupport::waitFor(DownloadManager::shared().downloadEpisode(episodeId, podcastId));
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(bookId), downloaded, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(episodeId), downloaded, 10000);
        // Progress is stored beforehand because it has to outlive the downloads: its table is
        // missing from the list of emptied ones below, and the entity is looked up again at the
        // end.
        OfflineManager::shared().updateProgressEntity(bookId, std::nullopt, 10, 100, true);
        // No record names this file. It disappears only if the folder itself is emptied, not if
        // just the files known from the records are deleted.
        QFile stray(documentsPath() + QLatin1String("stray.txt"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();

        DownloadManager::shared().removeAllDownloads();
        QCOMPARE(filesBelowDocuments(), QStringList());
        // The emptying must leave both subfolders in place, as covers and tracks of later
        // downloads go into them.
        QVERIFY(QFileInfo(documentsPath() + QLatin1String("images")).isDir());
        QVERIFY(QFileInfo(documentsPath() + QLatin1String("tracks")).isDir());
        for (const char *table : {"OfflineAudiobook", "OfflinePodcast", "OfflineEpisode", "OfflineTrack", "OfflineChapter"})
            QCOMPARE(recordCount(table), 0);
        QVERIFY(OfflineManager::shared().progressEntityForItem(bookId));
        // The store and the session's own folder live beside the documents folder and stay.
        QVERIFY(QFile::exists(OfflineManager::context().database().databaseName()));
        QVERIFY(QFileInfo(DownloadManager::shared().session().folder()).isDir());
        QVERIFY(!DownloadManager::shared().session().folder().startsWith(documentsPath()));
    }

    void trackerFollowsOnlyItsOwnItem()
    {
        const QString id = QStringLiteral("tracked-book");
        QList<OfflineTrackPtr> tracks;
        // The tracks go straight into the store, with no server or transfer involved, so the test
        // alone decides when a track counts as pending and when a notification is posted.
        for (int i = 0; i < 3; ++i) {
            tracks.append(std::make_shared<OfflineTrack>(id + QStringLiteral("_%1").arg(i), id, i, QStringLiteral("mp3"),
                                                         0, 1, OfflineTrack::ParentType::audiobook));
            OfflineManager::context().insert(tracks.last());
        }
        // One pending track is enough to make the whole item working: tracks 0 and 2 have no
        // reference and count as finished, track 1 keeps the item back. The number is arbitrary,
        // as no transfer belongs to it.
        tracks[1]->setDownloadReference(77);

        LogCapture logs;
        auto tracker = std::make_unique<ItemOfflineTracker>(id);
        QCOMPARE(int(tracker->status()), working);
        QCOMPARE(tracker->statusValue(), working);
        // The status has been read twice by now, through status() and statusValue(), yet the
        // tracking line was logged a single time.
        QCOMPARE(logs.lines(QStringLiteral("io.qvb.brindlewick.Item"), QtInfoMsg).size(), 1);
        QVERIFY(logs.contains(QStringLiteral("Enabled offline tracking for tracked-book")));
        QSignalSpy changes(tracker.get(), &ItemOfflineTracker::statusChanged);

        // The last transfer ends; the tracker learns it from the notification for its item only.
        tracks[1]->setDownloadReference(std::nullopt);
        auto &center = Platform::NotificationCenter::defaultCenter();
        // The reference is already cleared, so a tracker that looked again at this point would
        // turn to downloaded. That it still says working after the events have run shows that it
        // ignores postings for another item and postings without an object.
        center.post(OfflineManager::downloadUpdatedNotification(), QStringLiteral("another-item"));
        center.post(OfflineManager::downloadUpdatedNotification());
        QCoreApplication::processEvents();
        QCOMPARE(int(tracker->status()), working);
        QCOMPARE(changes.size(), 0);
        center.post(OfflineManager::downloadUpdatedNotification(), id);
        QTRY_COMPARE(int(tracker->status()), downloaded);
        QCOMPARE(changes.size(), 1);

        // A notification that arrives as its tracker goes away does nothing.
        center.post(OfflineManager::downloadUpdatedNotification(), id);
        // Destroys the tracker between the posting and the processing of events, so a delivery
        // still in the queue must not reach the dead object.
        tracker.reset();
        QCoreApplication::processEvents();

        // The conversion from a raw number accepts 2, while 3, just above it, and the negative -1
        // give an empty result and not some default status.
        QVERIFY(ItemOfflineTracker::statusFromRawValue(2) == OfflineStatus::downloaded);
        QVERIFY(!ItemOfflineTracker::statusFromRawValue(3));
        QVERIFY(!ItemOfflineTracker::statusFromRawValue(-1));
    }

    // ---- failures ----------------------------------------------------------------------------

    // A transfer that fails for good gives the item up, so that it can be downloaded again, and
    // says why; the tracks that did arrive stay in their place for that next try.
    void failedTrackGivesTheItemUpAndKeepsTheRest_data()
    {
        using Kind = Platform::DownloadError::Kind;
        // The answer column selects a branch in the route handler of the test, except for "disk":
        // there the server sends the whole body and the obstacle is set up in the session's
        // temporary folder. The status column is 0 wherever the failure did not come from an HTTP
        // status.
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("cause"); // -1: the download completes
        QTest::addColumn<int>("httpStatus");
        QTest::newRow("refused") << false << "404" << int(Kind::HttpStatus) << 404;
        QTest::newRow("connection dropped every time") << false << "drop" << int(Kind::Transport) << 0;
        QTest::newRow("stall past the timeout") << false << "stall" << int(Kind::TimedOut) << 0;
        QTest::newRow("the disk is full") << false << "disk" << int(Kind::DiskFull) << 0;
        QTest::newRow("connection dropped once, continued with Range") << false << "drop-once" << -1 << 0;
        // An episode is given up as an episode: its record goes too, or it could never be
        // downloaded again.
        QTest::newRow("episode refused") << true << "404" << int(Kind::HttpStatus) << 404;
    }

    void failedTrackGivesTheItemUpAndKeepsTheRest()
    {
        QFETCH(bool, episode);
        QFETCH(QString, answer);
        QFETCH(int, cause);
        QFETCH(int, httpStatus);
        const QString itemId = episode ? episodeId : bookId;
        const QString path = episode ? episodeTrackPaths[0] : bookTrackPaths[1];
        // Track indexes start at 1 but the path lists at 0. The book's failing track is
        // bookTrackPaths[1] with index 2; the episode has a single track, episodeTrackPaths[0]
        // with index 1. The index becomes part of the file name and of the log line.
        const int failingIndex = episode ? 1 : 2;
        const QByteArray body = bodyFor(path);
        int calls = 0;
        // The handler keeps references to calls and answer, which are locals, so it must not be
        // asked after this function has returned. The success row leaves it installed, and init()
        // clears it before the next test. The body is captured by value.
        server().route("GET", path, [&, body](const TestSupport::RecordedRequest &) {
            ++calls;
            FakeResponse whole = FakeResponse::status(200, body, "audio/mpeg").withHeader("ETag", "\"v1\"").withRanges();
            if (answer == QLatin1String("404"))
                return FakeResponse::text("Not Found", 404);
            if (answer == QLatin1String("stall"))
                return FakeResponse::stall();
            // A quarter of the body is sent before the connection closes, for instance 250 of 1000
            // bytes, so that a retry has something to continue from. The ETag and the range
            // support of the whole answer are what allow the remainder to be asked for.
            if (answer == QLatin1String("drop") || (answer == QLatin1String("drop-once") && calls == 1))
                return whole.droppingAfter(body.size() / 4);
            return whole;
        });
        if (answer == QLatin1String("disk")) {
            // The failing track's transfer (the second one made from here on) writes to a device
            // that is always full.
            auto &session = DownloadManager::shared().session();
            // Creates a task just to read its identifier; it is not started. If it gets 10, next
            // is 11, which goes to the first track's transfer, and next + 1 is 12 for the second.
            // This relies on identifiers rising by one and on the cover not using one up in
            // between.
            const quint64 next = session.downloadTask(QUrl(QStringLiteral("http://127.0.0.1:9/unused")))->taskIdentifier() + 1;
            QVERIFY(QDir().mkpath(session.temporaryFolder()));
            // A transfer writes its body to a file in the temporary folder that is named after its
            // identifier. The link takes that name beforehand, and each write to /dev/full reports
            // that no space is left.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), session.temporaryFolder() + u'/' + QString::number(next + 1)));
        }

        LogCapture logs;
        // Declared before the context object, so it is destroyed after it and the callback has a
        // live list to append to. The observer has no object filter, so a failure reported for any
        // other item would raise the count as well and break the check for exactly one.
        QList<Platform::Notification> failures;
        QObject observing;
        Platform::NotificationCenter::defaultCenter().addObserver(
            DownloadManager::downloadFailedNotification(), std::nullopt, &observing,
            [&](const Platform::Notification &n) { failures.append(n); });
        ItemOfflineTracker tracker(itemId);
        QCOMPARE(int(tracker.status()), none);
        if (episode)
            TestSupport::waitFor(DownloadManager::shared().downloadEpisode(episodeId, podcastId));
        else
            TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
        QTRY_COMPARE(int(tracker.status()), working);
        if (cause < 0) {
            QTRY_COMPARE_WITH_TIMEOUT(int(tracker.status()), downloaded, 10000);
            QCOMPARE(contentOf(trackPath(bookId, 2)), body);
            // Completing needs a second request. The last request the server saw may belong to the
            // other track, so either a Range header on it or two calls of this route count as
            // proof.
            QVERIFY(server().lastRequest().header("Range").has_value() || calls >= 2);
            QCOMPARE(failures.size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(tracker.status()), none, 10000);
        // Polled instead of checked at once, so the test does not depend on whether the status
        // changes before or after the line is logged.
        QTRY_VERIFY(logs.contains(downloadCategory, QtCriticalMsg,
                                  QStringLiteral("Error while downloading track %1_%2").arg(itemId).arg(failingIndex)));
        // It says which item failed, and why.
        QCOMPARE(failures.size(), 1);
        const Platform::Notification failure = failures.constFirst();
        QCOMPARE(failure.object, std::optional<QString>(itemId));
        // An episode is reported with the name of its podcast in front of its own title, a book
        // with its name alone.
        QCOMPARE(failure.userInfo.value(QLatin1String(DownloadManager::failedNameKey)).toString(),
                 episode ? QStringLiteral("Feed Cast 1: Hello Feed") : QStringLiteral("The Second Engine"));
        QCOMPARE(failure.userInfo.value(QLatin1String(DownloadManager::failedCauseKey)).toInt(), cause);
        QCOMPARE(failure.userInfo.value(QLatin1String(DownloadManager::failedStatusKey)).toInt(), httpStatus);
        // Its records are gone; the track that arrived stays where it belongs, nothing else.
        QCOMPARE(OfflineManager::shared().getTracks(itemId).size(), 0);
        QCOMPARE(OfflineManager::shared().getChapters(itemId).size(), 0);
        // What stays behind differs. The episode leaves its podcast's cover, because the podcast
        // is not given up with it. The book loses its own cover and keeps the first track, which
        // is polled for because it may still be arriving when the second one fails.
        if (episode) {
            QVERIFY_THROWS_EXCEPTION(OfflineManager::Error, (void)OfflineManager::shared().getOfflineEpisode(episodeId));
            QCOMPARE(filesBelowDocuments(), QStringList{QStringLiteral("images/") + podcastId + QLatin1String(".png")});
        } else {
            QVERIFY_THROWS_EXCEPTION(OfflineManager::Error, (void)OfflineManager::shared().getOfflineAudiobook(bookId));
            QTRY_COMPARE(filesBelowDocuments(), QStringList{QStringLiteral("tracks/") + bookId + QLatin1String("_1..mp3")});
            QCOMPARE(contentOf(trackPath(bookId, 1)), bodyFor(bookTrackPaths[0]));
        }

        // Once the server answers, the next try fetches only what is missing.
        const qsizetype firstTrackRequests = requestsFor(server(), bookTrackPaths[0]);
        server().route("GET", path, FakeResponse::status(200, body, "audio/mpeg"));
        if (episode)
            TestSupport::waitFor(DownloadManager::shared().downloadEpisode(episodeId, podcastId));
        else
            TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(itemId), downloaded, 10000);
        QCOMPARE(contentOf(trackPath(itemId, failingIndex)), body);
        if (!episode) {
            QCOMPARE(requestsFor(server(), bookTrackPaths[0]), firstTrackRequests);
            QCOMPARE(contentOf(trackPath(bookId, 1)), bodyFor(bookTrackPaths[0]));
        }
    }

    void trackThatCannotBePutIntoPlaceRemovesTheItem()
    {
        // A folder with content where the second track's file belongs: the final move fails.
        const QString blocked = trackPath(bookId, 2);
        // The folder needs content because a plain remove cannot delete a folder that is not
        // empty. The obstacle thus holds until removeRecursively() clears it at the end.
        QVERIFY(QDir().mkpath(blocked + QLatin1String("/inside")));
        LogCapture logs;
        TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains(downloadCategory, QtCriticalMsg,
                                               QStringLiteral("Error while moving track ") + bookId + "_2"),
                                 10000);
        // Wait for the other track as well: whatever order they finish in, the item never shows
        // as downloaded and is gone at the end.
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains(QStringLiteral("Download track finished: ") + bookId + "_1")
                                     || logs.contains(QStringLiteral("Unknown download finished")),
                                 10000);
        // Both orders lead here. If track 1 came first, it was logged as finished and the item
        // fell with track 2; if it came later, its record was already gone, which is why the
        // unknown download line is accepted as well.
        QCOMPARE(statusOf(bookId), none);
        QCOMPARE(OfflineManager::shared().getTracks(bookId).size(), 0);
        QVERIFY_THROWS_EXCEPTION(OfflineManager::Error, (void)OfflineManager::shared().getOfflineAudiobook(bookId));
        // The other track stays for the next try.
        QDir(blocked).removeRecursively();
        QTRY_COMPARE(filesBelowDocuments(), QStringList{QStringLiteral("tracks/") + bookId + QLatin1String("_1..mp3")});
    }

    void finishedTransferThatCannotBeHeldRemovesTheItem()
    {
        const QString path = bookTrackPaths[0];
        // The delay keeps this transfer running while the test looks up its reference and puts the
        // obstacle in its way. The other track has no delay and may finish at any time.
        server().route("GET", path, FakeResponse::status(200, bodyFor(path), "audio/mpeg").withDelay(300ms));
        TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
        std::optional<qint64> reference;
        for (const auto &track : OfflineManager::shared().getTracks(bookId))
            if (track->index() == 1)
                reference = track->downloadReference();
        QVERIFY(reference);
        // The holding place of that transfer is taken by a folder with content.
        const QString holding = documentsPath() + QString::number(*reference);
        QVERIFY(QDir().mkpath(holding + QLatin1String("/inside")));
        LogCapture logs;
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains(downloadCategory, QtCriticalMsg, QStringLiteral("Error while moving tmp file")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(bookId), none, 5000);
        QCOMPARE(OfflineManager::shared().getTracks(bookId).size(), 0);
        QDir(holding).removeRecursively();
        // The other track stays for the next try.
        QTRY_COMPARE(filesBelowDocuments(), QStringList{QStringLiteral("tracks/") + bookId + QLatin1String("_2..mp3")});
    }

    void itemRemovedWhileItsTracksRunLeavesNothing()
    {
        // Both answers are held back so that the removal below happens while the two transfers
        // run. The removal does not stop them: each ends later without a record and logs one
        // critical line, hence the two lines waited for.
        for (const QString &path : bookTrackPaths)
            server().route("GET", path, FakeResponse::status(200, bodyFor(path), "audio/mpeg").withDelay(200ms));
        LogCapture logs;
        TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
        DownloadManager::shared().removeAudiobook(bookId);
        QCOMPARE(statusOf(bookId), none);
        // Their data arrives later, finds no record and is thrown away.
        QTRY_COMPARE_WITH_TIMEOUT(logs.lines(downloadCategory, QtCriticalMsg).size(), 2, 5000);
        QVERIFY(logs.contains(downloadCategory, QtCriticalMsg, QStringLiteral("Unknown download finished")));
        QTRY_COMPARE(filesBelowDocuments(), QStringList());
        verifyBookGone();
    }

    void coverFailureTakesTheRecordsBack()
    {
        const QString coverPath = QStringLiteral("/api/items/") + bookId + "/cover";
        const auto route = server().route("GET", coverPath, FakeResponse::text("Internal Server Error", 500));
        QVERIFY_THROWS_EXCEPTION(DownloadManager::FileError,
                                 TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId)));
        QVERIFY_THROWS_EXCEPTION(OfflineManager::Error, (void)OfflineManager::shared().getOfflineAudiobook(bookId));
        QCOMPARE(recordCount("OfflineChapter"), 0);
        QCOMPARE(recordCount("OfflineTrack"), 0);
        // The cover is fetched before any track transfer starts, so a failing cover costs no track
        // request and leaves no transfer running that would have to be cleaned up.
        QCOMPARE(requestsFor(server(), bookTrackPaths[0]), 0);
        // No error page was kept as the cover.
        QCOMPARE(filesBelowDocuments(), QStringList());

        // Takes away the failing route, after which the cover route set by serveLibrary() in
        // init() answers again.
        server().removeRoute(route);
        TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(bookId), downloaded, 10000);
        DownloadManager::shared().removeAudiobook(bookId);
        verifyBookGone();
    }

    void secondDownloadOfOneItemIsRefused()
    {
        LogCapture logs;
        // The delayed answer keeps the first call waiting for the item when the second is made. No
        // record exists at that moment, so the refusal cannot rest on the store alone.
        server().route("GET", QStringLiteral("/api/items/") + bookId,
                       FakeResponse::fixture(bookFixture).withDelay(100ms));
        auto first = DownloadManager::shared().downloadAudiobook(bookId);
        auto second = DownloadManager::shared().downloadAudiobook(bookId);
        // The refusal is not an error: the second call completes normally and leaves a warning.
        // Had it thrown, waitFor() would have passed the exception on, as it does in the cover
        // test.
        TestSupport::waitFor(std::move(second));
        QVERIFY(logs.contains(QStringLiteral("io.qvb.hearthlark.OfflineProgress"), QtWarningMsg,
                              QStringLiteral("Audiobook is already downloading")));
        TestSupport::waitFor(std::move(first));
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(bookId), downloaded, 10000);
        QCOMPARE(requestsFor(server(), QStringLiteral("/api/items/") + bookId), 1);
        QCOMPARE(OfflineManager::shared().getTracks(bookId).size(), 2);
        QCOMPARE(requestsFor(server(), bookTrackPaths[0]), 1);

        // Once stored, a download is refused as already done, without asking the server.
        TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
        QVERIFY(logs.contains(QStringLiteral("Audiobook is already downloaded")));
        QCOMPARE(requestsFor(server(), QStringLiteral("/api/items/") + bookId), 1);
    }

    void twoEpisodesOfANewPodcastAtOnceMakeOnePodcastRecord()
    {
        // Both calls are made before either is waited for, so both begin without a podcast record.
        // Whichever gets to storing it later has to use the existing one, or the count below would
        // be 2.
        auto first = DownloadManager::shared().downloadEpisode(episodeId, podcastId);
        auto second = DownloadManager::shared().downloadEpisode(secondEpisodeId, podcastId);
        TestSupport::waitFor(std::move(first));
        TestSupport::waitFor(std::move(second));
        QCOMPARE(recordCount("OfflinePodcast"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(episodeId), downloaded, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(secondEpisodeId), downloaded, 10000);
    }

    // ---- names from the server -------------------------------------------------------------

    void fileNamesFromHostileIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("extension");
        // Applies to id and extension together. In the last two rows the id is fine and the
        // extension alone makes the pair unsafe.
        QTest::addColumn<bool>("safe");
        QTest::newRow("uuid") << "89a87795-d5c9-4ad8-9158-323bd08d461e" << ".mp3" << true;
        QTest::newRow("no extension") << "a_1" << "" << true;
        QTest::newRow("parent") << ".." << "mp3" << false;
        QTest::newRow("self") << "." << "mp3" << false;
        QTest::newRow("climbing") << "../../../etc/passwd" << "mp3" << false;
        QTest::newRow("separator") << "a/b" << "mp3" << false;
        QTest::newRow("backslash") << "a\\b" << "mp3" << false;
        QTest::newRow("empty") << "" << "mp3" << false;
        // The length is given explicitly because the text contains a NUL, at which a conversion
        // without a length would stop and leave just "a".
        QTest::newRow("nul") << QString::fromUtf16(u"a\u0000b", 3) << "mp3" << false;
        QTest::newRow("blank") << "a b" << "mp3" << false;
        QTest::newRow("not ascii") << "b\u00e4r" << "mp3" << false;
        QTest::newRow("too long") << QString(200, QLatin1Char('a')) << "mp3" << false;
        QTest::newRow("extension climbing") << "a_1" << "/../../x" << false;
        QTest::newRow("extension too long") << "a_1" << QString(40, QLatin1Char('m')) << false;
    }

    void fileNamesFromHostileIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, extension);
        QFETCH(bool, safe);
        const QUrl track = DownloadManager::shared().trackURL(id, extension);
        // An unsafe name is answered with a URL that is not a local file, not with an exception,
        // so callers have to test isLocalFile() before using the path.
        QCOMPARE(track.isLocalFile(), safe);
        // A cover's name depends on the id alone, so the expectation is worked out separately: for
        // "a_1" with the extension "/../../x" the track is refused and the cover is not.
        const bool plainId = DocumentsFolder::isSafeId(id);
        QCOMPARE(DownloadManager::shared().coverURL(id).isLocalFile(), plainId);
        if (safe) {
            // absolutePath() drops the file name, so equality means that the file lies directly in
            // the tracks folder, neither above it nor in a subfolder.
            QCOMPARE(QFileInfo(track.toLocalFile()).absolutePath() + QLatin1Char('/'), documentsPath() + "tracks/");
            QCOMPARE(QFileInfo(DownloadManager::shared().coverURL(id).toLocalFile()).absolutePath() + QLatin1Char('/'),
                     documentsPath() + "images/");
            // Pure: the same path for the same input, with or without a file there.
            QCOMPARE(DownloadManager::shared().trackURL(id, extension), track);
        }
        // Nothing is removed for an unsafe name.
        QVERIFY(!DownloadManager::shared().removeCover(id));
    }

    void hostileServerValuesAreRefusedBeforeAnyFile_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("extension") << "ext" << "/../../../../outside";
        QTest::newRow("extension with separator") << "ext" << "mp3/x";
        QTest::newRow("item id") << "id" << "../outside";
    }

    void hostileServerValuesAreRefusedBeforeAnyFile()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QJsonObject item = QJsonDocument::fromJson(TestSupport::readFixture(bookFixture)).object();
        if (field == QLatin1String("id")) {
            item.insert(QStringLiteral("id"), value);
        } else {
            // Qt's JSON objects are values, and each toObject() or toArray() gives a copy. The
            // changed extension therefore has to be put back level by level, from metadata to
            // track, tracks, media and item; leaving out one step would serve the unchanged
            // fixture.
            QJsonObject media = item.value(QStringLiteral("media")).toObject();
            QJsonArray tracks = media.value(QStringLiteral("tracks")).toArray();
            // The second track is changed and the first left valid. No request for the first track
            // is allowed below, so the whole answer has to be checked before any transfer begins.
            QJsonObject track = tracks.at(1).toObject();
            QJsonObject metadata = track.value(QStringLiteral("metadata")).toObject();
            metadata.insert(QStringLiteral("ext"), value);
            track.insert(QStringLiteral("metadata"), metadata);
            tracks.replace(1, track);
            media.insert(QStringLiteral("tracks"), tracks);
            item.insert(QStringLiteral("media"), media);
        }
        server().route("GET", QStringLiteral("/api/items/") + bookId,
                       FakeResponse::json(QJsonDocument(item).toJson(QJsonDocument::Compact)));
        // Written out instead of using the exception macro because the error's code is checked
        // too. QFAIL covers the case that the call returns without throwing.
        try {
            TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
            QFAIL("the download was not refused");
        } catch (const OfflineManager::Error &error) {
            QVERIFY(error.code() == OfflineManager::OfflineError::fetchFailed);
        }
        QCOMPARE(recordCount("OfflineAudiobook"), 0);
        QCOMPARE(recordCount("OfflineTrack"), 0);
        QCOMPARE(requestsFor(server(), bookTrackPaths[0]), 0);
        QCOMPARE(filesBelowDocuments(), QStringList());
        QVERIFY(!QFile::exists(QFileInfo(documentsPath()).absolutePath() + QLatin1String("/outside")));

        // An unsafe id asked for is refused before the server is asked.
        server().clearRequests();
        QVERIFY_THROWS_EXCEPTION(OfflineManager::Error,
                                 TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(QStringLiteral("../x"))));
        // The episode's id is harmless here, so the refusal has to come from the podcast's id:
        // both are checked before anything is sent.
        QVERIFY_THROWS_EXCEPTION(OfflineManager::Error,
                                 TestSupport::waitFor(DownloadManager::shared().downloadEpisode(
                                     QStringLiteral("ep"), QStringLiteral("../../p"))));
        QCOMPARE(server().requestCount(), 0);
    }

    // ---- request form ------------------------------------------------------------------------

    void trackRequestUrl()
    {
        // The transfer goes to the server's track address (the builder's own table covers its form).
        AudiobookshelfClient other(QUrl(QStringLiteral("https://host/abs/")), QStringLiteral("a+b"), m_harness->services());
        // The content address already contains %20, which must come through as it is and not be
        // encoded again to %2520.
        PlayableItem::AudioTrack track{1, 0, 1, QStringLiteral("mp3"), QStringLiteral("audio/mpeg"),
                                       QStringLiteral("/api/items/x/file/a%20b"), QStringLiteral(".mp3")};
        // The client is passed in, so the address and the token come from it and not from the
        // client the manager was configured with. The task is created without being started, so
        // the host need not exist.
        const auto task = DownloadManager::shared().downloadTrack(track, other);
        QCOMPARE(task->originalUrl(), other.address()->trackUrl(track.contentUrl));
        // The server's base path /abs stays in front of the track's path. The plus in the token
        // becomes %2B, since a bare plus in a query is often read as a space.
        QCOMPARE(task->originalUrl().toString(QUrl::FullyEncoded),
                 QStringLiteral("https://host/abs/api/items/x/file/a%20b?token=a%2Bb"));
        // Never resumed: the session fails it at its next start.
    }
};

// Runs with a core application and no GUI; the QTRY macros process its events while they wait,
// which is what lets the transfers and notifications proceed.
QTEST_GUILESS_MAIN(TestDownloads)
#include "tst_downloads.moc"
