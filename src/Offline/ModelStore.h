#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

// The on-device store: one SQLite database (through Qt SQL) with one table per record type, named
// after the type, and one column per persisted property, named after the property. Everything is
// reached through the one main context on the main thread. There is no explicit save: every insert,
// deletion and property change is committed before the call that made it returns (several changes
// made inside one `ModelContext::Batch` are committed together when the batch ends).

class ModelContext;

// A failure of the store: the database could not be opened, read or written. `what()` is the
// database's own description.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One persisted property as the table keeps it. The tables themselves are made by the numbered
// migrations; opening checks them against these descriptions.
struct StoredColumn {
    const char *name;
    const char *sqlType; // "TEXT", "INTEGER" or "REAL"
    bool nullable = false;
};

// The table of one record type: its name and its columns in declaration order.
struct RecordSchema {
    const char *entityName;
    QList<StoredColumn> columns;
};

// Base of every stored record. A record object is either new (made by its initializer, not yet in
// the store), inserted (it stands for one row; while any code holds it, every fetch of that row
// yields this same object), or deleted. Equality is identity: compare the pointers.
class OfflineRecord : public QObject, public std::enable_shared_from_this<OfflineRecord> {
    Q_OBJECT
public:
    ~OfflineRecord() override;

    [[nodiscard]] bool isInserted() const { return m_rowId >= 0 && !m_deleted; }
    [[nodiscard]] bool isDeleted() const { return m_deleted; }

protected:
    OfflineRecord() = default;

    // Writes one column of this record's row (when it has one) before the object takes the new
    // value. False when the write failed (it is logged): the setter then keeps the old value.
    [[nodiscard]] bool writeThrough(const char *column, const QVariant &value);
    // Takes every value from a row (columns in declaration order from `base`), announcing each.
    virtual void assignRow(const QSqlQuery &row, int base) = 0;
    [[nodiscard]] virtual const RecordSchema &recordSchema() const = 0;
    // The setter of one property: stores the value, then takes and announces it.
    template <typename T, typename Self>
    void assign(T &member, const T &value, const char *column, const QVariant &stored,
                void (Self::*changed)())
    {
        if (member == value)
            return;
        if (!writeThrough(column, stored))
            return;
        member = value;
        Q_EMIT(static_cast<Self *>(this)->*changed)();
        announceChange(column);
    }
    // The context of an inserted record; null for a new or deleted one.
    [[nodiscard]] ModelContext *context() const { return isInserted() ? m_context : nullptr; }
    // Tells the context that one stored value of this record changed (see recordChanged).
    void announceChange(const char *column);

private:
    friend class ModelContext;
    ModelContext *m_context = nullptr;
    qint64 m_rowId = -1;
    bool m_deleted = false;
};

// Conversions between property values and the values a column keeps.
namespace StoreValue {

inline QVariant text(const QString &value) { return value; }
inline QVariant text(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}
// A list of texts is kept as a JSON array.
QVariant texts(const QStringList &value);
// A date is kept as whole milliseconds since 1970-01-01 00:00 UTC.
inline QVariant date(const QDateTime &value) { return value.toMSecsSinceEpoch(); }
inline QVariant integer(qint64 value) { return value; }
inline QVariant integer(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<qlonglong>());
}
inline QVariant real(double value) { return value; }
inline QVariant boolean(bool value) { return qint64(value ? 1 : 0); }

// Text columns come back holding a QString: take it without a conversion.
inline QString toText(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<QString>())
        return *static_cast<const QString *>(v.constData());
    return v.toString();
}
inline std::optional<QString> toOptionalText(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return toText(v);
}
QStringList toTexts(const QVariant &v);
inline QDateTime toDate(const QVariant &v)
{
    return QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
}
inline qint64 toInteger(const QVariant &v) { return v.toLongLong(); }
inline std::optional<qint64> toOptionalInteger(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}
inline double toReal(const QVariant &v) { return v.toDouble(); }
inline bool toBoolean(const QVariant &v) { return v.toLongLong() != 0; }

} // namespace StoreValue

// A condition on the rows of one table. Column names come from code only; every value is bound.
class Predicate {
public:
    Predicate() = default;

