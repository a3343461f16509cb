// Feeds arbitrary bytes to every answer decoder and converts whatever decodes, as the API client
// would. Only DecodingError may leave a decoder or a conversion; anything else (another exception,
// a crash, a sanitizer report) is a finding.

#include "Base/Records/Conversion.h"
#include "Base/Records/Decoding.h"

#include <cstddef>
#include <cstdint>

using namespace ServerRecords;

namespace {

const ImageContext context{QUrl(QStringLiteral("https://abs.example.org/sub")), QStringLiteral("token")};

template <typename T, typename Use>
void attempt(const QByteArray &bytes, Use &&use)
{
    try {
        use(decodeRecord<T>(bytes));
    } catch (const DecodingError &error) {
        (void)error.message();
    }
}

// Each conversion on its own, so that one failing entry does not hide the others.
template <typename Convert>
void convert(Convert &&conversion)
{
    try {
        conversion();
    } catch (const DecodingError &) {
    }
}

void convertItem(const AudiobookshelfItem &item)
{
    convert([&] { (void)audiobookFromAudiobookshelfItem(item, context); });
    convert([&] { (void)podcastFromAudiobookshelfItem(item, context); });
    convert([&] { (void)authorFromAudiobookshelfItem(item, context); });
    convert([&] { (void)seriesFromAudiobookshelfItem(item, context); });
    for (const auto &track : item.audioTracks.value_or(QList<AudiobookshelfAudioTrack>()))
        convert([&] { (void)audioTrackFromAudiobookshelfAudioTrack(track); });
    for (const auto &chapter : item.chapters.value_or(QList<AudiobookshelfChapter>()))
        convert([&] { (void)chapterFromAudiobookshelfChapter(chapter); });
    if (item.recentEpisode)
        convert([&] { (void)episodeFromPodcastEpisode(*item.recentEpisode, item, context); });
    if (item.media) {
        for (const auto &track : item.media->tracks.value_or(QList<AudiobookshelfAudioTrack>()))
            convert([&] { (void)audioTrackFromAudiobookshelfAudioTrack(track); });
        for (const auto &episode : item.media->episodes.value_or(QList<AudiobookshelfPodcastEpisode>())) {
            convert([&] { (void)episodeFromPodcastEpisode(episode, item, context); });
            convert([&] { (void)episodeFromRecentEpisode(episode, context); });
            if (episode.audioTrack)
                convert([&] { (void)audioTrackFromAudiobookshelfAudioTrack(*episode.audioTrack); });
        }
    }
    for (const auto *list : {&item.books, &item.series, &item.libraryItems, &item.items}) {
        for (const auto &nested : list->value_or(QList<AudiobookshelfItem>()))
            convertItem(nested);
    }
}

void convertItems(const QList<AudiobookshelfItem> &items)
{
    for (const auto &item : items)
        convertItem(item);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy without spare capacity: the decoder must pad it itself.
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    attempt<AudiobookshelfItem>(bytes, convertItem);
    attempt<MediaProgress>(bytes, [](const MediaProgress &) {});
    attempt<LibrariesResponse>(bytes, [](const LibrariesResponse &) {});
    attempt<EpisodesResponse>(bytes, [](const EpisodesResponse &answer) {
        for (const auto &episode : answer.episodes)
            convert([&] { (void)episodeFromRecentEpisode(episode, context); });
    });
    attempt<SearchResponse>(bytes, [](const SearchResponse &answer) {
        for (const auto *hits : {&answer.book, &answer.podcast}) {
            for (const auto &hit : hits->value_or(QList<SearchResponse::SearchLibraryItem>()))
                convertItem(hit.libraryItem);
        }
        for (const auto &hit : answer.series.value_or(QList<SearchResponse::SearchSeries>()))
            convert([&] { (void)seriesFromSearchSeries(hit.series, hit.books, context); });
        convertItems(answer.authors.value_or(QList<AudiobookshelfItem>()));
    });
    attempt<AuthorsResponse>(bytes, [](const AuthorsResponse &answer) { convertItems(answer.authors); });
    attempt<AuthorizationResponse>(bytes, [](const AuthorizationResponse &) {});
    attempt<PingResponse>(bytes, [](const PingResponse &) {});
    attempt<ResultResponse>(bytes, [](const ResultResponse &answer) { convertItems(answer.results); });
    attempt<HomeRowsResponse>(bytes, [](const HomeRowsResponse &rows) {
        for (const auto &row : rows)
            convertItems(row.entities);
    });
    return 0;
}
