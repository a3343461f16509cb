/*
 * Turns a download status into item rows with a count beside each. The counts sit in a hash by
 * item id next to the base model's rows, so data finds the row's item first and its count second.
 * New content and clearing both go through setRows, which replaces the two parts together.
 */
#include "App/Offline/DownloadOverviewModel.h"

#include "App/Components/NameOrder.h"

#include <algorithm>

namespace App {

namespace {

// Taken by value because the sort works in place and the caller's status is const.
template <typename Ptr>
QList<std::pair<Ptr, OfflineManager::DownloadCount>> byName(QList<std::pair<Ptr, OfflineManager::DownloadCount>> list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return plainNameLess(a.first->name(), b.first->name()); });
    return list;
}

// The roles worked out from a count. Another role that depends on it belongs here too, or views
// would not refresh it when the count changes.
const QList<int> countRoles{DownloadOverviewModel::FinishedRole, DownloadOverviewModel::TotalRole,
                            DownloadOverviewModel::BusyRole, DownloadOverviewModel::StatusTextRole};

} // namespace

void DownloadOverviewModel::setDownloadStatus(const OfflineManager::DownloadStatus &status)
{
    QList<ItemPtr> items;
    QHash<QString, OfflineManager::DownloadCount> counts;
    for (const auto &[audiobook, count] : byName(status.audiobooks)) {
        items.append(audiobook);
        counts.insert(audiobook->id(), count);
    }
    for (const auto &[podcast, count] : byName(status.podcasts)) {
        items.append(podcast);
        counts.insert(podcast->id(), count);
    }
    setRows(std::move(items), std::move(counts));
}

void DownloadOverviewModel::clear() { setRows({}, {}); }

void DownloadOverviewModel::setRows(QList<ItemPtr> items, QHash<QString, OfflineManager::DownloadCount> counts)
{
    // The counts first: rows that come are drawn with theirs.
    const auto before = std::exchange(m_counts, std::move(counts));
    setItems(std::move(items));
    // The base model knows nothing of counts, so a row that stays while its count goes from 3/12
    // to 4/12 has to be announced here. Ids without an earlier count are skipped, being new to the
    // list.
    for (int row = 0; row < rowCount(); ++row) {
        const QString id = at(row).id();
        if (before.contains(id) && before.value(id) != m_counts.value(id))
            Q_EMIT dataChanged(index(row), index(row), countRoles);
    }
}

QVariant DownloadOverviewModel::data(const QModelIndex &index, int role) const
{
    if (role < FirstCustomRole)
        return ItemListModel::data(index, role);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ItemHandle item = at(index.row());
    const auto count = m_counts.value(item.id());
    switch (role) {
    case FinishedRole: return count.inPlace;
    case TotalRole: return count.all;
    // An audiobook at 0 of 1 is busy; one at 0 of 12 is not and shows "0/12", and neither is a
    // podcast at 0 of 1.
    case BusyRole: return item.isAudiobook() && count.inPlace == 0 && count.all == 1;
    case StatusTextRole: return QStringLiteral("%1/%2").arg(count.inPlace).arg(count.all);
    default: return {};
    }
}

QHash<int, QByteArray> DownloadOverviewModel::roleNames() const
{
    // Starts from the base names so that the inherited roles stay reachable from QML.
    auto names = ItemListModel::roleNames();
    names.insert(FinishedRole, "finished");
    names.insert(TotalRole, "total");
    names.insert(BusyRole, "busy");
    names.insert(StatusTextRole, "statusText");
    return names;
}

} // namespace App
