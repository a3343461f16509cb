/*
 * Turns decoded server records into the model's audiobooks, authors, podcasts, series, episodes,
 * tracks and chapters. A conversion fetches the fields it can't do without through need(), which
 * throws a DecodingError naming the field, so a failed conversion hands nothing back. Optional
 * texts, flags and dates pass through small helpers that settle what absence means. For images,
 * imageKind decides between cover and author image; ImageContext then either defers the address
 * until it is asked for, as for an item's own image, or builds it at once, as for the covers of a
 * series.
 */
#include "Base/Records/Conversion.h"

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <limits>

namespace ServerRecords {

namespace {

// Marked noreturn because need() dereferences right after calling it. The path is read as Latin-1,
// so the literals passed in have to stay within that set.
[[noreturn]] void missing(const char *path)
{
    throw DecodingError(DecodingError::Kind::notConvertible, QString::fromLatin1(path));
}

// Hands back a reference into the record, not a copy, so the record must outlive it; the
// conversions use it only while their parameter is alive. Absence alone fails: a title that is
// present but empty passes.
template <OptionalField Field>
const auto &need(const Field &value, const char *path)
{
    if (!value)
        missing(path);
    return *value;
}

int needInt(qint64 value, const char *path)
{
    // The check has to come before the cast, which would otherwise change the number without
    // notice: 2147483648 is one above the largest 32-bit int and throws outOfRange.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw DecodingError(DecodingError::Kind::outOfRange, QString::fromLatin1(path));
    return static_cast<int>(value);
}

// Whitespace and line breaks removed from both ends; a text empty afterwards counts as absent.
std::optional<QString> trimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString result = text->trimmed();
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

// Milliseconds since 1970 as a point in time; absent (or beyond what a date can hold) gives 1970.
QDateTime addedDate(const std::optional<double> &milliseconds)
{
    // About 285,000 years either way: far beyond any real timestamp, and within QDateTime.
    constexpr double limit = 9e15;
    qint64 ms = 0;
    // llround has no defined result for NaN, infinity or a number beyond qint64, so those are kept
    // out and leave ms at 0. A fraction is rounded: 1500.6 gives 1501 ms.
    if (milliseconds && std::isfinite(*milliseconds) && std::fabs(*milliseconds) < limit)
        ms = std::llround(*milliseconds);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The shortest decimal text that reads back as the same double, a whole number ending in ".0"
// (250 gives "250.0"); exponent form from 1e16 up and below 1e-4. A value that is not finite
// gives no text: it names no point in time.
std::optional<QString> releaseText(const std::optional<double> &milliseconds)
{
    if (!milliseconds || !std::isfinite(*milliseconds))
        return std::nullopt;
    const double value = *milliseconds;
    const double magnitude = std::fabs(value);
    // The shortest form has at most 17 significant digits; with sign, point and leading zeros or
    // an exponent it stays far below 64 characters. That is why the error code in the result is
    // not looked at.
    char buffer[64];
    // Zero is exempt because it lies below 1e-4 and would come out in exponent form; this way it
    // gives "0.0". Using the magnitude treats negative values alike.
    const bool exponent = magnitude != 0 && (magnitude >= 1e16 || magnitude < 1e-4);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      exponent ? std::chars_format::scientific
                                               : std::chars_format::fixed);
    // to_chars writes no terminating null, so the length must come from the end pointer.
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Fixed form writes 250 as "250", without a point. Exponent form stays as it is: 1e16 gives
    // "1e+16".
    if (!exponent && !text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

using AddressKind = Item::ImageAddress::Kind;

// Which image of the server an item record has: its cover (a book or podcast with a cover path),
// else an author's image (a name and an image path); none otherwise.
std::optional<AddressKind> imageKind(const AudiobookshelfItem &item)
{
    const bool bookOrPodcast = item.mediaType
        && (*item.mediaType == QLatin1String("book") || *item.mediaType == QLatin1String("podcast"));
    // A book or podcast without a cover path does not end here; it still goes through the author
    // test below, which looks only at name and image path.
    if (bookOrPodcast && item.media && item.media->coverPath)
        return AddressKind::itemCover;
    if (item.name && item.imagePath)
        return AddressKind::authorImage;
    return std::nullopt;
}

Item::ImageSource imageOf(const AudiobookshelfItem &item, const ImageContext &context)
{
    const std::optional<AddressKind> kind = imageKind(item);
    return kind ? context.deferred(*kind, item.id) : Item::ImageSource();
}

// The cover is addressed by the library item's id, not by the podcast's own id, because cover
// addresses are formed from items.
Item::ImageSource podcastCover(const AudiobookshelfPodcastEpisode::AudiobookshelfItemPodcast &podcast,
                               const ImageContext &context)
{
    if (!podcast.coverPath)
        return {};
    return context.deferred(AddressKind::itemCover, podcast.libraryItemId);
}

bool flag(const std::optional<bool> &value) { return value.value_or(false); }

// Books without an image are skipped, so the result can be shorter than the list of books and its
// positions need not match theirs. Without a usable server it is empty.
QList<Item::Image> coversOf(const QList<AudiobookshelfItem> &books, const ImageContext &context)
{
    QList<Item::Image> images;
    for (const AudiobookshelfItem &book : books) {
        if (auto image = coverImage(book, context))
            images.append(std::move(*image));
    }
    return images;
}

// The extension, with its dot as the server writes extensions, of the last path segment of a
// server path: "/hls/x/output.m3u8" gives ".m3u8".
std::optional<QString> extensionOfPath(const QString &contentUrl)
{
    QStringView path(contentUrl);
    // The query and fragment go first, since they may hold slashes and dots of their own:
    // "/a/b.mp3?x=1/2.5" is cut to "/a/b.mp3" before the last segment is sought.
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == QLatin1Char('?') || path[i] == QLatin1Char('#')) {
            path = path.left(i);
            break;
        }
    }
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole text.
    // Dropping the folders keeps their dots from counting: "/v1.2/file" has no extension.
    path = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot at the very end, as in "file.", has nothing after it and counts as no extension.
    if (dot < 0 || dot == path.size() - 1)
        return std::nullopt;
    return path.mid(dot).toString();
}

} // namespace

// The address is stored only if it is usable, so the other methods need to test just the pointer:
// null means no images.
ImageContext::ImageContext(std::shared_ptr<const ServerAddress> address)
{
    if (address && address->isUsable())
        m_address = std::move(address);
}

// Delegates to the constructor above so that the same usability test applies.
ImageContext::ImageContext(std::optional<QUrl> serverUrl, std::optional<QString> token)
    : ImageContext(std::make_shared<const ServerAddress>(std::move(serverUrl), std::move(token)))
{
}

Item::ImageSource ImageContext::deferred(Item::ImageAddress::Kind kind, const QString &id) const
{
    if (!m_address)
        return {};
    return Item::ImageSource(m_address, kind, id);
}

std::optional<Item::Image> ImageContext::build(Item::ImageAddress::Kind kind, const QString &id) const
{
    return m_address ? m_address->build(kind, id) : std::nullopt;
}

// Chooses through imageKind just as imageOf does, so the image built now and the deferred one are
// of the same kind for the same item.
std::optional<Item::Image> coverImage(const AudiobookshelfItem &item, const ImageContext &context)
{
    const std::optional<AddressKind> kind = imageKind(item);
    return kind ? context.build(*kind, item.id) : std::nullopt;
}

AudiobookPtr audiobookFromAudiobookshelfItem(const AudiobookshelfItem &item, const ImageContext &context)
{
    const QString &libraryId = need(item.libraryId, "libraryId");
    const AudiobookshelfItemMedia &media = need(item.media, "media");
    const AudiobookshelfItemMetadata &metadata = media.metadata;
    const QString &title = need(metadata.title, "media.metadata.title");
    const qint64 size = need(item.size, "size");
    // Series data comes from two independent places: id and name from the series object, the
    // display text from seriesName. Either may be missing without failing the conversion.
    Audiobook::ReducedSeries series;
    if (metadata.series) {
        series.id = metadata.series->id;
        series.name = metadata.series->name;
    }
    series.audiobookSeriesName = trimmed(metadata.seriesName);
    return std::make_shared<Audiobook>(item.id, libraryId, title, trimmed(metadata.authorName),
                                       trimmed(metadata.description), imageOf(item, context),
                                       metadata.genres, addedDate(item.addedAt),
                                       metadata.publishedYear, size, media.duration.value_or(0),
                                       trimmed(metadata.narratorName), std::move(series),
                                       flag(metadata.explicit_), flag(metadata.abridged));
}

AuthorPtr authorFromAudiobookshelfItem(const AudiobookshelfItem &item, const ImageContext &context)
{
    const QString &libraryId = need(item.libraryId, "libraryId");
    const QString &name = need(item.name, "name");
    // The name is passed twice, in the places where the audiobook conversion puts the title and
    // the author. No media part is needed here.
    return std::make_shared<Author>(item.id, libraryId, name, name, item.description,
                                    imageOf(item, context), QStringList(),
                                    addedDate(item.addedAt), std::nullopt);
}

PodcastPtr podcastFromAudiobookshelfItem(const AudiobookshelfItem &item, const ImageContext &context)
{
    const QString &libraryId = need(item.libraryId, "libraryId");
    const AudiobookshelfItemMedia &media = need(item.media, "media");
    const AudiobookshelfItemMetadata &metadata = media.metadata;
    const QString &title = need(metadata.title, "media.metadata.title");
    // Item lists and home rows carry the count alone, as media.numEpisodes.
    int episodeCount = 0;
    // A list that is present wins over the bare count, even when it is empty: no episodes beside
    // numEpisodes 12 gives 0. With neither, the count stays 0.
    if (media.episodes)
        episodeCount = needInt(media.episodes->size(), "media.episodes");
    else if (media.numEpisodes)
        episodeCount = needInt(*media.numEpisodes, "media.numEpisodes");
    // An absent or unknown type text leaves this empty and is not an error.
    std::optional<Podcast::PodcastType> type;
    if (metadata.type == QLatin1String("episodic"))
        type = Podcast::PodcastType::episodic;
    else if (metadata.type == QLatin1String("serial"))
        type = Podcast::PodcastType::serial;
    return std::make_shared<Podcast>(item.id, libraryId, title, metadata.author, metadata.description,
                                     imageOf(item, context), metadata.genres,
                                     addedDate(item.addedAt), metadata.releaseDate,
                                     flag(metadata.explicit_), episodeCount, type);
}

SeriesPtr seriesFromSearchSeries(const AudiobookshelfItem &series, const QList<AudiobookshelfItem> &books,
                                 const ImageContext &context)
{
    const QString &name = need(series.name, "name");
    // Unlike the other item conversions, a missing library id does not fail here; it becomes an
    // empty text.
    return std::make_shared<Series>(series.id, series.libraryId.value_or(QString()), name,
                                    std::nullopt, series.description, std::nullopt, QStringList(),
                                    addedDate(series.addedAt), std::nullopt,
                                    coversOf(books, context));
}

SeriesPtr seriesFromAudiobookshelfItem(const AudiobookshelfItem &item, const ImageContext &context)
{
    // An author answer lists a series' books under "items".
    static const QList<AudiobookshelfItem> none;
    // All three branches are lvalues of one type, so the reference binds to the record's own list
    // without copying; the static empty list gives it something lasting to bind to. A present but
    // empty "books" wins over "items".
    const QList<AudiobookshelfItem> &books = item.books ? *item.books : item.items ? *item.items : none;
    return seriesFromSearchSeries(item, books, context);
}

// Two records are read, and an error path starts at the root of the one that lacks the field:
// "title" belongs to the episode, "libraryId" to the podcast.
EpisodePtr episodeFromPodcastEpisode(const AudiobookshelfPodcastEpisode &episode,
                                     const AudiobookshelfItem &podcast, const ImageContext &context)
{
    const QString &id = need(episode.id, "id");
    const QString &title = need(episode.title, "title");
    const QString &libraryId = need(podcast.libraryId, "libraryId");
    const AudiobookshelfItemMedia &media = need(podcast.media, "media");
    const QString &podcastName = need(media.metadata.title, "media.metadata.title");
    // The length comes from the audio file alone; without a file or a duration in it, it is 0.
    const double duration = episode.audioFile ? episode.audioFile->duration.value_or(0) : 0;
    return std::make_shared<Episode>(id, libraryId, title, media.metadata.author, episode.description,
                                     imageOf(podcast, context), QStringList(),
                                     addedDate(podcast.addedAt), releaseText(episode.publishedAt),
                                     episode.size.value_or(0), duration, podcast.id, podcastName,
                                     needInt(episode.index.value_or(0), "index"));
}

EpisodePtr episodeFromRecentEpisode(const AudiobookshelfPodcastEpisode &episode, const ImageContext &context)
{
    const QString &id = need(episode.id, "id");
    const QString &libraryId = need(episode.libraryItemId, "libraryItemId");
    const QString &title = need(episode.title, "title");
    // The podcast nested in the entry stands in for the item record that the other episode
    // conversion is given, so it must be present.
    const auto &podcast = need(episode.podcast, "podcast");
    const QString &podcastName = need(podcast.metadata.title, "podcast.metadata.title");
    // The server sends the podcast's author inside its metadata only.
    const std::optional<QString> author = podcast.author ? podcast.author : podcast.metadata.author;
    const double duration = episode.audioFile ? episode.audioFile->duration.value_or(0) : 0;
    return std::make_shared<Episode>(id, libraryId, title, author, episode.description,
                                     podcastCover(podcast, context), QStringList(),
                                     QDateTime::currentDateTimeUtc(), releaseText(episode.publishedAt),
                                     episode.size.value_or(0), duration, podcast.libraryItemId,
                                     podcastName, needInt(episode.index.value_or(0), "index"));
}

PlayableItem::AudioTrack audioTrackFromAudiobookshelfAudioTrack(const AudiobookshelfAudioTrack &track)
{
    PlayableItem::AudioTrack out;
    // Two failures share this path and differ in kind: an absent index is notConvertible, one too
    // large for int is outOfRange.
    out.index = needInt(need(track.index, "index"), "index");
    out.offset = track.startOffset;
    out.duration = track.duration;
    // A transcoded (HLS) track carries neither a codec nor file metadata; its extension is that
    // of its content path.
    out.codec = track.codec.value_or(QString());
    out.mimeType = track.mimeType;
    out.contentUrl = track.contentUrl;
    std::optional<QString> extension = track.metadata ? track.metadata->ext : std::nullopt;
    if (!extension)
        extension = extensionOfPath(track.contentUrl);
    // The error names metadata.ext even though the content path was tried as well, as with
    // "/a/file", which has no dot.
    out.fileExtension = need(extension, "metadata.ext");
    return out;
}

PlayableItem::Chapter chapterFromAudiobookshelfChapter(const AudiobookshelfChapter &chapter)
{
    // Only the id can fail here, when it does not fit an int.
    return PlayableItem::Chapter{needInt(chapter.id, "id"), chapter.start, chapter.end, chapter.title};
}

} // namespace ServerRecords
