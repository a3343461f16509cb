/*
 * Answers questions about downloaded media from the track records in the store, and replaces and
 * reads an item's chapters. An absent download reference is what marks a track as in place, and
 * both the per-item status and the overview's counts derive from it. Nothing is cached between
 * calls: each query reads the store again. Some readers turn a store failure into an empty or
 * negative answer, while others let it reach the caller.
 */
#include "Offline/OfflineManager.h"

#include "Offline/DocumentsFolder.h"
#include "Offline/OfflineConversions.h"

#include <QSet>

void OfflineManager::storeChapters(const QList<PlayableItem::Chapter> &chapters, const QString &itemId)
{
    // The item's chapters are replaced as a whole: storing them again never doubles them.
    ModelContext::Batch batch(context());
    // Removal and inserts share one batch, so leaving before the commit keeps the old chapters. An
    // empty list is valid and simply clears the item's chapters.
    context().removeAll<OfflineChapter>(Predicate::equals("itemId", itemId));
    for (const auto &chapter : chapters)
        context().insert(std::make_shared<OfflineChapter>(chapter.id, itemId, chapter.start, chapter.end,
                                                          chapter.title));
    batch.commit();
}

// Columns are read by position: 0 is the chapter id, 2 the start, 3 the end and 4 the title;
// column 1, the item id, is already known. A change to the column order has to be matched here.
QList<PlayableItem::Chapter> OfflineManager::getChapters(const QString &itemId)
{
    QList<PlayableItem::Chapter> out;
    try {
        context().readRows<OfflineChapter>(FetchDescriptor::matching(Predicate::equals("itemId", itemId)),
                                           [&](const QSqlQuery &row, int base) {
                                               out.append({int(StoreValue::toInteger(row.value(base))),
                                                           StoreValue::toReal(row.value(base + 2)),
                                                           StoreValue::toReal(row.value(base + 3)),
                                                           StoreValue::toText(row.value(base + 4))});
                                           });
    } catch (const StoreError &) {
        // Rows gathered before the failure are dropped, so a caller gets the full list or an empty
        // one, and cannot tell a failure from an item without chapters.
        return {};
    }
    return out;
}

// A StoreError passes through to the caller; the status queries below catch it themselves.
QList<OfflineTrackPtr> OfflineManager::getTracks(const QString &parentId)
{
    return context().fetch<OfflineTrack>(FetchDescriptor::matching(Predicate::equals("parentId", parentId)));
}

namespace {
// Placeholder that getAudioTracks puts in the text fields the store has no value for.
// hasContentPath compares against the same constant, so tracks built from the store count as
// having no content path.
const QString unknownTrackValue = QStringLiteral("unknown");
} // namespace

bool OfflineManager::hasContentPath(const PlayableItem::AudioTrack &track)
{
    return !track.contentUrl.isEmpty() && track.contentUrl != unknownTrackValue;
}

QList<PlayableItem::AudioTrack> OfflineManager::getAudioTracks(const QString &parentId)
{
    // The rows of getTracks, read without making record objects.
    const QString &unknown = unknownTrackValue;
    QList<PlayableItem::AudioTrack> out;
    context().readRows<OfflineTrack>(FetchDescriptor::matching(Predicate::equals("parentId", parentId)),
                                     [&](const QSqlQuery &row, int base) {
                                         out.append({int(StoreValue::toInteger(row.value(base + 2))),
                                                     StoreValue::toReal(row.value(base + 4)),
                                                     StoreValue::toReal(row.value(base + 5)), unknown, unknown,
                                                     unknown, StoreValue::toText(row.value(base + 3))});
                                     });
    return out;
}

// Matches on the track's index within the parent, and the first match wins. The download reference
// is not consulted here, so getting a URL does not show that the transfer has finished.
QUrl OfflineManager::getTrackURL(const QString &parentId, const PlayableItem::AudioTrack &track)
{
    for (const auto &record : getTracks(parentId)) {
        if (record->index() == track.index)
            return DocumentsFolder::shared().trackURL(*record);
    }
    throw Error(OfflineError::missing);
}

