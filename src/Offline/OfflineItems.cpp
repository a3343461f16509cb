/*
 * Maps downloaded-item records to and from rows of the offline store and carries edits back to it.
 * In each concrete type, schema(), storedValues(), assignRow() and fromRow() follow one column
 * order, so a column added or moved in one has to change in the others. A row becomes a new object
 * through fromRow, or overwrites an existing one through assignRow. Setters go the other way,
 * handing assign the field, the new value, its column name, its stored form and the signal to
 * emit. An episode stores only its podcast's id and looks the podcast record up when asked.
 */
#include "Offline/OfflineItems.h"

#include <stdexcept>

// Sets the fields directly rather than through the setters, so no assign runs and no change signal
// is emitted while a subclass is still being built.
OfflineItemRecord::OfflineItemRecord(QString id, QString libraryId, QString name, std::optional<QString> author,
                                     std::optional<QString> overview, QDateTime addedAt,
                                     std::optional<QString> released)
    : m_id(std::move(id))
    , m_libraryId(std::move(libraryId))
    , m_name(std::move(name))
    , m_author(std::move(author))
    , m_overview(std::move(overview))
    , m_addedAt(std::move(addedAt))
    , m_released(std::move(released))
{
}

// The text "id" has to equal the column name in the audiobook, podcast and episode schemas alike,
// because this one setter serves all three. The same holds for the names in the six setters that
// follow.
void OfflineItemRecord::setId(const QString &value)
{
    assign(m_id, value, "id", StoreValue::text(value), &OfflineItemRecord::idChanged);
}

void OfflineItemRecord::setLibraryId(const QString &value)
{
    assign(m_libraryId, value, "libraryId", StoreValue::text(value), &OfflineItemRecord::libraryIdChanged);
}

void OfflineItemRecord::setName(const QString &value)
{
    assign(m_name, value, "name", StoreValue::text(value), &OfflineItemRecord::nameChanged);
}

// An empty optional is an accepted value here. The three item schemas put the `true` flag on
// author, overview and released, the shared fields that are optional in the class.
void OfflineItemRecord::setAuthor(const std::optional<QString> &value)
{
    assign(m_author, value, "author", StoreValue::text(value), &OfflineItemRecord::authorChanged);
}

void OfflineItemRecord::setOverview(const std::optional<QString> &value)
{
    assign(m_overview, value, "overview", StoreValue::text(value), &OfflineItemRecord::overviewChanged);
}

void OfflineItemRecord::setAddedAt(const QDateTime &value)
{
    // The column is an INTEGER, so the date is stored in converted form. StoreValue::date here and
    // StoreValue::toDate in the row readers have to stay a matching pair.
    assign(m_addedAt, value, "addedAt", StoreValue::date(value), &OfflineItemRecord::addedAtChanged);
}

void OfflineItemRecord::setReleased(const std::optional<QString> &value)
{
    assign(m_released, value, "released", StoreValue::text(value), &OfflineItemRecord::releasedChanged);
}

// `explicit_` ends in an underscore because `explicit` is a C++ keyword; the column and the signal
// keep the plain word. The numeric and bool members have no default initializers, so this
// constructor has to set each of them.
OfflineAudiobook::OfflineAudiobook(QString id, QString libraryId, QString name, std::optional<QString> author,
                                   std::optional<QString> overview, QStringList genres, QDateTime addedAt,
                                   std::optional<QString> released, qint64 size, std::optional<QString> narrator,
                                   std::optional<QString> seriesName, double duration, bool explicit_,
                                   bool abridged)
    : OfflineItemRecord(std::move(id), std::move(libraryId), std::move(name), std::move(author),
                        std::move(overview), std::move(addedAt), std::move(released))
    , m_genres(std::move(genres))
    , m_size(size)
    , m_narrator(std::move(narrator))
    , m_seriesName(std::move(seriesName))
    , m_duration(duration)
    , m_explicit(explicit_)
    , m_abridged(abridged)
{
}

