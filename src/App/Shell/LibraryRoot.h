#pragma once

#include "App/Components/ScreenController.h"
#include "App/Shell/LibraryListModel.h"
#include "Base/Model/Library.h"
#include "Platform/NotificationCenter.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace App {

// The library step (LibraryView): loads the server's libraries, picks the active one (the one
// used last, else the first) and remembers it, and switches it when the library-changed
// notification names another one while a library is shown. The active library's id and the list
// of libraries are what every library screen below reads (the view environment).
//
// Only libraries of a known media type are offered: one the app cannot show is never chosen,
// listed in the menu or remembered, so no start ends on a screen without a way out. A failed load
// shows the error placeholder with a retry; a server without a library the app can show, the empty
// state with a retry.
class LibraryRoot : public ScreenLoad<QList<Library>> {
    Q_OBJECT
    QML_ELEMENT
    // The environment value: the active library's id, empty while there is none.
    Q_PROPERTY(QString libraryId READ libraryId NOTIFY activeLibraryChanged)
    Q_PROPERTY(QString libraryName READ libraryName NOTIFY activeLibraryChanged)
    // "audiobooks" or "podcasts"; empty while there is no active library.
    Q_PROPERTY(QString mediaType READ mediaType NOTIFY activeLibraryChanged)
    // The libraries offered, for the library menu, in the server's order.
    Q_PROPERTY(LibraryListModel *libraryList READ libraryList CONSTANT)
    Q_PROPERTY(AvailableLibraries *availableLibraries READ availableLibraries NOTIFY librariesChanged)

public:
    // Loads from the shared API client.
    explicit LibraryRoot(QObject *parent = nullptr);
    explicit LibraryRoot(Fetch load, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<QList<Library>> &libraries() const { return m_libraries; }
    [[nodiscard]] const std::optional<Library> &activeLibrary() const { return m_activeLibrary; }
    [[nodiscard]] QString libraryId() const;
    [[nodiscard]] QString libraryName() const;
    [[nodiscard]] QString mediaType() const;
    [[nodiscard]] LibraryListModel *libraryList() const { return m_libraryList; }
    [[nodiscard]] AvailableLibraries *availableLibraries() const { return m_available; }

    // The libraries of `all` that can be shown, in order.
    [[nodiscard]] static QList<Library> offeredLibraries(const QList<Library> &all);
    // The last active library when it is in the list, else the first; none for an empty list.
    [[nodiscard]] static std::optional<Library> chooseActiveLibrary(const QList<Library> &libraries);

Q_SIGNALS:
    void activeLibraryChanged();
    void librariesChanged();

protected:
    [[nodiscard]] Fetch fetch() override { return m_load; }
    bool apply(QList<Library> &&loaded) override;

private:
    void setActiveLibrary(const Library &library);
    void onLibraryChanged(const Platform::Notification &notification);

    Fetch m_load;
    std::optional<QList<Library>> m_libraries;
    std::optional<Library> m_activeLibrary;
    LibraryListModel *m_libraryList = nullptr;
    QPointer<AvailableLibraries> m_available;
};

} // namespace App
