/*
 * Turns a listening progress record into a store row and back, and works out what lists show of
 * it. `fromRow` makes a new object from a row, `assignRow` refills an existing one, and
 * `storedValues` gives the row back out. All three go by column position, so their order must
 * follow `schema()`. Single edits go through the setters, which hand `assign` both the value and
 * its stored form.
 */
#include "Offline/OfflineProgress.h"

#include "Base/Model/DurationFormatting.h"

#include <algorithm>
#include <cmath>

namespace {

// The enumerator's number is the stored form, so renumbering the enum would change what existing
// rows mean; `progressTypeFromRaw` must accept the same numbers.
QVariant progressTypeToStore(OfflineProgress::ProgressType type)
{
    return qint64(type);
}

} // namespace

// A plain cast would let a number such as 3 through as a type without a name; here it gives
// nothing.
std::optional<OfflineProgress::ProgressType> OfflineProgress::progressTypeFromRaw(qint64 raw)
{
    switch (raw) {
    case 0:
        return ProgressType::receivedFromServer;
    case 1:
        return ProgressType::localSynced;
    case 2:
        return ProgressType::localCached;
    default:
        return std::nullopt;
    }
}

const RecordSchema &OfflineProgress::schema()
{
    static const RecordSchema s{
        "OfflineProgress",
        {
            {"id", "TEXT"},
            {"itemId", "TEXT"},
            {"episodeId", "TEXT", true},
            {"duration", "REAL"},
            {"currentTime", "REAL"},
            {"progress", "REAL"},
            {"startedAt", "INTEGER"},
            {"lastUpdate", "INTEGER"},
            {"progressType", "INTEGER"},
        },
    };
    return s;
}

OfflineProgress::OfflineProgress(QString id, QString itemId, std::optional<QString> episodeId,
                                 double duration, double currentTime, double progress,
                                 QDateTime startedAt, QDateTime lastUpdate, ProgressType progressType)
    : m_id(std::move(id))
    , m_itemId(std::move(itemId))
    , m_episodeId(std::move(episodeId))
    , m_duration(duration)
    , m_currentTime(currentTime)
    , m_progress(progress)
    , m_startedAt(std::move(startedAt))
    , m_lastUpdate(std::move(lastUpdate))
    , m_progressType(progressType)
{
}

// `base` is where `id` stands in a wider result row: with base 4, `progressType` is read from 12.
// Callers must check for null, the answer to an unknown type.
std::shared_ptr<OfflineProgress> OfflineProgress::fromRow(const QSqlQuery &row, int base)
{
    // The table only admits the three raw values; anything else is not a record of this version.
    const auto type = progressTypeFromRaw(StoreValue::toInteger(row.value(base + 8)));
    if (!type)
        return nullptr;
    return std::make_shared<OfflineProgress>(
        StoreValue::toText(row.value(base)), StoreValue::toText(row.value(base + 1)),
        StoreValue::toOptionalText(row.value(base + 2)), StoreValue::toReal(row.value(base + 3)),
        StoreValue::toReal(row.value(base + 4)), StoreValue::toReal(row.value(base + 5)),
        StoreValue::toDate(row.value(base + 6)), StoreValue::toDate(row.value(base + 7)), *type);
}

void OfflineProgress::assignRow(const QSqlQuery &row, int base)
{
    m_id = StoreValue::toText(row.value(base));
    m_itemId = StoreValue::toText(row.value(base + 1));
    m_episodeId = StoreValue::toOptionalText(row.value(base + 2));
    m_duration = StoreValue::toReal(row.value(base + 3));
    m_currentTime = StoreValue::toReal(row.value(base + 4));
    m_progress = StoreValue::toReal(row.value(base + 5));
    m_startedAt = StoreValue::toDate(row.value(base + 6));
    m_lastUpdate = StoreValue::toDate(row.value(base + 7));
    // Unlike in `fromRow` there is an object to keep here, so an unknown number leaves the type it
    // had.
    m_progressType = progressTypeFromRaw(StoreValue::toInteger(row.value(base + 8))).value_or(m_progressType);
    // The signals wait until all members are set, so a slot does not see a mix of the old row and
    // the new. They go out even for unchanged values.
    Q_EMIT idChanged();
    Q_EMIT itemIdChanged();
    Q_EMIT episodeIdChanged();
    Q_EMIT durationChanged();
    Q_EMIT currentTimeChanged();
    Q_EMIT progressChanged();
    Q_EMIT startedAtChanged();
    Q_EMIT lastUpdateChanged();
    Q_EMIT progressTypeChanged();
}

QVariantList OfflineProgress::storedValues() const
{
    return {StoreValue::text(m_id),          StoreValue::text(m_itemId),
            StoreValue::text(m_episodeId),   StoreValue::real(m_duration),
            StoreValue::real(m_currentTime), StoreValue::real(m_progress),
            StoreValue::date(m_startedAt),   StoreValue::date(m_lastUpdate),
            progressTypeToStore(m_progressType)};
}

// The column name must be spelled as in `schema()`, here and in the setters below; `ProgressIndex`
// also tells columns apart by these names.
void OfflineProgress::setId(const QString &value)
{
    assign(m_id, value, "id", StoreValue::text(value), &OfflineProgress::idChanged);
}
void OfflineProgress::setItemId(const QString &value)
{
    assign(m_itemId, value, "itemId", StoreValue::text(value), &OfflineProgress::itemIdChanged);
}
void OfflineProgress::setEpisodeId(const std::optional<QString> &value)
{
    assign(m_episodeId, value, "episodeId", StoreValue::text(value), &OfflineProgress::episodeIdChanged);
}
void OfflineProgress::setDuration(double value)
{
    assign(m_duration, value, "duration", StoreValue::real(value), &OfflineProgress::durationChanged);
}
void OfflineProgress::setCurrentTime(double value)
{
    assign(m_currentTime, value, "currentTime", StoreValue::real(value), &OfflineProgress::currentTimeChanged);
}
void OfflineProgress::setProgress(double value)
{
    assign(m_progress, value, "progress", StoreValue::real(value), &OfflineProgress::progressChanged);
}
void OfflineProgress::setStartedAt(const QDateTime &value)
{
    assign(m_startedAt, value, "startedAt", StoreValue::date(value), &OfflineProgress::startedAtChanged);
}
void OfflineProgress::setLastUpdate(const QDateTime &value)
{
    assign(m_lastUpdate, value, "lastUpdate", StoreValue::date(value), &OfflineProgress::lastUpdateChanged);
}
void OfflineProgress::setProgressType(ProgressType value)
{
    assign(m_progressType, value, "progressType", progressTypeToStore(value),
           &OfflineProgress::progressTypeChanged);
}

// The finite check is there for an infinite duration, which would pass `> 0`; NaN fails that
// comparison by itself. Duration 0 with progress 0.5 gives false, duration 0 with progress 1 gives
// true.
bool OfflineProgress::hasListeningData() const
{
    // A finished mark on an item never played keeps the duration 0, and still counts.
    return (std::isfinite(m_duration) && m_duration > 0) || m_progress >= 1;
}

QString OfflineProgress::remainingTimeText(bool letters) const
{
    // A position past the end counts as nothing left: 100 - 120 gives 0, not -20. With 0.0 as the
    // first argument, `std::max` also gives 0 for a NaN difference.
    const double remaining = std::max(0.0, m_duration - m_currentTime);
    if (!(remaining > 5.0))
        return QStringLiteral("100%");
    return formatDurationShort(remaining, letters, true);
}
