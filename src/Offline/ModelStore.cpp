/*
 * Keeps the offline records in SQLite. ModelContainer opens the file, migrates and checks its
 * tables, then gives the connection to a ModelContext, which runs cached prepared statements. The
 * context tracks the objects in use weakly by table and row id, so that deletions and rollbacks
 * reach the objects as well as the rows. Inside a batch it holds back its insert and removal
 * signals and notes which records were inserted, changed or deleted: the outermost commit sends
 * the signals, while a rollback uses the notes to put the objects back.
 */
#include "Offline/ModelStore.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>

#include <exception>

// ---------------------------------------------------------------------------------------------
// Values

namespace StoreValue {

// The compact form puts no spaces between entries, which is the shape plainTexts() can read by
// hand. An entry holding a quote is written with a backslash and takes the parser on the way back.
QVariant texts(const QStringList &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact));
}

// The common form, ["a","b"] with no escapes, is read by hand; anything else goes through the
// JSON parser.
std::optional<QStringList> plainTexts(const QString &text)
{
    const qsizetype n = text.size();
    if (n < 2 || text.front() != QLatin1Char('[') || text.back() != QLatin1Char(']'))
        return std::nullopt;
    QStringList out;
    qsizetype i = 1;
    if (i == n - 1)
        return out;
    // For ["a","b"], n is 9: i starts at 1, moves past the closing quote to 4, over the comma to
    // 5, and after the second value reaches 8, which is n - 1, so the list is complete.
    while (i < n - 1) {
        if (text.at(i) != QLatin1Char('"'))
            return std::nullopt;
        const qsizetype end = text.indexOf(QLatin1Char('"'), i + 1);
        if (end < 0)
            return std::nullopt;
        const QStringView value = QStringView(text).mid(i + 1, end - i - 1);
        // An escaped quote would end the value too early, but its backslash then lies inside the
        // value, so the whole text is left to the parser.
        if (value.contains(QLatin1Char('\\')))
            return std::nullopt;
        out.append(value.toString());
        // The last character is a bracket, so the quote found lies before it and i is at most n -
        // 1 here: the reads below stay in range.
        i = end + 1;
        if (i == n - 1)
            return out;
        if (text.at(i) != QLatin1Char(','))
            return std::nullopt;
        ++i;
    }
    // Reached after a trailing comma, as in ["a",].
    return std::nullopt;
}

QStringList toTexts(const QVariant &v)
{
    const QString text = toText(v);
    // The same few genre lists come back on most rows of a listing: parse each once (the lists
    // are shared, so a hit costs a reference).
    thread_local QHash<QString, QStringList> recent;
    if (auto it = recent.constFind(text); it != recent.constEnd())
        return *it;
    // Emptying the whole cache at 256 entries bounds it without tracking which lists are in use.
    if (recent.size() >= 256)
        recent.clear();
    if (auto plain = plainTexts(text))
        return recent.insert(text, *plain).value();
    QStringList out;
    // Text that is not a JSON array gives an empty list, and an entry that is not a string becomes
    // an empty string.
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    out.reserve(array.size());
    for (const auto &entry : array)
        out.append(entry.toString());
    return out;
}

} // namespace StoreValue

// Table and column names cannot be bound as values, so they go into the SQL text. The quotes let
// keywords such as "index" and "end" serve as column names. Nothing is escaped, so an identifier
// must not contain a quote itself.
QString quoted(const char *identifier)
{
    return QLatin1Char('"') + QLatin1String(identifier) + QLatin1Char('"');
}

// ---------------------------------------------------------------------------------------------
// Predicates

Predicate Predicate::equals(const char *column, const QVariant &value)
{
    Predicate p;
    p.m_sql = quoted(column) + QLatin1String(" = ?");
    p.m_values.append(value);
    return p;
}

// A form of its own because in SQL a comparison with NULL is never true: equals() with a null
// value would match no row.
Predicate Predicate::isNull(const char *column)
{
    Predicate p;
    p.m_sql = quoted(column) + QLatin1String(" IS NULL");
    return p;
}

