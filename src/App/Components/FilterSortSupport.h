#pragma once

#include "App/Components/NameOrder.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What the audiobook and the episode filter-and-sort menus share: the sort key of one list entry,
// the stable sort over such keys, and the menu entries as data for QML.

namespace App {

// The key of one entry of a sorted list. Keys order by `last` (entries without a value, and
// numbers that are not numbers, after every other), then by text in the plain order
// (NameOrder.h), then by number. Equal keys are equal entries: a stable sort keeps their order.
struct SortKey {
    bool last = false;
    PlainTextKey text;
    double number = 0;

    [[nodiscard]] static SortKey ofText(const QString &text) { return {false, plainTextKey(text), 0}; }
    // An absent text sorts after every present one; absent texts are equal.
    [[nodiscard]] static SortKey ofOptionalText(const std::optional<QString> &text)
    {
        return text ? ofText(*text) : SortKey{true, {}, 0};
    }
    // A value that is not a number comes before nothing: it sorts after every number.
    [[nodiscard]] static SortKey ofNumber(double number)
    {
        return std::isnan(number) ? SortKey{true, {}, 0} : SortKey{false, {}, number};
    }

    friend bool operator<(const SortKey &a, const SortKey &b)
    {
        if (a.last != b.last)
            return b.last;
        if (a.text != b.text)
            return a.text < b.text;
        return a.number < b.number;
    }
};

// Sorts the list in place, stably, by the key of each entry, computed once per entry.
template <typename T, typename KeyFn>
void stableSortByKey(QList<T> &list, KeyFn key)
{
    std::vector<std::pair<SortKey, T>> keyed;
    keyed.reserve(size_t(list.size()));
    for (T &entry : list)
        keyed.emplace_back(key(entry), std::move(entry));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i] = std::move(keyed[size_t(i)].second);
}

// The first of `cases` whose key is exactly `text`; none when no key matches.
template <typename Case, size_t N, typename KeyFn>
[[nodiscard]] std::optional<Case> caseWithKey(const Case (&cases)[N], KeyFn key, const QString &text)
{
    for (const Case candidate : cases) {
        if (key(candidate) == text)
            return candidate;
    }
    return std::nullopt;
}

// Sets a choice; whether it changed.
template <typename T>
bool setIfChanged(T &member, T value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// One entry of a filter-and-sort menu.
struct FilterSortMenuEntry {
    enum class Kind {
        section, // the title of the options that follow, up to the next section
        option,  // a button or toggle
        divider,
    };

    Kind kind = Kind::option;
    // The string-table key of the title or the label; empty for a divider.
    QString key;
    // The symbol beside the label: "checkmark" on the chosen option, else the option's own or none.
    QString symbol;
    bool checked = false;
    std::function<void()> action;

    [[nodiscard]] static FilterSortMenuEntry section(QString key) { return {Kind::section, std::move(key), {}, false, {}}; }
    [[nodiscard]] static FilterSortMenuEntry divider() { return {Kind::divider, {}, {}, false, {}}; }
    // A choice marked with "checkmark" while it is the chosen one (the ascending toggle too).
    [[nodiscard]] static FilterSortMenuEntry choice(QString key, bool checked, std::function<void()> action)
    {
        return {Kind::option, std::move(key), checked ? QStringLiteral("checkmark") : QString(), checked,
                std::move(action)};
    }
};

// The entries as QML reads them: maps of "kind" ("section", "option" or "divider"), "divider"
// (true for a divider), "key", "text" (the key's text from the string table), "symbol" (may be
// empty) and "checked".
[[nodiscard]] QVariantList menuEntriesToVariant(const std::vector<FilterSortMenuEntry> &entries);

// Runs the action of the entry at `index`; titles, dividers and indexes outside the menu do nothing.
void triggerMenuEntry(const std::vector<FilterSortMenuEntry> &entries, int index);

} // namespace App
