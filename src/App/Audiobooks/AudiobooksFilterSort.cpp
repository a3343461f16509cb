/*
 * Decides which audiobooks a screen shows and in what order, and keeps the user's choices in the
 * user defaults. The constructor reads the four stored choices once; the setters change the object
 * and signal it, and the choose methods call a setter and then write the result back. A list goes
 * through three steps: sortKeys makes one key per audiobook, stableOrder sorts positions by those
 * keys, and the last filterSort overload picks the books that pass the filter and reverses them
 * for descending. Keys and books are tied together by position alone, so the list must stay
 * unchanged between the steps.
 */
#include "App/Audiobooks/AudiobooksFilterSort.h"

#include "Offline/OfflineManager.h"
#include "Platform/Parallel.h"

#include <algorithm>
#include <numeric>

namespace App {

namespace {
const QString displayKey = QStringLiteral("audiobooks.display");
const QString filterKey = QStringLiteral("audiobooks.filter");
const QString sortKeyName = QStringLiteral("audiobooks.sort");
const QString ascendingKey = QStringLiteral("audiobooks.sort.ascending");
} // namespace

QString AudiobooksFilterSort::rawValue(DisplayType display)
{
    return display == DisplayType::grid ? QStringLiteral("grid") : QStringLiteral("list");
}

QString AudiobooksFilterSort::key(Filter filter)
{
    switch (filter) {
    case Filter::all:
        return QStringLiteral("filter.all");
    case Filter::finished:
        return QStringLiteral("filter.finished");
    case Filter::unfinished:
        return QStringLiteral("filter.unfinished");
    }
    return {};
}

// The returned text is both the menu label's key and the stored value, so changing one makes a
// choice stored earlier unreadable and storedSortOrder falls back to the name order.
QString AudiobooksFilterSort::key(SortOrder order)
{
    switch (order) {
    case SortOrder::name:
        return QStringLiteral("sort.name");
    case SortOrder::series:
        return QStringLiteral("item.media.metadata.seriesName");
    case SortOrder::author:
        return QStringLiteral("sort.author");
    case SortOrder::released:
        return QStringLiteral("sort.released");
    case SortOrder::added:
        return QStringLiteral("sort.added");
    case SortOrder::duration:
        return QStringLiteral("sort.duration");
    }
    return {};
}

std::optional<AudiobooksFilterSort::DisplayType> AudiobooksFilterSort::displayTypeFromRawValue(const QString &text)
{
    return caseWithKey(displayTypes, [](DisplayType d) { return rawValue(d); }, text);
}

std::optional<AudiobooksFilterSort::Filter> AudiobooksFilterSort::filterFromKey(const QString &text)
{
    return caseWithKey(filters, [](Filter f) { return key(f); }, text);
}

std::optional<AudiobooksFilterSort::SortOrder> AudiobooksFilterSort::sortOrderFromKey(const QString &text)
{
    return caseWithKey(sortOrders, [](SortOrder o) { return key(o); }, text);
}

AudiobooksFilterSort::DisplayType AudiobooksFilterSort::storedDisplayType(const Platform::UserDefaults &defaults)
{
    // A missing value is an empty optional, which never equals "grid", so it ends up as the list
    // without a check of its own.
    return defaults.string(displayKey) == QStringLiteral("grid") ? DisplayType::grid : DisplayType::list;
}

AudiobooksFilterSort::Filter AudiobooksFilterSort::storedFilter(const Platform::UserDefaults &defaults)
{
    // Two fallbacks: the inner one covers a missing value, the outer one a stored text that names
    // no filter.
    return filterFromKey(defaults.string(filterKey).value_or(QString())).value_or(Filter::all);
}

AudiobooksFilterSort::SortOrder AudiobooksFilterSort::storedSortOrder(const Platform::UserDefaults &defaults)
{
    return sortOrderFromKey(defaults.string(sortKeyName).value_or(QString())).value_or(SortOrder::name);
}

bool AudiobooksFilterSort::storedAscending(const Platform::UserDefaults &defaults)
{
    return defaults.boolean(ascendingKey);
}

// ---- Filter and sort -------------------------------------------------------------------------

bool AudiobooksFilterSort::matches(const OfflineProgress *record, Filter filter)
{
    if (record && !record->hasListeningData())
        record = nullptr;
    switch (filter) {
    case Filter::all:
        return true;
    case Filter::finished:
        return record && record->progress() >= 1;
    case Filter::unfinished:
        // Not the same as negating the test for finished: with a progress that is not a number
        // both comparisons are false, while a negated one would let the book through as
        // unfinished.
        return !record || record->progress() < 1;
    }
    return false;
}

bool AudiobooksFilterSort::matches(const Audiobook &audiobook, Filter filter)
{
    if (filter == Filter::all)
        return true;
    // The temporary pointer returned by the store lives until the whole expression ends, so the
    // raw pointer stays valid during the call. This makes one lookup per book; the list overloads
    // take a map of records instead.
    return matches(OfflineManager::shared().progressEntityForItem(audiobook.id()).get(), filter);
}

SortKey AudiobooksFilterSort::sortKey(const Audiobook &audiobook, SortOrder order)
{
    switch (order) {
    case SortOrder::name:
        return SortKey::ofText(audiobook.sortName());
    case SortOrder::series: {
        const Audiobook::ReducedSeries &series = audiobook.series();
        // Only an absent text falls through to the next one; a series text that is present but
        // empty is used as it is. A book without either gets an empty text, not an absent one, so
        // unlike a missing author it does not sort last.
        return SortKey::ofText(series.audiobookSeriesName.value_or(series.name.value_or(QString())));
    }
    case SortOrder::author:
        return SortKey::ofOptionalText(audiobook.author());
    case SortOrder::released:
        return SortKey::ofOptionalText(audiobook.released());
    case SortOrder::added:
        // A date that is not set sorts as the epoch.
        return SortKey::ofNumber(audiobook.addedAt().isValid() ? double(audiobook.addedAt().toMSecsSinceEpoch()) : 0);
    case SortOrder::duration:
        return SortKey::ofNumber(audiobook.duration());
    }
    return {};
}

bool AudiobooksFilterSort::comesBefore(const Audiobook &a, const Audiobook &b, SortOrder order)
{
    // Builds both keys anew on every call, which is why the list functions make each key once
    // beforehand and compare those.
    return sortKey(a, order) < sortKey(b, order);
}

void AudiobooksFilterSort::sortAudiobooks(QList<AudiobookPtr> &audiobooks, SortOrder order)
{
    stableSortByKey(audiobooks, [order](const AudiobookPtr &audiobook) { return sortKey(*audiobook, order); });
}

QList<AudiobookPtr> AudiobooksFilterSort::filterSort(QList<AudiobookPtr> audiobooks, Filter filter,
                                                     SortOrder order, bool ascending)
{
    // The empty map for `all` saves the fetch and is never consulted, because the final overload
    // tests for `all` before it looks up a record. With `unfinished`, an empty map would let every
    // book pass.
    return filterSort(std::move(audiobooks), filter, order, ascending,
                      filter == Filter::all ? QHash<QString, OfflineProgressPtr>()
                                            : OfflineManager::shared().progressEntitiesByItem());
}

QList<AudiobookPtr> AudiobooksFilterSort::filterSort(QList<AudiobookPtr> audiobooks, Filter filter,
                                                     SortOrder order, bool ascending,
                                                     const QHash<QString, OfflineProgressPtr> &progressByItemId)
{
    return filterSort(audiobooks, sortKeys(audiobooks, order), filter, ascending, progressByItemId);
}

namespace {

// Long lists are keyed and sorted in runs of at least this many audiobooks on several threads.
constexpr qsizetype audiobooksPerRun = 4096;

// The positions 0 .. count - 1 sorted stably by `keys`: runs sorted at once, then merged in
// pairs, earlier run first (so that equal keys keep their order).
std::vector<qsizetype> stableOrder(const std::vector<SortKey> &keys)
{
    const qsizetype count = qsizetype(keys.size());
    std::vector<qsizetype> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), qsizetype(0));
    const auto before = [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; };
    // Must be at least 1, since it is the divisor of the bounds below.
    const int runs = Platform::parallelRuns(count, audiobooksPerRun);
    std::vector<qsizetype> bounds;
    // Multiplying before dividing spreads the remainder and makes the last bound exactly `count`:
    // 10 books in 3 runs give the bounds 0, 3, 6, 10.
    for (int run = 0; run <= runs; ++run)
        bounds.push_back(count * run / runs);
    // The runs write to separate ranges of `order` and only read the keys, so they need no lock.
    // All of them must be done before the merging starts.
    Platform::runInParallel(runs, [&](int run) {
        std::stable_sort(order.begin() + bounds[size_t(run)], order.begin() + bounds[size_t(run) + 1], before);
    });
    // `width` is the number of original runs in each sorted block, and a pass must finish before
    // the next doubles it. With 5 runs, the first pass merges 0 with 1 and 2 with 3, the second
    // merges 0-1 with 2-3, and the third adds run 4.
    for (size_t width = 1; width < size_t(runs); width *= 2) {
        const int merges = int((size_t(runs) + 2 * width - 1) / (2 * width));
        Platform::runInParallel(merges, [&](int merge) {
            const size_t first = size_t(merge) * 2 * width;
            const size_t middle = std::min(first + width, size_t(runs));
            const size_t last = std::min(first + 2 * width, size_t(runs));
            // A block without a partner has `middle` equal to `last` and is already sorted, such
            // as run 4 of 5 in the first two passes.
            if (middle < last)
                std::inplace_merge(order.begin() + bounds[first], order.begin() + bounds[middle],
                                   order.begin() + bounds[last], before);
        });
    }
    return order;
}

} // namespace

