/*
 * Reads downloaded audiobooks, podcasts and episodes from the store and converts them to the model
 * types used elsewhere. Lookups by id return a record or throw OfflineError::missing, so their
 * results can be dereferenced directly. Podcast listings start from the episode records:
 * podcastIdsOf and episodesOfPodcast group them, and getDownloadStatus uses the same two helpers.
 */
#include "Offline/OfflineManager.h"

#include "Offline/OfflineConversions.h"

#include <QSet>

namespace {

// Case-, accent- and width-insensitive form of a text for "contains" matching.
QString folded(const QString &text)
{
    // Decomposing has to come first: a precomposed "é" is one letter with no mark to drop, while
    // its decomposed form is "e" plus an accent that the loop skips. "É" thus ends as "e", and a
    // full-width "Ａ" as "a".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

} // namespace

Predicate OfflineManager::getOfflineAudiobookPredicate(const QString &id)
{
    return Predicate::equals("id", id);
}

Predicate OfflineManager::getOfflineEpisodePredicate(const QString &id)
{
    return Predicate::equals("id", id);
}

Predicate OfflineManager::getOfflinePodcastPredicate(const QString &id)
{
    return Predicate::equals("id", id);
}

QList<AudiobookPtr> OfflineManager::getAudiobooks()
{
    // Straight from the rows: a listing needs no record objects.
    QList<AudiobookPtr> out;
    context().readRows<OfflineAudiobook>({}, [&](const QSqlQuery &row, int base) {
        out.append(audiobookFromOfflineAudiobookRow(row, base));
    });
    return out;
}

QList<AudiobookPtr> OfflineManager::searchAudiobooks(const QString &query)
{
    // Query and names must go through the same folding to be comparable, which is why the match is
    // made in memory. A query that folds to nothing matches every audiobook.
    const QString needle = folded(query);
    QList<AudiobookPtr> out;
    for (const auto &record : context().fetch<OfflineAudiobook>()) {
        if (folded(record->name()).contains(needle))
            out.append(audiobookFromOfflineAudiobook(*record));
    }
    return out;
}

// A missing record becomes OfflineError::missing, but a StoreError passes through unchanged,
// unlike in the podcast and episode lookups below.
OfflineAudiobookPtr OfflineManager::getOfflineAudiobook(const QString &id)
{
    if (auto record = context().fetchFirst<OfflineAudiobook>(getOfflineAudiobookPredicate(id)))
        return record;
    throw Error(OfflineError::missing);
}

AudiobookPtr OfflineManager::getAudiobook(const QString &id)
{
    return audiobookFromOfflineAudiobook(*getOfflineAudiobook(id));
}

// A failed read and an absent record both end in the same OfflineError::missing.
OfflinePodcastPtr OfflineManager::getOfflinePodcast(const QString &id)
{
    try {
        if (auto record = context().fetchFirst<OfflinePodcast>(getOfflinePodcastPredicate(id)))
            return record;
    } catch (const StoreError &) {
    }
    throw Error(OfflineError::missing);
}

OfflineEpisodePtr OfflineManager::getOfflineEpisode(const QString &id)
{
    try {
        if (auto record = context().fetchFirst<OfflineEpisode>(getOfflineEpisodePredicate(id)))
            return record;
    } catch (const StoreError &) {
    }
    throw Error(OfflineError::missing);
}

QList<OfflineManager::PodcastEpisodes> OfflineManager::getPodcasts()
{
    const auto episodes = context().fetch<OfflineEpisode>();
    QList<PodcastEpisodes> out;
    for (const QString &podcastId : podcastIdsOf(episodes)) {
        // Throws if the podcast's record is missing, which ends the whole listing;
        // getDownloadStatus skips such a podcast instead.
        const auto podcastRecord = getOfflinePodcast(podcastId);
        PodcastEpisodes entry{podcastFromOfflinePodcast(*podcastRecord), {}};
        for (const auto &episode : episodesOfPodcast(episodes, podcastId))
            entry.episodes.append(episodeFromOfflineEpisode(*episode, *podcastRecord));
        out.append(std::move(entry));
    }
    return out;
}

// Gives distinct ids in order of first appearance: episodes of p2, p1, p2 yield p2, p1. The set
// serves the membership test, the list keeps the order.
QStringList OfflineManager::podcastIdsOf(const QList<OfflineEpisodePtr> &episodes)
{
    QStringList ids;
    QSet<QString> seen;
    for (const auto &episode : episodes) {
        if (!seen.contains(episode->podcastId())) {
            seen.insert(episode->podcastId());
            ids.append(episode->podcastId());
        }
    }
    return ids;
}

// Keeps the order of the given list. Callers run it once per podcast over the same list, which
// avoids another store read.
QList<OfflineEpisodePtr> OfflineManager::episodesOfPodcast(const QList<OfflineEpisodePtr> &episodes,
                                                           const QString &podcastId)
{
    QList<OfflineEpisodePtr> out;
    for (const auto &episode : episodes) {
        if (episode->podcastId() == podcastId)
            out.append(episode);
    }
    return out;
}
