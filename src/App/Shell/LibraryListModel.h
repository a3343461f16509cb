#pragma once

#include "Base/Model/Library.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace App {

// The libraries the library menu offers, in the server's order. Roles: "libraryId", "name" (shown
// as it stands) and "symbol" ("book" for an audiobook library, "waveform" otherwise).
class LibraryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library root makes it")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { LibraryIdRole = Qt::UserRole + 1, NameRole, SymbolRole };

    using QAbstractListModel::QAbstractListModel;

    void setLibraries(QList<Library> libraries);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Library> m_libraries;
};

} // namespace App
