/*
 * Turns filter-and-sort menu entries into maps for QML and runs the action of the entry at a given
 * position. An index counts titles and dividers too, so it must refer to the same list that was
 * converted.
 */
#include "App/Components/FilterSortSupport.h"

#include <QVariantMap>

namespace App {

namespace {
QString kindName(FilterSortMenuEntry::Kind kind)
{
    switch (kind) {
    case FilterSortMenuEntry::Kind::section:
        return QStringLiteral("section");
    case FilterSortMenuEntry::Kind::option:
        return QStringLiteral("option");
    case FilterSortMenuEntry::Kind::divider:
        return QStringLiteral("divider");
    }
    return {};
}
} // namespace

QVariantList menuEntriesToVariant(const std::vector<FilterSortMenuEntry> &entries)
{
    QVariantList list;
    for (const FilterSortMenuEntry &entry : entries) {
        // A divider's key is empty, so its text is set directly instead of being looked up in the
        // string table.
        const bool divider = entry.kind == FilterSortMenuEntry::Kind::divider;
        list.append(QVariantMap{
            {QStringLiteral("kind"), kindName(entry.kind)},
            {QStringLiteral("divider"), divider},
            {QStringLiteral("key"), entry.key},
            {QStringLiteral("text"), divider ? QString() : qtTrId(entry.key.toUtf8().constData())},
            {QStringLiteral("symbol"), entry.symbol},
            {QStringLiteral("checked"), entry.checked},
        });
    }
    return list;
}

void triggerMenuEntry(const std::vector<FilterSortMenuEntry> &entries, int index)
{
    // Calling an empty std::function would throw, so an entry without an action is turned away
    // here like a bad index.
    if (index < 0 || size_t(index) >= entries.size() || !entries[size_t(index)].action)
        return;
    // The action changes what the menu is built from: run a copy.
    const auto action = entries[size_t(index)].action;
    action();
}

} // namespace App
