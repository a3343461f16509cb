/*
 * Implements the library's item types, the JSON form of their images and series references, and
 * the reading of their release dates. JSON decoding runs through small helpers that throw
 * RecordDecodingError with a path that grows by one key per level, so an error names the exact
 * place. Constructors move their arguments up to Item, which may hold an image as an address that
 * buildImage() resolves later under a lock shared by the items. Release dates are kept as text and
 * parsed on request, as milliseconds for episodes and as ISO date and time for podcasts.
 */
#include "Base/Model/Item.h"

#include "Base/Model/HtmlText.h"

#include <QJsonArray>
#include <QMutex>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <utility>

namespace {

// Milliseconds beyond this distance from 1970 (about 273,790 years) are no point in time we show.
constexpr double maxReleaseMilliseconds = 8.64e15;

// The whole text as a double, read like strtod in the C locale; none when anything is left over
// or the text starts with whitespace (which strtod would skip).
std::optional<double> parseWholeDouble(const QString &text)
{
    // The empty test has to come first, because front() needs at least one character.
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains('\0'))
        return std::nullopt;
    // With the process locale, a decimal comma would make strtod stop at the point in "1.5". This
    // locale object is created once, shared by later calls and kept until the program ends.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const char *begin = bytes.constData();
    char *end = nullptr;
    const double value = strtod_l(begin, &end, cLocale);
    // An end equal to begin means no number was found, and an earlier end than the last byte means
    // something is left over, as in "12abc". Words strtod knows, such as "inf" and "nan", do pass,
    // so callers have to check for finite values themselves.
    if (end == begin || end != begin + bytes.size())
        return std::nullopt;
    return value;
}

// "YYYY-MM-DDTHH:MM:SS", an optional fraction of a second, then "Z" or "+HH:MM" / "-HHMM".
bool isIsoDateTimeWithZone(QStringView text)
{
    // Reports false instead of reading past the end, so the checks below need no length test of
    // their own. ASCII digits alone count, not those of other scripts.
    const auto digits = [&](qsizetype at, qsizetype count) {
        if (at + count > text.size())
            return false;
        for (qsizetype i = at; i < at + count; ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return false;
        }
        return true;
    };
    const auto is = [&](qsizetype at, char16_t c) { return at < text.size() && text[at] == c; };
    // Checks the shape and not the ranges: month 13 passes here and is left to the date parser.
    if (!(digits(0, 4) && is(4, u'-') && digits(5, 2) && is(7, u'-') && digits(8, 2) && is(10, u'T')
          && digits(11, 2) && is(13, u':') && digits(14, 2) && is(16, u':') && digits(17, 2)))
        return false;
    // 19 is the length of "YYYY-MM-DDTHH:MM:SS", so this is the first position after the seconds.
    qsizetype at = 19;
    if (is(at, u'.')) {
        ++at;
        const qsizetype fractionStart = at;
        while (digits(at, 1))
            ++at;
        // A point without digits after it is refused.
        if (at == fractionStart)
            return false;
    }
    if (is(at, u'Z'))
        return at + 1 == text.size();
    if (!is(at, u'+') && !is(at, u'-'))
        return false;
    if (!digits(at + 1, 2))
        return false;
    // Steps over the sign and the two hour digits. In "2024-01-15T00:00:00+01:00" that leads from
    // 19 to 22, the colon moves it to 23, and the minutes end at 25, the length of the text.
    at += 3;
    if (is(at, u':'))
        ++at;
    return digits(at, 2) && at + 2 == text.size();
}

// The wording carries its article because it is placed into "but found %1 instead". An undefined
// value, which is what QJsonObject gives for a missing key, reads as "nothing".
QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a Boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

QJsonObject requireObject(const QJsonValue &value, const QStringList &codingPath)
{
    // Null and missing values fail here as well, reported as a type mismatch at codingPath itself,
    // since no key is added.
    if (!value.isObject())
        throw RecordDecodingError(RecordDecodingError::Kind::typeMismatch, codingPath,
                                  QStringLiteral("Expected to decode an object but found %1 instead.")
                                      .arg(jsonTypeName(value)));
    return value.toObject();
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key,
                                      const QStringList &codingPath)
{
    const QJsonValue value = object.value(key);
    // A missing key and an explicit null both mean no value. An empty string is a value and is
    // returned as such, and any other type is an error, not an absence.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw RecordDecodingError(RecordDecodingError::Kind::typeMismatch, codingPath + QStringList{key},
                                  QStringLiteral("Expected to decode a string but found %1 instead.")
                                      .arg(jsonTypeName(value)));
    return value.toString();
}

