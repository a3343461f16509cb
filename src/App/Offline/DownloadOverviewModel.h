#pragma once

#include "Base/Model/ItemListModel.h"
#include "Offline/OfflineManager.h"

#include <QHash>

namespace App {

// The account sheet's overview of the downloads: every downloaded audiobook, then every podcast
// with downloaded episodes, each group ordered by name (plainNameLess, stable), as an item list
// whose rows add "finished" and "total" (tracks in place of all for an audiobook, episodes in place
// of all for a podcast), "busy" (an audiobook of one track still under way: a spinner in place of
// the count) and "statusText" ("3/12"). The counts go with the item's id.
class DownloadOverviewModel : public ItemListModel {
    Q_OBJECT
public:
    enum Role { FinishedRole = FirstCustomRole, TotalRole, BusyRole, StatusTextRole };

    using ItemListModel::ItemListModel;

    void setDownloadStatus(const OfflineManager::DownloadStatus &status);
    void clear();
    [[nodiscard]] OfflineManager::DownloadCount countOf(const QString &id) const { return m_counts.value(id); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void setRows(QList<ItemPtr> items, QHash<QString, OfflineManager::DownloadCount> counts);

    QHash<QString, OfflineManager::DownloadCount> m_counts;
};

} // namespace App
