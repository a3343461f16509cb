#pragma once

#include "Base/Model/ItemListModel.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace App {

// The titled rows of a home tab, in the order shown: each row has its server id, its title (shown
// as it stands), its kind ("audiobooks" or "authors") and its items as an item list model. Rows
// are keyed by kind and id: a row that stays keeps its item list, whose own rows stay where they
// can (ItemListModel::setItems), so a reload never hands a row's delegates another row's items.
// Roles: "rowId", "title", "kind", "items". Main thread.
class HomeRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { RowIdRole = Qt::UserRole + 1, TitleRole, KindRole, ItemsRole };

    struct Row {
        QString id;
        QString title;
        QString kind;
        QList<ItemPtr> items;
    };

    using QAbstractListModel::QAbstractListModel;
    void setRows(const QList<Row> &rows);

    // The item list of the row at `row`; null outside the list.
    Q_INVOKABLE ItemListModel *itemsAt(int row) const;
    // The row of that kind and id; -1 when there is none.
    Q_INVOKABLE int indexOf(const QString &kind, const QString &id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    struct Shown {
        QString id;
        QString title;
        QString kind;
        ItemListModel *items = nullptr; // a child of this model
    };
    QList<Shown> m_rows;
};

} // namespace App
