/*
 * Loads the series of one library and hands them to a list model owned by this object. fetch()
 * copies the library id into the request, and apply() replaces the whole list.
 */
#include "App/Audiobooks/SeriesTabModel.h"

#include "App/Components/FilterSortSupport.h"
#include "Base/Client/AudiobookshelfClient.h"

namespace App {

SeriesTabModel::SeriesTabModel(QObject *parent) : SeriesTabModel(AudiobookshelfClient::shared(), parent) {}

SeriesTabModel::SeriesTabModel(AudiobookshelfClient &client, QObject *parent)
    : ScreenLoad(parent), m_client(client), m_series(new ItemListModel(this))
{
}

void SeriesTabModel::setLibraryId(const QString &libraryId)
{
    if (takeLibraryId(m_libraryId, libraryId, [this] { m_series->setItems({}); }))
        Q_EMIT libraryIdChanged();
}

SeriesTabModel::Fetch SeriesTabModel::fetch()
{
    return [client = &m_client, libraryId = m_libraryId] { return client->getAllSeries(libraryId); };
}

bool SeriesTabModel::apply(QList<SeriesPtr> &&series)
{
    m_series->setItems(asItems(series));
    // A named rvalue reference is an lvalue, so `series` was not moved from above.
    return !series.isEmpty();
}

} // namespace App
