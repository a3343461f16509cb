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

// How a list of one podcast's episodes is narrowed by the local listening progress (all, in
// progress, unfinished, finished) and ordered (by name, index, release date or duration,
// ascending or descending), and the menu that changes these choices.
//
// The choices are kept per podcast in the user defaults, under "filter." + podcast id, "sort." +
// podcast id and "ascending." + podcast id. With nothing stored a podcast lists its unfinished
// episodes, newest first, undated ones last.
//
// An object is the choices of one screen for one podcast: setting `podcastId` (and
// `reloadStored()`) reads them from the stored settings, every menu action changes the object and
// stores the choice. The full form (`enableSort`) offers the filters, the orders and the
// direction; the filter-only form (the podcast page) offers the filters alone and never writes
// the order or the direction. The screen shows `filterSort(episodes)` and runs it again on
// `changed`. QML names a case through its enumeration: `EpisodeFilterSortMenu.Filter.finished`.
class EpisodeFilterSortMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString podcastId READ podcastId WRITE setPodcastId NOTIFY changed)
    Q_PROPERTY(bool enableSort READ enableSort WRITE setEnableSort NOTIFY changed)
    Q_PROPERTY(Filter filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(SortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY changed)
    Q_PROPERTY(bool ascending READ ascending WRITE setAscending NOTIFY changed)
    // The menu's face. Full form: the text of "filterSort" beside the symbol
    // "arrow.up.arrow.down.circle.fill"; filter-only form: the chosen filter's text beside
    // "chevron.down" (shown bold, in the title-3 size).
    Q_PROPERTY(QString labelKey READ labelKey NOTIFY changed)
    Q_PROPERTY(QString labelText READ labelText NOTIFY changed)
    Q_PROPERTY(QString labelSymbol READ labelSymbol NOTIFY changed)
    // The menu (see FilterSortSupport.h for the maps): one choice per filter; in the full form
    // then a divider, one choice per order, a divider and the "sort.ascending" toggle.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    enum class Filter { all, progress, unfinished, finished };
    Q_ENUM(Filter)
    enum class SortOrder { name, index, released, duration };
    Q_ENUM(SortOrder)

    // Every case, in menu order.
    static constexpr Filter filters[] = {Filter::all, Filter::progress, Filter::unfinished, Filter::finished};
    static constexpr SortOrder sortOrders[] = {SortOrder::name, SortOrder::index, SortOrder::released,
                                               SortOrder::duration};

    // The string-table key of a case's label, which is also the text stored for it: "sort.all",
    // "sort.progress", "sort.unfinished", "sort.finished"; "sort.name", "sort.index",
    // "sort.released", "sort.duration".
    [[nodiscard]] static QString key(Filter filter);
    [[nodiscard]] static QString key(SortOrder order);
    // The case whose key is exactly `text`; none for any other text.
    [[nodiscard]] static std::optional<Filter> filterFromKey(const QString &text);
    [[nodiscard]] static std::optional<SortOrder> sortOrderFromKey(const QString &text);

    // One podcast's stored settings; a missing value, or a text that names no case, reads as
    // `unfinished`, `released` and false.
    [[nodiscard]] static Filter storedFilter(
        const QString &podcastId, const Platform::UserDefaults &defaults = Platform::UserDefaults::standard());
    [[nodiscard]] static SortOrder storedSortOrder(
        const QString &podcastId, const Platform::UserDefaults &defaults = Platform::UserDefaults::standard());
    [[nodiscard]] static bool storedAscending(
        const QString &podcastId, const Platform::UserDefaults &defaults = Platform::UserDefaults::standard());
    static void storeFilter(Filter filter, const QString &podcastId,
                            Platform::UserDefaults &defaults = Platform::UserDefaults::standard());
    static void storeSortOrder(SortOrder order, const QString &podcastId,
                               Platform::UserDefaults &defaults = Platform::UserDefaults::standard());
    static void storeAscending(bool ascending, const QString &podcastId,
                               Platform::UserDefaults &defaults = Platform::UserDefaults::standard());

    // Whether an episode with this local progress record (null: none) passes the filter. Without
    // a record only `unfinished` passes. With progress p: `progress` when p is not 1 or more,
    // `unfinished` when p is below 1, `finished` when p is not below 1; so a p that is not a
    // number passes `progress` and `finished`. A record that holds no listening data yet counts
    // as none (OfflineProgress::hasListeningData).
    [[nodiscard]] static bool matches(const OfflineProgress *record, Filter filter);
    // The same with the item's record looked up in the store (an episode's by its episode id, any
    // other item's by its id; none when the store cannot be read); `all` looks nothing up.
    [[nodiscard]] static bool matches(const PlayableItem &item, Filter filter);
    // The episodes that pass, in their order. Reads every progress record in one fetch, and only
    // when the filter needs them.
    [[nodiscard]] static QList<EpisodePtr> filterEpisodes(QList<EpisodePtr> episodes, Filter filter);
    // The same over records already at hand, by episode id.
    [[nodiscard]] static QList<EpisodePtr> filterEpisodes(QList<EpisodePtr> episodes, Filter filter,
                                                          const QHash<QString, OfflineProgressPtr> &progressByEpisodeId);

    // The key an episode sorts by, ascending: `name` the full name in the plain order (no case
    // folding, articles kept), `index` its index, `released` its release date (none: the epoch,
    // 1970-01-01 00:00 UTC), `duration` its length (not-a-number last).
    [[nodiscard]] static SortKey sortKey(const Episode &episode, SortOrder order);
    // The comparator: whether a comes before b, ascending. Equal keys never come before each other.
    [[nodiscard]] static bool comesBefore(const Episode &a, const Episode &b, SortOrder order);
    // Sorts in place, stably, ascending.
    static void sortEpisodes(QList<EpisodePtr> &episodes, SortOrder order);
    // What a screen shows: the episodes filtered, sorted stably, then reversed as a whole when
    // descending (so equal keys come in reverse input order).
    [[nodiscard]] static QList<EpisodePtr> filterSort(QList<EpisodePtr> episodes, Filter filter, SortOrder order,
                                                      bool ascending);

    // On the standard defaults (or the given ones); the choices read as for an unknown podcast
    // until `podcastId` is set.
    explicit EpisodeFilterSortMenu(QObject *parent = nullptr);
    explicit EpisodeFilterSortMenu(Platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] const QString &podcastId() const { return m_podcastId; }
    // Takes the podcast and reads its stored settings.
    void setPodcastId(const QString &podcastId);
    [[nodiscard]] bool enableSort() const { return m_enableSort; }
    void setEnableSort(bool enable);
    [[nodiscard]] Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    [[nodiscard]] SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(SortOrder order);
    [[nodiscard]] bool ascending() const { return m_ascending; }
    void setAscending(bool ascending);
    [[nodiscard]] QString labelKey() const;
    [[nodiscard]] QString labelText() const;
    [[nodiscard]] QString labelSymbol() const;

    // Reads the podcast's stored settings again (a screen does on each load or each time it comes
    // on screen, so that a choice stored by another screen shows).
    Q_INVOKABLE void reloadStored();

    // The menu actions: change the choice and store it (a choice made again is stored again). The
    // order and direction actions do nothing in the filter-only form.
    Q_INVOKABLE void chooseFilter(App::EpisodeFilterSortMenu::Filter filter);
    Q_INVOKABLE void chooseSortOrder(App::EpisodeFilterSortMenu::SortOrder order);
    Q_INVOKABLE void toggleAscending();

    [[nodiscard]] std::vector<FilterSortMenuEntry> menu();
    [[nodiscard]] QVariantList entries() { return menuEntriesToVariant(menu()); }
    // Runs the menu entry at `index` (dividers do nothing).
    Q_INVOKABLE void trigger(int index);

    // This screen's choices applied to a list.
    [[nodiscard]] QList<EpisodePtr> filterSort(const QList<EpisodePtr> &episodes) const;

Q_SIGNALS:
    void changed();

private:
    // Takes the podcast's stored settings; whether any choice changed.
    bool takeStored();

    Platform::UserDefaults &m_defaults;
    QString m_podcastId;
    bool m_enableSort = true;
    Filter m_filter = Filter::unfinished;
    SortOrder m_sortOrder = SortOrder::released;
    bool m_ascending = false;
};

} // namespace App