QJsonValue requiredValue(const QJsonObject &object, const QString &key, const QStringList &codingPath)
{
    const QJsonValue value = object.value(key);
    // Missing and null are separate error kinds here, unlike in optionalString(). The type of the
    // value is not checked; that is up to the caller.
    if (value.isUndefined())
        throw RecordDecodingError(RecordDecodingError::Kind::keyNotFound, codingPath + QStringList{key},
                                  QStringLiteral("No value associated with key \"%1\".").arg(key));
    if (value.isNull())
        throw RecordDecodingError(RecordDecodingError::Kind::valueNotFound, codingPath + QStringList{key},
                                  QStringLiteral("Expected a value for key \"%1\" but found null instead.").arg(key));
    return value;
}

} // namespace

// The parameters have been moved from by the time m_what is built, so it reads the members, which
// must be declared before it in the class because members are initialised in declaration order.
// The path "image", "url" with "Invalid URL string." gives "image.url: Invalid URL string."; an
// empty path leaves out the prefix.
RecordDecodingError::RecordDecodingError(Kind kind, QStringList codingPath, QString description)
    : m_kind(kind), m_codingPath(std::move(codingPath)), m_description(std::move(description)),
      m_what((m_codingPath.isEmpty() ? QString() : m_codingPath.join(u'.') + QStringLiteral(": "))
                 .toUtf8() + m_description.toUtf8())
{
}

// These names are the keys in the JSON form, written by typeToJson() and looked up by
// typeFromJson(), so changing one makes existing records unreadable.
QString Item::Image::typeName(ImageType type)
{
    switch (type) {
    case ImageType::local: return QStringLiteral("local");
    case ImageType::audiobookshelf: return QStringLiteral("audiobookshelf");
    case ImageType::remote: return QStringLiteral("remote");
    }
    return QStringLiteral("remote");
}

QJsonObject Item::Image::typeToJson(ImageType type)
{
    // The type is stored as a key with an empty object as its value, for example {"remote": {}}.
    return QJsonObject{{typeName(type), QJsonObject()}};
}

Item::Image::ImageType Item::Image::typeFromJson(const QJsonValue &value, const QStringList &codingPath)
{
    const QJsonObject object = requireObject(value, codingPath);
    std::optional<ImageType> found;
    int caseKeys = 0;
    // Counts the known names among the keys. Unknown keys are ignored, so {"local": {}, "x": 1}
    // reads as local, while an empty object or one with two known names fails below.
    for (ImageType type : {ImageType::local, ImageType::audiobookshelf, ImageType::remote}) {
        if (object.contains(typeName(type))) {
            ++caseKeys;
            found = type;
        }
    }
    if (caseKeys != 1)
        throw RecordDecodingError(RecordDecodingError::Kind::typeMismatch, codingPath,
                                  QStringLiteral("Invalid number of keys found, expected one."));
    // Called for its check alone: the value under the type's name must be an object, but what it
    // holds is not used. The count of one above guarantees that found is set.
    requireObject(object.value(typeName(*found)), codingPath + QStringList{typeName(*found)});
    return *found;
}

QJsonObject Item::Image::toJson() const
{
    // The fully encoded form is plain ASCII with percent escapes, which the strict parsing in
    // fromJson() reads back.
    return QJsonObject{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
                       {QStringLiteral("type"), typeToJson(type)}};
}