std::vector<SortKey> AudiobooksFilterSort::sortKeys(const QList<AudiobookPtr> &audiobooks, SortOrder order)
{
    // Sized up front so that each thread assigns its own elements; appending from several threads
    // would race. The end of one run is the start of the next, so every position is filled exactly
    // once. The pointers in the list must not be null.
    std::vector<SortKey> keys(static_cast<size_t>(audiobooks.size()));
    const qsizetype count = audiobooks.size();
    const int runs = Platform::parallelRuns(count, audiobooksPerRun);
    Platform::runInParallel(runs, [&](int run) {
        for (qsizetype i = count * run / runs; i < count * (run + 1) / runs; ++i)
            keys[size_t(i)] = sortKey(*audiobooks.at(i), order);
    });
    return keys;
}

// `keys` must have one entry per audiobook, in the same order: the positions come from the size of
// `keys`, so extra keys would index past the end of the list and missing ones would drop books.
// Filter and direction play no part in the keys, so a kept set serves them all until the order or
// the list changes.
QList<AudiobookPtr> AudiobooksFilterSort::filterSort(const QList<AudiobookPtr> &audiobooks,
                                                     const std::vector<SortKey> &keys, Filter filter, bool ascending,
                                                     const QHash<QString, OfflineProgressPtr> &progressByItemId)
{
    // Sorted stably, ascending; then filtered; then reversed as a whole.
    const std::vector<qsizetype> order = stableOrder(keys);
    QList<AudiobookPtr> shown;
    shown.reserve(audiobooks.size());
    for (const qsizetype at : order) {
        const AudiobookPtr &audiobook = audiobooks.at(at);
        // An id without a record yields a null pointer from the map, which `matches` treats as a
        // book not yet listened to.
        if (filter == Filter::all || matches(progressByItemId.value(audiobook->id()).get(), filter))
            shown.append(audiobook);
    }
    // Reversing the result differs from sorting with the opposite comparison: A1, A2, B with A1
    // and A2 equal becomes B, A2, A1.
    if (!ascending)
        std::reverse(shown.begin(), shown.end());
    return shown;
}

