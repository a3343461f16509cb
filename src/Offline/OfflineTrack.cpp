/*
 * Maps the record of one audio file to and from its store row, and its parent type to and from a
 * small JSON form. The type thus has two codings: a plain text in the row, and an object with the
 * case name as its key in JSON. `fromRow`, `assignRow` and `storedValues` share the column order
 * of `schema()` and must change along with it.
 */
#include "Offline/OfflineTrack.h"

#include <QJsonValue>

#include <stdexcept>

namespace {

// Everything but `episode` becomes "audiobook", so a third case in the enum would need its own
// text here and in `parentTypeFromStore`.
QVariant parentTypeToStore(OfflineTrack::ParentType type)
{
    return type == OfflineTrack::ParentType::episode ? QStringLiteral("episode") : QStringLiteral("audiobook");
}

// The match is exact, case included: "Episode" gives nothing, and so does a null column, whose
// text is empty.
std::optional<OfflineTrack::ParentType> parentTypeFromStore(const QVariant &value)
{
    const QString text = value.toString();
    if (text == QLatin1String("episode"))
        return OfflineTrack::ParentType::episode;
    if (text == QLatin1String("audiobook"))
        return OfflineTrack::ParentType::audiobook;
    return std::nullopt;
}

} // namespace

// Positions count from 0 in this order, so `type` is read at base + 6 and `downloadReference`, the
// one column flagged `true`, at base + 7.
const RecordSchema &OfflineTrack::schema()
{
    static const RecordSchema s{
        "OfflineTrack",
        {
            {"id", "TEXT"},
            {"parentId", "TEXT"},
            {"index", "INTEGER"},
            {"fileExtension", "TEXT"},
            {"offset", "REAL"},
            {"duration", "REAL"},
            {"type", "TEXT"},
            {"downloadReference", "INTEGER", true},
        },
    };
    return s;
}

OfflineTrack::OfflineTrack(QString id, QString parentId, qint64 index, QString fileExtension,
                           double offset, double duration, ParentType type)
    : m_id(std::move(id))
    , m_parentId(std::move(parentId))
    , m_index(index)
    , m_fileExtension(std::move(fileExtension))
    , m_offset(offset)
    , m_duration(duration)
    , m_type(type)
{
}

std::shared_ptr<OfflineTrack> OfflineTrack::fromRow(const QSqlQuery &row, int base)
{
    // Checked first because the constructor needs a valid type; a row without one gives null,
    // which callers must expect.
    const auto type = parentTypeFromStore(row.value(base + 6));
    if (!type)
        return nullptr;
    auto track = std::make_shared<OfflineTrack>(
        StoreValue::toText(row.value(base)), StoreValue::toText(row.value(base + 1)),
        StoreValue::toInteger(row.value(base + 2)), StoreValue::toText(row.value(base + 3)),
        StoreValue::toReal(row.value(base + 4)), StoreValue::toReal(row.value(base + 5)), *type);
    // Written straight to the member, as the constructor has no parameter for it and the value is
    // already what the store holds.
    track->m_downloadReference = StoreValue::toOptionalInteger(row.value(base + 7));
    return track;
}

void OfflineTrack::assignRow(const QSqlQuery &row, int base)
{
    m_id = StoreValue::toText(row.value(base));
    m_parentId = StoreValue::toText(row.value(base + 1));
    m_index = StoreValue::toInteger(row.value(base + 2));
    m_fileExtension = StoreValue::toText(row.value(base + 3));
    m_offset = StoreValue::toReal(row.value(base + 4));
    m_duration = StoreValue::toReal(row.value(base + 5));
    m_type = parentTypeFromStore(row.value(base + 6)).value_or(m_type);
    m_downloadReference = StoreValue::toOptionalInteger(row.value(base + 7));
    // Emitted only after the last member is filled, so slots read one consistent row.
    Q_EMIT idChanged();
    Q_EMIT parentIdChanged();
    Q_EMIT indexChanged();
    Q_EMIT fileExtensionChanged();
    Q_EMIT offsetChanged();
    Q_EMIT durationChanged();
    Q_EMIT typeChanged();
    Q_EMIT downloadReferenceChanged();
}

QVariantList OfflineTrack::storedValues() const
{
    return {StoreValue::text(m_id),          StoreValue::text(m_parentId),
            StoreValue::integer(m_index),    StoreValue::text(m_fileExtension),
            StoreValue::real(m_offset),      StoreValue::real(m_duration),
            parentTypeToStore(m_type),       StoreValue::integer(m_downloadReference)};
}

void OfflineTrack::setId(const QString &value)
{
    assign(m_id, value, "id", StoreValue::text(value), &OfflineTrack::idChanged);
}
void OfflineTrack::setParentId(const QString &value)
{
    assign(m_parentId, value, "parentId", StoreValue::text(value), &OfflineTrack::parentIdChanged);
}
void OfflineTrack::setIndex(qint64 value)
{
    assign(m_index, value, "index", StoreValue::integer(value), &OfflineTrack::indexChanged);
}
void OfflineTrack::setFileExtension(const QString &value)
{
    assign(m_fileExtension, value, "fileExtension", StoreValue::text(value), &OfflineTrack::fileExtensionChanged);
}
void OfflineTrack::setOffset(double value)
{
    assign(m_offset, value, "offset", StoreValue::real(value), &OfflineTrack::offsetChanged);
}
void OfflineTrack::setDuration(double value)
{
    assign(m_duration, value, "duration", StoreValue::real(value), &OfflineTrack::durationChanged);
}
void OfflineTrack::setType(ParentType value)
{
    assign(m_type, value, "type", parentTypeToStore(value), &OfflineTrack::typeChanged);
}
// Passing an empty optional turns `isDownloading()` false; the `downloading` property has no
// signal of its own and is notified by this one.
void OfflineTrack::setDownloadReference(const std::optional<qint64> &value)
{
    assign(m_downloadReference, value, "downloadReference", StoreValue::integer(value),
           &OfflineTrack::downloadReferenceChanged);
}

// The empty object carries no data, but `decodeParentType` refuses a value that is not an object.
QJsonObject OfflineTrack::encodeParentType(ParentType type)
{
    return QJsonObject{{type == ParentType::episode ? QStringLiteral("episode") : QStringLiteral("audiobook"),
                        QJsonObject()}};
}

OfflineTrack::ParentType OfflineTrack::decodeParentType(const QJsonObject &coded)
{
    const bool episode = coded.contains(QLatin1String("episode"));
    const bool audiobook = coded.contains(QLatin1String("audiobook"));
    // Equal flags mean neither name, as in {}, or both. Past this check exactly one is set, which
    // lets the code below test `episode` alone.
    if (episode == audiobook)
        throw std::invalid_argument("Invalid number of keys found, expected one.");
    const QJsonValue nested = coded.value(episode ? QLatin1String("episode") : QLatin1String("audiobook"));
    // Only the kind of value is tested: {"episode": null} throws, while an object with members
    // passes.
    if (!nested.isObject())
        throw std::invalid_argument("Expected an empty object for the parent type.");
    return episode ? ParentType::episode : ParentType::audiobook;
}