    // column = value; a null value never matches (SQL equality).
    static Predicate equals(const char *column, const QVariant &value);
    static Predicate isNull(const char *column);
    [[nodiscard]] Predicate operator&&(const Predicate &other) const;

    [[nodiscard]] bool isEmpty() const { return m_sql.isEmpty(); }
    [[nodiscard]] const QString &sql() const { return m_sql; }
    [[nodiscard]] const QVariantList &values() const { return m_values; }

private:
    QString m_sql;
    QVariantList m_values;
};

struct FetchDescriptor {
    Predicate predicate;
    // Ascending order by one column; the store's own order when absent.
    const char *sortBy = nullptr;
    std::optional<int> limit;

    // Every record matching, in the store's order.
    static FetchDescriptor matching(Predicate predicate) { return {std::move(predicate), nullptr, std::nullopt}; }
};

// Quotes an identifier that comes from code ("index" and "end" are SQL keywords).
QString quoted(const char *identifier);

// The one context of the store. Main thread only: every call from another thread stops the app.
//
// Observing: whoever keeps record objects in use (an index over a table) hears of every change
// through two signals, so that nothing needs to fetch again to stay current.
// - recordChanged: a stored value of an inserted record has changed (the object holds it already);
//   also for each record whose values a rolled-back batch restored.
// - recordInserted / rowsRemoved: rows came or went. Inside a batch they are held back until the
//   batch has committed (and dropped when it rolls back: a rollback announces rowsRemoved for
//   every table the batch touched, as rows may have come back or gone again).
class ModelContext : public QObject {
    Q_OBJECT
public:
    ~ModelContext() override;

    // Groups changes into one transaction: `commit()` makes them durable together (throws
    // StoreError when that fails). A batch that ends without a commit (for instance by an
    // exception) rolls everything back, and the records it touched read their stored values again.
    // Batches nest; only the outermost one talks to the database. Changes made outside a batch
    // commit one by one.
    class Batch {
    public:
        explicit Batch(ModelContext &context);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

        void commit();

    private:
        ModelContext &m_context;
        bool m_done = false;
    };

    // Inserts a new record; it then stands for its row. Throws StoreError (for instance when a
    // unique id is taken); the record stays new then.
    template <typename R>
    void insert(const std::shared_ptr<R> &record)
    {
        static_assert(std::is_base_of_v<OfflineRecord, R>);
        const qint64 rowId = insertRow(R::schema(), record->storedValues());
        attach(R::schema().entityName, rowId, record);
        touch(record, true);
        announceInsert(record);
    }

    // Records matching the descriptor; a row that is already in use comes back as the same object.
    // Throws StoreError.
    template <typename R>
    QList<std::shared_ptr<R>> fetch(const FetchDescriptor &descriptor = {})
    {
        static_assert(std::is_base_of_v<OfflineRecord, R>);
        const RecordSchema &schema = R::schema();
        QList<std::shared_ptr<R>> out;
        auto &live = liveTable(schema.entityName);
        selectRows(schema, descriptor, [&](const QSqlQuery &row) {
            const qint64 rowId = row.value(0).toLongLong();
            if (auto it = live.find(rowId); it != live.end()) {
                if (auto existing = it->second.lock()) {
                    out.append(std::static_pointer_cast<R>(existing));
                    return;
                }
            }
            std::shared_ptr<R> record = R::fromRow(row, 1);
            if (!record) {
                skippedRow(schema.entityName, rowId);
                return;
            }
            attach(schema.entityName, rowId, record);
            out.append(std::move(record));
        });
        return out;
    }

    // The first matching record (fetch limit 1) or null. Throws StoreError.
    template <typename R>
    std::shared_ptr<R> fetchFirst(const Predicate &predicate)
    {
        auto records = fetch<R>({predicate, nullptr, 1});
        return records.isEmpty() ? nullptr : records.first();
    }

    // Reads matching rows without making record objects (for listings that convert at once).
    // The callback gets each row and the index of its first column (the columns follow in
    // declaration order).
    template <typename R, typename RowFn>
    void readRows(const FetchDescriptor &descriptor, RowFn &&fn)
    {
        selectRows(R::schema(), descriptor, [&](const QSqlQuery &row) { fn(row, 0); }, false);
    }

