#include "App/Audiobooks/AllAudiobooksModel.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"

namespace App {

AllAudiobooksModel::AllAudiobooksModel(QObject *parent)
    : AllAudiobooksModel(AudiobookshelfClient::shared(), Platform::UserDefaults::standard(), parent)
{
}

AllAudiobooksModel::AllAudiobooksModel(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent)
    : ScreenLoad(parent), m_client(client), m_choices(new AudiobooksFilterSort(defaults, this)),
      m_shown(new ItemListModel(this))
{
    connect(m_choices, &AudiobooksFilterSort::changed, this, &AllAudiobooksModel::show);
}

void AllAudiobooksModel::setLibraryId(const QString &libraryId)
{
    if (setIfChanged(m_libraryId, libraryId))
        Q_EMIT libraryIdChanged();
}

AllAudiobooksModel::Fetch AllAudiobooksModel::fetch()
{
    return [client = &m_client, libraryId = m_libraryId] { return client->getAllAudiobooks(libraryId); };
}

bool AllAudiobooksModel::apply(QList<AudiobookPtr> &&audiobooks)
{
    m_library = std::move(audiobooks);
    show();
    return !m_library.isEmpty();
}

void AllAudiobooksModel::show()
{
    const QList<AudiobookPtr> shown = m_choices->filterSort(m_library);
    m_shown->setItems(QList<ItemPtr>(shown.cbegin(), shown.cend()));
}

} // namespace App
