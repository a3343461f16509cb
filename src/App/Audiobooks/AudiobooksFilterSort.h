#pragma once

#include "App/Components/FilterSortSupport.h"
#include "Base/Model/Item.h"
#include "Offline/OfflineProgress.h"
#include "Platform/UserDefaults.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace App {

// How a screen that lists audiobooks (the library tab, an author's page, a series' page) shows
// them: as a grid of covers or a list of rows, narrowed to the finished or unfinished ones by the
// local listening progress, in one of six orders, ascending or descending; and the menu that
// changes these choices.
//
// One set of the four choices is shared by every audiobook screen and kept in the user defaults
// ("audiobooks.display", "audiobooks.filter", "audiobooks.sort", "audiobooks.sort.ascending").
// Nothing is stored until the user chooses, and with nothing stored the choices read as a list of
// all audiobooks by name, descending (Z to A).
//
// An object is the choices of one screen: it starts from the stored settings and does not follow
// them afterwards. Its menu actions change the object, and store the choice too unless
// `disableDefaults` is set (the series page keeps its choices to itself). The screen shows
// `filterSort(audiobooks)` and runs it again on `changed`. QML names a case through its
// enumeration: `AudiobooksFilterSort.DisplayType.grid`.
class AudiobooksFilterSort : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DisplayType display READ display WRITE setDisplay NOTIFY changed)
    Q_PROPERTY(Filter filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(SortOrder sort READ sort WRITE setSort NOTIFY changed)
    Q_PROPERTY(bool ascending READ ascending WRITE setAscending NOTIFY changed)
    Q_PROPERTY(bool disableDefaults READ disableDefaults WRITE setDisableDefaults NOTIFY disableDefaultsChanged)
    // The menu's face: this symbol alone.
    Q_PROPERTY(QString labelSymbol READ labelSymbol CONSTANT)
    // The menu (see FilterSortSupport.h for the maps): the "section.display" title and the list
    // and grid buttons (never checked), the "section.filter" title and one choice per filter, the
    // "section.order" title, one choice per sort order, a divider and the "sort.ascending" toggle.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    enum class DisplayType { grid, list };
    Q_ENUM(DisplayType)
    enum class Filter { all, finished, unfinished };
    Q_ENUM(Filter)
    enum class SortOrder { name, series, author, released, added, duration };
    Q_ENUM(SortOrder)

    // Every case, in menu order.
    static constexpr DisplayType displayTypes[] = {DisplayType::grid, DisplayType::list};
    static constexpr Filter filters[] = {Filter::all, Filter::finished, Filter::unfinished};
    static constexpr SortOrder sortOrders[] = {SortOrder::name,     SortOrder::series, SortOrder::author,
                                               SortOrder::released, SortOrder::added,  SortOrder::duration};

    // The text stored for a case: "grid" / "list"; for filters and orders the string-table key of
    // the case's label ("filter.finished", "sort.name", "item.media.metadata.seriesName", ...).
    [[nodiscard]] static QString rawValue(DisplayType display);
    [[nodiscard]] static QString key(Filter filter);
    [[nodiscard]] static QString key(SortOrder order);
    // The case whose text is exactly `text`; none for any other text.
    [[nodiscard]] static std::optional<DisplayType> displayTypeFromRawValue(const QString &text);
    [[nodiscard]] static std::optional<Filter> filterFromKey(const QString &text);
    [[nodiscard]] static std::optional<SortOrder> sortOrderFromKey(const QString &text);

    // The stored settings; a missing value, or a text that names no case, reads as `list` (any
    // text but "grid"), `all`, `name` and false.
    [[nodiscard]] static DisplayType storedDisplayType(
        const Platform::UserDefaults &defaults = Platform::UserDefaults::standard());
    [[nodiscard]] static Filter storedFilter(
        const Platform::UserDefaults &defaults = Platform::UserDefaults::standard());
    [[nodiscard]] static SortOrder storedSortOrder(
        const Platform::UserDefaults &defaults = Platform::UserDefaults::standard());
    [[nodiscard]] static bool storedAscending(
        const Platform::UserDefaults &defaults = Platform::UserDefaults::standard());

    // Whether an audiobook with this local progress record (null: none) passes the filter:
    // `finished` at a progress of 1 or more, `unfinished` below 1 or without a record; a progress
    // that is not a number passes neither. A record that holds no listening data yet counts as
    // none (OfflineProgress::hasListeningData).
    [[nodiscard]] static bool matches(const OfflineProgress *record, Filter filter);
    // The same with the audiobook's record looked up in the store (none when it cannot be read);
    // `all` looks nothing up.
    [[nodiscard]] static bool matches(const Audiobook &audiobook, Filter filter);

    // The key an audiobook sorts by, ascending: `name` its sort name (lower-cased, one leading
    // "a " and then "the " dropped), `series` its series text or else its series' name (empty
    // without either), `author` and `released` those texts (absent ones last), `added` the date
    // it was added, `duration` its length (not-a-number last). Texts in the plain order.
    [[nodiscard]] static SortKey sortKey(const Audiobook &audiobook, SortOrder order);
    // The comparator: whether a comes before b, ascending. Equal keys never come before each other.
    [[nodiscard]] static bool comesBefore(const Audiobook &a, const Audiobook &b, SortOrder order);
    // Sorts in place, stably, ascending.
    static void sortAudiobooks(QList<AudiobookPtr> &audiobooks, SortOrder order);
    // What a screen shows: the audiobooks sorted stably, then filtered, then reversed as a whole
    // when descending (so equal keys come in reverse input order, and absent texts first). Reads
    // every progress record in one fetch, and only when the filter needs them.
    [[nodiscard]] static QList<AudiobookPtr> filterSort(QList<AudiobookPtr> audiobooks, Filter filter,
                                                        SortOrder order, bool ascending);
    // The same over records already at hand, by item id.
    [[nodiscard]] static QList<AudiobookPtr> filterSort(QList<AudiobookPtr> audiobooks, Filter filter,
                                                        SortOrder order, bool ascending,
                                                        const QHash<QString, OfflineProgressPtr> &progressByItemId);
    // The sort keys of the audiobooks for an order, in list order: for a screen that keeps them
    // (one key per audiobook, made once), and safe on any thread.
    [[nodiscard]] static std::vector<SortKey> sortKeys(const QList<AudiobookPtr> &audiobooks, SortOrder order);
    // The same as filterSort, by the keys `keys` made of these very audiobooks for the order.
    [[nodiscard]] static QList<AudiobookPtr> filterSort(const QList<AudiobookPtr> &audiobooks,
                                                        const std::vector<SortKey> &keys, Filter filter,
                                                        bool ascending,
                                                        const QHash<QString, OfflineProgressPtr> &progressByItemId);

    // Seeded from the standard defaults (or the given ones).
    explicit AudiobooksFilterSort(QObject *parent = nullptr);
    explicit AudiobooksFilterSort(Platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] DisplayType display() const { return m_display; }
    void setDisplay(DisplayType display);
    [[nodiscard]] Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    [[nodiscard]] SortOrder sort() const { return m_sort; }
    void setSort(SortOrder order);
    [[nodiscard]] bool ascending() const { return m_ascending; }
    void setAscending(bool ascending);
    [[nodiscard]] bool disableDefaults() const { return m_disableDefaults; }
    void setDisableDefaults(bool disable);
    [[nodiscard]] static QString labelSymbol() { return QStringLiteral("arrow.up.arrow.down.circle.fill"); }

    // The menu actions: change the choice, then store it unless `disableDefaults` is set (a choice
    // made again is stored again).
    Q_INVOKABLE void chooseDisplay(App::AudiobooksFilterSort::DisplayType display);
    Q_INVOKABLE void chooseFilter(App::AudiobooksFilterSort::Filter filter);
    Q_INVOKABLE void chooseSort(App::AudiobooksFilterSort::SortOrder order);
    Q_INVOKABLE void toggleAscending();

    [[nodiscard]] std::vector<FilterSortMenuEntry> menu();
    [[nodiscard]] QVariantList entries() { return menuEntriesToVariant(menu()); }
    // Runs the menu entry at `index` (titles and dividers do nothing).
    Q_INVOKABLE void trigger(int index);

    // This screen's choices applied to a list.
    [[nodiscard]] QList<AudiobookPtr> filterSort(const QList<AudiobookPtr> &audiobooks) const;

Q_SIGNALS:
    // Any of the four choices changed.
    void changed();
    void disableDefaultsChanged();

private:
    Platform::UserDefaults &m_defaults;
    DisplayType m_display;
    Filter m_filter;
    SortOrder m_sort;
    bool m_ascending;
    bool m_disableDefaults = false;
};

} // namespace App
