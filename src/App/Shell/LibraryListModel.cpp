/*
 * Serves libraries to Qt views as a flat list, one row each, with an id, a name and a symbol
 * chosen by media type. setLibraries() swaps the whole list inside a model reset.
 */
#include "App/Shell/LibraryListModel.h"

namespace App {

void LibraryListModel::setLibraries(QList<Library> libraries)
{
    // Compared before the old list is replaced: three libraries swapped for three others reset the
    // model without a countChanged().
    const bool countChanges = libraries.size() != m_libraries.size();
    beginResetModel();
    m_libraries = std::move(libraries);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

int LibraryListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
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
    default: return {};
    }
}

QHash<int, QByteArray> LibraryListModel::roleNames() const
{
    return {{LibraryIdRole, "libraryId"}, {NameRole, "name"}, {SymbolRole, "symbol"}};
}

} // namespace App