Item::Image Item::Image::fromJson(const QJsonValue &value, const QStringList &codingPath)
{
    const QJsonObject object = requireObject(value, codingPath);
    const QStringList urlPath = codingPath + QStringList{QStringLiteral("url")};
    // The address is checked before the type, so a record with both wrong reports the address.
    const QJsonValue urlValue = requiredValue(object, QStringLiteral("url"), codingPath);
    if (!urlValue.isString())
        throw RecordDecodingError(RecordDecodingError::Kind::typeMismatch, urlPath,
                                  QStringLiteral("Expected to decode a string but found %1 instead.")
                                      .arg(jsonTypeName(urlValue)));
    // Strict mode makes a malformed address invalid, where Qt's default mode would try to repair
    // it.
    const QUrl url(urlValue.toString(), QUrl::StrictMode);
    if (urlValue.toString().isEmpty() || !url.isValid())
        throw RecordDecodingError(RecordDecodingError::Kind::dataCorrupted, urlPath,
                                  QStringLiteral("Invalid URL string."));
    const QJsonValue typeValue = requiredValue(object, QStringLiteral("type"), codingPath);
    return Image{url, typeFromJson(typeValue, codingPath + QStringList{QStringLiteral("type")})};
}

QJsonObject Audiobook::ReducedSeries::toJson() const
{
    QJsonObject object;
    // A field that is not set gets no key instead of a null, and fromJson() turns the missing key
    // back into an unset field.
    if (id)
        object.insert(QStringLiteral("id"), *id);
    if (name)
        object.insert(QStringLiteral("name"), *name);
    if (audiobookSeriesName)
        object.insert(QStringLiteral("audiobookSeriesName"), *audiobookSeriesName);
    return object;
}

Audiobook::ReducedSeries Audiobook::ReducedSeries::fromJson(const QJsonValue &value, const QStringList &codingPath)
{
    const QJsonObject object = requireObject(value, codingPath);
    // Each field may be missing, so an empty object decodes to a series with nothing set. Braces
    // evaluate from left to right, so with several wrong types the id is reported first.
    return ReducedSeries{optionalString(object, QStringLiteral("id"), codingPath),
                         optionalString(object, QStringLiteral("name"), codingPath),
                         optionalString(object, QStringLiteral("audiobookSeriesName"), codingPath)};
}

// m_imageReady tests the member m_image, since the parameter has been moved from; m_image
// therefore has to be declared before it. An image without an address counts as ready from the
// start and never needs buildImage().
Item::Item(QString id, QString libraryId, QString name, std::optional<QString> author,
           std::optional<QString> description, ImageSource image, QStringList genres,
           QDateTime addedAt, std::optional<QString> released)
    : m_id(std::move(id)), m_libraryId(std::move(libraryId)), m_name(std::move(name)),
      m_author(std::move(author)), m_description(std::move(description)), m_image(std::move(image)),
      m_imageReady(!m_image.address), m_genres(std::move(genres)), m_addedAt(std::move(addedAt)),
      m_released(std::move(released))
{
}

// The copy is marked ready, so it must receive a finished image: it takes the result of image()
// and not m_image, whose address may still be waiting to be resolved.
Item::Item(const Item &other)
    : m_id(other.m_id), m_libraryId(other.m_libraryId), m_name(other.m_name), m_author(other.m_author),
      m_description(other.m_description), m_image(other.image()), m_imageReady(true),
      m_genres(other.m_genres), m_addedAt(other.m_addedAt), m_released(other.m_released)
{
}

Item::~Item() = default;

Item::ImageAddress::~ImageAddress() = default;

void Item::buildImage() const
{
    // Rare (once per item shown) and short: one lock for all items.
    static QBasicMutex mutex;
    const QMutexLocker lock(&mutex);
    // Another thread may have built the image while this one waited for the lock. The address is
    // gone by then, so going on would use a null pointer. The relaxed load is enough because the
    // mutex already orders it after that thread's writes.
    if (m_imageReady.load(std::memory_order_relaxed))
        return;
    // Runs with the lock held, and the mutex is not recursive, so build() must not itself need the
    // unbuilt image of an item. If it throws, the lock is released, the flag stays false and a
    // later call can try again.
    m_image.image = m_image.address->build(m_image.kind, m_image.id);
    // The address and the id are needed by build() alone, so they are given up once it has
    // returned.
    m_image.address.reset();
    m_image.id = QString();
    // Must stay the last step: the release store publishes the writes above, so a thread that sees
    // true with an acquire load also sees the finished image.
    m_imageReady.store(true, std::memory_order_release);
}

