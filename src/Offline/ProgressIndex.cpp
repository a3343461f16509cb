/*
 * Keeps the progress records in two maps, by item id and by episode id, and announces an id when
 * what is found under it changes. After the first lookup the context's signals drive it: an insert
 * is added in place, a removal or a changed id rebuilds both maps, and a changed value is only
 * announced. `m_records` also holds the records that stand for no id, and `m_keysOf` remembers the
 * ids each was filed under.
 */
#include "Offline/ProgressIndex.h"

#include "Offline/OfflineManager.h"
#include "Platform/Log.h"

#include <QSet>

#include <cstring>

ProgressIndex &ProgressIndex::shared()
{
    static ProgressIndex *const instance = new ProgressIndex(OfflineManager::context());
    return *instance;
}

ProgressIndex::ProgressIndex(ModelContext &context, QObject *parent) : QObject(parent), m_context(context)
{
    connect(&m_context, &ModelContext::recordChanged, this, &ProgressIndex::recordChanged);
    connect(&m_context, &ModelContext::recordInserted, this, &ProgressIndex::recordInserted);
    // The signal names the entity but not the rows, so everything has to be read anew.
    connect(&m_context, &ModelContext::rowsRemoved, this, [this](const QString &entityName) {
        if (m_loaded && entityName == QLatin1String(OfflineProgress::schema().entityName))
            reload();
    });
}

OfflineProgressPtr ProgressIndex::forItemId(const QString &itemId) { return byItemId().value(itemId); }

OfflineProgressPtr ProgressIndex::forEpisodeId(const QString &episodeId) { return byEpisodeId().value(episodeId); }

const QHash<QString, OfflineProgressPtr> &ProgressIndex::byItemId()
{
    ensureLoaded();
    return m_byItemId;
}

const QHash<QString, OfflineProgressPtr> &ProgressIndex::byEpisodeId()
{
    ensureLoaded();
    return m_byEpisodeId;
}

void ProgressIndex::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set before loading: `reload()` emits `changed`, and a slot that looks a record up would
    // otherwise come back here and load again.
    m_loaded = true;
    reload();
}

void ProgressIndex::add(const OfflineProgressPtr &record, bool announce)
{
    const Keys keys{record->itemId(), record->episodeId()};
    m_records.append(record);
    m_keysOf.insert(record.get(), keys);
    // The first record keeps the id. With episodes e1 and e2 of podcast p, adding e1 files it
    // under p and e1; adding e2 then files it under e2 alone and announces only e2.
    if (!m_byItemId.contains(keys.first)) {
        m_byItemId.insert(keys.first, record);
        if (announce)
            Q_EMIT changed(keys.first);
    }
    if (keys.second && !m_byEpisodeId.contains(*keys.second)) {
        m_byEpisodeId.insert(*keys.second, record);
        if (announce)
            Q_EMIT changed(*keys.second);
    }
}

void ProgressIndex::reload()
{
    QList<OfflineProgressPtr> records;
    try {
        records = m_context.fetch<OfflineProgress>();
    } catch (const StoreError &error) {
        // Lists then show no progress rather than what the store may no longer hold.
        qCWarning(Platform::Log::offlineProgress, "Could not read the progress records: %s", error.what());
    }
    // The old maps are set aside for the comparison, and the new ones are filled silently, so that
    // no slot sees them half built.
    const auto oldByItem = std::exchange(m_byItemId, {});
    const auto oldByEpisode = std::exchange(m_byEpisodeId, {});
    m_records.clear();
    m_keysOf.clear();
    for (const auto &record : records)
        add(record, false);

    QSet<QString> differing;
    const auto compare = [&differing](const QHash<QString, OfflineProgressPtr> &before,
                                      const QHash<QString, OfflineProgressPtr> &after) {
        // The first pass finds ids that went or now have another record, the second those that are
        // new: {a: r1, b: r2} against {b: r3, c: r4} yields a and b, then c.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (after.value(it.key()) != it.value())
                differing.insert(it.key());
        }
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!before.contains(it.key()))
                differing.insert(it.key());
        }
    };
    compare(oldByItem, m_byItemId);
    compare(oldByEpisode, m_byEpisodeId);
    for (const QString &id : std::as_const(differing))
        Q_EMIT changed(id);
}

void ProgressIndex::recordChanged(OfflineRecord *record, const char *column)
{
    if (!m_loaded)
        return;
    auto *progress = qobject_cast<OfflineProgress *>(record);
    if (!progress)
        return;
    const auto keys = m_keysOf.constFind(progress);
    if (keys == m_keysOf.constEnd())
        return;
    // A record filed under other ids now, or restored by a rollback: file everything anew.
    if (!column || std::strcmp(column, "itemId") == 0 || std::strcmp(column, "episodeId") == 0) {
        // This empties `m_keysOf`, so `keys` must not be used after it; the code below asks the
        // record itself.
        reload();
        // A rollback may have restored values under the same ids as well.
        if (!column) {
            // `reload()` compares pointers, so it stays silent about an object that is the same
            // but holds other values.
            Q_EMIT changed(progress->itemId());
            if (progress->episodeId())
                Q_EMIT changed(*progress->episodeId());
        }
        return;
    }
    if (std::strcmp(column, "progress") != 0 && std::strcmp(column, "duration") != 0
        && std::strcmp(column, "currentTime") != 0)
        return;
    // Only the record that stands for an id is what lists show under it.
    if (m_byItemId.value(keys->first).get() == progress)
        Q_EMIT changed(keys->first);
    // In the example of `add`, a write to e2 announces e2 but not p, which e1 stands for.
    if (keys->second && m_byEpisodeId.value(*keys->second).get() == progress)
        Q_EMIT changed(*keys->second);
}

void ProgressIndex::recordInserted(const std::shared_ptr<OfflineRecord> &record)
{
    if (!m_loaded)
        return;
    // A new record comes last, so it takes only ids that no record stands for yet.
    if (auto progress = std::dynamic_pointer_cast<OfflineProgress>(record))
        add(progress, true);
}