OfflineChapter::OfflineChapter(qint64 id, QString itemId, double start, double end, QString title)
    : m_id(id)
    , m_itemId(std::move(itemId))
    , m_start(start)
    , m_end(end)
    , m_title(std::move(title))
{
}

OfflinePodcast::OfflinePodcast(QString id, QString libraryId, QString name, std::optional<QString> author,
                               std::optional<QString> overview, QStringList genres, QDateTime addedAt,
                               std::optional<QString> released, bool explicit_, qint64 episodeCount)
    : OfflineItemRecord(std::move(id), std::move(libraryId), std::move(name), std::move(author),
                        std::move(overview), std::move(addedAt), std::move(released))
    , m_genres(std::move(genres))
    , m_explicit(explicit_)
    , m_episodeCount(episodeCount)
{
}

// Ties the episode to a live podcast object from the start, so podcast() can return it without a
// fetch. Episodes read from the store are made through the private default constructor instead, as
// they know only the podcast's id.
OfflineEpisode::OfflineEpisode(QString id, QString libraryId, QString name, std::optional<QString> author,
                               std::optional<QString> overview, QDateTime addedAt,
                               std::optional<QString> released, OfflinePodcastPtr podcast, qint64 index,
                               double duration)
    : OfflineItemRecord(std::move(id), std::move(libraryId), std::move(name), std::move(author),
                        std::move(overview), std::move(addedAt), std::move(released))
    , m_podcast(std::move(podcast))
    , m_index(index)
    , m_duration(duration)
{
    // Tests the member and not the parameter, which was moved from in the initializer list and is
    // null by now. Throwing here means no episode object comes into being.
    if (!m_podcast)
        throw std::invalid_argument("an episode record needs its podcast record");
    // The id is kept beside the pointer because it is what storedValues() writes and what
    // podcast() searches by once the pointer is gone.
    m_podcastId = m_podcast->id();
}

// Builds an empty episode and lets assignRow fill it, since the public constructor would throw
// without a podcast record. The podcast itself is not read here; the first podcast() call fetches
// it.
std::shared_ptr<OfflineEpisode> OfflineEpisode::fromRow(const QSqlQuery &row, int base)
{
    // Plain `new` is used because the default constructor is private, which std::make_shared could
    // not call.
    std::shared_ptr<OfflineEpisode> episode(new OfflineEpisode());
    // The qualified name makes this a direct, non-virtual call. The signals it emits reach nobody,
    // as nothing can be connected to the new object yet.
    episode->OfflineEpisode::assignRow(row, base);
    return episode;
}

// Returns the cached record while it is alive, else looks it up by m_podcastId and caches the
// result. The cache is `mutable`, so this const getter may refill it. Callers have to allow for
// null.
OfflinePodcastPtr OfflineEpisode::podcast() const
{
    // A cached podcast can be deleted while this episode still holds a pointer to it, so a
    // non-null pointer alone is not enough.
    if (m_podcast && !m_podcast->isDeleted())
        return m_podcast;
    if (ModelContext *ctx = context()) {
        try {
            m_podcast = ctx->fetchFirst<OfflinePodcast>(Predicate::equals("id", m_podcastId));
        } catch (const StoreError &) {
            // A failed read gives the caller null instead of an exception. Since the cache is left
            // empty, the next call tries the fetch again.
            m_podcast.reset();
        }
        return m_podcast;
    }
    return m_podcast && !m_podcast->isDeleted() ? m_podcast : nullptr;
}

// Does by hand what assign does for plain fields, because one stored column backs two members
// here, the id and the cached pointer. Null is refused before anything changes.
void OfflineEpisode::setPodcast(const OfflinePodcastPtr &value)
{
    if (!value)
        throw std::invalid_argument("an episode record needs its podcast record");
    // Both the id and the object have to match to skip the write. For an episode fresh from a row
    // with podcast id "p1", m_podcast is still null, so setting the "p1" record goes on, stores
    // the id, caches the object and emits the signal.
    if (value->id() == m_podcastId && value == m_podcast)
        return;
    // The store is written first. If that does not succeed, both members keep their old values and
    // no signal is sent, so memory does not run ahead of the store.
    if (!writeThrough("podcast", StoreValue::text(value->id())))
        return;
    m_podcastId = value->id();
    m_podcast = value;
    Q_EMIT podcastChanged();
}