    // Deletes the record's row; the object is marked deleted. Deleting a record that is not in the
    // store does nothing. Throws StoreError.
    template <typename R>
    void remove(const std::shared_ptr<R> &record)
    {
        removeRecord(R::schema(), *record);
    }

    // Deletes every row that matches (all rows for an empty predicate); objects of those rows are
    // marked deleted. Throws StoreError.
    template <typename R>
    void removeAll(const Predicate &predicate = {})
    {
        removeRows(R::schema(), predicate);
    }

    // Runs a statement on the store's connection (for tests and benchmarks that look at the file).
    [[nodiscard]] QSqlDatabase database() const { return m_db; }

Q_SIGNALS:
    // `column` is the stored property's name; null when a rollback restored all of them.
    void recordChanged(OfflineRecord *record, const char *column);
    void recordInserted(const std::shared_ptr<OfflineRecord> &record);
    // Some rows of that table are gone (or, after a rollback, may have changed in any way).
    void rowsRemoved(const QString &entityName);

private:
    friend class ModelContainer;
    friend class OfflineRecord;
    using LiveTable = std::unordered_map<qint64, std::weak_ptr<OfflineRecord>>;

    explicit ModelContext(QSqlDatabase db);

    void requireMainThread() const;
    // A row whose values this version cannot read (logged; left in the store).
    static void skippedRow(const char *entityName, qint64 rowId);
    QSqlQuery &statement(const QString &sql);
    qint64 insertRow(const RecordSchema &schema, const QVariantList &values);
    // Runs the select; with `withRowId` the first column is the rowid and the record's columns
    // follow from index 1.
    void selectRows(const RecordSchema &schema, const FetchDescriptor &descriptor,
                    const std::function<void(const QSqlQuery &)> &onRow, bool withRowId = true);
    void removeRecord(const RecordSchema &schema, OfflineRecord &record);
    void removeRows(const RecordSchema &schema, const Predicate &predicate);
    void updateColumn(const char *entityName, qint64 rowId, const char *column, const QVariant &value);
    void attach(const char *entityName, qint64 rowId, const std::shared_ptr<OfflineRecord> &record);
    LiveTable &liveTable(const char *entityName);

    void beginBatch();
    void commitBatch();
    void abandonBatch();
    void touch(const std::shared_ptr<OfflineRecord> &record, bool inserted);
    void restoreAfterRollback();
    void announceInsert(const std::shared_ptr<OfflineRecord> &record);
    void announceRemoval(const char *entityName);
    // Sends what a committed batch held back.
    void announceCommitted();

    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_statements;
    QHash<QString, LiveTable> m_live;
    int m_batchDepth = 0;
    bool m_batchFailed = false;
    // Records changed inside the open batch, to restore from disk when it is rolled back.
    std::vector<std::weak_ptr<OfflineRecord>> m_touched;
    std::vector<std::weak_ptr<OfflineRecord>> m_insertedInBatch;
    std::vector<std::weak_ptr<OfflineRecord>> m_deletedInBatch;
    // Held back until the open batch ends (kept alive until then, for whoever keeps them).
    std::vector<std::shared_ptr<OfflineRecord>> m_insertsToAnnounce;
    QStringList m_removalsToAnnounce;
};

// The opened store. Opening creates the file when needed, sets WAL and a busy timeout, and runs the
// numbered migrations up to the current schema version (PRAGMA user_version), each in a
// transaction of its own; then checks that every table has the columns this version expects.
class ModelContainer {
public:
    // The schema version this build writes.
    static constexpr int currentVersion = 1;

    // Opens (or creates) the store at `path`. Throws StoreError with the reason.
    explicit ModelContainer(const QString &path);
    ~ModelContainer();
    ModelContainer(const ModelContainer &) = delete;
    ModelContainer &operator=(const ModelContainer &) = delete;

    [[nodiscard]] ModelContext &mainContext() { return *m_context; }
    [[nodiscard]] const QString &path() const { return m_path; }

    // The record types of the store, in schema order.
    static const QList<const RecordSchema *> &schemas();

private:
    void migrate(QSqlDatabase &db);
    void verify(QSqlDatabase &db);

    QString m_path;
    QString m_connectionName;
    std::unique_ptr<ModelContext> m_context;
};
