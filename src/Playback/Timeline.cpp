/*
 * Answers time lookups and duration sums over an item's tracks and chapters with linear scans that
 * keep no state. The lookups return list positions, not a track's `index` field, so a result fits
 * only the list it was computed from. The sorts reorder their by-value copy, so positions found
 * earlier may not fit the sorted list.
 */
#include "Playback/Timeline.h"

#include <algorithm>

namespace Timeline {

std::optional<qsizetype> trackHolding(const QList<PlayableItem::AudioTrack> &tracks, double t)
{
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const auto &track = tracks[i];
        // With 10-second tracks at offsets 0 and 10, t = 10 fails 10 < 10 and moves on to the
        // second.
        if (track.offset <= t && t < track.offset + track.duration)
            return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> chapterHolding(const QList<PlayableItem::Chapter> &chapters, double t)
{
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        // Where chapters overlap, the earlier in the list wins; one whose end equals its start
        // never matches.
        if (chapters[i].start <= t && t < chapters[i].end)
            return i;
    }
    return std::nullopt;
}

QList<qsizetype> tracksAfter(const QList<PlayableItem::AudioTrack> &tracks, double t)
{
    QList<qsizetype> out;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        // Strict, so the track starting exactly at t is left out: offsets 0, 10, 20 with t = 10
        // give position 2.
        if (tracks[i].offset > t)
            out.append(i);
    }
    return out;
}

double durationBefore(const QList<PlayableItem::AudioTrack> &tracks, qsizetype position)
{
    double sum = 0;
    // A zero or negative position adds nothing and gives 0; gaps between offsets are not counted.
    for (qsizetype i = 0; i < std::min(position, tracks.size()); ++i)
        sum += tracks[i].duration;
    return sum;
}

double totalDuration(const QList<PlayableItem::AudioTrack> &tracks) { return durationBefore(tracks, tracks.size()); }

QList<PlayableItem::AudioTrack> sortedTracks(QList<PlayableItem::AudioTrack> tracks)
{
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const auto &a, const auto &b) { return a.index < b.index; });
    return tracks;
}

QList<PlayableItem::Chapter> sortedChapters(QList<PlayableItem::Chapter> chapters)
{
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const auto &a, const auto &b) { return a.start < b.start; });
    return chapters;
}

} // namespace Timeline