// The position in this list is the column's offset from `base` in the row readers: "id" is 0,
// "genres" 5 and "abridged" 13. The `true` flag stands on the five columns whose fields are
// std::optional. The function-local static is built once, on first use, and the reference stays
// valid afterwards.
const RecordSchema &OfflineAudiobook::schema()
{
    static const RecordSchema s{
        "OfflineAudiobook",
        {
            {"id", "TEXT"},
            {"libraryId", "TEXT"},
            {"name", "TEXT"},
            {"author", "TEXT", true},
            {"overview", "TEXT", true},
            {"genres", "TEXT"},
            {"addedAt", "INTEGER"},
            {"released", "TEXT", true},
            {"size", "INTEGER"},
            {"narrator", "TEXT", true},
            {"seriesName", "TEXT", true},
            {"duration", "REAL"},
            {"explicit", "INTEGER"},
            {"abridged", "INTEGER"},
        },
    };
    return s;
}

// Values go out by position, without names, so the order has to be exactly that of schema(). A
// swap of two neighbours of the same type, such as explicit and abridged, would compile and store
// each under the other's column.
QVariantList OfflineAudiobook::storedValues() const
{
    return {StoreValue::text(m_id),
            StoreValue::text(m_libraryId),
            StoreValue::text(m_name),
            StoreValue::text(m_author),
            StoreValue::text(m_overview),
            StoreValue::texts(m_genres),
            StoreValue::date(m_addedAt),
            StoreValue::text(m_released),
            StoreValue::integer(m_size),
            StoreValue::text(m_narrator),
            StoreValue::text(m_seriesName),
            StoreValue::real(m_duration),
            StoreValue::boolean(m_explicit),
            StoreValue::boolean(m_abridged)};
}

// Overwrites this object from a row without going through the setters, so values just read are not
// written back. `base` is the index of the record's first column: with base 0 the duration is read
// from column 11, with base 3 from column 14.
void OfflineAudiobook::assignRow(const QSqlQuery &row, int base)
{
    m_id = StoreValue::toText(row.value(base + 0));
    m_libraryId = StoreValue::toText(row.value(base + 1));
    m_name = StoreValue::toText(row.value(base + 2));
    m_author = StoreValue::toOptionalText(row.value(base + 3));
    m_overview = StoreValue::toOptionalText(row.value(base + 4));
    m_genres = StoreValue::toTexts(row.value(base + 5));
    m_addedAt = StoreValue::toDate(row.value(base + 6));
    m_released = StoreValue::toOptionalText(row.value(base + 7));
    m_size = StoreValue::toInteger(row.value(base + 8));
    m_narrator = StoreValue::toOptionalText(row.value(base + 9));
    m_seriesName = StoreValue::toOptionalText(row.value(base + 10));
    m_duration = StoreValue::toReal(row.value(base + 11));
    m_explicit = StoreValue::toBoolean(row.value(base + 12));
    m_abridged = StoreValue::toBoolean(row.value(base + 13));
    // The signals come only after the last field is set, so a slot that reads several properties
    // sees the whole new row and not a mix. They are emitted without comparing old and new values,
    // so a slot may run although its property is the same.
    Q_EMIT idChanged();
    Q_EMIT libraryIdChanged();
    Q_EMIT nameChanged();
    Q_EMIT authorChanged();
    Q_EMIT overviewChanged();
    Q_EMIT genresChanged();
    Q_EMIT addedAtChanged();
    Q_EMIT releasedChanged();
    Q_EMIT sizeChanged();
    Q_EMIT narratorChanged();
    Q_EMIT seriesNameChanged();
    Q_EMIT durationChanged();
    Q_EMIT explicitChanged();
    Q_EMIT abridgedChanged();
}

void OfflineAudiobook::setGenres(const QStringList &value)
{
    // The whole list is packed into one TEXT column, so changing a single genre means passing the
    // full new list.
    assign(m_genres, value, "genres", StoreValue::texts(value), &OfflineAudiobook::genresChanged);
}

