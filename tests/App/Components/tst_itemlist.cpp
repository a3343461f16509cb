// The list contract: item list rows and the single-item state carry the item and its live state
// (local progress, download status, the player's current item), follow the store's writes, the
// download notifications and the player, and touch only the rows a change concerns.

#include "App/Components/ItemState.h"
#include "App/Components/LiveItemStates.h"
#include "App/Offline/OfflineRecords.h"
#include "Base/Model/ItemListModel.h"
#include "Offline/OfflineTestSupport.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Playback/AudioPlayer.h"
#include "Playback/PlaybackFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

using App::ItemState;
using App::LiveItemStates;
using Role = ItemListModel::Role;

namespace {

// Changes the store, the download state and the player, and checks which signals and values come
// out of ItemListModel for many rows and of ItemState for one item. LiveItemStates is installed
// once for the whole run, and live changes are announced from the event loop, so the tests let it
// run before they count signals. The store and the player are shared by the whole process, which
// is why init() stops one and empties the other. The steps in rowsFollowTheirLiveState() build on
// each other: each starts from the state the earlier ones left, so they cannot be reordered or run
// alone.
PodcastPtr podcast(const QString &id)
{
    return std::make_shared<Podcast>(id, QStringLiteral("lib"), QStringLiteral("Pod"), std::nullopt, std::nullopt,
                                     std::nullopt, QStringList(), QDateTime(), std::nullopt, false, 3, std::nullopt);
}

// Reads through data(), as a view does, so the order compared is the one the model shows.
QStringList idsOf(const ItemListModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), Role::ItemIdRole).toString());
    return ids;
}

// Builds new objects on every call. Two lists with the same ids therefore share no item, and the
// model can recognise a row that stays only by its id.
QList<ItemPtr> itemsWithIds(const QStringList &ids)
{
    QList<ItemPtr> items;
    for (const QString &id : ids)
        items.append(OfflineTest::audiobook(id));
    return items;
}

// Only posts the notification and changes no download itself, so a caller alters the store first
// and then calls this.
void postDownloadUpdated(const QString &id)
{
    Platform::NotificationCenter::defaultCenter().post(OfflineManager::downloadUpdatedNotification(), id);
}

} // namespace

class TestItemList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void setItemsKeepsTheRowsThatStay_data();
    void setItemsKeepsTheRowsThatStay();
    void rowsFollowTheirLiveState();
    void itemStateFollowsItsItem();

private:
    // Holds the tone that the stored download plays, so it must last as long as the tests.
    QTemporaryDir m_dir;
};

void TestItemList::initTestCase()
{
    // On Unix the application object takes over the user's locale, in which C functions may expect
    // a decimal comma. This brings the point back, and it has to run after the application is
    // created, as it does here.
    std::setlocale(LC_NUMERIC, "C");
    QVERIFY(m_dir.isValid());
    Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
    OfflineRecords::startDownloadManager();
    LiveItemStates::install();
}

void TestItemList::init()
{
    // The player stops first, so that anything it still writes on stopping is cleared together
    // with the store.
    AudioPlayer::shared().stopPlayback();
    OfflineTest::clearStore();
    // Lets announcements that are still queued go out now, so they do not reach the spies of the
    // next test.
    QCoreApplication::processEvents();
}

void TestItemList::setItemsKeepsTheRowsThatStay_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // The two counts are of signals, one for each run of neighbouring rows, and not of rows.
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<bool>("reset");

    QTest::newRow("one row goes") << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << 1 << 0 << false;
    // Three rows go, but d and e are neighbours, so there are two removals: b, then d with e.
    QTest::newRow("two runs go") << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a", "c"} << 2 << 0 << false;
    QTest::newRow("rows come") << QStringList{"a", "c"} << QStringList{"a", "b", "c", "d"} << 0 << 2 << false;
    QTest::newRow("some go, some come") << QStringList{"a", "b", "c"} << QStringList{"x", "a", "c", "y"} << 1 << 2
                                        << false;
    // Three rows come in one run and make a single insertion. No row stayed, so no data change is
    // expected.
    QTest::newRow("into an empty list") << QStringList{} << QStringList{"a", "b", "c"} << 0 << 1 << false;
    QTest::newRow("the same list") << QStringList{"a", "b"} << QStringList{"a", "b"} << 0 << 0 << false;
    // All ids stay and only their order differs. The model does not move rows but resets, so both
    // counts are 0.
    QTest::newRow("a new order resets") << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"} << 0 << 0 << true;
    // Rows are matched by id, and with the same id twice there is no telling which row stayed.
    QTest::newRow("a repeated id resets") << QStringList{"a", "b"} << QStringList{"a", "b", "a"} << 0 << 0 << true;
}

