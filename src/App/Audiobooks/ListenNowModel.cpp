/*
 * Builds the home tab in two stages, so that a settings change redraws the rows without a new
 * request. fetch() gathers the server's rows and the downloads into one answer, and apply() keeps
 * that answer in m_shown, unfiltered. showRows() alone turns m_shown and the current settings into
 * the content of m_rows, and its result tells whether any row is left.
 */
#include "App/Audiobooks/ListenNowModel.h"

#include "Base/Model/ItemListModel.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"
#include "Platform/UserDefaults.h"

namespace App {

namespace {
const QString discoverRowId = QStringLiteral("discover");
const QString disableDiscoverKey = QStringLiteral("disableDiscoverRow");
const QString showAuthorsKey = QStringLiteral("showAuthorsRow");
const QString audiobooksKind = QStringLiteral("audiobooks");
const QString authorsKind = QStringLiteral("authors");
} // namespace

ListenNowModel::ListenNowModel(QObject *parent)
    : ListenNowModel(AudiobookshelfClient::shared(), Platform::UserDefaults::standard(), parent)
{
}

ListenNowModel::ListenNowModel(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent)
    : ScreenLoad(parent), m_client(client), m_defaults(defaults), m_rows(new HomeRowsModel(this))
{
    // The answer held is shown again under the settings as they are now, also when none of its
    // rows was shown before, or none is left.
    connect(&m_defaults, &Platform::UserDefaults::changed, this, [this] {
        // In the other states nothing is redrawn here; apply() reads the settings itself when an
        // answer arrives.
        if (loadState() == LoadState::Ready || loadState() == LoadState::Empty)
            showAgain(showRows());
    });
}

void ListenNowModel::setLibraryId(const QString &libraryId)
{
    // m_shown is emptied before showRows(), or the previous library's rows would be built again.
    if (takeLibraryId(m_libraryId, libraryId, [this] { m_shown = {}; showRows(); }))
        Q_EMIT libraryIdChanged();
}

ListenNowModel::Fetch ListenNowModel::fetch()
{
    // The downloads are read here, on the main thread with the store; a store that cannot be read
    // leaves the row out.
    QList<AudiobookPtr> downloaded;
    try {
        downloaded = OfflineManager::shared().getAudiobooks();
    } catch (...) {
    }
    // Captures the id and the list by value and not `this`, so a later library change leaves a
    // running request as it began. `downloaded` is read from the closure after the co_await, so
    // the closure must live until the task ends.
    return [client = &m_client, libraryId = m_libraryId, downloaded]() -> QCoro::Task<AudiobookHomeAnswer> {
        auto [audiobookRows, authorRows] = co_await client->getAudiobooksHome(libraryId);
        co_return AudiobookHomeAnswer{std::move(audiobookRows), std::move(authorRows), downloaded};
    };
}

bool ListenNowModel::apply(AudiobookHomeAnswer &&answer)
{
    m_shown = std::move(answer);
    return showRows();
}

bool ListenNowModel::showRows()
{
    const bool hideDiscover = m_defaults.boolean(disableDiscoverKey);
    // With server rows "recent" and "discover", one download, discover hidden and authors off,
    // this ends as "recent", "downloaded".
    QList<HomeRowsModel::Row> rows;
    for (const AudiobookHomeRow &row : std::as_const(m_shown.audiobookRows)) {
        if (hideDiscover && row.id == discoverRowId)
            continue;
        rows.append({row.id, row.label, audiobooksKind, asItems(row.audiobooks)});
    }
    if (!m_shown.downloaded.isEmpty()) {
        rows.append({QString::fromLatin1(downloadedRowId), QString::fromLatin1(downloadedTitle), audiobooksKind,
                     asItems(m_shown.downloaded)});
    }
    if (m_defaults.boolean(showAuthorsKey)) {
        for (const AuthorHomeRow &row : std::as_const(m_shown.authorRows))
            rows.append({row.id, row.label, authorsKind, asItems(row.authors)});
    }
    // Also called with an empty list, which clears the rows shown before.
    m_rows->setRows(rows);
    return !rows.isEmpty();
}

} // namespace App
