#pragma once

#include "Base/Model/Item.h"
#include "Base/Records/Conversion.h"

#include <QByteArray>
#include <QList>

// Listing answers decoded straight into model objects. Each entry is decoded into its record by
// the rules of decodeRecord and converted at once, so that no list of records is ever held: the
// parsed answer and the finished objects are all there is. The result is the same as decoding the
// whole answer and converting its entries in order: a decoding failure anywhere fails the answer
// first; else the first entry that cannot be converted fails it, with its path from the answer's
// root ("results[3].libraryId"). Throws DecodingError and nothing else.
//
// An answer of `splitFrom` bytes or more is read one list element at a time, so that its parsed
// form is never held whole (it takes over twice the answer's size): only the bytes and the
// finished objects are. A long list is read in runs of elements on several threads at once.
// Smaller answers are parsed whole, which is faster for them.
//
// Safe from any thread; the objects may be handed to another thread when done.

namespace ServerRecords {

inline constexpr qsizetype splitAnswerBytes = qsizetype(1) << 20;

// {"results": [...]} of audiobooks, podcasts or series (item lists, series lists).
[[nodiscard]] QList<AudiobookPtr> decodeAudiobookList(QByteArray json, const ImageContext &context,
                                                      qsizetype splitFrom = splitAnswerBytes);
[[nodiscard]] QList<PodcastPtr> decodePodcastList(QByteArray json, const ImageContext &context,
                                                  qsizetype splitFrom = splitAnswerBytes);
[[nodiscard]] QList<SeriesPtr> decodeSeriesList(QByteArray json, const ImageContext &context,
                                                qsizetype splitFrom = splitAnswerBytes);
// {"authors": [...]}.
[[nodiscard]] QList<AuthorPtr> decodeAuthorList(QByteArray json, const ImageContext &context,
                                                qsizetype splitFrom = splitAnswerBytes);
// {"episodes": [...]}, each episode carrying its podcast.
[[nodiscard]] QList<EpisodePtr> decodeRecentEpisodeList(QByteArray json, const ImageContext &context,
                                                        qsizetype splitFrom = splitAnswerBytes);

// A search answer's hits, each list in the answer's order (an absent or null list is empty).
struct SearchHits {
    QList<AudiobookPtr> audiobooks;
    QList<PodcastPtr> podcasts;
    QList<AuthorPtr> authors;
    QList<SeriesPtr> series;
};
[[nodiscard]] SearchHits decodeSearchHits(QByteArray json, const ImageContext &context,
                                          qsizetype splitFrom = splitAnswerBytes);

} // namespace ServerRecords