void TestItemList::setItemsKeepsTheRowsThatStay()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, removed);
    QFETCH(int, inserted);
    QFETCH(bool, reset);

    ItemListModel model;
    // Checks the model's signals and indexes against Qt's rules at each change and fails the test
    // when they do not fit, for instance when rows are inserted without the matching begin call.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The first filling comes before the spies, so they see only the step from one list to the
    // other.
    model.setItems(itemsWithIds(before));
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy count(&model, &ItemListModel::countChanged);
    model.setItems(itemsWithIds(after));

    QCOMPARE(idsOf(model), after);
    QCOMPARE(removals.size(), removed);
    QCOMPARE(insertions.size(), inserted);
    QCOMPARE(resets.size(), reset ? 1 : 0);
    // The count is announced once for the whole call and only when the total differs. In "some go,
    // some come" three rows become four: one removal and two insertions, but one countChanged.
    QCOMPARE(count.size(), before.size() == after.size() ? 0 : 1);
    // The rows that stayed hold the items read again (new objects of the same ids).
    const bool stayed = std::any_of(before.cbegin(), before.cend(), [&](const QString &id) { return after.contains(id); });
    // All rows that stay share one dataChanged, even when the list is the same as before, because
    // their items are new objects. After a reset views read everything again, so nothing is
    // demanded there.
    if (!reset)
        QCOMPARE(changes.size(), stayed ? 1 : 0);
    // For a repeated id the first row counts: in a, b, a the row 2 holds a, and indexOfId() gives
    // 0.
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.indexOfId(after.at(row)), int(after.indexOf(after.at(row))));
}

