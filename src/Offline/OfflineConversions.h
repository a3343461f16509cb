#pragma once

#include "Base/Model/Item.h"
#include "Offline/OfflineItems.h"

// Model items rebuilt from the records of downloaded items. Every one carries its local cover
// (the podcast's cover for an episode) as an image of type `local`, whether or not the file exists.

[[nodiscard]] AudiobookPtr audiobookFromOfflineAudiobook(const OfflineAudiobook &record);
// The same from a stored row (columns in declaration order from `base`), for listings that need no
// record objects.
[[nodiscard]] AudiobookPtr audiobookFromOfflineAudiobookRow(const QSqlQuery &row, int base);
// `episodeCount` is 0 and the podcast type absent: the record's count is not kept current.
[[nodiscard]] PodcastPtr podcastFromOfflinePodcast(const OfflinePodcast &record);
// No genres, size 0, the podcast's id, name and cover.
[[nodiscard]] EpisodePtr episodeFromOfflineEpisode(const OfflineEpisode &record, const OfflinePodcast &podcast);
