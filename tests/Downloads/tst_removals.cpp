/*
 * Fills the offline store directly, removes items through DownloadManager and then compares the
 * remaining records, the files on disk, the log and the posted notifications. Each test builds its
 * records first and creates its spy afterwards, so the spy hears just the removals. A second
 * audiobook or podcast is stored beside the one removed, to show that the removal does not reach
 * beyond its own item.
 */
#include "Downloads/DownloadManager.h"
#include "Offline/StoredRecords.h"
#include "Platform/NotificationCenter.h"
#include "Support/LogCapture.h"

#include <QFile>
#include <QtTest>

using namespace StoredRecords;

namespace {

// Notifications of one name posted while it lives, by object.
struct PostedSpy {
    // The connection's lambda captures this and has no receiver object that would end it, so the
    // spy must stay at one address and disconnect itself before it goes. A copy would not be
    // connected to its own list.
    explicit PostedSpy(QString name)
        : m_name(std::move(name))
    {
        m_connection = QObject::connect(&Platform::NotificationCenter::defaultCenter(),
                                        &Platform::NotificationCenter::posted, [this](const Platform::Notification &n) {
                                            if (n.name == m_name)
                                                objects.append(n.object.value_or(QStringLiteral("<none>")));
                                        });
    }
    ~PostedSpy() { QObject::disconnect(m_connection); }
    QStringList objects;

private:
    QString m_name;
    QMetaObject::Connection m_connection;
};

// Creates the file or empties an existing one, then writes one byte. The parent directory has to
// exist already; if the file cannot be opened, the whole test process aborts.
void touch(const QUrl &url)
{
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(url.toLocalFile()));
    file.write("x");
}

} // namespace

// Removal of downloaded items made straight in the store: what goes, what stays, what is posted.
class TestRemovals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before each test function, so records from one test do not reach the
    // next.
    void init() { OfflineTest::clearStore(); }

    void removingAnAudiobookTakesEverythingOfIt()
    {
        auto &manager = OfflineManager::shared();
        auto &downloads = DownloadManager::shared();
        storeAudiobook(QStringLiteral("b1"));
        storeAudiobook(QStringLiteral("b2"));
        // Track 0 has no download reference and gets a file below; track 1 carries reference 5 and
        // gets none. Both kinds must be removed with the audiobook.
        const auto tracks = storeTracks(QStringLiteral("b1"), OfflineTrack::ParentType::audiobook, {std::nullopt, 5});
        storeTracks(QStringLiteral("b2"), OfflineTrack::ParentType::audiobook, {std::nullopt});
        manager.storeChapters({{0, 0, 1, QStringLiteral("c")}}, QStringLiteral("b1"));
        touch(downloads.coverURL(QStringLiteral("b1")));
        touch(downloads.trackURL(*tracks.at(0)));

        PostedSpy posted(QStringLiteral("io.qvb..brindlewick.download.updated"));
        downloads.removeAudiobook(QStringLiteral("b1"));
        QCOMPARE(posted.objects, QStringList{QStringLiteral("b1")});
        QVERIFY(!QFile::exists(downloads.coverURL(QStringLiteral("b1")).toLocalFile()));
        QVERIFY(!QFile::exists(downloads.trackURL(*tracks.at(0)).toLocalFile()));
        // The test still holds the track objects, so they can be asked about their state after
        // their records have left the store.
        QVERIFY(tracks.at(0)->isDeleted() && tracks.at(1)->isDeleted());
        QVERIFY(manager.getChapters(QStringLiteral("b1")).isEmpty());
        // b2 and its single track are what is left.
        QCOMPARE(manager.getAudiobooks().size(), 1);
        QCOMPARE(manager.getTracks(QStringLiteral("b2")).size(), 1);

        // An id that was never downloaded still announces itself.
        downloads.removeAudiobook(QStringLiteral("never"));
        QCOMPARE(posted.objects, (QStringList{QStringLiteral("b1"), QStringLiteral("never")}));
    }

    void removingEpisodesKeepsThePodcast()
    {
        auto &manager = OfflineManager::shared();
        // The pointer is kept to check later that this very record is still in the store.
        auto pod = storePodcast(QStringLiteral("p1"));
        auto other = storePodcast(QStringLiteral("p2"));
        // p1 owns e1 and e2 while p2 owns e3, so removing p1's episodes must leave exactly one
        // episode.
        storeEpisode(QStringLiteral("e1"), pod);
        storeEpisode(QStringLiteral("e2"), pod);
        storeEpisode(QStringLiteral("e3"), other);
        storeTracks(QStringLiteral("e1"), OfflineTrack::ParentType::episode, {std::nullopt});
        manager.storeChapters({{0, 0, 1, QStringLiteral("c")}}, QStringLiteral("e1"));

        // Capturing starts before the removal, since the warning is logged during that call.
        TestSupport::LogCapture log;
        PostedSpy posted(QStringLiteral("io.qvb..brindlewick.download.updated"));
        DownloadManager::shared().removeEpisode(QStringLiteral("e1"));
        QVERIFY(log.contains(QStringLiteral("io.qvb.hearthlark.OfflineProgress"), QtWarningMsg,
                             QStringLiteral("Podcast may be orphaned: p1")));
        QVERIFY(manager.getTracks(QStringLiteral("e1")).isEmpty());
        QVERIFY(manager.getChapters(QStringLiteral("e1")).isEmpty());
        QVERIFY(pod->isInserted());
        // 42 is the count storePodcast put in the record. It is a stored value, not a tally of
        // stored episodes, so neither adding two nor removing one changes it.
        QCOMPARE(pod->episodeCount(), 42);

        // e1 is already gone, so this removes e2 alone. The notification carries the episode's id,
        // not the podcast's.
        DownloadManager::shared().removePodcast(QStringLiteral("p1"));
        QCOMPARE(posted.objects, (QStringList{QStringLiteral("e1"), QStringLiteral("e2")}));
        // The one episode left is e3 of p2, and both podcast records outlive their episodes'
        // removal.
        QCOMPARE(ctx().fetch<OfflineEpisode>().size(), 1);
        QCOMPARE(ctx().fetch<OfflinePodcast>().size(), 2);
        // Nothing downloaded of the podcast: nothing removed, nothing posted.
        DownloadManager::shared().removePodcast(QStringLiteral("p1"));
        QCOMPARE(posted.objects.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestRemovals)
#include "tst_removals.moc"
