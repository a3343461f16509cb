/*
 * Loads the podcast library tabs: a home screen of several rows, and screens that are one flat
 * list. Each controller's fetch() hands out a callable bound to the current library, and apply()
 * puts the answer into item models and reports whether there was anything to show. The home
 * controller keeps one model per row id and refills it, so its row list is rebuilt only when the
 * rows themselves change. The two list controllers differ only in the load function they pass to
 * their shared base.
 */
#include "App/Podcasts/PodcastLibraryTabs.h"

#include "App/Podcasts/PodcastItems.h"
#include "Base/Client/AudiobookshelfClient.h"

#include <QVariantMap>

namespace App {

// ---- Home ----------------------------------------------------------------------------------------

PodcastHomeController::PodcastHomeController(QObject *parent)
    : PodcastHomeController([](QString libraryId) { return AudiobookshelfClient::shared().getPodcastsHome(libraryId); },
                            parent)
{
}

PodcastHomeController::PodcastHomeController(std::function<QCoro::Task<Rows>(QString)> load, QObject *parent)
    : ScreenLoad(parent), m_load(std::move(load))
{
}

void PodcastHomeController::setLibraryId(const QString &libraryId)
{
    // Clearing goes through showRows() as well, so the old rows' models are retired in the same
    // way as after an answer.
    if (takeLibraryId(m_libraryId, libraryId, [this] { showRows({}); }))
        Q_EMIT libraryIdChanged();
}

QString PodcastHomeController::episodeRowKind(const QString &rowId)
{
    // The row's id alone decides; its label plays no part.
    return rowId == QLatin1String("continue-listening") ? QStringLiteral("featured") : QStringLiteral("episodes");
}

PodcastHomeController::Fetch PodcastHomeController::fetch()
{
    // Captures copies, so a request keeps the library it was made for even if the id changes
    // later, and does not reach back into this object.
    return [load = m_load, libraryId = m_libraryId] { return load(libraryId); };
}

bool PodcastHomeController::apply(Rows &&answer)
{
    QList<Row> rows;
    for (const EpisodeHomeRow &row : answer.first)
        rows.append({row.id, row.label, episodeRowKind(row.id), asItems(row.episodes)});
    for (const PodcastHomeRow &row : answer.second)
        rows.append({row.id, row.label, QStringLiteral("podcasts"), asItems(row.podcasts)});
    showRows(rows);
    // Counts rows, not items: a row without episodes or podcasts is still listed and makes the
    // answer count as filled.
    return !rows.isEmpty();
}

void PodcastHomeController::showRows(const QList<Row> &rows)
{
    const auto sameShape = [](const Row &a, const Row &b) { return a.id == b.id && a.label == b.label && a.kind == b.kind; };
    // Must be worked out before m_rows is overwritten. Items are left out of the comparison, and a
    // different number or order of rows counts as a change.
    const bool sameRows = std::equal(rows.begin(), rows.end(), m_rows.begin(), m_rows.end(), sameShape);
    m_rows = rows;
    QHash<QString, QPointer<ItemListModel>> models;
    for (const Row &row : rows) {
        // Taking the model out leaves only the models of vanished rows in m_models for the loop
        // below. A surviving row keeps its model object, so views bound to it see new items
        // without being rebuilt.
        QPointer<ItemListModel> model = m_models.take(row.id);
        if (!model)
            model = new ItemListModel(this);
        model->setItems(row.items);
        models.insert(row.id, model);
    }
    // Rows that are gone go once nothing shows them any longer.
    for (const QPointer<ItemListModel> &gone : std::as_const(m_models))
        if (gone)
            gone->deleteLater();
    m_models = models;
    // The entries already point to the models refilled above. A new episode in an existing row
    // therefore ends here, while a changed label goes on to rebuild the entries around the same
    // models.
    if (sameRows)
        return;
    m_rowEntries.clear();
    for (const Row &row : rows) {
        m_rowEntries.append(QVariantMap{
            {QStringLiteral("rowId"), row.id},
            {QStringLiteral("label"), row.label},
            {QStringLiteral("kind"), row.kind},
            {QStringLiteral("items"), QVariant::fromValue<QObject *>(m_models.value(row.id).data())},
        });
    }
    Q_EMIT rowsChanged();
}

// ---- Lists of one kind ---------------------------------------------------------------------------

LibraryItemsController::LibraryItemsController(Load load, QObject *parent)
    : ScreenLoad(parent), m_load(std::move(load)), m_items(new ItemListModel(this))
{
}

void LibraryItemsController::setLibraryId(const QString &libraryId)
{
    if (takeLibraryId(m_libraryId, libraryId, [this] { m_items->setItems({}); }))
        Q_EMIT libraryIdChanged();
}

LibraryItemsController::Fetch LibraryItemsController::fetch()
{
    return [load = m_load, libraryId = m_libraryId] { return load(libraryId); };
}

bool LibraryItemsController::apply(QList<ItemPtr> &&items)
{
    // A named rvalue reference is passed as an lvalue, so the list is not moved away and can still
    // be tested below.
    m_items->setItems(items);
    return !items.isEmpty();
}

LatestEpisodesController::LatestEpisodesController(QObject *parent)
    : LatestEpisodesController(
          [](int count, QString libraryId) { return AudiobookshelfClient::shared().getRecentEpisodes(count, libraryId); },
          parent)
{
}

// Fits the two-argument load to the base's one-argument form by fixing the count at `limit`;
// itemsOf() then awaits the episodes and converts them to general items.
LatestEpisodesController::LatestEpisodesController(std::function<QCoro::Task<QList<EpisodePtr>>(int, QString)> load,
                                                   QObject *parent)
    : LibraryItemsController([load = std::move(load)](QString libraryId) { return itemsOf(load(limit, libraryId)); },
                             parent)
{
}

PodcastLibraryController::PodcastLibraryController(QObject *parent)
    : PodcastLibraryController([](QString libraryId) { return AudiobookshelfClient::shared().getAllPodcasts(libraryId); },
                               parent)
{
}

// The same adaptation without a count, since the load takes the library id alone.
PodcastLibraryController::PodcastLibraryController(std::function<QCoro::Task<QList<PodcastPtr>>(QString)> load,
                                                   QObject *parent)
    : LibraryItemsController([load = std::move(load)](QString libraryId) { return itemsOf(load(libraryId)); }, parent)
{
}

} // namespace App
