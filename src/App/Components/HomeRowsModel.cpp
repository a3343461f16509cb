/*
 * Keeps a list model in step with the rows passed to setRows, which takes one of two paths. When
 * kinds and ids match in order, titles and items are updated in place; otherwise the rows are
 * rebuilt under a model reset, and item lists are carried over to the rows that stay. The read
 * methods answer from the stored rows.
 */
#include "App/Components/HomeRowsModel.h"

namespace App {

void HomeRowsModel::setRows(const QList<Row> &rows)
{
    // Order counts: rows A, B followed by B, A differ at the first position and take the reset
    // path.
    bool sameRows = m_rows.size() == rows.size();
    for (qsizetype i = 0; sameRows && i < rows.size(); ++i)
        sameRows = m_rows.at(i).kind == rows.at(i).kind && m_rows.at(i).id == rows.at(i).id;

    if (sameRows) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            Shown &shown = m_rows[i];
            // No dataChanged for ItemsRole is needed, since the row keeps the same list object and
            // only its contents change.
            shown.items->setItems(rows.at(i).items);
            if (shown.title != rows.at(i).title) {
                shown.title = rows.at(i).title;
                Q_EMIT dataChanged(index(int(i)), index(int(i)), {TitleRole});
            }
        }
        return;
    }

    // Another set of rows: the item lists of rows that stay go with them.
    QList<Shown> next;
    next.reserve(rows.size());
    for (const Row &row : rows) {
        Shown shown{row.id, row.title, row.kind, nullptr};
        for (Shown &old : m_rows) {
            if (old.items && old.kind == row.kind && old.id == row.id) {
                // Clearing the old pointer marks the list as taken: a second row with the same
                // kind and id gets its own list, and the cleanup below spares this one.
                shown.items = std::exchange(old.items, nullptr);
                break;
            }
        }
        if (!shown.items)
            shown.items = new ItemListModel(this);
        shown.items->setItems(row.items);
        next.append(shown);
    }
    // Compared now because m_rows takes over the new list below.
    const bool countChanges = next.size() != m_rows.size();
    beginResetModel();
    // The lists of rows that went stay alive until the views have let go of them.
    for (const Shown &old : std::as_const(m_rows))
        if (old.items)
            old.items->deleteLater();
    m_rows = std::move(next);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

ItemListModel *HomeRowsModel::itemsAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).items : nullptr;
}

int HomeRowsModel::indexOf(const QString &kind, const QString &id) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).kind == kind && m_rows.at(i).id == id)
            return int(i);
    return -1;
}

int HomeRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HomeRowsModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and foreign indexes, so the at() below stays within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Shown &row = m_rows.at(index.row());
    switch (role) {
    case RowIdRole: return row.id;
    case Qt::DisplayRole:
    case TitleRole: return row.title;
    case KindRole: return row.kind;
    case ItemsRole: return QVariant::fromValue(static_cast<QObject *>(row.items));
    default: return {};
    }
}

QHash<int, QByteArray> HomeRowsModel::roleNames() const
{
    return {{RowIdRole, "rowId"}, {TitleRole, "title"}, {KindRole, "kind"}, {ItemsRole, "items"}};
}

} // namespace App
