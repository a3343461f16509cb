// The per-podcast episode filter and sort: what the stored settings read as, the progress filter,
// the orders, the filter-sort pipeline over the real store, and the menu in its two forms.

#include "App/Podcasts/EpisodeFilterSortMenu.h"
#include "App/Components/FilterSortTestSupport.h"
#include "Offline/OfflineTestSupport.h"
#include "Platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using App::EpisodeFilterSortMenu;
using Filter = EpisodeFilterSortMenu::Filter;
using SortOrder = EpisodeFilterSortMenu::SortOrder;

// Tests App::EpisodeFilterSortMenu from the inside out: the stored keys, the progress predicate,
// the comparison of two episodes, filterSort() over five fixture episodes, and last whole menus
// driven by the position of their entries. The small helpers build episodes from a few fields and
// put matching progress records into the offline store. The tests share that store and one set of
// scratch defaults, which init() resets, so each test stores the settings and progress it needs
// before it asks the menu anything.
Q_DECLARE_METATYPE(EpisodePtr)

using FilterSortTest::describe;
using FilterSortTest::ids;

namespace {

// Compares false with every number, itself included, so it shows which way round a comparison is
// written: "not below 1" accepts it, "at least 1" does not.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// The same id goes into the settings keys, the episodes and the progress records; they find each
// other only because it is one constant.
const QString podcast = QStringLiteral("pod/1"); // ids may hold characters the defaults escape

// An episode with only the fields a test sets.
struct Ep {
    // The defaults let a test name only the fields it cares about. Designated initializers must
    // follow the order of declaration, so moving a field here breaks the places that use them.
    QString id = QStringLiteral("ep");
    QString name = QStringLiteral("Episode");
    std::optional<QString> released = std::nullopt;
    double duration = 600;
    int index = 1;

    // Implicit on purpose of use: an Ep in braces can stand wherever an EpisodePtr is expected, as
    // in the list of episodes() and the returns of the lambdas below. Each conversion makes a new
    // Episode, so two of them are equal in content but not the same object.
    operator EpisodePtr() const
    {
        return std::make_shared<Episode>(id, QStringLiteral("lib"), name, std::nullopt, std::nullopt, std::nullopt,
                                         QStringList{}, QDateTime(), released, 0, duration, podcast,
                                         QStringLiteral("Podcast"), index);
    }
};



// One podcast's episodes in the server's order, with local progress for some.
QList<EpisodePtr> episodes()
{
    // The input order is part of the fixture, because it decides ties: undated1 and half share
    // index 2, and undated1 and undated2 share the epoch as their date. One of the undated has no
    // date, the other a text that can't be read as one.
    return {
        Ep{.id = QStringLiteral("new"), .name = QStringLiteral("Newest"), .released = QStringLiteral("3000"), .index = 4},
        Ep{.id = QStringLiteral("undated1"), .name = QStringLiteral("bonus"), .index = 2},
        Ep{.id = QStringLiteral("done"), .name = QStringLiteral("Finished one"), .released = QStringLiteral("1000"), .index = 1},
        Ep{.id = QStringLiteral("half"), .name = QStringLiteral("Halfway"), .released = QStringLiteral("2000"), .index = 2},
        Ep{.id = QStringLiteral("undated2"), .name = QStringLiteral("Zebra"), .released = QStringLiteral("n/a"), .index = 5},
    };
}

// Gives three of the five episodes a record: done at 600 of 600, half at 300 of 600 and new at 0
// of 0. The two undated ones have none and so count as never played.
void storeEpisodeProgress()
{
    using Type = OfflineProgress::ProgressType;
    // This record comes first both in order of storing and by its id; the audiobook lookup in
    // predicateLooksUpTheStore() relies on it being the first one found for the item id.
    OfflineTest::makeProgress(QStringLiteral("p-done"), podcast, QStringLiteral("done"), Type::localSynced, 600, 600);
    OfflineTest::makeProgress(QStringLiteral("p-half"), podcast, QStringLiteral("half"), Type::localSynced, 300, 600);
    // Played a moment ago, not reported yet.
    OfflineTest::makeProgress(QStringLiteral("p-new"), podcast, QStringLiteral("new"), Type::localSynced, 0, 0);
}

} // namespace

// Qt Test runs the private slots as tests in order of declaration. Two kinds are special by name:
// init() runs before each test and each data row, and a slot ending in _data fills the rows for
// its namesake.
class EpisodeFilterSortMenuTest : public QObject {
    Q_OBJECT

