// Offline mode over the real offline store: what a load shows and in which order, what the
// deletes remove at once and what waits for the next load, and the way back online.

#include "App/Components/NameOrder.h"
#include "App/Offline/OfflineMode.h"
#include "App/Shell/RootFlow.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "Base/Model/ItemHandle.h"
#include "OfflineRecords.h"

#include "Base/Model/Library.h"
#include "Platform/NotificationCenter.h"

#include <QSignalSpy>
#include <QTest>

using App::OfflineMode;
using namespace OfflineRecords;

namespace {

// The headers of the podcast sections, in the order of the rows.
QStringList podcastSections(const OfflineMode &mode)
{
    // Sections are told apart by their key, not their title, so two podcasts of the same name give
    // two entries.
    QStringList out;
    QString last;
    for (int row = 0; row < mode.rows()->rowCount(); ++row) {
        const QString key = mode.rows()->sectionAt(row);
        if (key != last && key != OfflineMode::audiobooksSection())
            out.append(mode.sectionTitle(key));
        // Updated on audiobook rows as well, so a podcast section whose rows were split by
        // audiobooks would be listed twice and fail the comparison.
        last = key;
    }
    return out;
}

// A field of the rows of one section.
QStringList rowsOf(const OfflineMode &mode, const QString &section, ItemListModel::Role role)
{
    // Values come in row order. A section without rows gives an empty list, which is how a test
    // sees that it is absent.
    QStringList out;
    const auto *rows = mode.rows();
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->sectionAt(row) == section)
            out.append(rows->data(rows->index(row), role).toString());
    }
    return out;
}

QStringList audiobookNames(const OfflineMode &mode)
{
    return rowsOf(mode, OfflineMode::audiobooksSection(), ItemListModel::NameRole);
}

QStringList episodeIds(const OfflineMode &mode, const QString &podcastId)
{
    return rowsOf(mode, OfflineMode::podcastSection(podcastId), ItemListModel::ItemIdRole);
}

// The notifications of one name posted while it lives.
struct Posted {
    // The name is set in the initializer list, before the connection exists, so the first
    // notification can already be compared with it.
    explicit Posted(QString name) : m_name(std::move(name))
    {
        // The lambda holds this, and the connection has no context object that would end it. The
        // handle is kept so that the destructor can disconnect; otherwise a later post would
        // append to a destroyed list.
        m_connection = QObject::connect(&Platform::NotificationCenter::defaultCenter(),
                                        &Platform::NotificationCenter::posted,
                                        [this](const Platform::Notification &n) {
                                            if (n.name == m_name)
                                                list.append(n);
                                        });
    }
    ~Posted() { QObject::disconnect(m_connection); }
    QList<Platform::Notification> list;

private:
    QString m_name;
    QMetaObject::Connection m_connection;
};

} // namespace

