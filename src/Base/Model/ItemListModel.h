#pragma once

#include "Base/Model/ItemHandle.h"

#include <QAbstractListModel>
#include <QList>

// The list model every screen uses for a list of items (rows, grids, search results). Roles:
// "item" (ItemHandle: everything a delegate shows, `model.item.name`), "itemId", "name", "kind".
// Replacing the list resets the model; the items themselves never change, so there are no
// per-row change signals. Main thread only, like every model QML reads.
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { ItemRole = Qt::UserRole + 1, ItemIdRole, NameRole, KindRole };
    Q_ENUM(Role)

    explicit ItemListModel(QObject *parent = nullptr);

    void setItems(QList<ItemPtr> items);
    const QList<ItemPtr> &items() const { return m_items; }

    // The handle at `row`; an empty handle outside the list.
    Q_INVOKABLE ItemHandle at(int row) const;
    // The row of the item with `id`; -1 when it is not in the list.
    Q_INVOKABLE int indexOfId(const QString &id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<ItemPtr> m_items;
};
