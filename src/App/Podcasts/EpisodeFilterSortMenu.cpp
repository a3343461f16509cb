/*
 * Turns a podcast's stored choices into the filtered and ordered list of episodes a screen shows.
 * The static functions do the work on the values they are given: they translate cases to and from
 * stored texts, test progress records, build sort keys and sort. An object holds one screen's
 * choices and hands them to those functions. Its plain setters change the object and signal only
 * on a real change, while the menu actions call the setters and then write the result to the
 * defaults. The menu itself is built afresh from the current choices on every call.
 */
#include "App/Podcasts/EpisodeFilterSortMenu.h"

#include "Offline/OfflineManager.h"

namespace App {

namespace {
QString filterKeyOf(const QString &podcastId) { return QStringLiteral("filter.") + podcastId; }
QString sortKeyOf(const QString &podcastId) { return QStringLiteral("sort.") + podcastId; }
QString ascendingKeyOf(const QString &podcastId) { return QStringLiteral("ascending.") + podcastId; }
} // namespace

// These texts are both label keys and stored values, so changing one makes choices already stored
// under the old text fall back to the default. The filters use the "sort." prefix too, not
// "filter.".
QString EpisodeFilterSortMenu::key(Filter filter)
{
    switch (filter) {
    case Filter::all:
        return QStringLiteral("sort.all");
    case Filter::progress:
        return QStringLiteral("sort.progress");
    case Filter::unfinished:
        return QStringLiteral("sort.unfinished");
    case Filter::finished:
        return QStringLiteral("sort.finished");
    }
    // Reached only by a value outside the enumeration, since each case returns above.
    return {};
}

QString EpisodeFilterSortMenu::key(SortOrder order)
{
    switch (order) {
    case SortOrder::name:
        return QStringLiteral("sort.name");
    case SortOrder::index:
        return QStringLiteral("sort.index");
    case SortOrder::released:
        return QStringLiteral("sort.released");
    case SortOrder::duration:
        return QStringLiteral("sort.duration");
    }
    return {};
}

std::optional<EpisodeFilterSortMenu::Filter> EpisodeFilterSortMenu::filterFromKey(const QString &text)
{
    // The lambda picks the overload of key() by its parameter type; the bare name would be
    // ambiguous between filters and orders.
    return caseWithKey(filters, [](Filter f) { return key(f); }, text);
}

std::optional<EpisodeFilterSortMenu::SortOrder> EpisodeFilterSortMenu::sortOrderFromKey(const QString &text)
{
    return caseWithKey(sortOrders, [](SortOrder o) { return key(o); }, text);
}

EpisodeFilterSortMenu::Filter EpisodeFilterSortMenu::storedFilter(const QString &podcastId,
                                                                  const Platform::UserDefaults &defaults)
{
    // Both fallbacks end in `unfinished`: the inner one covers a missing entry, the outer one a
    // text that is no filter's key. "sort.name" stored here, for example, names an order and so
    // reads as `unfinished`.
    return filterFromKey(defaults.string(filterKeyOf(podcastId)).value_or(QString())).value_or(Filter::unfinished);
}

EpisodeFilterSortMenu::SortOrder EpisodeFilterSortMenu::storedSortOrder(const QString &podcastId,
                                                                        const Platform::UserDefaults &defaults)
{
    return sortOrderFromKey(defaults.string(sortKeyOf(podcastId)).value_or(QString())).value_or(SortOrder::released);
}

bool EpisodeFilterSortMenu::storedAscending(const QString &podcastId, const Platform::UserDefaults &defaults)
{
    return defaults.boolean(ascendingKeyOf(podcastId));
}

void EpisodeFilterSortMenu::storeFilter(Filter filter, const QString &podcastId, Platform::UserDefaults &defaults)
{
    defaults.setString(filterKeyOf(podcastId), key(filter));
}

void EpisodeFilterSortMenu::storeSortOrder(SortOrder order, const QString &podcastId, Platform::UserDefaults &defaults)
{
    defaults.setString(sortKeyOf(podcastId), key(order));
}

void EpisodeFilterSortMenu::storeAscending(bool ascending, const QString &podcastId, Platform::UserDefaults &defaults)
{
    defaults.setBoolean(ascendingKeyOf(podcastId), ascending);
}

// ---- Filter and sort -------------------------------------------------------------------------

bool EpisodeFilterSortMenu::matches(const OfflineProgress *record, Filter filter)
{
    // Has to come before the record test, which would turn away an episode without a record for
    // every filter but `unfinished`.
    if (filter == Filter::all)
        return true;
    if (!record || !record->hasListeningData())
        return filter == Filter::unfinished;
    const double p = record->progress();
    // A record at 0.4 passes both `progress` and `unfinished`, and so does one at 0 that holds
    // listening data; at 1 it passes `finished` alone. The negated comparisons are not
    // interchangeable with p < 1 and p >= 1, because any comparison with not-a-number is false.
    switch (filter) {
    case Filter::all:
        return true;
    case Filter::progress:
        return !(p >= 1);
    case Filter::unfinished:
        return p < 1;
    case Filter::finished:
        return !(p < 1);
    }
    return false;
}

bool EpisodeFilterSortMenu::matches(const PlayableItem &item, Filter filter)
{
    if (filter == Filter::all)
        return true;
    // The looked-up record is a temporary that lives until the whole expression ends, so the raw
    // pointer stays valid during the call.
    return matches(OfflineManager::shared().progressEntityForPlayableItem(item).get(), filter);
}

QList<EpisodePtr> EpisodeFilterSortMenu::filterEpisodes(QList<EpisodePtr> episodes, Filter filter)
{
    if (filter == Filter::all)
        return episodes;
    return filterEpisodes(std::move(episodes), filter, OfflineManager::shared().progressEntitiesByEpisode());
}

QList<EpisodePtr> EpisodeFilterSortMenu::filterEpisodes(QList<EpisodePtr> episodes, Filter filter,
                                                        const QHash<QString, OfflineProgressPtr> &progressByEpisodeId)
{
    episodes.removeIf([&](const EpisodePtr &episode) {
        // For an id that is not in the hash, value() gives a null pointer, which matches() treats
        // as an episode without a record.
        return !matches(progressByEpisodeId.value(episode->id()).get(), filter);
    });
    return episodes;
}

SortKey EpisodeFilterSortMenu::sortKey(const Episode &episode, SortOrder order)
{
    switch (order) {
    case SortOrder::name:
        return SortKey::ofText(episode.name());
    case SortOrder::index:
        return SortKey::ofNumber(episode.index());
    case SortOrder::released: {
        // Episodes of podcasts read from local folders carry no release date.
        const std::optional<QDateTime> date = episode.releaseDate();
        // An undated episode gets 0, while 2020-01-01 00:00 UTC gives 1577836800000, so undated
        // ones lead in ascending order and trail in descending order. A date before 1970 is
        // negative and sorts below them.
        return SortKey::ofNumber(date ? double(date->toMSecsSinceEpoch()) : 0);
    }
    case SortOrder::duration:
        return SortKey::ofNumber(episode.duration());
    }
    return {};
}

bool EpisodeFilterSortMenu::comesBefore(const Episode &a, const Episode &b, SortOrder order)
{
    return sortKey(a, order) < sortKey(b, order);
}

void EpisodeFilterSortMenu::sortEpisodes(QList<EpisodePtr> &episodes, SortOrder order)
{
    stableSortByKey(episodes, [order](const EpisodePtr &episode) { return sortKey(*episode, order); });
}

QList<EpisodePtr> EpisodeFilterSortMenu::filterSort(QList<EpisodePtr> episodes, Filter filter, SortOrder order,
                                                    bool ascending)
{
    episodes = filterEpisodes(std::move(episodes), filter);
    // The sort always runs ascending and the direction is applied afterwards. With durations A 10,
    // B 10 and C 20 in input order, ascending gives A, B, C and descending gives C, B, A.
    sortEpisodes(episodes, order);
    if (!ascending)
        std::reverse(episodes.begin(), episodes.end());
    return episodes;
}

// ---- The choices of one screen ------------------------------------------------------------------

EpisodeFilterSortMenu::EpisodeFilterSortMenu(QObject *parent)
    : EpisodeFilterSortMenu(Platform::UserDefaults::standard(), parent)
{
}

// Keeps a reference, so the defaults must outlive the object. Nothing is read here; the members
// start at the same values that missing settings would give.
EpisodeFilterSortMenu::EpisodeFilterSortMenu(Platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
}

void EpisodeFilterSortMenu::setPodcastId(const QString &podcastId)
{
    // The same id does not read the settings again; reloadStored() is there for that.
    if (podcastId == m_podcastId)
        return;
    m_podcastId = podcastId;
    // The result is ignored because the id itself has changed, which has to be signalled even when
    // the new podcast's choices are the same.
    takeStored();
    Q_EMIT changed();
}

void EpisodeFilterSortMenu::reloadStored()
{
    if (takeStored())
        Q_EMIT changed();
}

bool EpisodeFilterSortMenu::takeStored()
{
    // Each result goes into its own variable so that all three members are updated. Chained with
    // ||, the first change would skip the reads after it.
    const bool filter = setIfChanged(m_filter, storedFilter(m_podcastId, m_defaults));
    const bool order = setIfChanged(m_sortOrder, storedSortOrder(m_podcastId, m_defaults));
    const bool ascending = setIfChanged(m_ascending, storedAscending(m_podcastId, m_defaults));
    return filter || order || ascending;
}

void EpisodeFilterSortMenu::setEnableSort(bool enable)
{
    if (setIfChanged(m_enableSort, enable))
        Q_EMIT changed();
}

// Changes this object only; chooseFilter() is the one that also stores.
void EpisodeFilterSortMenu::setFilter(Filter filter)
{
    if (setIfChanged(m_filter, filter))
        Q_EMIT changed();
}

void EpisodeFilterSortMenu::setSortOrder(SortOrder order)
{
    if (setIfChanged(m_sortOrder, order))
        Q_EMIT changed();
}

void EpisodeFilterSortMenu::setAscending(bool ascending)
{
    if (setIfChanged(m_ascending, ascending))
        Q_EMIT changed();
}

QString EpisodeFilterSortMenu::labelKey() const
{
    return m_enableSort ? QStringLiteral("filterSort") : key(m_filter);
}

QString EpisodeFilterSortMenu::labelText() const
{
    // The UTF-8 bytes are a temporary that lasts until qtTrId() returns. An id without a
    // translation comes back as the text itself.
    return qtTrId(labelKey().toUtf8().constData());
}

QString EpisodeFilterSortMenu::labelSymbol() const
{
    return m_enableSort ? QStringLiteral("arrow.up.arrow.down.circle.fill") : QStringLiteral("chevron.down");
}

void EpisodeFilterSortMenu::chooseFilter(Filter filter)
{
    // The signal goes out before the write, so a directly connected slot that reads the defaults
    // still finds the previous choice.
    setFilter(filter);
    storeFilter(m_filter, m_podcastId, m_defaults);
}

void EpisodeFilterSortMenu::chooseSortOrder(SortOrder order)
{
    // The menu leaves the orders out in this form, but the method can also be called directly from
    // QML.
    if (!m_enableSort)
        return;
    setSortOrder(order);
    storeSortOrder(m_sortOrder, m_podcastId, m_defaults);
}

void EpisodeFilterSortMenu::toggleAscending()
{
    if (!m_enableSort)
        return;
    setAscending(!m_ascending);
    storeAscending(m_ascending, m_podcastId, m_defaults);
}

std::vector<FilterSortMenuEntry> EpisodeFilterSortMenu::menu()
{
    // Positions count the dividers: filters at 0 to 3 and, in the full form, a divider at 4,
    // orders at 5 to 8, a divider at 9 and the direction at 10. The actions capture `this`, so
    // entries must not be run after the object is gone.
    std::vector<FilterSortMenuEntry> entries;
    for (const Filter filter : filters)
        entries.push_back(FilterSortMenuEntry::choice(key(filter), filter == m_filter,
                                                      [this, filter] { chooseFilter(filter); }));
    if (!m_enableSort)
        return entries;
    entries.push_back(FilterSortMenuEntry::divider());
    for (const SortOrder order : sortOrders)
        entries.push_back(FilterSortMenuEntry::choice(key(order), order == m_sortOrder,
                                                      [this, order] { chooseSortOrder(order); }));
    entries.push_back(FilterSortMenuEntry::divider());
    entries.push_back(FilterSortMenuEntry::choice(QStringLiteral("sort.ascending"), m_ascending,
                                                  [this] { toggleAscending(); }));
    return entries;
}

void EpisodeFilterSortMenu::trigger(int index)
{
    // The index is resolved against a menu built now, so it must come from the same form: 7 is
    // `released` in the full form and does not exist in the filter-only one.
    triggerMenuEntry(menu(), index);
}

QList<EpisodePtr> EpisodeFilterSortMenu::filterSort(const QList<EpisodePtr> &episodes) const
{
    return filterSort(episodes, m_filter, m_sortOrder, m_ascending);
}

} // namespace App