    FilterSortTest::ScratchDefaults m_defaults;

private Q_SLOTS:
    void init()
    {
        // Store and defaults outlive a single test. Without the reset, the sort.all that
        // fullMenu() leaves under filter.pod/1 would still be there when filterOnlyMenu() expects
        // the unfinished filter.
        OfflineTest::clearStore();
        m_defaults.reset();
    }

    void storedSettingsRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text"); // stored under key; nothing stored when key is empty
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<SortOrder>("order");
        QTest::addColumn<bool>("ascending");

        // Each setting lives under its own prefix followed by the podcast's id, so podcasts don't
        // share settings.
        const QString filter = QStringLiteral("filter.") + podcast;
        const QString sort = QStringLiteral("sort.") + podcast;
        const QString ascending = QStringLiteral("ascending.") + podcast;
        // Unfinished, released and descending are what is read when nothing is stored. Each row
        // below stores one text and expects whatever it doesn't set to stay at these three values.
        QTest::newRow("nothing stored") << QString() << QString() << Filter::unfinished << SortOrder::released << false;
        // The stored texts of filters start with "sort." just as those of orders do, so the prefix
        // doesn't tell them apart. The full text has to be a known filter.
        QTest::newRow("all") << filter << "sort.all" << Filter::all << SortOrder::released << false;
        QTest::newRow("progress") << filter << "sort.progress" << Filter::progress << SortOrder::released << false;
        QTest::newRow("finished") << filter << "sort.finished" << Filter::finished << SortOrder::released << false;
        QTest::newRow("audiobook filter key") << filter << "filter.all" << Filter::unfinished << SortOrder::released << false;
        // A valid order, but stored as a filter: it is not accepted there and the filter falls
        // back to unfinished, while the order stays untouched.
        QTest::newRow("sort key as filter") << filter << "sort.name" << Filter::unfinished << SortOrder::released << false;
        QTest::newRow("name") << sort << "sort.name" << Filter::unfinished << SortOrder::name << false;
        QTest::newRow("index") << sort << "sort.index" << Filter::unfinished << SortOrder::index << false;
        QTest::newRow("duration") << sort << "sort.duration" << Filter::unfinished << SortOrder::duration << false;
        QTest::newRow("audiobook order key") << sort << "sort.added" << Filter::unfinished << SortOrder::released << false;
        // Here the key is given, so the empty text really is stored. It reads like an unknown
        // order, not as an error.
        QTest::newRow("empty order") << sort << "" << Filter::unfinished << SortOrder::released << false;
        QTest::newRow("ascending") << ascending << "true" << Filter::unfinished << SortOrder::released << true;
        // Another podcast's settings are not this one's.
        QTest::newRow("other podcast") << "filter.pod" << "sort.all" << Filter::unfinished << SortOrder::released << false;
        QTest::newRow("shared audiobook key") << "audiobooks.sort.ascending" << "true" << Filter::unfinished
                                              << SortOrder::released << false;
    }

    void storedSettingsRead()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(Filter, filter);
        QFETCH(SortOrder, order);
        QFETCH(bool, ascending);
        if (!key.isEmpty())
            m_defaults->setString(key, text);

        // The static readers and a menu are held to the same expectations, so the two ways of
        // reading can't drift apart.
        QCOMPARE(EpisodeFilterSortMenu::storedFilter(podcast, *m_defaults), filter);
        QCOMPARE(EpisodeFilterSortMenu::storedSortOrder(podcast, *m_defaults), order);
        QCOMPARE(EpisodeFilterSortMenu::storedAscending(podcast, *m_defaults), ascending);
        EpisodeFilterSortMenu menu(*m_defaults);
        // The id is part of each key, so the menu can only pick up the stored settings once it
        // knows its podcast.
        menu.setPodcastId(podcast);
        QCOMPARE(menu.filter(), filter);
        QCOMPARE(menu.sortOrder(), order);
        QCOMPARE(menu.ascending(), ascending);
    }

    void storedSettingsWrite()
    {
        // Three values that differ from the defaults, so a write that did nothing can't pass by
        // reading back a fallback.
        EpisodeFilterSortMenu::storeFilter(Filter::progress, podcast, *m_defaults);
        EpisodeFilterSortMenu::storeSortOrder(SortOrder::index, podcast, *m_defaults);
        EpisodeFilterSortMenu::storeAscending(true, podcast, *m_defaults);
        // Keys and texts are spelled out here instead of being built by the helpers. A changed
        // prefix or text would lose the settings already stored by users, and the round trip below
        // alone would not notice.
        QCOMPARE(m_defaults->string(QStringLiteral("filter.pod/1")), QStringLiteral("sort.progress"));
        QCOMPARE(m_defaults->string(QStringLiteral("sort.pod/1")), QStringLiteral("sort.index"));
        QCOMPARE(m_defaults->boolean(QStringLiteral("ascending.pod/1")), true);
        // Walks the menu's own lists, so a filter or order added there is checked for a text that
        // reads back to the same value.
        for (const Filter filter : EpisodeFilterSortMenu::filters)
            QCOMPARE(EpisodeFilterSortMenu::filterFromKey(EpisodeFilterSortMenu::key(filter)), filter);
        for (const SortOrder order : EpisodeFilterSortMenu::sortOrders)
            QCOMPARE(EpisodeFilterSortMenu::sortOrderFromKey(EpisodeFilterSortMenu::key(order)), order);
    }

    void predicate_data()
    {
        // One column for each filter but all, which predicate() checks itself. Unfinished and
        // finished are opposites in each row; in progress is a separate question, as the row
        // "never played" shows by being unfinished without being in progress.
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("inProgress");
        QTest::addColumn<bool>("unfinished");
        QTest::addColumn<bool>("finished");

        QTest::newRow("never played") << false << 0.0 << 0.0 << false << true << false;
        // A known duration makes the difference: a record at 0 with 600 seconds is a started
        // episode, while the same progress without a duration further down is not.
        QTest::newRow("at 0") << true << 600.0 << 0.0 << true << true << false;
        QTest::newRow("at 0.5") << true << 600.0 << 0.5 << true << true << false;
        // The boundary belongs to finished: 1.0 is already no longer in progress.
        QTest::newRow("at exactly 1") << true << 600.0 << 1.0 << false << false << true;
        QTest::newRow("past 1") << true << 600.0 << 1.5 << false << false << true;
        // Neither below 1 nor at or above it.
        QTest::newRow("not a number") << true << 600.0 << notANumber << true << false << true;
        // Made at the first playback, before any report: no data yet.
        QTest::newRow("no duration yet") << true << 0.0 << 0.0 << false << true << false;
        // An infinite duration is no more use than 0, so the record counts as one without data:
        // unfinished, but not in progress.
        QTest::newRow("duration infinite") << true << std::numeric_limits<double>::infinity() << 0.0 << false << true << false;
        // Marked finished without ever being played: the mark stands.
        QTest::newRow("finished mark without duration") << true << 0.0 << 1.0 << false << false << true;
    }

    void predicate()
    {
        QFETCH(bool, hasRecord);
        QFETCH(double, duration);
        QFETCH(double, progress);
        QFETCH(bool, inProgress);
        QFETCH(bool, unfinished);
        QFETCH(bool, finished);
        // Built in memory only. This overload of matches() is handed the record and needs nothing
        // in the store.
        const OfflineProgress record(QStringLiteral("p"), podcast, QStringLiteral("ep"), duration, 0, progress,
                                     QDateTime(), QDateTime(), OfflineProgress::ProgressType::localSynced);
        // A null record is how the predicate is told that the item was never played.
        const OfflineProgress *given = hasRecord ? &record : nullptr;
        // Must hold in each row, for the null record and the progress that is not a number too.
        QVERIFY(EpisodeFilterSortMenu::matches(given, Filter::all));
        QCOMPARE(EpisodeFilterSortMenu::matches(given, Filter::progress), inProgress);
        QCOMPARE(EpisodeFilterSortMenu::matches(given, Filter::unfinished), unfinished);
        QCOMPARE(EpisodeFilterSortMenu::matches(given, Filter::finished), finished);
    }

    void predicateLooksUpTheStore()
    {
        storeEpisodeProgress();
        // An episode by its episode id, any other item by its item id (here the podcast's).
        const EpisodePtr half = Ep{.id = QStringLiteral("half")};
        // Given an item instead of a record, matches() finds the progress in the store itself. 300
        // of 600 is 0.5, so the episode is in progress.
        QVERIFY(EpisodeFilterSortMenu::matches(*half, Filter::progress));
        const EpisodePtr unknown = Ep{.id = QStringLiteral("unknown")};
        // No record is found for this id, which has to give the same answers as the null record in
        // predicate().
        QVERIFY(!EpisodeFilterSortMenu::matches(*unknown, Filter::progress));
        QVERIFY(EpisodeFilterSortMenu::matches(*unknown, Filter::unfinished));
        // The book carries the podcast's id, so looking it up by item id meets the records of that
        // podcast's episodes.
        const AudiobookPtr book = std::make_shared<Audiobook>(
            podcast, QStringLiteral("lib"), QStringLiteral("Book"), std::nullopt, std::nullopt, std::nullopt, QStringList{},
            QDateTime(), std::nullopt, 0, 1.0, std::nullopt, Audiobook::ReducedSeries{}, false, false);
        QVERIFY(EpisodeFilterSortMenu::matches(*book, Filter::finished)); // the first record of the item id: "done"
    }

    void comparator_data()
    {
        // aFirst is the answer for (a, b) and bFirst for (b, a). Both false means a tie; both true
        // would be no valid order for sorting. The EpisodePtr columns need the metatype declared
        // at the top.
        QTest::addColumn<SortOrder>("order");
        QTest::addColumn<EpisodePtr>("a");
        QTest::addColumn<EpisodePtr>("b");
        QTest::addColumn<bool>("aFirst");
        QTest::addColumn<bool>("bFirst");

        // The return type is spelled out so that the Ep is converted inside the lambda: a data row
        // takes only the exact type of its column.
        auto named = [](const char *name) -> EpisodePtr { return Ep{.name = QString::fromUtf8(name)}; };
        // Capital letters come before small ones by code: Z is U+005A, a is U+0061.
        QTest::newRow("name keeps case") << SortOrder::name << named("Zebra") << named("apple") << true << false;
        // S comes before T, so "Start" is first. If the article were dropped, "End" would be
        // compared and the result would turn round.
        QTest::newRow("name keeps articles") << SortOrder::name << named("The End") << named("Start") << false << true;
        QTest::newRow("name equal") << SortOrder::name << named("Same") << named("Same") << false << false;
        // One é is a single character, the other an e with a combining accent. They are
        // canonically equivalent, so neither may come first.
        QTest::newRow("name composed equals decomposed") << SortOrder::name << named("Caf\u00e9") << named("Cafe\u0301") << false << false;
        // U+FF21 is below U+1F600 as a scalar value. In UTF-16 the emoji starts with the surrogate
        // D83D, which is below FF21, so comparing code units would give the opposite order.
        QTest::newRow("name by scalar value") << SortOrder::name << named("\uff21") << named("\U0001F600") << true << false;
        QTest::newRow("prefix first") << SortOrder::name << named("Tale") << named("Tale 2") << true << false;

        auto indexed = [](int index) -> EpisodePtr { return Ep{.index = index}; };
        // Compared as numbers; as text, "10" would come before "2".
        QTest::newRow("index") << SortOrder::index << indexed(2) << indexed(10) << true << false;
        QTest::newRow("index equal") << SortOrder::index << indexed(3) << indexed(3) << false << false;

        auto released = [](std::optional<QString> text) -> EpisodePtr { return Ep{.released = std::move(text)}; };
        // As text "999" would come after "2005", since 9 is above 2. Read as numbers counted from
        // the epoch, 999 is the earlier one.
        QTest::newRow("released as a date, not text") << SortOrder::released << released(QStringLiteral("999"))
                                                      << released(QStringLiteral("2005")) << true << false;
        QTest::newRow("undated is the epoch") << SortOrder::released << released(std::nullopt)
                                              << released(QStringLiteral("1")) << true << false;
        // With the row before it, this pins an undated episode to the epoch itself rather than to
        // either end of the list: -1000, undated, 1.
        QTest::newRow("undated after a date before the epoch") << SortOrder::released << released(std::nullopt)
                                                               << released(QStringLiteral("-1000")) << false << true;
        QTest::newRow("undated equals the epoch") << SortOrder::released << released(std::nullopt)
                                                  << released(QStringLiteral("0")) << false << false;
        // A text that can't be read ties with a missing one, so both kinds end up at the same
        // place in a list.
        QTest::newRow("unreadable is undated") << SortOrder::released << released(QStringLiteral("soon"))
                                               << released(std::nullopt) << false << false;

        auto lasting = [](double duration) -> EpisodePtr { return Ep{.duration = duration}; };
        QTest::newRow("duration") << SortOrder::duration << lasting(10) << lasting(20) << true << false;
        // Needs a rule of its own. With a plain less-than, a duration that is not a number would
        // tie with both 5 and 20 although 5 is below 20, and sorting requires ties to be
        // consistent.
        QTest::newRow("duration not a number last") << SortOrder::duration << lasting(notANumber) << lasting(5) << false << true;
        QTest::newRow("durations not a number equal") << SortOrder::duration << lasting(notANumber) << lasting(notANumber) << false << false;
    }

    void comparator()
    {
        QFETCH(SortOrder, order);
        QFETCH(EpisodePtr, a);
        QFETCH(EpisodePtr, b);
        QFETCH(bool, aFirst);
        QFETCH(bool, bFirst);
        // Asked both ways, since a single false can't tell "b is first" from a tie.
        QCOMPARE(EpisodeFilterSortMenu::comesBefore(*a, *b, order), aFirst);
        QCOMPARE(EpisodeFilterSortMenu::comesBefore(*b, *a, order), bFirst);
    }

    void pipeline_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<SortOrder>("order");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");

        // Released: new 3000, half 2000, done 1000, undated1 and undated2 at the epoch.
        QTest::newRow("what nothing stored shows: unfinished, newest first")
            << Filter::unfinished << SortOrder::released << false << QStringList{"new", "half", "undated2", "undated1"};
        // Sorting ascending is stable: the two undated episodes tie at the epoch and keep the
        // order they have in episodes().
        QTest::newRow("all released ascending, undated first in input order")
            << Filter::all << SortOrder::released << true << QStringList{"undated1", "undated2", "done", "half", "new"};
        // Descending is the ascending result turned round, ties included. Ascending gives done 1,
        // undated1 2, half 2, new 4, undated2 5; reversed, half comes before undated1. A stable
        // sort with the comparison swapped would leave undated1 ahead.
        QTest::newRow("index descending, ties reversed")
            << Filter::all << SortOrder::index << false << QStringList{"undated2", "new", "half", "undated1", "done"};
        // The names in this order are Finished one, Halfway, Newest, Zebra, bonus: the small b
        // comes after each capital.
        QTest::newRow("name ascending, case-sensitive")
            << Filter::all << SortOrder::name << true << QStringList{"done", "half", "new", "undated2", "undated1"};
        // new does have a record, but its duration is 0, so it counts as without data, as in the
        // predicate rows.
        QTest::newRow("in progress, the unreported start left out")
            << Filter::progress << SortOrder::released << false << QStringList{"half"};
        QTest::newRow("finished") << Filter::finished << SortOrder::duration << true << QStringList{"done"};
    }

    void pipeline()
    {
        QFETCH(Filter, filter);
        QFETCH(SortOrder, order);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        // Has to come before filterSort(), which gets only the episodes and takes their progress
        // from the store.
        storeEpisodeProgress();
        QCOMPARE(ids(EpisodeFilterSortMenu::filterSort(episodes(), filter, order, ascending)), expected);
        // An empty list stays empty under each combination, even with progress records in the
        // store.
        QVERIFY(EpisodeFilterSortMenu::filterSort({}, filter, order, ascending).isEmpty());
    }

    void fullMenu()
    {
        EpisodeFilterSortMenu menu(*m_defaults);
        menu.setPodcastId(podcast);
        QCOMPARE(menu.labelKey(), QStringLiteral("filterSort"));
        QCOMPARE(menu.labelSymbol(), QStringLiteral("arrow.up.arrow.down.circle.fill"));
        // The position in this list is what trigger() takes, and dividers count: filters are 0 to
        // 3, orders 5 to 8, the direction 10, with dividers at 4 and 9. Adding or moving an entry
        // shifts the numbers used below.
        QCOMPARE(describe(menu.entries()), QStringList({
                                               "option sort.all off",
                                               "option sort.progress off",
                                               "option sort.unfinished checkmark on",
                                               "option sort.finished off",
                                               "divider off",
                                               "option sort.name off",
                                               "option sort.index off",
                                               "option sort.released checkmark on",
                                               "option sort.duration off",
                                               "divider off",
                                               "option sort.ascending off",
                                           }));

        // Created after setPodcastId(), so that only the signals of the triggers are counted.
        QSignalSpy changed(&menu, &EpisodeFilterSortMenu::changed);
        menu.trigger(0);  // all
        menu.trigger(6);  // index
        menu.trigger(10); // ascending
        menu.trigger(4);  // a divider: nothing
        QCOMPARE(changed.count(), 3);
        QCOMPARE(m_defaults->string(QStringLiteral("filter.pod/1")), QStringLiteral("sort.all"));
        QCOMPARE(m_defaults->string(QStringLiteral("sort.pod/1")), QStringLiteral("sort.index"));
        QCOMPARE(m_defaults->boolean(QStringLiteral("ascending.pod/1")), true);
        // With everything shown, by index and ascending: 1, 2, 2, 4, 5. undated1 precedes half
        // because it does so in the input. The menu's own filterSort() uses the choices just made.
        QCOMPARE(ids(menu.filterSort(episodes())), QStringList({"done", "undated1", "half", "new", "undated2"}));

        // The same choice again is stored again and changes nothing visible.
        QSignalSpy writes(m_defaults.get(), &Platform::UserDefaults::changed);
        // Two signals are watched apart: the defaults report the repeated write, the menu's own
        // count stays at 3.
        menu.trigger(6);
        QCOMPARE(writes.count(), 1);
        QCOMPARE(changed.count(), 3);
    }

    void filterOnlyMenu()
    {
        // An order other than the default is stored first, so the checks at the end can tell a
        // setting left alone from one overwritten or ignored.
        m_defaults->setString(QStringLiteral("sort.pod/1"), QStringLiteral("sort.name"));
        EpisodeFilterSortMenu menu(*m_defaults);
        menu.setEnableSort(false);
        menu.setPodcastId(podcast);
        // Without sorting, the label names the current filter, so it has to follow each choice;
        // the full menu has a fixed label instead.
        QCOMPARE(menu.labelKey(), QStringLiteral("sort.unfinished"));
        // Compared with the translation rather than a fixed word, so it holds in any language.
        // qtTrId() gives back the id when there is no translation.
        QCOMPARE(menu.labelText(), qtTrId("sort.unfinished"));
        QCOMPARE(menu.labelSymbol(), QStringLiteral("chevron.down"));
        // The orders, the direction and both dividers are gone, while the filters keep positions 0
        // to 3, so finished is 3 in either form.
        QCOMPARE(describe(menu.entries()), QStringList({
                                               "option sort.all off",
                                               "option sort.progress off",
                                               "option sort.unfinished checkmark on",
                                               "option sort.finished off",
                                           }));
        menu.trigger(3);
        QCOMPARE(menu.labelKey(), QStringLiteral("sort.finished"));
        QCOMPARE(m_defaults->string(QStringLiteral("filter.pod/1")), QStringLiteral("sort.finished"));

        // Nothing is ever written for the order or the direction from this form.
        menu.chooseSortOrder(SortOrder::duration);
        // The direction was never stored, so this call would be seen below as a new key.
        menu.toggleAscending();
        QCOMPARE(m_defaults->string(QStringLiteral("sort.pod/1")), QStringLiteral("sort.name"));
        // Asks for the key itself, because reading the value would give false both for a missing
        // key and for a stored false.
        QVERIFY(!m_defaults->contains(QStringLiteral("ascending.pod/1")));
        // The page still lists in its stored order.
        QCOMPARE(menu.sortOrder(), SortOrder::name);
    }

    void reloadTakesWhatAnotherScreenStored()
    {
        // Two menus on the same defaults and podcast, one without sorting and one with it. Each
        // keeps its own copy of the settings it has read.
        EpisodeFilterSortMenu page(*m_defaults);
        page.setEnableSort(false);
        page.setPodcastId(podcast);
        EpisodeFilterSortMenu allEpisodes(*m_defaults);
        allEpisodes.setPodcastId(podcast);
        allEpisodes.chooseSortOrder(SortOrder::duration);
        QCOMPARE(page.sortOrder(), SortOrder::released); // seen only at the next read

        QSignalSpy changed(&page, &EpisodeFilterSortMenu::changed);
        // The first reload finds the order changed from released to duration and signals it. The
        // second finds nothing new and must stay silent, which is why the count ends at 1.
        page.reloadStored();
        QCOMPARE(page.sortOrder(), SortOrder::duration);
        page.reloadStored();
        QCOMPARE(changed.count(), 1);
    }
};

// Runs with a QCoreApplication only, so the tests need no display; anything that requires a GUI
// application can't be tested here.
QTEST_GUILESS_MAIN(EpisodeFilterSortMenuTest)
#include "tst_episodefiltersortmenu.moc"