void TestItemList::rowsFollowTheirLiveState()
{
    auto &manager = OfflineManager::shared();
    auto &player = AudioPlayer::shared();
    const QString tone = m_dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(PlaybackTest::makeTone(tone, 3));
    // Stored before the model is filled, so book-b has its download from the start and keeps
    // status 2 throughout the steps.
    PlaybackTest::storeDownload(QStringLiteral("book-b"), {{0, 0, 3, tone}}, OfflineTrack::ParentType::audiobook);
    postDownloadUpdated(QStringLiteral("book-b"));
    QCoreApplication::processEvents();

    const auto bookA = OfflineTest::audiobook(QStringLiteral("book-a"));
    const auto bookB = OfflineTest::audiobook(QStringLiteral("book-b"));
    const auto episode = OfflineTest::episode(QStringLiteral("ep-1"), QStringLiteral("pod-1"));
    ItemListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The second list gives the section of each item by position, so it has to be as long as the
    // first.
    model.setItems({bookA, bookB, OfflineTest::audiobook(QStringLiteral("book-c")), episode, podcast(QStringLiteral("pod-1"))},
                   {QStringLiteral("books"), QStringLiteral("books"), QStringLiteral("books"), QString(), QString()});
    // Finds the row by id on every call, so the checks do not depend on the order of the rows.
    const auto value = [&](const QString &id, Role role) { return model.data(model.index(model.indexOfId(id)), role); };
    // The statuses seen here are 2 for a finished download, 1 while one runs, 0 for none and -1
    // for a podcast, which cannot be downloaded itself.
    QCOMPARE(value(QStringLiteral("book-b"), Role::DownloadStatusRole).toInt(), 2);
    QCOMPARE(value(QStringLiteral("book-a"), Role::DownloadStatusRole).toInt(), 0);
    QCOMPARE(value(QStringLiteral("pod-1"), Role::DownloadStatusRole).toInt(), -1);
    QCOMPARE(value(QStringLiteral("book-a"), Role::DurationRole).toDouble(), 3600.0);
    QCOMPARE(value(QStringLiteral("book-a"), Role::SectionRole).toString(), QStringLiteral("books"));

    // Attached after the model is filled, so only live changes are counted.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    struct Step {
        const char *what;
        std::function<void()> change;
        QStringList rows;                         // the rows that must change, and no other
        // Values read after the change has been announced. They need not cover each changed row;
        // the list of rows above does that.
        QList<std::tuple<QString, Role, QVariant>> expected;
    };
    // Filled by the step that starts a download and used by the one that finishes it. Both capture
    // it by reference, so it is declared outside the list.
    OfflineTrackPtr runningTrack;
    // The numbers follow from position and duration: 900 of 3600 is 0.25 with 2700 left, and 30 of
    // 60 is 0.5. A finished mark gives 0 left without counting as started. The record of ep-1 also
    // carries the id of pod-1, so that one write touches two rows.
    const QList<Step> steps{
        {"a first playback's record has no listening data yet",
         [&] { manager.getOrCreateProgressEntity(QStringLiteral("book-a"), std::nullopt); },
         {"book-a"},
         {{"book-a", Role::HasProgressRole, false}, {"book-a", Role::ProgressRole, 0.0}}},
        {"a report writes the position",
         [&] { manager.updateProgressEntity(QStringLiteral("book-a"), std::nullopt, 900, 3600, true); },
         {"book-a"},
         {{"book-a", Role::HasProgressRole, true},
          {"book-a", Role::ProgressRole, 0.25},
          {"book-a", Role::StartedRole, true},
          {"book-a", Role::FinishedRole, false},
          {"book-a", Role::RemainingTimeRole, 2700.0}}},
        {"a finished mark on an item never played counts",
         [&] { manager.setProgressFinished(*bookB, true); },
         {"book-b"},
         {{"book-b", Role::HasProgressRole, true},
          {"book-b", Role::FinishedRole, true},
          {"book-b", Role::StartedRole, false},
          {"book-b", Role::RemainingTimeRole, 0.0}}},
        {"an episode by its episode id, its podcast by the item id its record carries",
         [&] { manager.updateProgressEntity(QStringLiteral("pod-1"), QStringLiteral("ep-1"), 30, 60, false); },
         {"ep-1", "pod-1"},
         {{"ep-1", Role::ProgressRole, 0.5}, {"pod-1", Role::HasProgressRole, true}}},
        {"the import adds a record",
         [&] {
             // No record for book-c exists until now, so the import has to create it. Of 1000
             // seconds 100 are heard, which leaves 900.
             ServerRecords::MediaProgress entry;
             entry.id = QStringLiteral("server-c");
             entry.libraryItemId = QStringLiteral("book-c");
             entry.duration = 1000;
             entry.currentTime = 100;
             entry.progress = 0.1;
             entry.lastUpdate = 1'700'000'000'000;
             // Inside a lambda a failing QVERIFY returns only from the lambda. The test is marked
             // as failed, but the checks of this step still run.
             QVERIFY(manager.importProgress({entry}));
         },
         {"book-c"},
         {{"book-c", Role::ProgressRole, 0.1}, {"book-c", Role::RemainingTimeRole, 900.0}}},
        {"a value that is not finite is no progress",
         [&] {
             // Writes to the record directly, not through updateProgressEntity(), so a change made
             // by a setter has to be announced too. The infinite position must not reach the
             // progress or the time left.
             manager.progressEntityForItem(QStringLiteral("book-c"))->setCurrentTime(std::numeric_limits<double>::infinity());
         },
         {"book-c"},
         {{"book-c", Role::HasProgressRole, false}, {"book-c", Role::StartedRole, false}}},
        {"a download starts",
         [&] {
             OfflineRecords::storeTracks(QStringLiteral("book-a"), OfflineTrack::ParentType::audiobook, {true});
             // The record is kept so that the next step can finish this very download.
             runningTrack = manager.getTracks(QStringLiteral("book-a")).constFirst();
             postDownloadUpdated(QStringLiteral("book-a"));
         },
         {"book-a"},
         {{"book-a", Role::DownloadStatusRole, 1}}},
        {"it finishes",
         [&] {
             // The track counts as running while it has a download reference. Clearing it turns
             // status 1 into 2.
             runningTrack->setDownloadReference(std::nullopt);
             postDownloadUpdated(QStringLiteral("book-a"));
         },
         {"book-a"},
         {{"book-a", Role::DownloadStatusRole, 2}}},
        {"another item's download touches no row", [&] { postDownloadUpdated(QStringLiteral("elsewhere")); }, {}, {}},
        {"the player starts an item",
         [&] { player.startPlayback(bookB, {{0, 0, 3, {}, {}, {}, QStringLiteral("wav")}}, {}, 0, nullptr); },
         {"book-b"},
         {{"book-b", Role::IsCurrentRole, true}, {"book-b", Role::IsPlayingRole, true}, {"book-a", Role::IsCurrentRole, false}}},
        {"it pauses",
         [&] { player.setPlaying(false); },
         {"book-b"},
         {{"book-b", Role::IsCurrentRole, true}, {"book-b", Role::IsPlayingRole, false}}},
        {"it stops", [&] { player.stopPlayback(); }, {"book-b"}, {{"book-b", Role::IsCurrentRole, false}}},
        {"every record is deleted",
         [&] { manager.deleteProgressEntities(); },
         {"book-a", "book-b", "book-c", "ep-1", "pod-1"},
         {{"book-a", Role::HasProgressRole, false}, {"ep-1", Role::ProgressRole, 0.0}}},
    };

    for (const Step &step : steps) {
        changes.clear();
        step.change();
        // The live state reaches the lists from the event loop, in one announcement.
        QTest::qWait(20);
        if (!step.rows.isEmpty())
            QTRY_VERIFY2(!changes.isEmpty(), step.what);
        // A set, because several ranges may report one change and a row may appear in more than
        // one of them.
        std::set<QString> touched;
        for (const auto &arguments : std::as_const(changes)) {
            const auto first = arguments.at(0).value<QModelIndex>();
            const auto last = arguments.at(1).value<QModelIndex>();
            // Exactly the live roles and no more, so a view does not read titles or covers again
            // when only the progress moved.
            QCOMPARE(arguments.at(2).value<QList<int>>(), ItemListModel::liveRoles());
            // The last row of a range belongs to it, hence the comparison with <=.
            for (int row = first.row(); row <= last.row(); ++row)
                touched.insert(model.data(model.index(row), Role::ItemIdRole).toString());
        }
        // Equality and not inclusion: a row too many fails as surely as a missing one.
        QVERIFY2(touched == std::set<QString>(step.rows.cbegin(), step.rows.cend()), step.what);
        for (const auto &[id, role, expected] : step.expected)
            QVERIFY2(value(id, role) == expected, qPrintable(QStringLiteral("%1: %2 of %3 is %4")
                                                                 .arg(QLatin1String(step.what), QString::number(role), id,
                                                                      value(id, role).toString())));
    }
}