Predicate Predicate::operator&&(const Predicate &other) const
{
    // An empty predicate means no condition, so joining it leaves the other side as it is.
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    Predicate p;
    // The values are joined in the order of the question marks. "itemId" equal to x, joined with
    // "episodeId" being null, gives ("itemId" = ?) AND ("episodeId" IS NULL) and the one value x.
    // The parentheses keep each side whole when predicates are joined further.
    p.m_sql = QLatin1Char('(') + m_sql + QLatin1String(") AND (") + other.m_sql + QLatin1Char(')');
    p.m_values = m_values + other.m_values;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Records

OfflineRecord::~OfflineRecord() = default;

// Stores one column of the record's row right away. Without a context there is no row to write,
// and that counts as success. On a store error it logs and returns false instead of throwing, so
// the caller has to look at the result.
bool OfflineRecord::writeThrough(const char *column, const QVariant &value)
{
    ModelContext *ctx = context();
    if (!ctx)
        return true;
    try {
        ctx->updateColumn(recordSchema().entityName, m_rowId, column, value);
        ctx->touch(shared_from_this(), false);
        return true;
    } catch (const StoreError &error) {
        qCWarning(Platform::Log::offlineProgress, "Could not store %s.%s: %s",
                  recordSchema().entityName, column, error.what());
        // The error does not leave this method, so the batch is marked instead: commitBatch() then
        // rolls everything back rather than keep half of the changes.
        if (ctx->m_batchDepth > 0)
            ctx->m_batchFailed = true;
        return false;
    }
}

void OfflineRecord::announceChange(const char *column)
{
    if (ModelContext *ctx = context())
        Q_EMIT ctx->recordChanged(this, column);
}

// ---------------------------------------------------------------------------------------------
// Context

ModelContext::ModelContext(QSqlDatabase db)
    : m_db(std::move(db))
{
}

ModelContext::~ModelContext()
{
    // Detach every object still in use: it outlives the store as a plain value.
    for (auto &table : m_live) {
        for (auto &[rowId, weak] : table) {
            if (auto record = weak.lock())
                record->m_context = nullptr, record->m_rowId = -1;
        }
    }
    // Prepared queries hold on to the connection, so they must be gone before the container closes
    // and removes it.
    m_statements.clear();
}

void ModelContext::requireMainThread() const
{
    // The thread compared with is the one this object belongs to. qFatal() ends the program, so
    // code after this check can count on being on that thread.
    if (QThread::currentThread() != thread())
        qFatal("The offline store was used off the main thread");
}

void ModelContext::skippedRow(const char *entityName, qint64 rowId)
{
    qCWarning(Platform::Log::offlineProgress, "Skipped an unreadable %s row (%lld)", entityName, rowId);
}

// Prepares each SQL text once and hands out the same query from then on. Two uses of one text
// share one query, so a caller must bind every value, run it, and call finish() before the same
// text is used again.
QSqlQuery &ModelContext::statement(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery query(m_db);
        // Rows are read once from first to last, so Qt need not cache them for going back.
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            throw StoreError(query.lastError().text().toStdString());
        it = m_statements.insert(sql, std::move(query));
    }
    return *it;
}

namespace {

void execPrepared(QSqlQuery &query)
{
    if (!query.exec()) {
        // Taken before finish(), so that the message is the one from the failed run. finish() then
        // resets the query, which stays in the cache for the next caller.
        const QString text = query.lastError().text();
        query.finish();
        throw StoreError(text.toStdString());
    }
}

// For statements run while the container sets up the connection, before a context and its
// statement cache exist.
void execDirect(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw StoreError(query.lastError().text().toStdString());
}

} // namespace

