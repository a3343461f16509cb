#pragma once

#include "Base/Records/ServerRecords.h"

#include <QByteArray>
#include <QString>

#include <exception>

class QIODevice;

// Strict decoding of whole server answers. An answer decodes completely or not at all: a required
// field that is missing, null or of another JSON type, an optional field of another JSON type, a
// number that must be whole and is not, or one bad element of any list fails the whole answer with
// DecodingError. Keys a record does not read are ignored.
//
// Safe from any thread (each thread keeps its own parser). The error text names the field path
// (e.g. "results[2].media.metadata.genres") and the kind of failure, never a value of the answer.

namespace ServerRecords {

class DecodingError : public std::exception {
public:
    enum class Kind {
        notJson,          // the bytes are not one JSON value
        missingKey,       // a required key is absent
        nullValue,        // a required key is null
        wrongType,        // a value of another JSON type than the field's
        notWhole,         // a number read as an integer has a fraction
        outOfRange,       // a whole number that does not fit the field
        tooDeep,          // records nested deeper than the decoder follows
        notConvertible,   // decoded, but lacks a field its conversion into the model needs
    };

    DecodingError(Kind kind, QString path);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Field path from the answer's root; empty for the root itself.
    [[nodiscard]] const QString &path() const { return m_path; }
    // "<path>: <kind>", e.g. "book[0].libraryItem.id: required key missing".
    [[nodiscard]] QString message() const;
    const char *what() const noexcept override;

    // Returns a copy whose path is `prefix` followed by this error's path (for conversions of
    // list entries, so that the failure names the entry).
    [[nodiscard]] DecodingError prefixed(const QString &prefix) const;

private:
    Kind m_kind;
    QString m_path;
    QByteArray m_what;
};

// Bytes read from a device as they arrive, into one array with room for the parser after them,
// so that decoding reads them where they are instead of copying them first. The array grows in
// place (a large one is remapped, not copied).
class PaddedBytes {
public:
    // Makes room for `size` bytes at once (the length an answer announces; more than
    // trustedLength is not taken on trust: beyond it the array grows as the bytes come).
    void expect(qint64 size);
    // Reads everything the device holds now.
    void readFrom(QIODevice &device);
    [[nodiscard]] qsizetype size() const { return m_bytes.size(); }
    // The bytes read, with room for the parser after them; this is empty afterwards.
    [[nodiscard]] QByteArray take();

    static constexpr qint64 trustedLength = qint64(256) << 20;

private:
    QByteArray m_bytes;
};

// Reads everything `device` holds into an array with room for the parser after the bytes.
[[nodiscard]] QByteArray readPadded(QIODevice &device);

// Decodes one whole answer. Defined for every answer type of ServerRecords.h:
// AudiobookshelfItem (an item, author, series or playback-session answer), MediaProgress,
// LibrariesResponse, EpisodesResponse, SearchResponse, AuthorsResponse, AuthorizationResponse,
// PingResponse, ResultResponse and HomeRowsResponse (the personalized home, a bare array).
// Throws DecodingError and nothing else. The bytes are released as soon as they are parsed when
// the caller hands over the last copy (std::move); see readPadded for answers read in place.
template <typename T>
T decodeRecord(QByteArray json);

template <> AudiobookshelfItem decodeRecord<AudiobookshelfItem>(QByteArray json);
template <> MediaProgress decodeRecord<MediaProgress>(QByteArray json);
template <> LibrariesResponse decodeRecord<LibrariesResponse>(QByteArray json);
template <> EpisodesResponse decodeRecord<EpisodesResponse>(QByteArray json);
template <> SearchResponse decodeRecord<SearchResponse>(QByteArray json);
template <> AuthorsResponse decodeRecord<AuthorsResponse>(QByteArray json);
template <> AuthorizationResponse decodeRecord<AuthorizationResponse>(QByteArray json);
template <> PingResponse decodeRecord<PingResponse>(QByteArray json);
template <> ResultResponse decodeRecord<ResultResponse>(QByteArray json);
template <> HomeRowsResponse decodeRecord<HomeRowsResponse>(QByteArray json);

} // namespace ServerRecords