void TestItemList::itemStateFollowsItsItem()
{
    auto &manager = OfflineManager::shared();
    ItemState state;
    QSignalSpy itemChanges(&state, &ItemState::itemChanged);
    QSignalSpy stateChanges(&state, &ItemState::stateChanged);
    state.setItem(OfflineTest::audiobook(QStringLiteral("book-a")));
    QCOMPARE(itemChanges.size(), 1);
    QCOMPARE(state.itemId(), QStringLiteral("book-a"));
    QCOMPARE(state.duration(), 3600.0);
    QCOMPARE(state.downloadStatus(), 0);
    QVERIFY(!state.hasProgress());

    // Setting the item may have announced a state already; from here on only the write counts.
    stateChanges.clear();
    manager.updateProgressEntity(QStringLiteral("book-a"), std::nullopt, 1800, 3600, true);
    // Returns as soon as the first signal is there. That no second one follows is checked further
    // down, after the wait.
    QTRY_COMPARE(stateChanges.size(), 1);
    QVERIFY(state.started());
    QCOMPARE(state.progress(), 0.5);
    QCOMPARE(state.remainingTime(), 1800.0);

    // Another item's change leaves it alone; the same item read again keeps its state.
    manager.updateProgressEntity(QStringLiteral("book-z"), std::nullopt, 10, 100, true);
    // A new object with the same id, as after reading a list again. It must not count as a change
    // of state.
    state.setItem(OfflineTest::audiobook(QStringLiteral("book-a")));
    QTest::qWait(20);
    // Still the one signal from the first write, after time enough for others to arrive.
    QCOMPARE(stateChanges.size(), 1);

    // A podcast cannot be downloaded; a new item brings its own state.
    state.setItem(podcast(QStringLiteral("pod-1")));
    QCOMPARE(state.downloadStatus(), -1);
    QVERIFY(!state.hasProgress());
    QCOMPARE(state.kind(), QStringLiteral("podcast"));
    // Read without running the event loop, so a new item's state has to be announced within
    // setItem() itself, unlike changes in the store.
    QCOMPARE(stateChanges.size(), 2);
}

// Creates an application without a graphical interface, which is enough for models and player and
// needs no display.
QTEST_GUILESS_MAIN(TestItemList)
#include "tst_itemlist.moc"