void OfflineAudiobook::setSize(qint64 value)
{
    assign(m_size, value, "size", StoreValue::integer(value), &OfflineAudiobook::sizeChanged);
}

void OfflineAudiobook::setNarrator(const std::optional<QString> &value)
{
    assign(m_narrator, value, "narrator", StoreValue::text(value), &OfflineAudiobook::narratorChanged);
}

void OfflineAudiobook::setSeriesName(const std::optional<QString> &value)
{
    assign(m_seriesName, value, "seriesName", StoreValue::text(value), &OfflineAudiobook::seriesNameChanged);
}

void OfflineAudiobook::setDuration(double value)
{
    assign(m_duration, value, "duration", StoreValue::real(value), &OfflineAudiobook::durationChanged);
}

void OfflineAudiobook::setExplicit(bool value)
{
    assign(m_explicit, value, "explicit", StoreValue::boolean(value), &OfflineAudiobook::explicitChanged);
}

void OfflineAudiobook::setAbridged(bool value)
{
    assign(m_abridged, value, "abridged", StoreValue::boolean(value), &OfflineAudiobook::abridgedChanged);
}

// Passes the columns straight to the constructor, whose parameters follow the schema's order.
// Several neighbours share a type, so the compiler will not catch two swapped offsets.
std::shared_ptr<OfflineAudiobook> OfflineAudiobook::fromRow(const QSqlQuery &row, int base)
{
    return std::make_shared<OfflineAudiobook>(
        StoreValue::toText(row.value(base + 0)),
        StoreValue::toText(row.value(base + 1)),
        StoreValue::toText(row.value(base + 2)),
        StoreValue::toOptionalText(row.value(base + 3)),
        StoreValue::toOptionalText(row.value(base + 4)),
        StoreValue::toTexts(row.value(base + 5)),
        StoreValue::toDate(row.value(base + 6)),
        StoreValue::toOptionalText(row.value(base + 7)),
        StoreValue::toInteger(row.value(base + 8)),
        StoreValue::toOptionalText(row.value(base + 9)),
        StoreValue::toOptionalText(row.value(base + 10)),
        StoreValue::toReal(row.value(base + 11)),
        StoreValue::toBoolean(row.value(base + 12)),
        StoreValue::toBoolean(row.value(base + 13)));
}

// The id is an INTEGER here, unlike the TEXT ids of the other records, and as it can repeat across
// items, a lookup needs itemId as well to name one chapter. None of the columns is optional.
const RecordSchema &OfflineChapter::schema()
{
    static const RecordSchema s{
        "OfflineChapter",
        {
            {"id", "INTEGER"},
            {"itemId", "TEXT"},
            {"start", "REAL"},
            {"end", "REAL"},
            {"title", "TEXT"},
        },
    };
    return s;
}

QVariantList OfflineChapter::storedValues() const
{
    return {StoreValue::integer(m_id),
            StoreValue::text(m_itemId),
            StoreValue::real(m_start),
            StoreValue::real(m_end),
            StoreValue::text(m_title)};
}

// As with the other records, all five fields are replaced before the first signal, so a slot on
// startChanged already reads the new end.
void OfflineChapter::assignRow(const QSqlQuery &row, int base)
{
    m_id = StoreValue::toInteger(row.value(base + 0));
    m_itemId = StoreValue::toText(row.value(base + 1));
    m_start = StoreValue::toReal(row.value(base + 2));
    m_end = StoreValue::toReal(row.value(base + 3));
    m_title = StoreValue::toText(row.value(base + 4));
    Q_EMIT idChanged();
    Q_EMIT itemIdChanged();
    Q_EMIT startChanged();
    Q_EMIT endChanged();
    Q_EMIT titleChanged();
}

void OfflineChapter::setId(qint64 value)
{
    assign(m_id, value, "id", StoreValue::integer(value), &OfflineChapter::idChanged);
}

void OfflineChapter::setItemId(const QString &value)
{
    assign(m_itemId, value, "itemId", StoreValue::text(value), &OfflineChapter::itemIdChanged);
}

