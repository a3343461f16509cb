#pragma once

#include "Offline/ModelStore.h"
#include "Offline/OfflineProgress.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

// Every local progress record, by item id and by episode id, kept current from the store's own
// change signals: lists of thousands of items look their progress up without a store query each,
// and hear of every record that is made, written (the playback reporter's writes included) or
// deleted. Where records share an id the first in store order stands, as with the single lookups
// of OfflineManager (an episode's record carries its podcast's id as item id).
//
// Loaded in one fetch on the first lookup; until then it holds nothing and announces nothing. The
// records it holds stay in use, so every fetch of their rows elsewhere yields the same objects.
// Main thread, like the store.
class ProgressIndex : public QObject {
    Q_OBJECT
public:
    // Over the offline store's context; made on first use, kept for the life of the process.
    static ProgressIndex &shared();

    explicit ProgressIndex(ModelContext &context, QObject *parent = nullptr);

    // None when no record carries that id.
    [[nodiscard]] OfflineProgressPtr forItemId(const QString &itemId);
    [[nodiscard]] OfflineProgressPtr forEpisodeId(const QString &episodeId);
    [[nodiscard]] const QHash<QString, OfflineProgressPtr> &byItemId();
    [[nodiscard]] const QHash<QString, OfflineProgressPtr> &byEpisodeId();

Q_SIGNALS:
    // The record found under `id` (an item id or an episode id) came, went, or changed a value
    // that lists show: its progress, duration or current time.
    void changed(const QString &id);

private:
    using Keys = std::pair<QString, std::optional<QString>>;

    void ensureLoaded();
    // Fetches every record again and announces the ids whose record differs.
    void reload();
    void add(const OfflineProgressPtr &record, bool announce);
    void recordChanged(OfflineRecord *record, const char *column);
    void recordInserted(const std::shared_ptr<OfflineRecord> &record);

    ModelContext &m_context;
    bool m_loaded = false;
    QList<OfflineProgressPtr> m_records;
    QHash<const OfflineProgress *, Keys> m_keysOf;
    QHash<QString, OfflineProgressPtr> m_byItemId;
    QHash<QString, OfflineProgressPtr> m_byEpisodeId;
};
