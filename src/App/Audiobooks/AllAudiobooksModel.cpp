#include "App/Audiobooks/AllAudiobooksModel.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/ProgressIndex.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace App {

namespace {

// The one thread that arranges large libraries and frees the ones replaced: what one
// arrangement makes and frees is reused by the next, instead of spreading over the heaps of
// many threads (which keep what was freed in them).
QThreadPool &arrangingThread()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

// Gives the memory freed back to the system, after a large library went.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

AllAudiobooksModel::AllAudiobooksModel(QObject *parent)
    : AllAudiobooksModel(AudiobookshelfClient::shared(), Platform::UserDefaults::standard(), parent)
{
}

AllAudiobooksModel::AllAudiobooksModel(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent)
    : ScreenLoad(parent), m_client(client), m_choices(new AudiobooksFilterSort(defaults, this)),
      m_shown(new ItemListModel(this))
{
    connect(m_choices, &AudiobooksFilterSort::changed, this, &AllAudiobooksModel::show);
    if (ItemStateSource *source = ItemStateSource::current())
        connect(source, &ItemStateSource::changed, this, &AllAudiobooksModel::liveStateChanged);
}

void AllAudiobooksModel::setLibraryId(const QString &libraryId)
{
    if (takeLibraryId(m_libraryId, libraryId, [this] { apply({}); }))
        Q_EMIT libraryIdChanged();
}

AllAudiobooksModel::Fetch AllAudiobooksModel::fetch()
{
    return [client = &m_client, libraryId = m_libraryId] { return client->getAllAudiobooks(libraryId); };
}

bool AllAudiobooksModel::apply(QList<AudiobookPtr> &&audiobooks)
{
    // The answer the tab shows, unchanged on the server.
    if (audiobooks.isSharedWith(m_library))
        return !m_library.isEmpty();
    QList<AudiobookPtr> previous = std::exchange(m_library, std::move(audiobooks));
    m_keys = {};
    show();
    // A library of tens of thousands of audiobooks takes a while to free: the one replaced goes
    // on the arranging thread, so a reload never holds up the window.
    const bool large = previous.size() >= arrangedOffThread;
    arrangingThread().start([previous = std::move(previous), large]() mutable {
        previous.clear();
        if (large)
            returnFreedMemory();
    });
    return !m_library.isEmpty();
}

QList<AudiobookPtr> AllAudiobooksModel::shownAudiobooks(const QList<AudiobookPtr> &library,
                                                        const AudiobooksFilterSort &choices)
{
    static const QHash<QString, OfflineProgressPtr> none;
    const bool needsProgress = choices.filter() != AudiobooksFilterSort::Filter::all;
    return AudiobooksFilterSort::filterSort(library, choices.filter(), choices.sort(), choices.ascending(),
                                            needsProgress ? ProgressIndex::shared().byItemId() : none);
}

void AllAudiobooksModel::liveStateChanged(const QStringList &ids)
{
    // A progress that crosses the end moves an audiobook in or out of a progress filter. The
    // reporter moves the progress of the book playing every few seconds: the whole library is
    // filtered and sorted again only when one of the items named now stands on the other side.
    const AudiobooksFilterSort::Filter filter = m_choices->filter();
    if (filter == AudiobooksFilterSort::Filter::all || m_library.isEmpty())
        return;
    auto &progress = ProgressIndex::shared();
    const auto crossed = [&](const QString &id) {
        const bool shown = m_shown->indexOfId(id) >= 0;
        if (shown == AudiobooksFilterSort::matches(progress.forItemId(id).get(), filter))
            return false;
        // Passing the filter and not shown: one of the library's or no audiobook at all.
        return shown || std::any_of(m_library.cbegin(), m_library.cend(),
                                    [&](const AudiobookPtr &audiobook) { return audiobook->id() == id; });
    };
    if (std::any_of(ids.cbegin(), ids.cend(), crossed))
        show();
}

void AllAudiobooksModel::show()
{
    const AudiobooksFilterSort::Filter filter = m_choices->filter();
    const AudiobooksFilterSort::SortOrder order = m_choices->sort();
    const bool ascending = m_choices->ascending();
    const QHash<QString, OfflineProgressPtr> progress =
        filter == AudiobooksFilterSort::Filter::all ? QHash<QString, OfflineProgressPtr>() : ProgressIndex::shared().byItemId();
    Keys &kept = m_keys[size_t(order)];
    const quint64 arrangement = ++m_arrangement;
    if (m_library.size() < arrangedOffThread) {
        if (!kept)
            kept = std::make_shared<const std::vector<SortKey>>(AudiobooksFilterSort::sortKeys(m_library, order));
        m_arranging = false;
        showArranged(AudiobooksFilterSort::filterSort(m_library, *kept, filter, ascending, progress));
        return;
    }
    m_arranging = true;
    QPointer<AllAudiobooksModel> self(this);
    arrangingThread().start([self, library = m_library, keys = kept, order, filter, ascending, progress,
                             arrangement]() mutable {
        if (!keys)
            keys = std::make_shared<const std::vector<SortKey>>(AudiobooksFilterSort::sortKeys(library, order));
        QList<AudiobookPtr> shown = AudiobooksFilterSort::filterSort(library, *keys, filter, ascending, progress);
        // Back on the main thread, where `self` may be gone or have moved on.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, library = std::move(library), keys, order,
                                                                 shown = std::move(shown), arrangement] {
            if (!self || self->m_arrangement != arrangement)
                return;
            if (library.isSharedWith(self->m_library))
                self->m_keys[size_t(order)] = keys;
            self->m_arranging = false;
            self->showArranged(shown);
        }, Qt::QueuedConnection);
    });
}

void AllAudiobooksModel::showArranged(const QList<AudiobookPtr> &shown)
{
    m_shown->setItems(asItems(shown));
    if (!shown.isEmpty())
        markRowsShown(shown.size());
}

} // namespace App