QString Item::sortName() const
{
    QString key = m_name.toLower();
    // The blank is part of the match, so "Another" keeps its first letter. The two tests run one
    // after the other: "A The Wall" loses both articles and becomes "wall", while "The A Team"
    // becomes "a team". "The Lighthouse Keeper" sorts as "lighthouse keeper".
    if (key.startsWith(QLatin1String("a ")))
        key.remove(0, 2);
    if (key.startsWith(QLatin1String("the ")))
        key.remove(0, 4);
    return key;
}

PlayableItem::PlayableItem(QString id, QString libraryId, QString name, std::optional<QString> author,
                           std::optional<QString> description, ImageSource image,
                           QStringList genres, QDateTime addedAt, std::optional<QString> released,
                           qint64 size, double duration)
    : Item(std::move(id), std::move(libraryId), std::move(name), std::move(author),
           std::move(description), std::move(image), std::move(genres), std::move(addedAt),
           std::move(released)),
      m_size(size), m_duration(duration)
{
}

Audiobook::Audiobook(QString id, QString libraryId, QString name, std::optional<QString> author,
                     std::optional<QString> description, ImageSource image, QStringList genres,
                     QDateTime addedAt, std::optional<QString> released, qint64 size, double duration,
                     std::optional<QString> narrator, ReducedSeries series, bool explicit_, bool abridged)
    : PlayableItem(std::move(id), std::move(libraryId), std::move(name), std::move(author),
                   std::move(description), std::move(image), std::move(genres), std::move(addedAt),
                   std::move(released), size, duration),
      m_narrator(std::move(narrator)), m_series(std::move(series)), m_explicit(explicit_),
      m_abridged(abridged)
{
}

Episode::Episode(QString id, QString libraryId, QString name, std::optional<QString> author,
                 std::optional<QString> description, ImageSource image, QStringList genres,
                 QDateTime addedAt, std::optional<QString> released, qint64 size, double duration,
                 QString podcastId, QString podcastName, int index)
    : PlayableItem(std::move(id), std::move(libraryId), std::move(name), std::move(author),
                   std::move(description), std::move(image), std::move(genres), std::move(addedAt),
                   std::move(released), size, duration),
      m_podcastId(std::move(podcastId)), m_podcastName(std::move(podcastName)), m_index(index)
{
}

std::optional<QDateTime> Episode::releaseDate() const
{
    if (!released())
        return std::nullopt;
    const std::optional<double> milliseconds = parseWholeDouble(*released());
    // The limits have to be checked before the cast below, since converting a NaN or a double too
    // large for qint64 is undefined in C++.
    if (!milliseconds || !std::isfinite(*milliseconds) || std::abs(*milliseconds) > maxReleaseMilliseconds)
        return std::nullopt;
    // Rounding down treats both sides of 1970 alike: -1.5 becomes -2, where the cast alone would
    // give -1.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(*milliseconds)), Qt::UTC);
}

std::optional<QString> Episode::formattedReleaseDate() const
{
    const std::optional<QDateTime> date = releaseDate();
    if (!date)
        return std::nullopt;
    // The day is that of the machine's time zone, so midnight UTC on 15 January shows as 14.1.2024
    // in zones west of UTC. Day and month are written without leading zeros.
    const QDate local = date->toLocalTime().date();
    if (!local.isValid())
        return std::nullopt;
    return QStringLiteral("%1.%2.%3").arg(local.day()).arg(local.month()).arg(local.year());
}

std::optional<QString> Episode::descriptionText() const
{
    if (!description())
        return std::nullopt;
    // Parsed again on each call, as nothing is cached. A description made of tags alone gives an
    // empty string, not an absent one.
    return htmlToPlainText(*description());
}

Podcast::Podcast(QString id, QString libraryId, QString name, std::optional<QString> author,
                 std::optional<QString> description, ImageSource image, QStringList genres,
                 QDateTime addedAt, std::optional<QString> released, bool explicit_, int episodeCount,
                 std::optional<PodcastType> type)
    : Item(std::move(id), std::move(libraryId), std::move(name), std::move(author),
           std::move(description), std::move(image), std::move(genres), std::move(addedAt),
           std::move(released)),
      m_explicit(explicit_), m_episodeCount(episodeCount), m_type(type)
{
}

