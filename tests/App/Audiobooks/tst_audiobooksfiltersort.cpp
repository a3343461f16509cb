// The audiobook display, filter and sort choices: what the stored settings read as, the progress
// filter, the orders, the filter-sort pipeline over the real store, and the menu as data.

#include "App/Audiobooks/AudiobooksFilterSort.h"
#include "App/Components/FilterSortTestSupport.h"
#include "Offline/OfflineTestSupport.h"
#include "Platform/UserDefaults.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <limits>

using App::AudiobooksFilterSort;
using DisplayType = AudiobooksFilterSort::DisplayType;
using Filter = AudiobooksFilterSort::Filter;
using SortOrder = AudiobooksFilterSort::SortOrder;

// Makes the pointer usable as a test data column. It has to stand at global scope and before the
// first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(AudiobookPtr)

using FilterSortTest::describe;
using FilterSortTest::ids;

namespace {

// NaN is neither less than, equal to nor greater than any number, itself included, so filter and
// sort code built on plain comparisons needs a rule of its own for it.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// An audiobook with only the fields a test sets.
struct Book {
    // The rows set fields by designated initializers, which C++ accepts only in declaration order:
    // reordering these members breaks rows that set several of them.
    QString id = QStringLiteral("book");
    QString name = QStringLiteral("Book");
    std::optional<QString> author = std::nullopt;
    std::optional<QString> released = std::nullopt;
    double duration = 3600;
    qint64 addedAt = 0;
    Audiobook::ReducedSeries series = {};

    // Lets a Book stand wherever an AudiobookPtr is expected, such as in a list or a lambda's
    // return. Each conversion builds a new Audiobook, so two conversions of one Book share the id
    // but not the object.
    operator AudiobookPtr() const
    {
        return std::make_shared<Audiobook>(id, QStringLiteral("lib"), name, author, std::nullopt, std::nullopt,
                                           QStringList{}, OfflineTest::at(addedAt), released, 0, duration,
                                           std::nullopt, series, false, false);
    }
};



// Finds an entry by its key so that the tests need not fix its position. A missing key gives -1,
// which trigger() ignores, so the mistake shows up as a missing change signal.
int entryIndex(const QVariantList &entries, const QString &key)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).toMap().value(QStringLiteral("key")) == key)
            return i;
    }
    return -1;
}

// The library the pipeline tests run over, in the server's order, with local progress for some.
QList<AudiobookPtr> library()
{
    // same1 and same2 have names that differ only in case, so they tie in name order and reveal
    // whether ties keep their input order. Three of the five have an author, two of them the same
    // one.
    return {
        Book{.id = QStringLiteral("quiet"), .name = QStringLiteral("The Quiet Hills"), .author = QStringLiteral("Mara Quill")},
        Book{.id = QStringLiteral("same1"), .name = QStringLiteral("Same Name")},
        Book{.id = QStringLiteral("road"), .name = QStringLiteral("A Long Road"), .author = QStringLiteral("Ada Writer")},
        Book{.id = QStringLiteral("same2"), .name = QStringLiteral("same name"), .author = QStringLiteral("Ada Writer")},
        Book{.id = QStringLiteral("door"), .name = QStringLiteral("An Open Door")},
    };
}

// Adds records to whatever the store holds, under item ids that match library(). It relies on
// init() having emptied the store before.
void storeLibraryProgress()
{
    using Type = OfflineProgress::ProgressType;
    // quiet finished, road half-way, door only just started (no report yet); same1/same2 never played.
    OfflineTest::makeProgress(QStringLiteral("p-quiet"), QStringLiteral("quiet"), std::nullopt, Type::localSynced, 120, 120);
    OfflineTest::makeProgress(QStringLiteral("p-road"), QStringLiteral("road"), std::nullopt, Type::localSynced, 60, 120);
    // The duration of 0 is what marks a record without data; the filter must still count this
    // audiobook as unfinished.
    OfflineTest::makeProgress(QStringLiteral("p-door"), QStringLiteral("door"), std::nullopt, Type::localSynced, 0, 0);
}

} // namespace