// Changes the start alone and does not compare it with m_end. Moving a chapter takes a call to
// setEnd too, and listeners hear of the two changes separately.
void OfflineChapter::setStart(double value)
{
    assign(m_start, value, "start", StoreValue::real(value), &OfflineChapter::startChanged);
}

void OfflineChapter::setEnd(double value)
{
    assign(m_end, value, "end", StoreValue::real(value), &OfflineChapter::endChanged);
}

void OfflineChapter::setTitle(const QString &value)
{
    assign(m_title, value, "title", StoreValue::text(value), &OfflineChapter::titleChanged);
}

std::shared_ptr<OfflineChapter> OfflineChapter::fromRow(const QSqlQuery &row, int base)
{
    return std::make_shared<OfflineChapter>(
        StoreValue::toInteger(row.value(base + 0)),
        StoreValue::toText(row.value(base + 1)),
        StoreValue::toReal(row.value(base + 2)),
        StoreValue::toReal(row.value(base + 3)),
        StoreValue::toText(row.value(base + 4)));
}

// Matches the audiobook's columns up to "released" at offset 7, then goes its own way: offset 8 is
// "explicit" here but "size" there. Offsets therefore cannot be copied between the two types.
const RecordSchema &OfflinePodcast::schema()
{
    static const RecordSchema s{
        "OfflinePodcast",
        {
            {"id", "TEXT"},
            {"libraryId", "TEXT"},
            {"name", "TEXT"},
            {"author", "TEXT", true},
            {"overview", "TEXT", true},
            {"genres", "TEXT"},
            {"addedAt", "INTEGER"},
            {"released", "TEXT", true},
            {"explicit", "INTEGER"},
            {"episodeCount", "INTEGER"},
        },
    };
    return s;
}

QVariantList OfflinePodcast::storedValues() const
{
    return {StoreValue::text(m_id),
            StoreValue::text(m_libraryId),
            StoreValue::text(m_name),
            StoreValue::text(m_author),
            StoreValue::text(m_overview),
            StoreValue::texts(m_genres),
            StoreValue::date(m_addedAt),
            StoreValue::text(m_released),
            StoreValue::boolean(m_explicit),
            StoreValue::integer(m_episodeCount)};
}

// Replaces the fields of the existing object, so episodes holding a pointer to this podcast see
// the new values without fetching it again.
void OfflinePodcast::assignRow(const QSqlQuery &row, int base)
{
    m_id = StoreValue::toText(row.value(base + 0));
    m_libraryId = StoreValue::toText(row.value(base + 1));
    m_name = StoreValue::toText(row.value(base + 2));
    m_author = StoreValue::toOptionalText(row.value(base + 3));
    m_overview = StoreValue::toOptionalText(row.value(base + 4));
    m_genres = StoreValue::toTexts(row.value(base + 5));
    m_addedAt = StoreValue::toDate(row.value(base + 6));
    m_released = StoreValue::toOptionalText(row.value(base + 7));
    m_explicit = StoreValue::toBoolean(row.value(base + 8));
    m_episodeCount = StoreValue::toInteger(row.value(base + 9));
    Q_EMIT idChanged();
    Q_EMIT libraryIdChanged();
    Q_EMIT nameChanged();
    Q_EMIT authorChanged();
    Q_EMIT overviewChanged();
    Q_EMIT genresChanged();
    Q_EMIT addedAtChanged();
    Q_EMIT releasedChanged();
    Q_EMIT explicitChanged();
    Q_EMIT episodeCountChanged();
}

void OfflinePodcast::setGenres(const QStringList &value)
{
    assign(m_genres, value, "genres", StoreValue::texts(value), &OfflinePodcast::genresChanged);
}

void OfflinePodcast::setExplicit(bool value)
{
    assign(m_explicit, value, "explicit", StoreValue::boolean(value), &OfflinePodcast::explicitChanged);
}

// Stores the number it is given; nothing here counts episode records or adjusts the value when
// they come and go.
void OfflinePodcast::setEpisodeCount(qint64 value)
{
    assign(m_episodeCount, value, "episodeCount", StoreValue::integer(value), &OfflinePodcast::episodeCountChanged);
}

