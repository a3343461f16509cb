#include "App/Shell/LibraryRoot.h"

#include "Base/Client/AudiobookshelfClient.h"

#include <QMetaEnum>
#include <QVariantMap>

namespace App {

LibraryRoot::LibraryRoot(QObject *parent)
    : LibraryRoot([] { return AudiobookshelfClient::shared().getLibraries(); }, parent)
{
}

LibraryRoot::LibraryRoot(LoadLibraries load, QObject *parent)
    : QObject(parent), m_load(std::move(load)), m_libraryList(new LibraryListModel(this))
{
    Platform::NotificationCenter::defaultCenter().addObserver(
        Library::libraryChangedNotification(), std::nullopt, this,
        [this](const Platform::Notification &notification) { onLibraryChanged(notification); });
}

LibraryRoot::State LibraryRoot::state() const
{
    if (m_loading || !m_libraries)
        return State::loading;
    return m_activeLibrary ? State::ready : State::failed;
}

QString LibraryRoot::stateName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(static_cast<int>(state())));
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

void LibraryRoot::load()
{
    if (m_loading)
        return;
    m_loading = true;
    Q_EMIT stateChanged();
    runLoad(++m_generation);
}

QCoro::Task<void> LibraryRoot::runLoad(quint64 generation)
{
    QPointer<LibraryRoot> self(this);
    QList<Library> loaded;
    try {
        loaded = co_await m_load();
    } catch (...) {
        loaded.clear();
    }
    if (!self || generation != m_generation)
        co_return;

    m_loading = false;
    m_libraries = offeredLibraries(loaded);
    m_libraryList->setLibraries(*m_libraries);
    m_activeLibrary.reset();
    if (m_available)
        m_available->deleteLater();
    m_available = new AvailableLibraries(*m_libraries, this);
    if (const auto chosen = chooseActiveLibrary(*m_libraries)) {
        m_activeLibrary = *chosen;
        chosen->setAsLastActiveLibrary();
    }
    Q_EMIT librariesChanged();
    Q_EMIT activeLibraryChanged();
    Q_EMIT stateChanged();
}

void LibraryRoot::setActiveLibrary(const Library &library)
{
    const bool changed = m_activeLibrary != library;
    m_activeLibrary = library;
    library.setAsLastActiveLibrary();
    if (changed)
        Q_EMIT activeLibraryChanged();
}

void LibraryRoot::onLibraryChanged(const Platform::Notification &notification)
{
    if (state() != State::ready)
        return;
    const auto entry = notification.userInfo.constFind(QStringLiteral("libraryId"));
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