class AudiobooksFilterSortTest : public QObject {
    Q_OBJECT

    FilterSortTest::ScratchDefaults m_defaults;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so neither
    // progress records nor stored choices carry over from one row to the next.
    void init()
    {
        OfflineTest::clearStore();
        m_defaults.reset();
    }

    // Each row stores at most one of the four keys. The other three columns therefore check the
    // fallbacks at the same time: list, all, name and not ascending.
    void storedSettingsRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text"); // stored under key; nothing stored when key is empty
        QTest::addColumn<DisplayType>("display");
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<SortOrder>("sort");
        QTest::addColumn<bool>("ascending");

        const QString display = QStringLiteral("audiobooks.display");
        const QString filter = QStringLiteral("audiobooks.filter");
        const QString sort = QStringLiteral("audiobooks.sort");
        const QString ascending = QStringLiteral("audiobooks.sort.ascending");
        // With nothing stored the direction is descending, so the name order starts out from Z to
        // A.
        QTest::newRow("nothing stored") << QString() << QString() << DisplayType::list << Filter::all << SortOrder::name << false;
        QTest::newRow("grid") << display << "grid" << DisplayType::grid << Filter::all << SortOrder::name << false;
        QTest::newRow("list") << display << "list" << DisplayType::list << Filter::all << SortOrder::name << false;
        // Stored texts are matched with their case; a near miss falls back to the default like an
        // unknown word does.
        QTest::newRow("Grid is not grid") << display << "Grid" << DisplayType::list << Filter::all << SortOrder::name << false;
        QTest::newRow("other display") << display << "table" << DisplayType::list << Filter::all << SortOrder::name << false;
        QTest::newRow("finished") << filter << "filter.finished" << DisplayType::list << Filter::finished << SortOrder::name << false;
        QTest::newRow("unfinished") << filter << "filter.unfinished" << DisplayType::list << Filter::unfinished << SortOrder::name << false;
        // A key valid for one setting means nothing to another: the name order's key stored as a
        // filter reads as no filter at all.
        QTest::newRow("sort key as filter") << filter << "sort.name" << DisplayType::list << Filter::all << SortOrder::name << false;
        QTest::newRow("episode filter key") << filter << "sort.finished" << DisplayType::list << Filter::all << SortOrder::name << false;
        QTest::newRow("empty filter") << filter << "" << DisplayType::list << Filter::all << SortOrder::name << false;
        // The series order is stored under this metadata path and not in the sort.* pattern of the
        // other orders. The row for sort.series below pins that the regular-looking key is not
        // accepted.
        QTest::newRow("series") << sort << "item.media.metadata.seriesName" << DisplayType::list << Filter::all << SortOrder::series << false;
        QTest::newRow("duration") << sort << "sort.duration" << DisplayType::list << Filter::all << SortOrder::duration << false;
        QTest::newRow("added") << sort << "sort.added" << DisplayType::list << Filter::all << SortOrder::added << false;
        QTest::newRow("sort.series is no key") << sort << "sort.series" << DisplayType::list << Filter::all << SortOrder::name << false;
        QTest::newRow("episode order key") << sort << "sort.index" << DisplayType::list << Filter::all << SortOrder::name << false;
        // The direction is written as text here but read as a boolean: "true" gives ascending,
        // while "false" and a word that is neither give descending.
        QTest::newRow("ascending") << ascending << "true" << DisplayType::list << Filter::all << SortOrder::name << true;
        QTest::newRow("descending") << ascending << "false" << DisplayType::list << Filter::all << SortOrder::name << false;
        QTest::newRow("ascending garbage") << ascending << "maybe" << DisplayType::list << Filter::all << SortOrder::name << false;
    }

    void storedSettingsRead()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(DisplayType, display);
        QFETCH(Filter, filter);
        QFETCH(SortOrder, sort);
        QFETCH(bool, ascending);
        // An empty key is the mark for a row that stores nothing, so it must not reach the
        // defaults as a key.
        if (!key.isEmpty())
            m_defaults->setString(key, text);

        // All four readers run for each row, so a bad value under one key is also shown not to
        // disturb the other three settings.
        QCOMPARE(AudiobooksFilterSort::storedDisplayType(*m_defaults), display);
        QCOMPARE(AudiobooksFilterSort::storedFilter(*m_defaults), filter);
        QCOMPARE(AudiobooksFilterSort::storedSortOrder(*m_defaults), sort);
        QCOMPARE(AudiobooksFilterSort::storedAscending(*m_defaults), ascending);
        // A screen's choices start from the same values.
        const AudiobooksFilterSort choices(*m_defaults);
        // The constructor has to apply the same fallbacks as the static readers; if the two
        // drifted apart, a screen would open with other choices than the stored ones.
        QCOMPARE(choices.display(), display);
        QCOMPARE(choices.filter(), filter);
        QCOMPARE(choices.sort(), sort);
        QCOMPARE(choices.ascending(), ascending);
    }

    // Runs over the class's own lists of cases, so a case added to a list is covered at once. A
    // text that cannot be read back would turn a saved choice into the default at the next start.
    void caseTextsRoundTrip()
    {
        for (const DisplayType display : AudiobooksFilterSort::displayTypes)
            QCOMPARE(AudiobooksFilterSort::displayTypeFromRawValue(AudiobooksFilterSort::rawValue(display)), display);
        for (const Filter filter : AudiobooksFilterSort::filters)
            QCOMPARE(AudiobooksFilterSort::filterFromKey(AudiobooksFilterSort::key(filter)), filter);
        for (const SortOrder order : AudiobooksFilterSort::sortOrders)
            QCOMPARE(AudiobooksFilterSort::sortOrderFromKey(AudiobooksFilterSort::key(order)), order);
        // The key lookup itself reports an unknown text as no value; falling back to a default is
        // left to the stored... readers checked above.
        QCOMPARE(AudiobooksFilterSort::filterFromKey(QStringLiteral("Filter.all")), std::nullopt);
    }

    // Finished and unfinished have a column each because one is not simply the opposite of the
    // other: a progress that is not a number, with a valid duration, matches neither.
    void predicate_data()
    {
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("unfinished");

        QTest::newRow("never played") << false << 0.0 << 0.0 << false << true;
        QTest::newRow("at 0") << true << 100.0 << 0.0 << false << true;
        // The limit is exactly 1 with no rounding up, so 0.99 is still unfinished.
        QTest::newRow("at 0.99") << true << 100.0 << 0.99 << false << true;
        QTest::newRow("at exactly 1") << true << 100.0 << 1.0 << true << false;
        QTest::newRow("past 1") << true << 100.0 << 1.2 << true << false;
        // NaN is neither at least 1 nor below 1, so this audiobook shows up only under the filter
        // for all.
        QTest::newRow("not a number") << true << 100.0 << notANumber << false << false;
        // Made at the first playback, before any report: no data yet.
        QTest::newRow("no duration yet") << true << 0.0 << 0.0 << false << true;
        // Without a duration the record counts as never played, so a progress that is not a number
        // no longer hides the audiobook from the unfinished ones.
        QTest::newRow("no duration, not a number") << true << 0.0 << notANumber << false << true;
        // A duration that is not a number is treated like a missing one: the 0.5 beside it plays
        // no part.
        QTest::newRow("duration not a number") << true << notANumber << 0.5 << false << true;
        // Marked finished without ever being played: the mark stands.
        QTest::newRow("finished mark without duration") << true << 0.0 << 1.0 << true << false;
    }

    void predicate()
    {
        QFETCH(bool, hasRecord);
        QFETCH(double, duration);
        QFETCH(double, progress);
        QFETCH(bool, finished);
        QFETCH(bool, unfinished);
        // The 0 between duration and progress is the same in each row, so the outcome turns on
        // duration and progress alone.
        const OfflineProgress record(QStringLiteral("p"), QStringLiteral("book"), std::nullopt, duration, 0, progress,
                                     QDateTime(), QDateTime(), OfflineProgress::ProgressType::localSynced);
        // A null record stands for an audiobook that was never played, and matches() has to accept
        // it.
        const OfflineProgress *given = hasRecord ? &record : nullptr;
        // The filter for all lets everything through, the NaN rows included.
        QVERIFY(AudiobooksFilterSort::matches(given, Filter::all));
        QCOMPARE(AudiobooksFilterSort::matches(given, Filter::finished), finished);
        QCOMPARE(AudiobooksFilterSort::matches(given, Filter::unfinished), unfinished);
    }

    void predicateLooksUpTheStore()
    {
        storeLibraryProgress();
        // Only the id agrees with the stored record; name and author are the struct's defaults.
        // The match therefore proves that progress is looked up by item id.
        const AudiobookPtr quiet = Book{.id = QStringLiteral("quiet")};
        const AudiobookPtr unknown = Book{.id = QStringLiteral("unknown")};
        QVERIFY(AudiobooksFilterSort::matches(*quiet, Filter::finished));
        QVERIFY(!AudiobooksFilterSort::matches(*quiet, Filter::unfinished));
        // No record exists for this id, which has to count as unfinished and not as a failed
        // lookup.
        QVERIFY(AudiobooksFilterSort::matches(*unknown, Filter::unfinished));
        QVERIFY(!AudiobooksFilterSort::matches(*unknown, Filter::finished));
    }

    // Each row gives the answer for both directions. Two times false means the pair is equal, so a
    // stable sort keeps its input order; two times true would be no valid order at all.
    void comparator_data()
    {
        QTest::addColumn<SortOrder>("order");
        QTest::addColumn<AudiobookPtr>("a");
        QTest::addColumn<AudiobookPtr>("b");
        QTest::addColumn<bool>("aFirst");
        QTest::addColumn<bool>("bFirst");

        auto named = [](const char *name) -> AudiobookPtr { return Book{.name = QString::fromUtf8(name)}; };
        QTest::newRow("name ignores case") << SortOrder::name << named("apple") << named("Banana") << true << false;
        // Compared as "quiet hills" against "sunrise". With the article kept, "the quiet hills"
        // would come after "sunrise" and the row would fail.
        QTest::newRow("name drops The") << SortOrder::name << named("The Quiet Hills") << named("Sunrise") << true << false;
        QTest::newRow("name drops A") << SortOrder::name << named("A Long Road") << named("Mountain") << true << false;
        // "an open door" comes before "mountain"; were An dropped too, "open door" would come
        // after it.
        QTest::newRow("name keeps An") << SortOrder::name << named("An Open Door") << named("Mountain") << true << false;
        // The articles go one after the other: "A The Test" loses A, then The, and leaves "test",
        // equal to the other name. Dropping The first and A second would stop at "the test".
        QTest::newRow("name drops A then The") << SortOrder::name << named("A The Test") << named("test") << false << false;
        QTest::newRow("name equal") << SortOrder::name << named("Same") << named("same") << false << false;
        // The same letter written as one code point and as e with a combining accent. Without
        // normalisation the two would sort as different names.
        QTest::newRow("name composed equals decomposed") << SortOrder::name << named("Caf\u00e9") << named("Cafe\u0301") << false << false;
        // By scalar value U+FF21 comes before U+1F600, though its first UTF-16 unit is larger.
        QTest::newRow("name by scalar value") << SortOrder::name << named("\uff21") << named("\U0001F600") << true << false;

        using Series = Audiobook::ReducedSeries;
        auto inSeries = [](std::optional<QString> name, std::optional<QString> seriesName) -> AudiobookPtr {
            return Book{.series = Series{QStringLiteral("s"), std::move(name), std::move(seriesName)}};
        };
        // By series name Alpha would come before Beta. The text has precedence when there is one,
        // so "Zeta #1" is compared with "Beta" and the second audiobook goes first.
        QTest::newRow("series text before series name") << SortOrder::series << inSeries(QStringLiteral("Alpha"), QStringLiteral("Zeta #1"))
                                                        << inSeries(QStringLiteral("Beta"), std::nullopt) << false << true;
        QTest::newRow("series name without text") << SortOrder::series << inSeries(QStringLiteral("Alpha"), std::nullopt)
                                                  << inSeries(std::nullopt, QStringLiteral("Beta")) << true << false;
        // A missing series sorts to the front, the reverse of a missing author or release text,
        // which goes to the end.
        QTest::newRow("no series first") << SortOrder::series << AudiobookPtr(Book{}) << inSeries(QStringLiteral("A"), std::nullopt)
                                         << true << false;
        // Unlike names, series texts are not case-folded: capital C comes before small b by code
        // point.
        QTest::newRow("series keeps case") << SortOrder::series << inSeries(std::nullopt, QStringLiteral("b"))
                                           << inSeries(std::nullopt, QStringLiteral("C")) << false << true;

        auto by = [](std::optional<QString> author) -> AudiobookPtr { return Book{.author = std::move(author)}; };
        // Absent authors go last in ascending order. Two absent ones are equal, as the next row
        // checks; putting either before the other both ways would break the sort's contract.
        QTest::newRow("author absent last") << SortOrder::author << by(std::nullopt) << by(QStringLiteral("Zed")) << false << true;
        QTest::newRow("authors absent equal") << SortOrder::author << by(std::nullopt) << by(std::nullopt) << false << false;
        QTest::newRow("author keeps case") << SortOrder::author << by(QStringLiteral("Zed")) << by(QStringLiteral("adam")) << true << false;

        auto released = [](std::optional<QString> text) -> AudiobookPtr { return Book{.released = std::move(text)}; };
        // The release is compared as text, character by character: "2005" comes before "999"
        // because 2 is below 9, though as a number it is larger.
        QTest::newRow("released as text") << SortOrder::released << released(QStringLiteral("999")) << released(QStringLiteral("2005"))
                                          << false << true;
        QTest::newRow("released absent last") << SortOrder::released << released(std::nullopt) << released(QStringLiteral("1999"))
                                              << false << true;

        auto added = [](qint64 at) -> AudiobookPtr { return Book{.addedAt = at}; };
        QTest::newRow("added earlier first") << SortOrder::added << added(1000) << added(2000) << true << false;
        QTest::newRow("added equal") << SortOrder::added << added(1000) << added(1000) << false << false;

        auto lasting = [](double duration) -> AudiobookPtr { return Book{.duration = duration}; };
        QTest::newRow("duration") << SortOrder::duration << lasting(10) << lasting(20) << true << false;
        // A plain less-than would make NaN equal to 5 and to 10 while 5 still precedes 10. Such an
        // inconsistent order is undefined behaviour in the standard sorts, hence the fixed place
        // after the numbers.
        QTest::newRow("duration not a number last") << SortOrder::duration << lasting(notANumber) << lasting(5) << false << true;
        QTest::newRow("durations not a number equal") << SortOrder::duration << lasting(notANumber) << lasting(notANumber) << false << false;
        QTest::newRow("duration infinite") << SortOrder::duration << lasting(std::numeric_limits<double>::infinity())
                                           << lasting(5) << false << true;
    }

    void comparator()
    {
        QFETCH(SortOrder, order);
        QFETCH(AudiobookPtr, a);
        QFETCH(AudiobookPtr, b);
        QFETCH(bool, aFirst);
        QFETCH(bool, bFirst);
        QCOMPARE(AudiobooksFilterSort::comesBefore(*a, *b, order), aFirst);
        // Asking again with the arguments swapped tells equal from greater, which the first answer
        // alone cannot.
        QCOMPARE(AudiobooksFilterSort::comesBefore(*b, *a, order), bFirst);
    }

    void notANumberSortsConsistently()
    {
        // Durations that are not numbers must not upset the sort: numbers in order, then the rest
        // in input order, whatever the input order.
        QList<AudiobookPtr> books{Book{.id = QStringLiteral("n1"), .duration = notANumber}, Book{.id = QStringLiteral("30"), .duration = 30},
                                  Book{.id = QStringLiteral("n2"), .duration = notANumber}, Book{.id = QStringLiteral("10"), .duration = 10},
                                  Book{.id = QStringLiteral("20"), .duration = 20}};
        // Sorts the list in place, and n1 stays ahead of n2 because equal elements keep their
        // input order.
        AudiobooksFilterSort::sortAudiobooks(books, SortOrder::duration);
        QCOMPARE(ids(books), QStringList({"10", "20", "30", "n1", "n2"}));
    }

    // The filter runs over library() with the records of storeLibraryProgress(): quiet is
    // finished, and the other four count as unfinished.
    void pipeline_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<SortOrder>("order");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");

        // Sort names: quiet hills, same name, long road, same name, an open door.
        QTest::newRow("what nothing stored shows: Z to A") << Filter::all << SortOrder::name << false
                                                           << QStringList{"same2", "same1", "quiet", "road", "door"};
        // The sort keys are "an open door", "long road", "quiet hills" and twice "same name".
        // Descending is this list read backwards, ties included, which is why same2 leads same1 in
        // the row above.
        QTest::newRow("name ascending, ties in input order") << Filter::all << SortOrder::name << true
                                                             << QStringList{"door", "road", "quiet", "same1", "same2"};
        // Ada Writer has road and same2, in library order, then comes Mara Quill with quiet; same1
        // and door have no author and close the list.
        QTest::newRow("author ascending, absent last in input order") << Filter::all << SortOrder::author << true
                                                                      << QStringList{"road", "same2", "quiet", "same1", "door"};
        // The whole ascending result is turned round, so absent authors come first here. Sorting
        // with a reversed comparison instead would keep ties in input order and give same1 before
        // door.
        QTest::newRow("author descending, absent first reversed") << Filter::all << SortOrder::author << false
                                                                  << QStringList{"door", "same1", "quiet", "same2", "road"};
        // quiet drops out at 120 of 120 s. door stays although its record has 0 of 0 s, a quotient
        // that would be NaN if computed.
        QTest::newRow("unfinished, the unreported start included") << Filter::unfinished << SortOrder::name << true
                                                                   << QStringList{"door", "road", "same1", "same2"};
        QTest::newRow("finished") << Filter::finished << SortOrder::name << false << QStringList{"quiet"};
    }

    void pipeline()
    {
        QFETCH(Filter, filter);
        QFETCH(SortOrder, order);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        // The records have to be in the store before filterSort() runs, since the progress filter
        // takes its answers from there.
        storeLibraryProgress();
        const QList<AudiobookPtr> input = library();
        QCOMPARE(ids(AudiobooksFilterSort::filterSort(input, filter, order, ascending)), expected);
        QCOMPARE(ids(input), ids(library())); // the input stays as it was
        // An empty list must come back empty for each filter, order and direction.
        QVERIFY(AudiobooksFilterSort::filterSort({}, filter, order, ascending).isEmpty());
    }

    // A long library is keyed and sorted in runs on several threads and merged: the order is that
    // of one stable sort, ties (many here) in input order, whatever the order and direction.
    void longLibrarySortsAsOneStableSort()
    {
        QList<AudiobookPtr> input;
        // The multiplier shuffles the numbers: 97 distinct names spread over 30000 audiobooks give
        // about 309 ties per name. The product stays below 238 million, so it fits an int.
        for (int i = 0; i < 30000; ++i) {
            input.append(Book{.id = QString::number(i), .name = QStringLiteral("The Book %1").arg((i * 7919) % 97),
                              .author = i % 5 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("Author %1").arg(i % 13)),
                              .duration = double(i % 41)});
        }
        // One order each for a folded name, an optional text and a number. A fifth of the
        // audiobooks have no author, and durations repeat among 41 values, so the merge meets ties
        // in all three.
        for (const SortOrder order : {SortOrder::name, SortOrder::author, SortOrder::duration}) {
            QList<AudiobookPtr> expected = input;
            // sortAudiobooks() is the yardstick here, so this test shows only that both ways
            // agree; that the order itself is right rests on the comparator and pipeline rows.
            AudiobooksFilterSort::sortAudiobooks(expected, order);
            QCOMPARE(ids(AudiobooksFilterSort::filterSort(input, Filter::all, order, true)), ids(expected));
            // Descending is the exact reverse of ascending, ties included. The list is reversed in
            // place, so the ascending comparison has to come first.
            std::reverse(expected.begin(), expected.end());
            QCOMPARE(ids(AudiobooksFilterSort::filterSort(input, Filter::all, order, false)), ids(expected));
        }
    }

    // Hides the progress table under another name, so that reading progress fails while the rest
    // of the database stays usable.
    void pipelineWithoutReadableStore()
    {
        storeLibraryProgress();
        QSqlQuery query(OfflineManager::context().database());
        QVERIFY(query.exec(QStringLiteral(R"(ALTER TABLE "OfflineProgress" RENAME TO "Hidden")")));
        // Every audiobook then counts as never played.
        const auto unfinished = AudiobooksFilterSort::filterSort(library(), Filter::unfinished, SortOrder::name, true);
        // Both results are computed while the table is still hidden. Once it is renamed back,
        // quiet would count as finished again.
        const auto finished = AudiobooksFilterSort::filterSort(library(), Filter::finished, SortOrder::name, true);
        // The table gets its name back before the results are compared: a failing QCOMPARE leaves
        // the function at once, and the tests after this one would find no progress table.
        QVERIFY(query.exec(QStringLiteral(R"(ALTER TABLE "Hidden" RENAME TO "OfflineProgress")")));
        QCOMPARE(unfinished.size(), library().size());
        // Even quiet, recorded as finished, is missing here, as its record could not be read.
        QVERIFY(finished.isEmpty());
    }

    // Checks the menu in three steps: its entries with nothing stored, the effect of four
    // triggers, and the indexes that must have no effect.
    void menuEntries()
    {
        AudiobooksFilterSort choices(*m_defaults);
        QCOMPARE(choices.labelSymbol(), QStringLiteral("arrow.up.arrow.down.circle.fill"));
        // The text of an entry holds its kind, its key, a symbol if it has one and its on state.
        // Display options keep their own symbol and stay off even when chosen, as list is here; a
        // chosen filter or order gets the checkmark.
        QCOMPARE(describe(choices.entries()), QStringList({
                                                  "section section.display off",
                                                  "option sort.list list.bullet off",
                                                  "option sort.grid square.grid.2x2 off",
                                                  "section section.filter off",
                                                  "option filter.all checkmark on",
                                                  "option filter.finished off",
                                                  "option filter.unfinished off",
                                                  "section section.order off",
                                                  "option sort.name checkmark on",
                                                  "option item.media.metadata.seriesName off",
                                                  "option sort.author off",
                                                  "option sort.released off",
                                                  "option sort.added off",
                                                  "option sort.duration off",
                                                  "divider off",
                                                  "option sort.ascending off",
                                              }));
        const QVariantMap grid = choices.entries().at(2).toMap();
        // qtTrId() returns the id itself when no translation is loaded, so this holds with or
        // without the string table.
        QCOMPARE(grid.value(QStringLiteral("text")).toString(), qtTrId("sort.grid"));

        QSignalSpy changed(&choices, &AudiobooksFilterSort::changed);
        // The index is looked up afresh before each trigger because the entries are built from the
        // current choices. Each of the four triggers changes one value and so emits one signal.
        choices.trigger(entryIndex(choices.entries(), QStringLiteral("sort.grid")));
        choices.trigger(entryIndex(choices.entries(), QStringLiteral("filter.unfinished")));
        choices.trigger(entryIndex(choices.entries(), QStringLiteral("item.media.metadata.seriesName")));
        choices.trigger(entryIndex(choices.entries(), QStringLiteral("sort.ascending")));
        QCOMPARE(changed.count(), 4);
        QCOMPARE(choices.display(), DisplayType::grid);
        const QStringList after = describe(choices.entries());
        QVERIFY(after.contains(QStringLiteral("option filter.unfinished checkmark on")));
        // The filters exclude each other: choosing one takes the checkmark from the one before.
        QVERIFY(after.contains(QStringLiteral("option filter.all off")));
        QVERIFY(after.contains(QStringLiteral("option item.media.metadata.seriesName checkmark on")));
        QVERIFY(after.contains(QStringLiteral("option sort.ascending checkmark on")));
        QVERIFY(after.contains(QStringLiteral("option sort.grid square.grid.2x2 off")));

        // Titles, dividers and indexes outside the menu do nothing.
        for (const int index : {0, 3, 14, -1, 99})
            choices.trigger(index);
        // Still 4: the ignored indexes were two titles (0 and 3), the divider (14) and one outside
        // the menu at either end.
        QCOMPARE(changed.count(), 4);
    }

    void choicesAreStored()
    {
        AudiobooksFilterSort choices(*m_defaults);
        // Watches the defaults object and not the choices, so it counts writes, including those
        // that store the same value again.
        QSignalSpy writes(m_defaults.get(), &Platform::UserDefaults::changed);
        choices.chooseDisplay(DisplayType::grid);
        choices.chooseFilter(Filter::unfinished);
        choices.chooseSort(SortOrder::released);
        choices.toggleAscending();
        // These keys and texts are the saved format. Renaming one would make choices stored
        // earlier read as unknown and fall back to the defaults.
        QCOMPARE(m_defaults->string(QStringLiteral("audiobooks.display")), QStringLiteral("grid"));
        QCOMPARE(m_defaults->string(QStringLiteral("audiobooks.filter")), QStringLiteral("filter.unfinished"));
        QCOMPARE(m_defaults->string(QStringLiteral("audiobooks.sort")), QStringLiteral("sort.released"));
        // The direction starts as false with nothing stored, so one toggle makes it true.
        QCOMPARE(m_defaults->boolean(QStringLiteral("audiobooks.sort.ascending")), true);

        // The next screen built starts from them.
        const AudiobooksFilterSort next(*m_defaults);
        QCOMPARE(next.display(), DisplayType::grid);
        QCOMPARE(next.filter(), Filter::unfinished);
        QCOMPARE(next.sort(), SortOrder::released);
        QCOMPARE(next.ascending(), true);

        // Choosing the chosen value stores it again; toggling twice stores the first value again.
        QSignalSpy changed(&choices, &AudiobooksFilterSort::changed);
        // The four choices above have written already, so the next check compares with this count
        // and not with zero.
        const int before = writes.count();
        choices.chooseFilter(Filter::unfinished);
        QCOMPARE(writes.count(), before + 1);
        // The value did not change, so no signal is sent, although the write above took place.
        QCOMPARE(changed.count(), 0);
        choices.toggleAscending();
        choices.toggleAscending();
        QCOMPARE(m_defaults->boolean(QStringLiteral("audiobooks.sort.ascending")), true);
        // Going from true to false and back to true is two real changes, each with its signal,
        // even though the end value equals the first.
        QCOMPARE(changed.count(), 2);
    }

    void disabledDefaultsStayUntouched()
    {
        AudiobooksFilterSort choices(*m_defaults);
        // Has to be set before the first choice, since each choice is otherwise written as soon as
        // it is made.
        choices.setDisableDefaults(true);
        QSignalSpy writes(m_defaults.get(), &Platform::UserDefaults::changed);
        QSignalSpy changed(&choices, &AudiobooksFilterSort::changed);
        choices.chooseDisplay(DisplayType::grid);
        choices.chooseFilter(Filter::finished);
        choices.chooseSort(SortOrder::duration);
        choices.toggleAscending();
        QCOMPARE(changed.count(), 4);
        // The filter is now finished and init() emptied the store, so none of the five audiobooks
        // passes: the choice works in memory without being saved.
        QCOMPARE(choices.filterSort(library()).size(), 0); // the screen follows at once
        QCOMPARE(writes.count(), 0);
        // No signal alone would not show a key left behind, so each of the four keys is also
        // looked for.
        for (const char *key : {"audiobooks.display", "audiobooks.filter", "audiobooks.sort", "audiobooks.sort.ascending"})
            QVERIFY(!m_defaults->contains(QString::fromLatin1(key)));
    }
};

// Runs the tests in a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(AudiobooksFilterSortTest)
#include "tst_audiobooksfiltersort.moc"
