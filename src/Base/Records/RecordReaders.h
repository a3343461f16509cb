#pragma once

#include "Base/Records/ServerRecords.h"
#include "Base/Records/StrictReader.h"

// The readers of the server records (Decoding.cpp), for the decoders of whole answers and of
// listings. The envelopes of the listings are read by one template each, whatever their lists
// are read into: lists of records, or lists converted entry by entry (Listings.cpp).

namespace ServerRecords::Strict {

void read(Reader &r, Value v, AudiobookshelfItem &out);
void read(Reader &r, Value v, AudiobookshelfPodcastEpisode &out);
void read(Reader &r, Value v, SearchResponse::SearchLibraryItem &out);
void read(Reader &r, Value v, SearchResponse::SearchSeries &out);

// {"results": [...]}, the list required.
template <typename Results>
void readResults(Reader &r, Value v, Results &results)
{
    bool seen = false;
    r.object(v, [&](Key key, Value f) { return required(r, key, f, "results", results, seen); });
    present(r, "results", seen);
}

// {"authors": [...]}, the list required.
template <typename Authors>
void readAuthors(Reader &r, Value v, Authors &authors)
{
    bool seen = false;
    r.object(v, [&](Key key, Value f) { return required(r, key, f, "authors", authors, seen); });
    present(r, "authors", seen);
}

// {"episodes": [...]}, the list required.
template <typename Episodes>
void readEpisodes(Reader &r, Value v, Episodes &episodes)
{
    bool seen = false;
    r.object(v, [&](Key key, Value f) { return required(r, key, f, "episodes", episodes, seen); });
    present(r, "episodes", seen);
}

// The search answer: four optional lists.
template <typename Books, typename Podcasts, typename Series, typename Authors>
void readSearch(Reader &r, Value v, Books &book, Podcasts &podcast, Series &series, Authors &authors)
{
    r.object(v, [&](Key key, Value f) {
        return optional(r, key, f, "book", book) || optional(r, key, f, "podcast", podcast)
            || optional(r, key, f, "series", series) || optional(r, key, f, "authors", authors);
    });
}

} // namespace ServerRecords::Strict