// ---- The choices of one screen ------------------------------------------------------------------

AudiobooksFilterSort::AudiobooksFilterSort(QObject *parent)
    : AudiobooksFilterSort(Platform::UserDefaults::standard(), parent)
{
}

// Keeps a reference to `defaults`, which must outlive this object.
AudiobooksFilterSort::AudiobooksFilterSort(Platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_display(storedDisplayType(defaults)), m_filter(storedFilter(defaults)),
      m_sort(storedSortOrder(defaults)), m_ascending(storedAscending(defaults))
{
}

// Like the other setters, changes this object only and stores nothing, so assigning the property
// from QML does not affect other screens. The signal comes after the assignment, so a handler
// reads the new value.
void AudiobooksFilterSort::setDisplay(DisplayType display)
{
    if (setIfChanged(m_display, display))
        Q_EMIT changed();
}

void AudiobooksFilterSort::setFilter(Filter filter)
{
    if (setIfChanged(m_filter, filter))
        Q_EMIT changed();
}

void AudiobooksFilterSort::setSort(SortOrder order)
{
    if (setIfChanged(m_sort, order))
        Q_EMIT changed();
}

void AudiobooksFilterSort::setAscending(bool ascending)
{
    if (setIfChanged(m_ascending, ascending))
        Q_EMIT changed();
}

// Affects only later choices: values already read from the defaults stay, and nothing is written
// or read again here.
void AudiobooksFilterSort::setDisableDefaults(bool disable)
{
    if (setIfChanged(m_disableDefaults, disable))
        Q_EMIT disableDefaultsChanged();
}

// The setter signals before the value is stored, so a handler of `changed` that reads the defaults
// still finds the old one. The other menu actions follow the same order.
void AudiobooksFilterSort::chooseDisplay(DisplayType display)
{
    setDisplay(display);
    if (!m_disableDefaults)
        m_defaults.setString(displayKey, rawValue(m_display));
}

void AudiobooksFilterSort::chooseFilter(Filter filter)
{
    setFilter(filter);
    if (!m_disableDefaults)
        m_defaults.setString(filterKey, key(m_filter));
}

void AudiobooksFilterSort::chooseSort(SortOrder order)
{
    setSort(order);
    if (!m_disableDefaults)
        m_defaults.setString(sortKeyName, key(m_sort));
}

void AudiobooksFilterSort::toggleAscending()
{
    setAscending(!m_ascending);
    // Stores the value after the flip, so this has to follow the setter.
    if (!m_disableDefaults)
        m_defaults.setBoolean(ascendingKey, m_ascending);
}

// Built from the current choices on each call. The actions capture `this`, so the entries must not
// be run after the object is gone. Every entry is added whatever the state, so an index keeps its
// meaning: 1 and 2 are list and grid, 4 to 6 the filters, 8 to 13 the orders, 15 the ascending
// toggle.
std::vector<FilterSortMenuEntry> AudiobooksFilterSort::menu()
{
    std::vector<FilterSortMenuEntry> entries;
    entries.push_back(FilterSortMenuEntry::section(QStringLiteral("section.display")));
    entries.push_back({FilterSortMenuEntry::Kind::option, QStringLiteral("sort.list"), QStringLiteral("list.bullet"),
                       false, [this] { chooseDisplay(DisplayType::list); }});
    entries.push_back({FilterSortMenuEntry::Kind::option, QStringLiteral("sort.grid"),
                       QStringLiteral("square.grid.2x2"), false, [this] { chooseDisplay(DisplayType::grid); }});
    entries.push_back(FilterSortMenuEntry::section(QStringLiteral("section.filter")));
    for (const Filter filter : filters)
        entries.push_back(FilterSortMenuEntry::choice(key(filter), filter == m_filter,
                                                      [this, filter] { chooseFilter(filter); }));
    entries.push_back(FilterSortMenuEntry::section(QStringLiteral("section.order")));
    for (const SortOrder order : sortOrders)
        entries.push_back(FilterSortMenuEntry::choice(key(order), order == m_sort, [this, order] { chooseSort(order); }));
    entries.push_back(FilterSortMenuEntry::divider());
    entries.push_back(FilterSortMenuEntry::choice(QStringLiteral("sort.ascending"), m_ascending,
                                                  [this] { toggleAscending(); }));
    return entries;
}

void AudiobooksFilterSort::trigger(int index)
{
    // Builds the menu again instead of keeping it; this works because the layout is the same as
    // the one `entries` gave to QML.
    triggerMenuEntry(menu(), index);
}

QList<AudiobookPtr> AudiobooksFilterSort::filterSort(const QList<AudiobookPtr> &audiobooks) const
{
    // Makes new sort keys on every call and, for a filter other than `all`, fetches the progress
    // records again, so the result reflects the store at that moment.
    return filterSort(audiobooks, m_filter, m_sort, m_ascending);
}

} // namespace App