// Writes one row and returns its rowid. For the columns id and title the text ends in ("id",
// "title") VALUES (?, ?), so the values must come in the order and number of the schema's columns.
// Tying an object to the new row is left to attach().
qint64 ModelContext::insertRow(const RecordSchema &schema, const QVariantList &values)
{
    requireMainThread();
    QString sql = QLatin1String("INSERT INTO ") + quoted(schema.entityName) + QLatin1String(" (");
    QString marks;
    for (qsizetype i = 0; i < schema.columns.size(); ++i) {
        if (i) {
            sql += QLatin1String(", ");
            marks += QLatin1String(", ");
        }
        sql += quoted(schema.columns.at(i).name);
        marks += QLatin1Char('?');
    }
    sql += QLatin1String(") VALUES (") + marks + QLatin1Char(')');
    QSqlQuery &query = statement(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    execPrepared(query);
    const qint64 rowId = query.lastInsertId().toLongLong();
    query.finish();
    return rowId;
}

void ModelContext::selectRows(const RecordSchema &schema, const FetchDescriptor &descriptor,
                              const std::function<void(const QSqlQuery &)> &onRow, bool withRowId)
{
    requireMainThread();
    QString sql = QLatin1String("SELECT ");
    // With the rowid asked for, the callback finds it in column 0 and the schema's columns from 1
    // on; otherwise they start at 0.
    if (withRowId)
        sql += QLatin1String("rowid, ");
    for (qsizetype i = 0; i < schema.columns.size(); ++i)
        sql += (i ? QLatin1String(", ") : QLatin1String("")) + quoted(schema.columns.at(i).name);
    sql += QLatin1String(" FROM ") + quoted(schema.entityName);
    if (!descriptor.predicate.isEmpty())
        sql += QLatin1String(" WHERE ") + descriptor.predicate.sql();
    if (descriptor.sortBy)
        sql += QLatin1String(" ORDER BY ") + quoted(descriptor.sortBy) + QLatin1String(" ASC");
    if (descriptor.limit)
        sql += QLatin1String(" LIMIT ") + QString::number(*descriptor.limit);
    QSqlQuery &query = statement(sql);
    const QVariantList &values = descriptor.predicate.values();
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    execPrepared(query);
    // The callback runs while this query is being stepped, so it must not start a fetch with the
    // same SQL text: statement() would hand it this very query.
    while (query.next())
        onRow(query);
    // next() returns false both at the end and on an error, so the error is what tells a complete
    // result from a broken one.
    const QSqlError error = query.lastError();
    query.finish();
    if (error.isValid())
        throw StoreError(error.text().toStdString());
}

void ModelContext::removeRecord(const RecordSchema &schema, OfflineRecord &record)
{
    requireMainThread();
    // A record that is not in the store is left alone, and nothing is announced.
    if (!record.isInserted())
        return;
    QSqlQuery &query = statement(QLatin1String("DELETE FROM ") + quoted(schema.entityName)
                                 + QLatin1String(" WHERE rowid = ?"));
    query.bindValue(0, record.m_rowId);
    execPrepared(query);
    query.finish();
    liveTable(schema.entityName).erase(record.m_rowId);
    // The row id stays in the object: restoreAfterRollback() needs it to enter the record in the
    // live table again.
    record.m_deleted = true;
    if (m_batchDepth > 0)
        m_deletedInBatch.push_back(record.shared_from_this());
    announceRemoval(schema.entityName);
}

void ModelContext::removeRows(const RecordSchema &schema, const Predicate &predicate)
{
    requireMainThread();
    // Looking up the rows, marking the objects and deleting happen in one transaction. If the
    // DELETE throws, the destructor gives the batch up and the objects marked so far are restored.
    // Inside a batch that is already open this only adds a level.
    Batch batch(*this);
    QString where = predicate.isEmpty() ? QString() : QLatin1String(" WHERE ") + predicate.sql();
    // The objects of the rows that go are marked deleted.
    auto &live = liveTable(schema.entityName);
    // The row ids serve only to find objects in use, so a table with none goes straight to the
    // DELETE.
    if (!live.empty()) {
        QSqlQuery &ids = statement(QLatin1String("SELECT rowid FROM ") + quoted(schema.entityName) + where);
        for (qsizetype i = 0; i < predicate.values().size(); ++i)
            ids.bindValue(int(i), predicate.values().at(i));
        execPrepared(ids);
        QList<qint64> rowIds;
        while (ids.next())
            rowIds.append(ids.value(0).toLongLong());
        ids.finish();
        for (qint64 rowId : rowIds) {
            auto it = live.find(rowId);
            if (it == live.end())
                continue;
            if (auto record = it->second.lock()) {
                record->m_deleted = true;
                m_deletedInBatch.push_back(record);
            }
            live.erase(it);
        }
    }
    QSqlQuery &query = statement(QLatin1String("DELETE FROM ") + quoted(schema.entityName) + where);
    for (qsizetype i = 0; i < predicate.values().size(); ++i)
        query.bindValue(int(i), predicate.values().at(i));
    execPrepared(query);
    query.finish();
    // The batch is still open, so the signal waits for the outermost commit. It is sent even when
    // no row matched.
    announceRemoval(schema.entityName);
    batch.commit();
}

void ModelContext::updateColumn(const char *entityName, qint64 rowId, const char *column,
                                const QVariant &value)
{
    requireMainThread();
    // A row id that no longer exists changes nothing and raises no error.
    QSqlQuery &query = statement(QLatin1String("UPDATE ") + quoted(entityName) + QLatin1String(" SET ")
                                 + quoted(column) + QLatin1String(" = ? WHERE rowid = ?"));
    query.bindValue(0, value);
    query.bindValue(1, rowId);
    execPrepared(query);
    query.finish();
}

ModelContext::LiveTable &ModelContext::liveTable(const char *entityName)
{
    return m_live[QLatin1String(entityName)];
}

void ModelContext::attach(const char *entityName, qint64 rowId, const std::shared_ptr<OfflineRecord> &record)
{
    record->m_context = this;
    record->m_rowId = rowId;
    record->m_deleted = false;
    auto &live = liveTable(entityName);
    // Forget rows whose objects are gone now and then, so the map stays as small as what is in use.
    if (live.size() > 64 && live.size() % 64 == 0) {
        // The sweep runs at sizes such as 128 and 192, so attaching at the sizes between costs no
        // walk through the map.
        for (auto it = live.begin(); it != live.end();)
            it = it->second.expired() ? live.erase(it) : std::next(it);
    }
    // The entry is weak: it finds the object while someone else keeps it alive, and does not own
    // it.
    live[rowId] = record;
}

// Notes a record for restoreAfterRollback(). Outside a batch there is nothing to roll back, so
// nothing is noted. A record changed three times is listed three times, which just means it is
// reread as often.
void ModelContext::touch(const std::shared_ptr<OfflineRecord> &record, bool inserted)
{
    if (m_batchDepth == 0)
        return;
    (inserted ? m_insertedInBatch : m_touched).push_back(record);
}

void ModelContext::beginBatch()
{
    requireMainThread();
    // SQLite does not nest BEGIN, so only the outermost level starts a transaction and inner ones
    // are merely counted.
    if (m_batchDepth++ > 0)
        return;
    m_batchFailed = false;
    if (!m_db.transaction()) {
        // The test above has already raised the depth. The Batch constructor fails along with this
        // call, so no destructor will run to lower it again.
        m_batchDepth = 0;
        throw StoreError(m_db.lastError().text().toStdString());
    }
}

void ModelContext::commitBatch()
{
    // One failed write or one abandoned inner batch spoils the whole: the outermost commit becomes
    // a rollback and throws.
    if (m_batchDepth == 1 && m_batchFailed) {
        abandonBatch();
        throw StoreError("a change inside the transaction failed");
    }
    // An inner commit stores nothing yet; its changes stand or fall with the outermost batch.
    if (m_batchDepth > 1) {
        --m_batchDepth;
        return;
    }
    // A statement still in progress can keep SQLite from ending the transaction, so the cached
    // ones are all reset first.
    for (QSqlQuery &query : m_statements)
        query.finish();
    if (!m_db.commit()) {
        // Copied before the rollback, which can replace the connection's last error.
        const QString text = m_db.lastError().text();
        abandonBatch();
        throw StoreError(text.toStdString());
    }
    // The depth and the lists are reset before any signal goes out, so a slot that changes the
    // store in answer does not land in the finished batch.
    m_batchDepth = 0;
    m_touched.clear();
    m_insertedInBatch.clear();
    m_deletedInBatch.clear();
    announceCommitted();
}

void ModelContext::announceInsert(const std::shared_ptr<OfflineRecord> &record)
{
    if (m_batchDepth > 0) {
        m_insertsToAnnounce.push_back(record);
        return;
    }
    Q_EMIT recordInserted(record);
}

void ModelContext::announceRemoval(const char *entityName)
{
    const QString name = QLatin1String(entityName);
    if (m_batchDepth > 0) {
        // A table is named once per batch: fifty tracks removed in one batch give a single
        // rowsRemoved.
        if (!m_removalsToAnnounce.contains(name))
            m_removalsToAnnounce.append(name);
        return;
    }
    Q_EMIT rowsRemoved(name);
}

void ModelContext::announceCommitted()
{
    // Both lists are emptied before the first signal, since a slot may open a batch of its own and
    // fill them anew.
    const auto inserts = std::exchange(m_insertsToAnnounce, {});
    const QStringList removals = std::exchange(m_removalsToAnnounce, {});
    for (const auto &record : inserts) {
        // A record inserted and deleted again within the same batch is not announced as inserted.
        if (record->isInserted())
            Q_EMIT recordInserted(record);
    }
    for (const QString &name : removals)
        Q_EMIT rowsRemoved(name);
}

void ModelContext::abandonBatch()
{
    if (m_batchDepth > 1) {
        // An inner batch cannot be undone alone, so it marks the transaction as failed and leaves
        // the rollback to the outermost level.
        --m_batchDepth;
        m_batchFailed = true;
        return;
    }
    for (QSqlQuery &query : m_statements)
        query.finish();
    m_db.rollback();
    m_batchDepth = 0;
    m_batchFailed = false;
    restoreAfterRollback();
}

void ModelContext::restoreAfterRollback()
{
    // The lists can overlap, which is why the order of the passes matters. A record both inserted
    // and deleted loses its row id in the first pass and is skipped in the second; one both
    // changed and deleted is marked as present again before the third pass rereads it.
    auto inserted = std::exchange(m_insertedInBatch, {});
    auto touched = std::exchange(m_touched, {});
    auto deleted = std::exchange(m_deletedInBatch, {});
    // Nothing of the batch came to be: what it held back is not announced; the tables whose rows
    // it inserted or deleted are announced as changed, once the records are restored.
    m_insertsToAnnounce.clear();
    QStringList tables = std::exchange(m_removalsToAnnounce, {});
    for (const auto *list : {&inserted, &deleted}) {
        for (const auto &weak : *list) {
            if (auto record = weak.lock()) {
                const QString name = QLatin1String(record->recordSchema().entityName);
                if (!tables.contains(name))
                    tables.append(name);
            }
        }
    }
    // Rows inserted by the batch are gone: their objects are new again.
    for (auto &weak : inserted) {
        if (auto record = weak.lock()) {
            liveTable(record->recordSchema().entityName).erase(record->m_rowId);
            record->m_context = nullptr;
            record->m_rowId = -1;
            record->m_deleted = false;
        }
    }
    // Rows deleted by the batch are back.
    for (auto &weak : deleted) {
        if (auto record = weak.lock()) {
            if (record->m_rowId < 0)
                continue;
            record->m_deleted = false;
            liveTable(record->recordSchema().entityName)[record->m_rowId] = record;
        }
    }
    // Changed rows hold their old values again.
    for (auto &weak : touched) {
        auto record = weak.lock();
        if (!record || !record->isInserted())
            continue;
        const RecordSchema &schema = record->recordSchema();
        QString sql = QLatin1String("SELECT rowid");
        for (const auto &column : schema.columns)
            sql += QLatin1String(", ") + quoted(column.name);
        sql += QLatin1String(" FROM ") + quoted(schema.entityName) + QLatin1String(" WHERE rowid = ?");
        try {
            QSqlQuery &query = statement(sql);
            query.bindValue(0, record->m_rowId);
            execPrepared(query);
            if (query.next())
                record->assignRow(query, 1);
            query.finish();
            // The null column stands for the whole record, as any of its values may have gone
            // back.
            Q_EMIT recordChanged(record.get(), nullptr);
        } catch (const StoreError &error) {
            qCWarning(Platform::Log::offlineProgress, "Could not reread %s: %s", schema.entityName,
                      error.what());
        }
    }
    for (const QString &name : tables)
        Q_EMIT rowsRemoved(name);
}

ModelContext::Batch::Batch(ModelContext &context)
    : m_context(context)
{
    m_context.beginBatch();
}

ModelContext::Batch::~Batch()
{
    if (!m_done)
        m_context.abandonBatch();
}

void ModelContext::Batch::commit()
{
    // Set before the call: commitBatch() rolls back by itself when it fails, and the destructor
    // must not abandon the batch a second time.
    m_done = true;
    m_context.commitBatch();
}

// ---------------------------------------------------------------------------------------------
// Container

namespace {

// Migration N brings a store of version N-1 to version N. Each is a fixed list of statements:
// never change one that has shipped, add the next instead.
struct Migration {
    int version;
    QStringList statements;
};

// The list must stay in ascending order of version, as migrate() walks it as it stands. The
// resulting tables have to match the record schemas column by column, or verify() refuses the
// store. currentVersion has to rise with the last entry, since a store with a higher version is
// rejected at the next opening.
const QList<Migration> &migrations()
{
    static const QList<Migration> list = {
        {1,
         {
             QStringLiteral(R"(CREATE TABLE "OfflineTrack" ("id" TEXT NOT NULL UNIQUE, "parentId" TEXT NOT NULL, "index" INTEGER NOT NULL, "fileExtension" TEXT NOT NULL, "offset" REAL NOT NULL, "duration" REAL NOT NULL, "type" TEXT NOT NULL CHECK ("type" IN ('episode', 'audiobook')), "downloadReference" INTEGER))"),
             QStringLiteral(R"(CREATE INDEX "OfflineTrack_parentId" ON "OfflineTrack" ("parentId"))"),
             QStringLiteral(R"(CREATE INDEX "OfflineTrack_downloadReference" ON "OfflineTrack" ("downloadReference"))"),
             QStringLiteral(R"(CREATE TABLE "OfflineChapter" ("id" INTEGER NOT NULL, "itemId" TEXT NOT NULL, "start" REAL NOT NULL, "end" REAL NOT NULL, "title" TEXT NOT NULL))"),
             QStringLiteral(R"(CREATE INDEX "OfflineChapter_itemId" ON "OfflineChapter" ("itemId"))"),
             QStringLiteral(R"(CREATE TABLE "OfflineProgress" ("id" TEXT NOT NULL UNIQUE, "itemId" TEXT NOT NULL, "episodeId" TEXT, "duration" REAL NOT NULL, "currentTime" REAL NOT NULL, "progress" REAL NOT NULL, "startedAt" INTEGER NOT NULL, "lastUpdate" INTEGER NOT NULL, "progressType" INTEGER NOT NULL CHECK ("progressType" IN (0, 1, 2))))"),
             QStringLiteral(R"(CREATE INDEX "OfflineProgress_itemId" ON "OfflineProgress" ("itemId"))"),
             QStringLiteral(R"(CREATE INDEX "OfflineProgress_episodeId" ON "OfflineProgress" ("episodeId"))"),
             QStringLiteral(R"(CREATE TABLE "OfflineAudiobook" ("id" TEXT NOT NULL UNIQUE, "libraryId" TEXT NOT NULL, "name" TEXT NOT NULL, "author" TEXT, "overview" TEXT, "genres" TEXT NOT NULL, "addedAt" INTEGER NOT NULL, "released" TEXT, "size" INTEGER NOT NULL, "narrator" TEXT, "seriesName" TEXT, "duration" REAL NOT NULL, "explicit" INTEGER NOT NULL, "abridged" INTEGER NOT NULL))"),
             QStringLiteral(R"(CREATE TABLE "OfflinePodcast" ("id" TEXT NOT NULL UNIQUE, "libraryId" TEXT NOT NULL, "name" TEXT NOT NULL, "author" TEXT, "overview" TEXT, "genres" TEXT NOT NULL, "addedAt" INTEGER NOT NULL, "released" TEXT, "explicit" INTEGER NOT NULL, "episodeCount" INTEGER NOT NULL))"),
             QStringLiteral(R"(CREATE TABLE "OfflineEpisode" ("id" TEXT NOT NULL UNIQUE, "libraryId" TEXT NOT NULL, "name" TEXT NOT NULL, "author" TEXT, "overview" TEXT, "addedAt" INTEGER NOT NULL, "released" TEXT, "podcast" TEXT NOT NULL, "index" INTEGER NOT NULL, "duration" REAL NOT NULL))"),
             QStringLiteral(R"(CREATE INDEX "OfflineEpisode_podcast" ON "OfflineEpisode" ("podcast"))"),
         }},
    };
    return list;
}

int userVersion(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw StoreError(query.lastError().text().toStdString());
    // A new database file reports 0, so migration starts with version 1.
    return query.value(0).toInt();
}

} // namespace

ModelContainer::ModelContainer(const QString &path)
    : m_path(path)
    , m_connectionName(QStringLiteral("store-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // SQLite creates the file but not the folder it lies in.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Qt replaces a connection when its name is used again; the fresh UUID in the name keeps
    // several containers apart.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    try {
        if (!db.isValid())
            throw StoreError("the SQLite driver of Qt SQL is not available");
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            throw StoreError(db.lastError().text().toStdString());
        // Text is kept as UTF-16, the form Qt reads it in: no conversion on every read. Takes effect
        // only when the file is new; an existing store keeps its encoding.
        execDirect(db, QStringLiteral("PRAGMA encoding = 'UTF-16le'"));
        // The first statement reads the file: a file that is not a database fails here.
        QSqlQuery wal(db);
        if (!wal.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !wal.next())
            throw StoreError(wal.lastError().text().toStdString());
        if (wal.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            throw StoreError("the store cannot use write-ahead logging");
        wal.finish();
        execDirect(db, QStringLiteral("PRAGMA synchronous = FULL"));
        execDirect(db, QStringLiteral("PRAGMA busy_timeout = 5000"));
        // Both run before the context exists, so no record is read from tables that do not fit the
        // schemas.
        migrate(db);
        verify(db);
    } catch (...) {
        db.close();
        // removeDatabase() expects no handle to the connection to be left, so the local one is
        // emptied first. The destructor does not run when the constructor throws, so the clean-up
        // has to happen here.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
    m_context.reset(new ModelContext(db));
}

ModelContainer::~ModelContainer()
{
    // The context goes first, because its queries and its handle use the connection closed below.
    m_context.reset();
    {
        // The false keeps Qt from opening the connection just to close it. The inner block ends
        // this handle's life before removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void ModelContainer::migrate(QSqlDatabase &db)
{
    const int found = userVersion(db);
    if (found > currentVersion)
        throw StoreError(QStringLiteral("the store has schema version %1, newer than version %2 of this app")
                             .arg(found).arg(currentVersion).toStdString());
    for (const Migration &migration : migrations()) {
        if (migration.version <= found)
            continue;
        // BEGIN IMMEDIATE: a second process opening the same new file waits instead of
        // migrating alongside.
        execDirect(db, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            // Read again now that the lock is held: another process may have done this migration
            // while this one waited.
            if (userVersion(db) >= migration.version) {
                execDirect(db, QStringLiteral("COMMIT"));
                continue;
            }
            for (const QString &sql : migration.statements)
                execDirect(db, sql);
            // The version changes in the same transaction as the tables, so a failed migration
            // leaves both as they were and is tried again at the next opening.
            execDirect(db, QStringLiteral("PRAGMA user_version = %1").arg(migration.version));
            execDirect(db, QStringLiteral("COMMIT"));
        } catch (const StoreError &error) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            throw StoreError(QStringLiteral("migration to version %1 failed: %2")
                                 .arg(migration.version).arg(QString::fromUtf8(error.what())).toStdString());
        }
    }
}

// Compares each table with its schema as texts such as "title TEXT NOT NULL", in order, because
// rows are read by column position. UNIQUE, CHECK and the indexes are not compared.
void ModelContainer::verify(QSqlDatabase &db)
{
    for (const RecordSchema *schema : schemas()) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(schema->entityName))))
            throw StoreError(query.lastError().text().toStdString());
        QStringList found;
        QStringList expected;
        while (query.next()) {
            // In the rows of table_info, column 1 is the name, 2 the declared type and 3 the NOT
            // NULL flag. A missing table gives no rows, so it fails the comparison below.
            found.append(QStringLiteral("%1 %2%3").arg(query.value(1).toString(), query.value(2).toString(),
                                                      query.value(3).toInt() ? QStringLiteral(" NOT NULL") : QString()));
        }
        for (const auto &column : schema->columns) {
            expected.append(QStringLiteral("%1 %2%3").arg(QLatin1String(column.name), QLatin1String(column.sqlType),
                                                         column.nullable ? QString() : QStringLiteral(" NOT NULL")));
        }
        if (found != expected)
            throw StoreError(QStringLiteral("the table %1 does not have the columns %2")
                                 .arg(QLatin1String(schema->entityName), expected.join(QLatin1String(", ")))
                                 .toStdString());
    }
}