std::optional<QDateTime> Podcast::releaseDate() const
{
    if (!released())
        return std::nullopt;
    // Qt's ISO parser also takes a date alone or a time without zone (as local time): not here.
    if (!isIsoDateTimeWithZone(*released()))
        return std::nullopt;
    // The shape is known to be right, so this catches values out of range, such as month 13. The
    // result keeps the offset written in the text and is not converted to UTC.
    QDateTime date = QDateTime::fromString(*released(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

Series::Series(QString id, QString libraryId, QString name, std::optional<QString> author,
               std::optional<QString> description, ImageSource image, QStringList genres,
               QDateTime addedAt, std::optional<QString> released, QList<Image> images)
    : Item(std::move(id), std::move(libraryId), std::move(name), std::move(author),
           std::move(description), std::move(image), std::move(genres), std::move(addedAt),
           std::move(released)),
      m_images(std::move(images))
{
}

// Design-time samples: created on first use, the same object afterwards.
AudiobookPtr Audiobook::preview()
{
    static const AudiobookPtr sample = std::make_shared<Audiobook>(
        QStringLiteral("preview-audiobook"), QStringLiteral("preview-library"),
        QStringLiteral("The Lighthouse Keeper"), QStringLiteral("Mara Ellison"),
        QStringLiteral("<p>A keeper, a storm and a <b>ship</b> that never came.</p>"), std::nullopt,
        QStringList{QStringLiteral("Fiction"), QStringLiteral("Mystery")},
        QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC), QStringLiteral("2019"), 412'000'000,
        42'300.5, QStringLiteral("Tom Aldridge"),
        ReducedSeries{QStringLiteral("preview-series"), QStringLiteral("Coastal Tales"),
                      QStringLiteral("Coastal Tales #2")},
        false, false);
    return sample;
}

EpisodePtr Episode::preview()
{
    // The release text is in milliseconds, as Episode::releaseDate() expects, and stands for 15
    // January 2024, 00:00 UTC, the same moment as the added date. The podcast id is that of
    // Podcast::preview().
    static const EpisodePtr sample = std::make_shared<Episode>(
        QStringLiteral("preview-episode"), QStringLiteral("preview-library"),
        QStringLiteral("Episode 12: Tides and Timetables"), QStringLiteral("Harbour Radio"),
        QStringLiteral("<p>This week: how tide tables are made.</p><p>Plus listener mail.</p>"),
        std::nullopt, QStringList{}, QDateTime(QDate(2024, 1, 15), QTime(0, 0), Qt::UTC),
        QStringLiteral("1705276800000.0"), 48'000'000, 2'945.0, QStringLiteral("preview-podcast"),
        QStringLiteral("Harbour Radio"), 12);
    return sample;
}

PodcastPtr Podcast::preview()
{
    // The release text needs its "Z", without which releaseDate() would return nothing. It names
    // the same moment as the release of the sample episode.
    static const PodcastPtr sample = std::make_shared<Podcast>(
        QStringLiteral("preview-podcast"), QStringLiteral("preview-library"),
        QStringLiteral("Harbour Radio"), QStringLiteral("Harbour Radio"),
        QStringLiteral("Weekly stories from the coast."), std::nullopt,
        QStringList{QStringLiteral("Society & Culture")},
        QDateTime(QDate(2023, 6, 1), QTime(12, 0), Qt::UTC), QStringLiteral("2024-01-15T00:00:00Z"),
        false, 12, PodcastType::episodic);
    return sample;
}

AuthorPtr Author::preview()
{
    static const AuthorPtr sample = std::make_shared<Author>(
        QStringLiteral("preview-author"), QStringLiteral("preview-library"),
        QStringLiteral("Mara Ellison"), QStringLiteral("Mara Ellison"),
        QStringLiteral("Mara Ellison writes about the sea."), std::nullopt, QStringList{},
        QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC), std::nullopt);
    return sample;
}

SeriesPtr Series::preview()
{
    // The id and name match the series named in Audiobook::preview(), so the two samples belong
    // together. It has neither an image of its own nor a list of images.
    static const SeriesPtr sample = std::make_shared<Series>(
        QStringLiteral("preview-series"), QStringLiteral("preview-library"),
        QStringLiteral("Coastal Tales"), std::nullopt, std::nullopt, std::nullopt, QStringList{},
        QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC), std::nullopt, QList<Image>{});
    return sample;
}
