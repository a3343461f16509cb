#include "Base/Model/ItemListModel.h"

ItemListModel::ItemListModel(QObject *parent) : QAbstractListModel(parent) {}

void ItemListModel::setItems(QList<ItemPtr> items)
{
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    m_items.removeAll(nullptr);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

ItemHandle ItemListModel::at(int row) const
{
    if (row < 0 || row >= m_items.size())
        return {};
    return ItemHandle(m_items.at(row));
}

int ItemListModel::indexOfId(const QString &id) const
{
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row)->id() == id)
            return int(row);
    }
    return -1;
}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ItemHandle handle(m_items.at(index.row()));
    switch (role) {
    case ItemRole: return QVariant::fromValue(handle);
    case ItemIdRole: return handle.id();
    case Qt::DisplayRole:
    case NameRole: return handle.name();
    case KindRole: return handle.kind();
    default: return {};
    }
}

QHash<int, QByteArray> ItemListModel::roleNames() const
{
    return {{ItemRole, "item"}, {ItemIdRole, "itemId"}, {NameRole, "name"}, {KindRole, "kind"}};
}
