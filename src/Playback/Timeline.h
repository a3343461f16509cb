#pragma once

#include "Base/Model/Item.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The arithmetic of one item's timeline: its tracks lie end to end, each covering the item time
// from its offset to its offset plus its duration; chapters mark spans of the same timeline.
namespace Timeline {

// Position in `tracks` of the first track with offset <= t < offset + duration; none in a gap,
// beyond the last track or for a time that is not a number.
[[nodiscard]] std::optional<qsizetype> trackHolding(const QList<PlayableItem::AudioTrack> &tracks, double t);
// Position in `chapters` of the first chapter with start <= t < end.
[[nodiscard]] std::optional<qsizetype> chapterHolding(const QList<PlayableItem::Chapter> &chapters, double t);
// Positions in `tracks` of the tracks whose offset is above t, in order.
[[nodiscard]] QList<qsizetype> tracksAfter(const QList<PlayableItem::AudioTrack> &tracks, double t);
// Summed durations of the tracks before `position` (all of them for a position past the end).
[[nodiscard]] double durationBefore(const QList<PlayableItem::AudioTrack> &tracks, qsizetype position);
[[nodiscard]] double totalDuration(const QList<PlayableItem::AudioTrack> &tracks);
// Sorted copies: tracks by index, chapters by start; equal keys keep their order.
[[nodiscard]] QList<PlayableItem::AudioTrack> sortedTracks(QList<PlayableItem::AudioTrack> tracks);
[[nodiscard]] QList<PlayableItem::Chapter> sortedChapters(QList<PlayableItem::Chapter> chapters);

} // namespace Timeline