// The last two arguments need care: bool and qint64 convert into each other implicitly, so
// swapping them would compile and turn a count of 12 into `true`.
std::shared_ptr<OfflinePodcast> OfflinePodcast::fromRow(const QSqlQuery &row, int base)
{
    return std::make_shared<OfflinePodcast>(
        StoreValue::toText(row.value(base + 0)),
        StoreValue::toText(row.value(base + 1)),
        StoreValue::toText(row.value(base + 2)),
        StoreValue::toOptionalText(row.value(base + 3)),
        StoreValue::toOptionalText(row.value(base + 4)),
        StoreValue::toTexts(row.value(base + 5)),
        StoreValue::toDate(row.value(base + 6)),
        StoreValue::toOptionalText(row.value(base + 7)),
        StoreValue::toBoolean(row.value(base + 8)),
        StoreValue::toInteger(row.value(base + 9)));
}

// There is no "genres" column, so "addedAt" sits at offset 5 and "released" at 6, one lower than
// in the audiobook and podcast schemas. "podcast" is TEXT because it holds the podcast's id, not
// its data.
const RecordSchema &OfflineEpisode::schema()
{
    static const RecordSchema s{
        "OfflineEpisode",
        {
            {"id", "TEXT"},
            {"libraryId", "TEXT"},
            {"name", "TEXT"},
            {"author", "TEXT", true},
            {"overview", "TEXT", true},
            {"addedAt", "INTEGER"},
            {"released", "TEXT", true},
            {"podcast", "TEXT"},
            {"index", "INTEGER"},
            {"duration", "REAL"},
        },
    };
    return s;
}

// Writes m_podcastId rather than asking podcast(), so storing an episode needs no fetch and works
// when the podcast record is not loaded or is gone.
QVariantList OfflineEpisode::storedValues() const
{
    return {StoreValue::text(m_id),
            StoreValue::text(m_libraryId),
            StoreValue::text(m_name),
            StoreValue::text(m_author),
            StoreValue::text(m_overview),
            StoreValue::date(m_addedAt),
            StoreValue::text(m_released),
            StoreValue::text(m_podcastId),
            StoreValue::integer(m_index),
            StoreValue::real(m_duration)};
}

void OfflineEpisode::assignRow(const QSqlQuery &row, int base)
{
    m_id = StoreValue::toText(row.value(base + 0));
    m_libraryId = StoreValue::toText(row.value(base + 1));
    m_name = StoreValue::toText(row.value(base + 2));
    m_author = StoreValue::toOptionalText(row.value(base + 3));
    m_overview = StoreValue::toOptionalText(row.value(base + 4));
    m_addedAt = StoreValue::toDate(row.value(base + 5));
    m_released = StoreValue::toOptionalText(row.value(base + 6));
    m_podcastId = StoreValue::toText(row.value(base + 7));
    m_index = StoreValue::toInteger(row.value(base + 8));
    m_duration = StoreValue::toReal(row.value(base + 9));
    // The row may name another podcast, so the cached object is dropped before podcastChanged is
    // emitted. A slot that calls podcast() then looks up the new id instead of getting the old
    // record.
    m_podcast.reset();
    Q_EMIT idChanged();
    Q_EMIT libraryIdChanged();
    Q_EMIT nameChanged();
    Q_EMIT authorChanged();
    Q_EMIT overviewChanged();
    Q_EMIT addedAtChanged();
    Q_EMIT releasedChanged();
    Q_EMIT podcastChanged();
    Q_EMIT indexChanged();
    Q_EMIT durationChanged();
}

void OfflineEpisode::setIndex(qint64 value)
{
    assign(m_index, value, "index", StoreValue::integer(value), &OfflineEpisode::indexChanged);
}

// The REAL column matches the double field, and `real` here pairs with `toReal` in assignRow.
void OfflineEpisode::setDuration(double value)
{
    assign(m_duration, value, "duration", StoreValue::real(value), &OfflineEpisode::durationChanged);
}