OfflineManager::DownloadStatus OfflineManager::getDownloadStatus()
{
    ModelContext &ctx = context();
    const auto tracks = ctx.fetch<OfflineTrack>();

    QStringList episodeIds, audiobookIds;
    QSet<QString> seenEpisodes, seenAudiobooks;
    QHash<QString, DownloadCount> tracksByParent;
    // Whether the first track of each item (in the store's order) is in place: read off this one
    // listing, not asked of the store again for every episode.
    QHash<QString, bool> firstTrackInPlace;
    for (const auto &track : tracks) {
        if (!firstTrackInPlace.contains(track->parentId()))
            firstTrackInPlace.insert(track->parentId(), !track->downloadReference());
        // The count is in tracks: an audiobook with three records, one still carrying a reference,
        // ends with all 3 and inPlace 2.
        DownloadCount &count = tracksByParent[track->parentId()];
        ++count.all;
        if (!track->downloadReference())
            ++count.inPlace;
        if (track->type() == OfflineTrack::ParentType::episode) {
            // The set only detects repeats; the list keeps the parents in order of first
            // appearance, which a hash set would not.
            if (!seenEpisodes.contains(track->parentId())) {
                seenEpisodes.insert(track->parentId());
                episodeIds.append(track->parentId());
            }
        } else if (!seenAudiobooks.contains(track->parentId())) {
            seenAudiobooks.insert(track->parentId());
            audiobookIds.append(track->parentId());
        }
    }

    // A track whose item record is gone (a removal cut short) is left out, not a failure of the
    // whole overview; a store that cannot be read is.
    QList<OfflineEpisodePtr> episodes;
    for (const QString &id : episodeIds) {
        if (auto episode = ctx.fetchFirst<OfflineEpisode>(getOfflineEpisodePredicate(id)))
            episodes.append(episode);
    }
    DownloadStatus status;
    for (const QString &id : audiobookIds) {
        if (auto audiobook = ctx.fetchFirst<OfflineAudiobook>(getOfflineAudiobookPredicate(id)))
            status.audiobooks.append({audiobookFromOfflineAudiobook(*audiobook), tracksByParent.value(id)});
    }

    for (const QString &podcastId : podcastIdsOf(episodes)) {
        const auto podcast = ctx.fetchFirst<OfflinePodcast>(getOfflinePodcastPredicate(podcastId));
        if (!podcast)
            continue;
        // For podcasts the unit is the episode, not the track. An episode counts as in place once
        // its first track is, even if a later track is still under way.
        DownloadCount count;
        for (const auto &episode : episodesOfPodcast(episodes, podcastId)) {
            ++count.all;
            if (firstTrackInPlace.value(episode->id()))
                ++count.inPlace;
        }
        status.podcasts.append({podcastFromOfflinePodcast(*podcast), count});
    }
    return status;
}

namespace {

// The status rule, one track record at a time: a parent starts out downloaded with its first
// record and is working once any of its records still carries a download reference.
void foldTrackStatus(OfflineStatus &status, bool downloading)
{
    // Working is final: later records cannot turn it back, so record order does not matter.
    // References absent, present, absent give downloaded, working, working.
    if (downloading)
        status = OfflineStatus::working;
    else if (status == OfflineStatus::none)
        status = OfflineStatus::downloaded;
}

} // namespace

// A store failure reads the same as an item without track records.
OfflineStatus OfflineManager::offlineStatus(const QString &parentId)
{
    try {
        OfflineStatus status = OfflineStatus::none;
        for (const auto &track : getTracks(parentId))
            foldTrackStatus(status, track->downloadReference().has_value());
        return status;
    } catch (const StoreError &) {
        return OfflineStatus::none;
    }
}

// Gives the same statuses as offlineStatus, in one pass over the table. Parents without track
// records have no entry, so a lookup needs none as its default.
QHash<QString, OfflineStatus> OfflineManager::offlineStatuses()
{
    QHash<QString, OfflineStatus> out;
    try {
        // Columns: parentId at 1, downloadReference at 7.
        context().readRows<OfflineTrack>({}, [&](const QSqlQuery &row, int base) {
            // Indexing the hash creates a missing entry with the enum's zero value, which is none.
            // The fold relies on that start, so none must stay the first enumerator.
            foldTrackStatus(out[StoreValue::toText(row.value(base + 1))], !row.value(base + 7).isNull());
        });
    } catch (const StoreError &) {
        return {};
    }
    return out;
}

// Looks at the first record alone, so it can be true while offlineStatus still says working. No
// records or a store failure give false.
bool OfflineManager::isFirstTrackDownloaded(const QString &parentId)
{
    try {
        const auto tracks = getTracks(parentId);
        return !tracks.isEmpty() && !tracks.first()->downloadReference();
    } catch (const StoreError &) {
        return false;
    }
}

// Finds the track a background transfer belongs to. It throws when no record carries the
// reference, which includes a track whose reference was already cleared.
OfflineTrackPtr OfflineManager::getTrackByDownloadReference(qint64 downloadReference)
{
    if (auto track = context().fetchFirst<OfflineTrack>(Predicate::equals("downloadReference", downloadReference)))
        return track;
    throw Error(OfflineError::missing);
}
