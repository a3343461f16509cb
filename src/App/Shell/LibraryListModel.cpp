/*
 * Holds the libraries and the id of the active one, and serves both to the library menu as a flat
 * list. The active row is not stored: activeIndex() looks it up by id, so the two setters may be
 * called in either order and the mark follows its library when the list is replaced.
 */
#include "App/Shell/LibraryListModel.h"

namespace App {

void LibraryListModel::setLibraries(QList<Library> libraries)
{
    // Compared before the move below, which replaces the old list.
    const bool countChanges = libraries.size() != m_libraries.size();
    beginResetModel();
    m_libraries = std::move(libraries);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
    // Emitted even when the id stays, since the new list can give that library another row or
    // name.
    Q_EMIT activeLibraryChanged();
}

void LibraryListModel::setActiveLibraryId(const QString &libraryId)
{
    if (libraryId == m_activeLibraryId)
        return;
    // The old row has to be found before the id is overwritten. Going from row 0 to row 2 then
    // refreshes both, and a -1 on either side is skipped.
    const int before = activeIndex();
    m_activeLibraryId = libraryId;
    for (const int row : {before, activeIndex()}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {ActiveRole});
    }
    Q_EMIT activeLibraryChanged();
}

int LibraryListModel::activeIndex() const
{
    for (qsizetype row = 0; row < m_libraries.size(); ++row) {
        if (m_libraries.at(row).id == m_activeLibraryId)
            return int(row);
    }
    return -1;
}

QString LibraryListModel::activeName() const
{
    const int row = activeIndex();
    return row >= 0 ? m_libraries.at(row).name : QString();
}

int LibraryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_libraries.size());
}

QVariant LibraryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Library &library = m_libraries.at(index.row());
    switch (role) {
    case LibraryIdRole: return library.id;
    case Qt::DisplayRole:
    case NameRole: return library.name;
    case SymbolRole:
        return library.type == Library::MediaType::audiobooks ? QStringLiteral("book") : QStringLiteral("waveform");
    case ActiveRole: return library.id == m_activeLibraryId;
    default: return {};
    }
}

QHash<int, QByteArray> LibraryListModel::roleNames() const
{
    return {{LibraryIdRole, "libraryId"}, {NameRole, "name"}, {SymbolRole, "symbol"}, {ActiveRole, "active"}};
}

} // namespace App