// Each test builds its own OfflineMode, but the store behind OfflineManager::shared() and the
// notification center are shared by the whole process. A test therefore stores its own records and
// listens only for as long as its Posted lives.
class OfflineModeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startDownloadManager(); }
    // Qt Test runs this before each test function and each data row, so the counts below start
    // from a cleared store.
    void init() { OfflineTest::clearStore(); }

    void namesComparePlainly_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("less");
        // 'Z' is U+005A and 'b' is U+0062; ignoring case would turn the result round.
        QTest::newRow("upper case before lower case") << "Zeta" << "beta" << true;
        QTest::newRow("no case folding") << "alpha" << "Beta" << false;
        QTest::newRow("prefix first") << "Tale" << "Tales" << true;
        // Equal names are not less than each other, as a sort needs from its comparison.
        QTest::newRow("equal") << "Same" << "Same" << false;
        // The second letters decide, 'h' before 'i'. With the article skipped, "Zoo" would be
        // compared with "Tiger" and the result would be false.
        QTest::newRow("articles count") << "The Zoo" << "Tiger" << true;
        // Composed and decomposed forms are the same name.
        QTest::newRow("NFC equal") << QStringLiteral("Caf\u00e9") << QStringLiteral("Cafe\u0301") << false;
        // This direction shows that the names are normalized: compared raw, 'e' (U+0065) comes
        // before U+00E9 and the result would be true.
        QTest::newRow("NFC equal reversed") << QStringLiteral("Cafe\u0301") << QStringLiteral("Caf\u00e9") << false;
        // By scalar value U+FF21 comes before U+1F600, though its UTF-16 unit is larger.
        QTest::newRow("scalar values, not UTF-16 units") << QStringLiteral("\uff21") << QStringLiteral("\U0001F600") << true;
        // In UTF-16, U+1F600 is D83D DE00, and D83D is smaller than FFFF, so comparing units would
        // give true.
        QTest::newRow("scalar values, reversed") << QStringLiteral("\U0001F600") << QStringLiteral("\uffff") << false;
        // Neighbours of the surrogate range, each a single unit. Special handling of surrogates
        // must leave their order as it is.
        QTest::newRow("below and above the surrogates") << QStringLiteral("\ud7ff") << QStringLiteral("\ue000") << true;
        // Both start with the unit D83D, so the second units decide, DE00 before DE01.
        QTest::newRow("two beyond the BMP") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F601") << true;
        // U+10000 is D800 DC00 in UTF-16. After the common 'a', comparing units would put D800
        // before FFFD and give true.
        QTest::newRow("beyond the BMP after a common start")
            << QStringLiteral("a\U00010000") << QStringLiteral("a\ufffd") << false;
        // U+00C4 is larger than 'B' (U+0042), while a German collation would sort the umlaut with
        // 'A' and give true.
        QTest::newRow("no locale rules") << QStringLiteral("\u00c4pfel") << QStringLiteral("Birnen") << false;
    }

    void namesComparePlainly()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, less);
        QCOMPARE(App::plainNameLess(a, b), less);
    }

    void loadShowsTheStoreInOrder()
    {
        OfflineMode mode;
        // Loading an empty store is no error and leaves no rows.
        mode.load();
        QCOMPARE(mode.rows()->rowCount(), 0);

        storeAudiobook(QStringLiteral("book-2"), QStringLiteral("Second Book"));
        storeAudiobook(QStringLiteral("book-1"), QStringLiteral("First Book"), {false}, std::nullopt);
        // Stored as beta, Alpha, Zeta, which is neither the expected order nor one that ignores
        // case, so the sections can only come out right if they are sorted by plain name.
        const auto beta = storePodcast(QStringLiteral("pod-b"), QStringLiteral("beta"));
        const auto alpha = storePodcast(QStringLiteral("pod-a"), QStringLiteral("Alpha"));
        const auto zeta = storePodcast(QStringLiteral("pod-z"), QStringLiteral("Zeta"));
        // "Aardvark" would sort before "Alpha", so if this podcast had a section it would be the
        // first one in the list.
        storePodcast(QStringLiteral("pod-empty"), QStringLiteral("Aardvark"));
        storeEpisode(QStringLiteral("ep-b1"), QStringLiteral("B one"), beta);
        storeEpisode(QStringLiteral("ep-z1"), QStringLiteral("Z one"), zeta);
        storeEpisode(QStringLiteral("ep-a2"), QStringLiteral("A two"), alpha);
        storeEpisode(QStringLiteral("ep-a1"), QStringLiteral("A one"), alpha);

        // Created after the load of the empty store, so only the second load is counted.
        QSignalSpy changed(&mode, &OfflineMode::contentChanged);
        mode.load();
        // One signal for the whole load, however many rows and sections it brings.
        QCOMPARE(changed.count(), 1);

        // Audiobooks in the store's order, unsorted.
        QStringList storeOrder;
        // The expected order is read from the store, so the test does not depend on which order
        // the store gives.
        for (const auto &book : OfflineManager::shared().getAudiobooks())
            storeOrder.append(book->name());
        QCOMPARE(audiobookNames(mode), storeOrder);
        QCOMPARE(mode.sectionTitle(OfflineMode::audiobooksSection()), qtTrId("downloads.audiobooks"));
        QCOMPARE(mode.rows()->at(0).image().type(), QStringLiteral("local"));
        QVERIFY(!mode.rows()->at(mode.rows()->indexOfId(QStringLiteral("book-1"))).hasAuthor());

        // Sections by plain name; a podcast without downloaded episodes has none.
        QCOMPARE(podcastSections(mode), (QStringList{"Alpha", "Zeta", "beta"}));
        // The episodes keep the store's order.
        QStringList alphaOrder;
        for (const auto &entry : OfflineManager::shared().getPodcasts()) {
            if (entry.podcast->id() == QLatin1String("pod-a")) {
                for (const auto &episode : entry.episodes)
                    alphaOrder.append(episode->id());
            }
        }
        QCOMPARE(episodeIds(mode, QStringLiteral("pod-a")), alphaOrder);
        QCOMPARE(mode.rows()->at(mode.rows()->indexOfId(alphaOrder.constFirst())).podcastId(), QStringLiteral("pod-a"));
    }

    void podcastsWithTheSameNameEachHaveASection()
    {
        storeEpisode(QStringLiteral("e1"), QStringLiteral("One"), storePodcast(QStringLiteral("p1"), QStringLiteral("Twin")));
        storeEpisode(QStringLiteral("e2"), QStringLiteral("Two"), storePodcast(QStringLiteral("p2"), QStringLiteral("Twin")));
        OfflineMode mode;
        mode.load();
        // Grouping by title instead of id would give a single "Twin" here.
        QCOMPARE(podcastSections(mode), (QStringList{"Twin", "Twin"}));
        QVERIFY(audiobookNames(mode).isEmpty());
    }

    void failingQueryChangesNothing()
    {
        storeAudiobook(QStringLiteral("book-1"), QStringLiteral("Kept"));
        storeEpisode(QStringLiteral("e1"), QStringLiteral("Kept too"), storePodcast(QStringLiteral("p1"), QStringLiteral("Pod")));
        // The services below capture both flags by reference, so flipping one changes what the
        // next load of an existing mode meets.
        bool failPodcasts = false;
        bool failAudiobooks = false;
        OfflineMode::Services services;
        services.getAudiobooks = [&] {
            if (failAudiobooks)
                throw StoreError("the store is gone");
            return OfflineManager::shared().getAudiobooks();
        };
        services.getPodcasts = [&] {
            if (failPodcasts)
                throw StoreError("the store is gone");
            return OfflineManager::shared().getPodcasts();
        };
        OfflineMode mode(services);
        mode.load();
        QCOMPARE(mode.audiobooks().size(), 1);

        // The audiobook query would now give two, but the podcast query fails: nothing changes.
        storeAudiobook(QStringLiteral("book-2"), QStringLiteral("New"));
        failPodcasts = true;
        QSignalSpy changed(&mode, &OfflineMode::contentChanged);
        mode.load();
        QCOMPARE(changed.count(), 0);
        // Still one, although the audiobook query has just given two: neither result may be put in
        // place before both queries have succeeded.
        QCOMPARE(mode.audiobooks().size(), 1);
        QCOMPARE(mode.podcasts().size(), 1);

        // Now the other way round: the podcast query works and the audiobook query throws. The
        // list keeps its one book instead of becoming empty.
        failPodcasts = false;
        failAudiobooks = true;
        mode.load();
        QCOMPARE(mode.audiobooks().size(), 1);

        // A first load that fails leaves the list empty.
        OfflineMode fresh(services);
        // failAudiobooks is still set. The podcast query alone would give one podcast, yet that
        // list has to stay empty too.
        fresh.load();
        QVERIFY(fresh.audiobooks().isEmpty());
        QVERIFY(fresh.podcasts().isEmpty());
    }

    void deletingEpisodesUpdatesTheSectionsAtOnce()
    {
        const auto two = storePodcast(QStringLiteral("p-two"), QStringLiteral("Two Episodes"));
        const auto one = storePodcast(QStringLiteral("p-one"), QStringLiteral("One Episode"));
        storeEpisode(QStringLiteral("e1"), QStringLiteral("First"), two);
        storeEpisode(QStringLiteral("e2"), QStringLiteral("Second"), two);
        storeEpisode(QStringLiteral("only"), QStringLiteral("Only"), one);
        OfflineMode mode;
        mode.load();
        QCOMPARE(podcastSections(mode), (QStringList{"One Episode", "Two Episodes"}));
        // Taken from the list, so the test need not know which of the two episodes the store gives
        // first.
        const QStringList before = episodeIds(mode, QStringLiteral("p-two"));

        // The row goes as a removal of that row: the others stay where they are.
        Posted updated(OfflineManager::downloadUpdatedNotification());
        // The two spies tell a removed row from a rebuilt list; the section and id checks below
        // would pass with either.
        QSignalSpy removals(mode.rows(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(mode.rows(), &QAbstractItemModel::modelReset);
        mode.deleteDownload(before.constFirst());
        QCOMPARE(removals.size(), 1);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(podcastSections(mode), (QStringList{"One Episode", "Two Episodes"}));
        QCOMPARE(episodeIds(mode, QStringLiteral("p-two")), before.mid(1));
        QCOMPARE(updated.list.size(), 1);
        QCOMPARE(updated.list.constFirst().object, before.constFirst());
        // The delete has reached the store, not just the rows on screen.
        QVERIFY(OfflineManager::shared().getTracks(before.constFirst()).isEmpty());

        // The last episode of a podcast: its section goes at once, and stays gone after a load.
        mode.deleteDownload(QStringLiteral("only"));
        QCOMPARE(podcastSections(mode), (QStringList{"Two Episodes"}));
        QCOMPARE(updated.list.size(), 2);
        QCOMPARE(updated.list.at(1).object, QStringLiteral("only"));
        mode.load();
        QCOMPARE(podcastSections(mode), (QStringList{"Two Episodes"}));
        // The podcast record stays when its last episode goes.
        QVERIFY(OfflineManager::shared().getOfflinePodcast(QStringLiteral("p-one")));

        // An id the list does not hold removes nothing.
        mode.deleteDownload(QStringLiteral("elsewhere"));
        // No notification is posted for the unknown id either, so the count stays at two.
        QCOMPARE(updated.list.size(), 2);
        QCOMPARE(episodeIds(mode, QStringLiteral("p-two")), before.mid(1));
    }

    void deletingAnAudiobookKeepsItsRowUntilTheNextLoad()
    {
        storeAudiobook(QStringLiteral("book-1"), QStringLiteral("One"));
        storeAudiobook(QStringLiteral("book-2"), QStringLiteral("Two"));
        OfflineMode mode;
        mode.load();
        // Read from the loaded list, because the store's order decides which book comes first.
        const QString firstId = mode.audiobooks().constFirst()->id();

        Posted updated(OfflineManager::downloadUpdatedNotification());
        mode.deleteDownload(firstId);
        QCOMPARE(updated.list.size(), 1);
        QCOMPARE(updated.list.constFirst().object, firstId);
        // The list still holds both books while the store has one left. Episodes differ: their row
        // goes within deleteDownload() itself.
        QCOMPARE(mode.audiobooks().size(), 2);
        QCOMPARE(OfflineManager::shared().getAudiobooks().size(), 1);

        mode.load();
        QCOMPARE(mode.audiobooks().size(), 1);
        QVERIFY(mode.audiobooks().constFirst()->id() != firstId);
    }

    void namesWhyTheServerCouldNotBeReached()
    {
        std::optional<AudiobookshelfClientError> failure = AudiobookshelfClientError::untrustedCertificate;
        OfflineMode::Services services;
        // Captured by reference and asked again by each load, so changing the variable is enough
        // to change the reason.
        services.connectionFailure = [&] { return failure; };
        OfflineMode mode(services);
        QSignalSpy changed(&mode, &OfflineMode::connectionProblemChanged);
        mode.load();
        QCOMPARE(mode.connectionProblem(), qtTrId("failure.certificate"));
        failure = AudiobookshelfClientError::invalidResponse;
        mode.load();
        QCOMPARE(mode.connectionProblem(), qtTrId("failure.server"));
        // Gone offline by choice while the server answers: nothing to explain.
        failure.reset();
        mode.load();
        QCOMPARE(mode.connectionProblem(), QString());
        // One change per load: from nothing to the certificate text, then to the server text, then
        // back to nothing.
        QCOMPARE(changed.size(), 3);
    }

    void goingOnlinePostsOfflineFalse()
    {
        // Made before goOnline() so that it is there when the notification is posted. The mode is
        // never handed this object, yet its step moves on from offline.
        App::RootFlow root(App::RootFlow::Step::offline);
        Posted changed(Library::libraryChangedNotification());
        OfflineMode mode;
        mode.goOnline();
        QCOMPARE(changed.list.size(), 1);
        QCOMPARE(changed.list.constFirst().object, std::nullopt);
        QCOMPARE(changed.list.constFirst().userInfo, (QVariantMap{{QStringLiteral("offline"), false}}));
        QCOMPARE(root.step(), App::RootFlow::Step::sessionImport);
    }

    void accountSheetToggles()
    {
        OfflineMode mode;
        QVERIFY(!mode.accountSheetPresented());
        mode.toggleAccountSheet();
        QVERIFY(mode.accountSheetPresented());
        mode.setAccountSheetPresented(false);
        QVERIFY(!mode.accountSheetPresented());
    }

    void playStartsTheRowsItem()
    {
        storeAudiobook(QStringLiteral("book-1"), QStringLiteral("One"));
        storeEpisode(QStringLiteral("e1"), QStringLiteral("Episode"), storePodcast(QStringLiteral("p1"), QStringLiteral("Pod")));
        QList<PlayableItemPtr> started;
        OfflineMode::Services services;
        services.startPlayback = [&](const PlayableItemPtr &item) { started.append(item); };
        OfflineMode mode(services);
        mode.load();

        mode.play(QStringLiteral("book-1"));
        mode.play(QStringLiteral("e1"));
        // An id that is not in the list starts nothing, so three calls give two items.
        mode.play(QStringLiteral("not-downloaded"));
        QCOMPARE(started.size(), 2);
        QCOMPARE(started.at(0)->kind(), Item::Kind::audiobook);
        QCOMPARE(started.at(0)->id(), QStringLiteral("book-1"));
        QCOMPARE(started.at(1)->kind(), Item::Kind::episode);
        // The kind is checked first, so the item is known to be an episode when it is read as one.
        // It still carries the id of its podcast.
        QCOMPARE(itemAs<Episode>(started.at(1))->podcastId(), QStringLiteral("p1"));
    }
};

// Runs on a QCoreApplication, so the test needs no display. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(OfflineModeTest)
#include "tst_offlinemode.moc"
