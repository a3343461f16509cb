#pragma once

#include "Base/Client/ServerAddress.h"
#include "Base/Model/Item.h"
#include "Base/Records/Decoding.h"
#include "Base/Records/ServerRecords.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// Conversion of decoded server records into model items. Each conversion gives its object or throws
// DecodingError (kind notConvertible, path of the missing field from the converted record's root)
// when the record lacks a field the object needs; callers treat that like an undecodable answer.
// Pure functions: the server address for image addresses comes in as ImageContext.

namespace ServerRecords {

// What image addresses are built from: the signed-in server's address as it was when the context
// was made. The items converted with one context share it, and each builds its address from it
// when its image is first asked for. Without a usable server address no image is made.
class ImageContext {
public:
    ImageContext() = default;
    explicit ImageContext(std::shared_ptr<const ServerAddress> address);
    ImageContext(std::optional<QUrl> serverUrl, std::optional<QString> token);

    // The image of `kind` for `id`, to be built when it is asked for; none without a server.
    [[nodiscard]] Item::ImageSource deferred(Item::ImageAddress::Kind kind, const QString &id) const;
    [[nodiscard]] std::optional<Item::Image> build(Item::ImageAddress::Kind kind, const QString &id) const;

private:
    std::shared_ptr<const Item::ImageAddress> m_address; // none without a usable server address
};

// The cover of a book or podcast ("api/items/<id>/cover"), else the image of an author
// ("api/authors/<id>/image"), with the query item width=1000 (ServerAddress::build); none
// otherwise.
[[nodiscard]] std::optional<Item::Image> coverImage(const AudiobookshelfItem &item,
                                                    const ImageContext &context);

[[nodiscard]] AudiobookPtr audiobookFromAudiobookshelfItem(const AudiobookshelfItem &item,
                                                           const ImageContext &context);
[[nodiscard]] AuthorPtr authorFromAudiobookshelfItem(const AudiobookshelfItem &item,
                                                     const ImageContext &context);
[[nodiscard]] PodcastPtr podcastFromAudiobookshelfItem(const AudiobookshelfItem &item,
                                                       const ImageContext &context);
// A series with the covers of its `books` (or, in an author answer, its `items`).
[[nodiscard]] SeriesPtr seriesFromAudiobookshelfItem(const AudiobookshelfItem &item,
                                                     const ImageContext &context);
// A series search hit: the series with the covers of the books that came beside it.
[[nodiscard]] SeriesPtr seriesFromSearchSeries(const AudiobookshelfItem &series,
                                               const QList<AudiobookshelfItem> &books,
                                               const ImageContext &context);
// An episode of `podcast` (the podcast's item record: its media.episodes entry, or the
// recentEpisode of a home-row entity).
[[nodiscard]] EpisodePtr episodeFromPodcastEpisode(const AudiobookshelfPodcastEpisode &episode,
                                                   const AudiobookshelfItem &podcast,
                                                   const ImageContext &context);
// An entry of the recent-episode list, which carries its podcast.
[[nodiscard]] EpisodePtr episodeFromRecentEpisode(const AudiobookshelfPodcastEpisode &episode,
                                                  const ImageContext &context);

[[nodiscard]] PlayableItem::AudioTrack
audioTrackFromAudiobookshelfAudioTrack(const AudiobookshelfAudioTrack &track);
[[nodiscard]] PlayableItem::Chapter chapterFromAudiobookshelfChapter(const AudiobookshelfChapter &chapter);

// Runs `convert` on a part of a record; an error it throws gets `path` (where that part stands) in
// front of its own path.
template <typename Convert>
auto convertAt(const QString &path, Convert &&convert) -> decltype(convert())
{
    try {
        return convert();
    } catch (const DecodingError &error) {
        throw error.prefixed(path);
    }
}

// Converts every entry in order; one entry that cannot be converted fails the whole list, with the
// entry's index in front of the error's path.
template <typename Out, typename In, typename Convert>
QList<Out> convertAll(const QList<In> &records, Convert &&convert)
{
    QList<Out> out;
    out.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        try {
            out.append(convert(records.at(i)));
        } catch (const DecodingError &error) {
            // The index is formatted only on failure: long listings convert without it.
            throw error.prefixed(QStringLiteral("[%1]").arg(i));
        }
    }
    return out;
}

// convertAll on the list that stands at `path` in the record: the error's path starts there.
template <typename Out, typename In, typename Convert>
QList<Out> convertAllAt(const QString &path, const QList<In> &records, Convert &&convert)
{
    return convertAt(path, [&] { return convertAll<Out>(records, convert); });
}

} // namespace ServerRecords
