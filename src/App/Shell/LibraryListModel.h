#pragma once

#include "Base/Model/Library.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace App {

// The libraries the library menu offers, in the server's order, and which of them is active.
// Roles: "libraryId", "name" (shown as it stands), "symbol" ("book" for an audiobook library,
// "waveform" otherwise) and "active".
class LibraryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library root makes it")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The active library's row (-1: none of the list) and name (empty: none).
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeLibraryChanged)
    Q_PROPERTY(QString activeName READ activeName NOTIFY activeLibraryChanged)
public:
    enum Role { LibraryIdRole = Qt::UserRole + 1, NameRole, SymbolRole, ActiveRole };

    using QAbstractListModel::QAbstractListModel;

    void setLibraries(QList<Library> libraries);
    void setActiveLibraryId(const QString &libraryId);
    [[nodiscard]] int activeIndex() const;
    [[nodiscard]] QString activeName() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void activeLibraryChanged();

private:
    QList<Library> m_libraries;
    QString m_activeLibraryId;
};

} // namespace App
