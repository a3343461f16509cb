/*
 * Exercises the queries of OfflineManager on records put straight into the shared store. Helpers
 * from StoredRecords write books, podcasts, episodes and tracks, and the shared manager reads them
 * back as model items, file URLs, counts or statuses. init() empties the store before each test
 * function and each data row, so a test sees only what it stored itself. Much of the checking is
 * about how an absent record shows up: depending on the query it is an exception, an empty result
 * or an entry left out of a listing.
 */
#include "Offline/DocumentsFolder.h"
#include "Offline/OfflineTestSupport.h"
#include "Offline/StoredRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using OfflineTest::at;
using namespace StoredRecords;

namespace {

// Returns how many entries carry the id, not just whether one does, so that a caller comparing
// with 1 also catches a book listed twice. Without a match *count keeps its old value, so the
// return value has to be checked before the count is used.
int countOf(const QList<std::pair<AudiobookPtr, OfflineManager::DownloadCount>> &list,
            const QString &id, OfflineManager::DownloadCount *count)
{
    int found = 0;
    for (const auto &[item, c] : list) {
        if (item->id() == id) {
            ++found;
            *count = c;
        }
    }
    return found;
}

} // namespace

class TestOfflineQueries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { OfflineTest::clearStore(); }

    void emptyStore()
    {
        auto &manager = OfflineManager::shared();
        QVERIFY(manager.getAudiobooks().isEmpty());
        QVERIFY(manager.getPodcasts().isEmpty());
        QVERIFY(manager.getChapters(QStringLiteral("x")).isEmpty());
        QVERIFY(manager.getAudioTracks(QStringLiteral("x")).isEmpty());
        const auto status = manager.getDownloadStatus();
        QVERIFY(status.audiobooks.isEmpty() && status.podcasts.isEmpty());
        // True only for an OfflineManager::Error with the code missing. A call that returns
        // normally or fails with another code gives false, and an exception of another type passes
        // through and fails the test.
        auto missing = [](auto &&call) {
            try {
                call();
            } catch (const OfflineManager::Error &error) {
                return error.code() == OfflineManager::OfflineError::missing;
            }
            return false;
        };
        QVERIFY(missing([&] { (void)manager.getTrackURL(QStringLiteral("x"), {}); }));
        QVERIFY(missing([&] { (void)manager.getAudiobook(QStringLiteral("x")); }));
        QVERIFY(missing([&] { (void)manager.getOfflinePodcast(QStringLiteral("x")); }));
        QVERIFY(missing([&] { (void)manager.getOfflineEpisode(QStringLiteral("x")); }));
        QVERIFY(missing([&] { (void)manager.getTrackByDownloadReference(7); }));
        // These two queries answer for an unknown id instead of throwing as the getters above do,
        // so callers can ask about an item that was never downloaded.
        QCOMPARE(manager.offlineStatus(QStringLiteral("x")), OfflineStatus::none);
        QVERIFY(!manager.isFirstTrackDownloaded(QStringLiteral("x")));
    }

    void audiobooksComeBackAsModelItems()
    {
        storeAudiobook(QStringLiteral("b1"));
        storeAudiobook(QStringLiteral("b2"), QStringLiteral("Second"), QStringLiteral("Engine Tales #2"));
        auto &manager = OfflineManager::shared();
        QCOMPARE(manager.getAudiobooks().size(), 2);
        const auto plain = manager.getAudiobook(QStringLiteral("b1"));
        // Only the id was passed for b1, so the values expected from here on are the ones
        // storeAudiobook fills in by default.
        QCOMPARE(plain->name(), QStringLiteral("The First Engine"));
        // These must be absent altogether, not present with an empty text.
        QVERIFY(!plain->author() && !plain->description() && !plain->released() && !plain->narrator());
        QCOMPARE(plain->series(), Audiobook::ReducedSeries{});
        QCOMPARE(plain->genres(), QStringList{QStringLiteral("Steam")});
        QCOMPARE(plain->addedAt(), at(5000));
        QCOMPARE(plain->size(), 1234);
        QCOMPARE(plain->duration(), 600.0);
        QVERIFY(plain->isExplicit() && !plain->abridged());
        QCOMPARE(plain->image()->type, Item::Image::ImageType::local);
        // The cover location is worked out from the item id alone: b1 leads to images/b1.png below
        // the documents folder.
        QCOMPARE(plain->image()->url, DocumentsFolder::shared().coverURL(QStringLiteral("b1")));
        QVERIFY(plain->image()->url.toLocalFile().endsWith(QLatin1String("/Documents/images/b1.png")));
        // The stored series text goes into audiobookSeriesName whole. The "#2" is not split off,
        // and id and name stay unset because the record has nothing to fill them with.
        const auto series = manager.getAudiobook(QStringLiteral("b2"))->series();
        QVERIFY(!series.id && !series.name);
        QCOMPARE(series.audiobookSeriesName, std::optional<QString>(QStringLiteral("Engine Tales #2")));
    }

    void searchIgnoresCaseAndAccents()
    {
        storeAudiobook(QStringLiteral("b1"), QStringLiteral("La Première Époque"));
        storeAudiobook(QStringLiteral("b2"), QStringLiteral("The Second Engine"));
        auto &manager = OfflineManager::shared();
        // Case and accents are dropped on both sides: "premiere" finds "Première", and the
        // accented "ère é" still matches. That last query also runs across the space between two
        // words, so the match is on a piece of the whole name and not word by word.
        for (const QString &query : {QStringLiteral("premiere"), QStringLiteral("EPOQUE"), QStringLiteral("ère é")}) {
            const auto hits = manager.searchAudiobooks(query);
            QCOMPARE(hits.size(), 1);
            QCOMPARE(hits.first()->id(), QStringLiteral("b1"));
        }
        QCOMPARE(manager.searchAudiobooks(QStringLiteral("engine")).size(), 1);
        QCOMPARE(manager.searchAudiobooks(QStringLiteral("")).size(), 2);
        QVERIFY(manager.searchAudiobooks(QStringLiteral("zzz")).isEmpty());
    }

    void podcastsGroupTheirEpisodes()
    {
        auto a = storePodcast(QStringLiteral("pa"));
        auto b = storePodcast(QStringLiteral("pb"));
        // Has no episodes, so the listing must hold two podcasts although three are stored.
        storePodcast(QStringLiteral("lonely"));
        storeEpisode(QStringLiteral("e1"), a, 1);
        // Stored between the two episodes of pa, so grouping has to work for episodes that do not
        // follow each other.
        storeEpisode(QStringLiteral("e2"), b, 1);
        storeEpisode(QStringLiteral("e3"), a, 2);
        auto &manager = OfflineManager::shared();
        const auto podcasts = manager.getPodcasts();
        QCOMPARE(podcasts.size(), 2);
        for (const auto &entry : podcasts) {
            // The count on the model item is not worked out from the episodes found: pa has two of
            // them here and still reports 0.
            QCOMPARE(entry.podcast->episodeCount(), 0);
            QVERIFY(!entry.podcast->type());
            QCOMPARE(entry.podcast->image()->url, DocumentsFolder::shared().coverURL(entry.podcast->id()));
            if (entry.podcast->id() == QLatin1String("pa")) {
                QCOMPARE(entry.episodes.size(), 2);
                QCOMPARE(entry.episodes.at(0)->id(), QStringLiteral("e1"));
                QCOMPARE(entry.episodes.at(1)->id(), QStringLiteral("e3"));
            } else {
                QCOMPARE(entry.podcast->id(), QStringLiteral("pb"));
                QCOMPARE(entry.episodes.size(), 1);
            }
        }
        // The checks below need pa to be the first entry of the listing, whereas the loop above
        // accepts either order.
        const auto episode = podcasts.first().episodes.first();
        // An episode record has no columns for genres or size, so the model item gets an empty
        // list and 0.
        QVERIFY(episode->genres().isEmpty());
        QCOMPARE(episode->size(), 0);
        QCOMPARE(episode->podcastId(), QStringLiteral("pa"));
        QCOMPARE(episode->podcastName(), QStringLiteral("Podcast pa"));
        // An episode has no cover of its own. The URL is built from the podcast id pa, not from
        // e1.
        QCOMPARE(episode->image()->url, DocumentsFolder::shared().coverURL(QStringLiteral("pa")));
        QCOMPARE(episode->description(), std::optional<QString>(QStringLiteral("Notes")));
        QCOMPARE(episode->duration(), 90.5);

        // This helper filters a list the caller has already fetched, so an empty list or an id
        // that no episode refers to simply gives an empty result.
        QCOMPARE(OfflineManager::episodesOfPodcast(ctx().fetch<OfflineEpisode>(), QStringLiteral("pa")).size(), 2);
        QVERIFY(OfflineManager::episodesOfPodcast({}, QStringLiteral("pa")).isEmpty());
        QVERIFY(OfflineManager::episodesOfPodcast(ctx().fetch<OfflineEpisode>(), QStringLiteral("none")).isEmpty());

        // An episode whose podcast record is gone makes the listing fail.
        ctx().remove(b);
        // Episode e2 is still stored and refers to pb. The whole call throws, unlike
        // getDownloadStatus, which skips tracks whose item is gone and lists the rest.
        QVERIFY_THROWS_EXCEPTION(OfflineManager::Error, (void)manager.getPodcasts());
    }

    void chaptersAreReplacedNotDoubled()
    {
        auto &manager = OfflineManager::shared();
        const QList<PlayableItem::Chapter> chapters{{0, 0, 10, QStringLiteral("One")}, {1, 10, 20, QStringLiteral("Two")}};
        manager.storeChapters(chapters, QStringLiteral("book1"));
        // Chapter records have no unique id that would refuse a second copy, so storeChapters must
        // remove the old set itself. Otherwise book1 would now have four chapters.
        manager.storeChapters(chapters, QStringLiteral("book1"));
        manager.storeChapters({{0, 0, 5, QStringLiteral("Only")}}, QStringLiteral("ep1"));
        QCOMPARE(manager.getChapters(QStringLiteral("book1")), chapters);
        QCOMPARE(manager.getChapters(QStringLiteral("ep1")).size(), 1);
        // Going from two chapters to one shows that the old set is dropped as a whole, not
        // overwritten entry by entry, which would leave "Two" behind. The chapters of ep1 must not
        // be touched.
        manager.storeChapters({{0, 0, 8, QStringLiteral("New cut")}}, QStringLiteral("book1"));
        QCOMPARE(manager.getChapters(QStringLiteral("book1")),
                 (QList<PlayableItem::Chapter>{{0, 0, 8, QStringLiteral("New cut")}}));
        QCOMPARE(manager.getChapters(QStringLiteral("ep1")).size(), 1);
    }

    void tracksForLocalPlayback()
    {
        auto &manager = OfflineManager::shared();
        // The list has one entry per track, holding its download reference. No reference means
        // that the file is in place.
        storeTracks(QStringLiteral("book1"), OfflineTrack::ParentType::audiobook, {std::nullopt, std::nullopt});
        const auto tracks = manager.getAudioTracks(QStringLiteral("book1"));
        QCOMPARE(tracks.size(), 2);
        QCOMPARE(tracks.at(1).index, 1);
        QCOMPARE(tracks.at(1).offset, 100.0);
        QCOMPARE(tracks.at(1).fileExtension, QStringLiteral("mp3"));
        // A track record keeps no codec, MIME type or content URL, so the playback item carries a
        // fixed placeholder in these fields.
        QCOMPARE(tracks.at(1).codec, QStringLiteral("unknown"));
        QCOMPARE(tracks.at(1).mimeType, QStringLiteral("unknown"));
        QCOMPARE(tracks.at(1).contentUrl, QStringLiteral("unknown"));

        const QUrl url = manager.getTrackURL(QStringLiteral("book1"), tracks.at(1));
        QVERIFY(url.isLocalFile());
        QVERIFY(url.toLocalFile().endsWith(QLatin1String("/Documents/tracks/book1_1.mp3")));
        PlayableItem::AudioTrack absent;
        // The book has tracks 0 and 1 only, so index 10 finds no record and the call has to throw
        // instead of making up a path.
        absent.index = 10;
        QVERIFY_THROWS_EXCEPTION(OfflineManager::Error, (void)manager.getTrackURL(QStringLiteral("book1"), absent));
    }

    void filePathsStayInTheirFolders_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("usable");
        // A row is usable when id and extension together form one plain file name. Dots inside a
        // name are fine, but a slash or backslash in either part is refused.
        QTest::newRow("plain") << QStringLiteral("5d72_0") << QStringLiteral("m4b") << true;
        QTest::newRow("no extension") << QStringLiteral("5d72_0") << QString() << true;
        QTest::newRow("dots in the id") << QStringLiteral("a..b_0") << QStringLiteral("mp3") << true;
        QTest::newRow("separator in the id") << QStringLiteral("../../x") << QStringLiteral("mp3") << false;
        QTest::newRow("separator in the extension") << QStringLiteral("b_0") << QStringLiteral("/../../x") << false;
        QTest::newRow("backslash") << QStringLiteral("..\\x") << QStringLiteral("mp3") << false;
        // Joined with the extension this would give "...mp3", which leads to no other folder, yet
        // an id of ".." is refused all the same.
        QTest::newRow("parent") << QStringLiteral("..") << QStringLiteral("mp3") << false;
    }

    void filePathsStayInTheirFolders()
    {
        QFETCH(QString, id);
        QFETCH(QString, extension);
        QFETCH(bool, usable);
        const auto &downloads = DocumentsFolder::shared();
        const OfflineTrack track(id, QStringLiteral("p"), 0, extension, 0, 1, OfflineTrack::ParentType::audiobook);
        const QString tracks = QDir(downloads.path()).filePath(QStringLiteral("tracks"));
        const QUrl url = downloads.trackURL(track);
        // A refused name is reported by an empty URL, not by an exception, so callers have to
        // check for it.
        QCOMPARE(!url.isEmpty(), usable);
        if (usable) {
            // Comparing the parent folder, not just the start of the path, also rules out a file
            // in a subfolder of tracks.
            QCOMPARE(QFileInfo(url.toLocalFile()).absolutePath(), tracks);
            // The dot is added even when there is no extension, so that row expects "5d72_0." as
            // its file name.
            QCOMPARE(QFileInfo(url.toLocalFile()).fileName(), id + QLatin1Char('.') + extension);
        }
        // coverURL sees only the id. The row with the separator in its extension has a good id but
        // is marked unusable, so it must not get here; limiting the check to mp3 rows keeps it
        // out.
        if (extension == QLatin1String("mp3"))
            QCOMPARE(!downloads.coverURL(id).isEmpty(), usable);
        QCOMPARE(downloads.coverURL(QStringLiteral("x")),
                 QUrl::fromLocalFile(QDir(downloads.path()).filePath(QStringLiteral("images/x.png"))));
    }

    void downloadOverviewCountsWhatIsInPlace()
    {
        auto &manager = OfflineManager::shared();
        storeAudiobook(QStringLiteral("b1"));
        // The middle track has a reference and so counts as still loading, which makes b1 two of
        // three.
        auto b1Tracks = storeTracks(QStringLiteral("b1"), OfflineTrack::ParentType::audiobook, {std::nullopt, 11, std::nullopt});
        storeAudiobook(QStringLiteral("b2"));
        storeTracks(QStringLiteral("b2"), OfflineTrack::ParentType::audiobook, {std::nullopt});
        auto pod = storePodcast(QStringLiteral("p1"));
        storePodcast(QStringLiteral("p-no-episodes"));
        storeEpisode(QStringLiteral("e1"), pod);
        storeEpisode(QStringLiteral("e2"), pod);
        storeTracks(QStringLiteral("e1"), OfflineTrack::ParentType::episode, {std::nullopt});
        // Episode e1 is in place and e2 is still loading. Their tracks are summed up under the
        // podcast, giving one of two.
        storeTracks(QStringLiteral("e2"), OfflineTrack::ParentType::episode, {12});
        // Tracks whose item records are gone: left out, the rest is still listed.
        storeTracks(QStringLiteral("gone-book"), OfflineTrack::ParentType::audiobook, {std::nullopt});
        storeTracks(QStringLiteral("gone-episode"), OfflineTrack::ParentType::episode, {std::nullopt});

        auto status = manager.getDownloadStatus();
        QCOMPARE(status.audiobooks.size(), 2);
        OfflineManager::DownloadCount count;
        QCOMPARE(countOf(status.audiobooks, QStringLiteral("b1"), &count), 1);
        QCOMPARE(count, (OfflineManager::DownloadCount{2, 3}));
        QCOMPARE(countOf(status.audiobooks, QStringLiteral("b2"), &count), 1);
        QCOMPARE(count, (OfflineManager::DownloadCount{1, 1}));
        QCOMPARE(status.podcasts.size(), 1);
        QCOMPARE(status.podcasts.first().first->id(), QStringLiteral("p1"));
        QCOMPARE(status.podcasts.first().second, (OfflineManager::DownloadCount{1, 2}));

        QCOMPARE(manager.offlineStatus(QStringLiteral("b1")), OfflineStatus::working);
        // The lookup hands back the very object that storeTracks returned, not a copy of the
        // record.
        QCOMPARE(manager.getTrackByDownloadReference(11), b1Tracks.at(1));
        // Clearing the last reference is all it takes to finish the book: the status turns from
        // working to downloaded with no further call to save.
        b1Tracks.at(1)->setDownloadReference(std::nullopt);
        QCOMPARE(manager.offlineStatus(QStringLiteral("b1")), OfflineStatus::downloaded);
        // The earlier listing holds the counts of its own moment, so it has to be asked for again.
        status = manager.getDownloadStatus();
        QCOMPARE(countOf(status.audiobooks, QStringLiteral("b1"), &count), 1);
        QCOMPARE(count, (OfflineManager::DownloadCount{3, 3}));
        QVERIFY(manager.isFirstTrackDownloaded(QStringLiteral("e1")));
        QVERIFY(!manager.isFirstTrackDownloaded(QStringLiteral("e2")));
        // An item record without tracks has no download status.
        storeAudiobook(QStringLiteral("b3"));
        QCOMPARE(manager.offlineStatus(QStringLiteral("b3")), OfflineStatus::none);
    }
};

// Runs with a QCoreApplication only, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestOfflineQueries)
#include "tst_offline_queries.moc"
