/*
 * Loads the libraries, settles on one as active and keeps the menu's list model in step with it. A
 * finished load passes through apply(), which filters, chooses and publishes; later switches
 * arrive as notifications in onLibraryChanged() and go through setActiveLibrary(). Both paths also
 * store the choice as the last active library, which chooseActiveLibrary() reads on the next load.
 */
#include "App/Shell/LibraryRoot.h"

#include "Base/Client/AudiobookshelfClient.h"

#include <QVariantMap>

namespace App {

LibraryRoot::LibraryRoot(QObject *parent)
    : LibraryRoot([] { return AudiobookshelfClient::shared().getLibraries(); }, parent)
{
}

LibraryRoot::LibraryRoot(Fetch load, QObject *parent)
    : ScreenLoad(parent), m_load(std::move(load)), m_libraryList(new LibraryListModel(this))
{
    Platform::NotificationCenter::defaultCenter().addObserver(
        Library::libraryChangedNotification(), std::nullopt, this,
        [this](const Platform::Notification &notification) { onLibraryChanged(notification); });
}

QString LibraryRoot::libraryId() const
{
    return m_activeLibrary ? m_activeLibrary->id : QString();
}

QString LibraryRoot::libraryName() const
{
    return m_activeLibrary ? m_activeLibrary->name : QString();
}

QString LibraryRoot::mediaType() const
{
    // The type is optional, so it is tested before it is dereferenced below.
    if (!m_activeLibrary || !m_activeLibrary->type)
        return {};
    return *m_activeLibrary->type == Library::MediaType::audiobooks ? QStringLiteral("audiobooks")
                                                                    : QStringLiteral("podcasts");
}

QList<Library> LibraryRoot::offeredLibraries(const QList<Library> &all)
{
    QList<Library> offered;
    for (const Library &library : all)
        if (library.type)
            offered.append(library);
    return offered;
}

std::optional<Library> LibraryRoot::chooseActiveLibrary(const QList<Library> &libraries)
{
    if (libraries.isEmpty())
        return std::nullopt;
    if (const auto last = Library::getLastActiveLibraryId()) {
        for (const Library &library : libraries)
            if (library.id == *last)
                return library;
    }
    return libraries.first();
}

bool LibraryRoot::apply(QList<Library> &&loaded)
{
    m_libraries = offeredLibraries(loaded);
    m_libraryList->setLibraries(*m_libraries);
    m_activeLibrary.reset();
    // Deleted later rather than at once, because bindings may still read the old object until
    // librariesChanged() hands them the new one.
    if (m_available)
        m_available->deleteLater();
    m_available = new AvailableLibraries(*m_libraries, this);
    if (const auto chosen = chooseActiveLibrary(*m_libraries)) {
        m_activeLibrary = *chosen;
        // A fallback is remembered too: with "b" stored and only "a" and "c" offered, "a" is
        // chosen and replaces "b" as the last active library.
        chosen->setAsLastActiveLibrary();
    }
    // With nothing chosen the id is empty, which takes the mark off the library that was active
    // before.
    m_libraryList->setActiveLibraryId(libraryId());
    Q_EMIT librariesChanged();
    Q_EMIT activeLibraryChanged();
    return m_activeLibrary.has_value();
}

void LibraryRoot::setActiveLibrary(const Library &library)
{
    // Compares the whole library and not just its id, and must run before the assignment.
    const bool changed = m_activeLibrary != library;
    m_activeLibrary = library;
    library.setAsLastActiveLibrary();
    m_libraryList->setActiveLibraryId(library.id);
    if (changed)
        Q_EMIT activeLibraryChanged();
}

void LibraryRoot::onLibraryChanged(const Platform::Notification &notification)
{
    // Also guards the dereference of m_libraries below, which stays unset until apply() has run.
    if (loadState() != LoadState::Ready)
        return;
    const auto entry = notification.userInfo.constFind(QStringLiteral("libraryId"));
    // The same notification can come without a library id, as when it is about offline mode; those
    // are ignored here.
    if (entry == notification.userInfo.constEnd() || entry->typeId() != QMetaType::QString)
        return;
    const QString id = entry->toString();
    for (const Library &library : *m_libraries) {
        if (library.id == id) {
            setActiveLibrary(library);
            return;
        }
    }
}

} // namespace App
