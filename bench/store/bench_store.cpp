// Reading downloaded items from the store: 1,000 audiobooks with 20 tracks and 30 chapters each.
// Lists them as model items and fetches one item's tracks and chapters for playback, interleaved
// with the same rows read by a bare sqlite3 prepared statement, and reports the min and median
// ratios of the pairs.
//   bench_store [pairs]
// The store is made in a temporary data folder and removed afterwards.
#include "Offline/OfflineManager.h"
#include "Offline/PersistenceManager.h"

#include "BenchPairs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The id fetched in main ends in 500 and a report title says 1,000 in fixed text, so a change to
// this count must keep item 500 in the store and be carried over to that title.
constexpr int audiobookCount = 1000;
constexpr int tracksPerItem = 20;
constexpr int chaptersPerItem = 30;

// Each audiobook brings 1 + 20 + 30 = 51 rows, so the store ends up with 51,000. They are all
// inserted under one open batch, and the commit must come last.
void fill(OfflineManager &manager)
{
    ModelContext &context = OfflineManager::context();
    ModelContext::Batch batch(context);
    for (int i = 0; i < audiobookCount; ++i) {
        // The number is padded with zeros to 12 digits, so item 7 ends in 000000000007. Main
        // builds the id of the item it fetches with the same pattern, and the two must stay alike.
        const QString id = QStringLiteral("5d72aca2-9b33-4951-95c6-%1").arg(i, 12, 10, QLatin1Char('0'));
        context.insert(std::make_shared<OfflineAudiobook>(
            id, QStringLiteral("da3a4b76-842c-45a2-ab8a-1473505c47bd"), QStringLiteral("Audiobook number %1").arg(i),
            QStringLiteral("Ada Lovelace, Charles Babbage"),
            QStringLiteral("A description of the book that runs to a sentence or two, as most of them do."),
            QStringList{QStringLiteral("Science Fiction"), QStringLiteral("Steampunk")},
            QDateTime::fromMSecsSinceEpoch(1690000000000 + i, Qt::UTC), QStringLiteral("1843"), 123456789 + i,
            QStringLiteral("Narrator Name"), QStringLiteral("Engine Tales #%1").arg(i % 7), 36000.5 + i, i % 2 == 0,
            false));
        // Tracks and chapters cover the same 36,000 seconds: 20 tracks of 1800 and 30 chapters of
        // 1200. Track 3, for example, starts at 5400.
        for (int t = 0; t < tracksPerItem; ++t)
            context.insert(std::make_shared<OfflineTrack>(id + QLatin1Char('_') + QString::number(t), id, t,
                                                          QStringLiteral("mp3"), t * 1800.0, 1800.0,
                                                          OfflineTrack::ParentType::audiobook));
        QList<PlayableItem::Chapter> chapters;
        // The chapter number starts again at 0 for every audiobook, so only together with the
        // item's id does it tell chapters apart. Titles count from 1.
        for (int c = 0; c < chaptersPerItem; ++c)
            context.insert(std::make_shared<OfflineChapter>(c, id, c * 1200.0, (c + 1) * 1200.0,
                                                            QStringLiteral("Chapter %1").arg(c + 1)));
    }
    batch.commit();
    (void)manager;
}

// Seconds of one run of `run`.
double timed(const std::function<void()> &run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Text in the store's own encoding, without a conversion by SQLite.
bool utf16 = false;
// Copies the text into a QString because SQLite's own buffer is good only until the next step or
// reset. A NULL column gives a null string. The flag it goes by is set while a BareReader is
// constructed, so one must exist first.
QString columnText(sqlite3_stmt *statement, int column)
{
    if (utf16) {
        const void *text = sqlite3_column_text16(statement, column);
        // The length comes in bytes and a QChar takes two, so "Ada" reports 6 and gives 3
        // characters. The text is fetched before its length, so that the length is that of the
        // UTF-16 form.
        return text ? QString(static_cast<const QChar *>(text), sqlite3_column_bytes16(statement, column) / 2) : QString();
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// Reads every column of the rows into Qt values, which is the least a listing must do.
struct BareReader {
    // The reader owns the connection and its three statements. They are prepared once and run
    // again for each measurement, so preparing them is not part of a timed read.
    sqlite3 *db = nullptr;
    sqlite3_stmt *audiobooks = nullptr;
    sqlite3_stmt *tracks = nullptr;
    sqlite3_stmt *chapters = nullptr;

    explicit BareReader(const QString &path)
    {
        // Without the create flag a missing file is an error instead of a new, empty database, so
        // the store must have been made before the reader is.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        sqlite3_stmt *encoding = nullptr;
        prepare("PRAGMA encoding", &encoding);
        if (sqlite3_step(encoding) == SQLITE_ROW)
            utf16 = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(encoding, 0))).startsWith("UTF-16");
        sqlite3_finalize(encoding);
        // Fourteen columns, the same number that the Qt SQL comparison in main takes from each
        // row.
        prepare(R"(SELECT "id", "libraryId", "name", "author", "overview", "genres", "addedAt", "released", "size", "narrator", "seriesName", "duration", "explicit", "abridged" FROM "OfflineAudiobook")", &audiobooks);
        // The quotes are needed here and in the chapter query: "index" and "end" are SQL keywords.
        prepare(R"(SELECT "id", "parentId", "index", "fileExtension", "offset", "duration", "type", "downloadReference" FROM "OfflineTrack" WHERE "parentId" = ?)", &tracks);
        prepare(R"(SELECT "id", "itemId", "start", "end", "title" FROM "OfflineChapter" WHERE "itemId" = ?)", &chapters);
    }
    ~BareReader()
    {
        sqlite3_finalize(audiobooks);
        sqlite3_finalize(tracks);
        sqlite3_finalize(chapters);
        sqlite3_close(db);
    }
    void prepare(const char *sql, sqlite3_stmt **statement)
    {
        if (sqlite3_prepare_v2(db, sql, -1, statement, nullptr) != SQLITE_OK)
            qFatal("cannot prepare %s: %s", sql, sqlite3_errmsg(db));
    }
    // Sums something of every value so that nothing is optimised away. With `kept`, the texts are
    // kept there (as a listing keeps what it read) instead of being dropped at once.
    qint64 readAll(sqlite3_stmt *statement, QList<QString> *kept = nullptr)
    {
        qint64 sum = 0;
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // SQLite types belong to the single value, not the column, so the type is asked
                // for each one, and before the value is read, since a conversion could change it.
                // For an item's first chapter, the item id adds 36, the end 1200 and the title
                // "Chapter 1" 9.
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_TEXT:
                    if (kept) {
                        kept->append(columnText(statement, c));
                        sum += kept->back().size();
                    } else {
                        sum += columnText(statement, c).size();
                    }
                    break;
                case SQLITE_INTEGER:
                    sum += sqlite3_column_int64(statement, c);
                    break;
                case SQLITE_FLOAT:
                    sum += qint64(sqlite3_column_double(statement, c));
                    break;
                // NULLs and blobs add nothing to the sum.
                default:
                    break;
                }
            }
        }
        // Makes the statement ready to run again. SQLite refuses to bind a new id to a statement
        // that was stepped and not reset.
        sqlite3_reset(statement);
        return sum;
    }
    qint64 listAudiobooks(QList<QString> *kept = nullptr) { return readAll(audiobooks, kept); }
    qint64 itemTracksAndChapters(const QByteArray &id)
    {
        // SQLITE_STATIC means that SQLite keeps the pointer and makes no copy, so the id's bytes
        // must stay alive and unchanged while the statements run.
        sqlite3_bind_text(tracks, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(chapters, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        return readAll(tracks) + readAll(chapters);
    }
};

} // namespace

// Four comparisons run in turn, and only the first two decide the target. The target is just
// printed: missing it leaves the exit status as it is.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    // Must be set before the store is first opened, or its path would resolve to the user's own
    // data folder.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench-store"));
    // Text that is not a number reads as 0 and is raised to one pair.
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

    auto &manager = OfflineManager::shared();
    QElapsedTimer fillTimer;
    fillTimer.start();
    fill(manager);
    std::printf("store: %d audiobooks, %d tracks and %d chapters each (filled in %.0f ms, one transaction)\n",
                audiobookCount, tracksPerItem, chaptersPerItem, double(fillTimer.nsecsElapsed()) / 1e6);

    const QString oneId = QStringLiteral("5d72aca2-9b33-4951-95c6-%1").arg(500, 12, 10, QLatin1Char('0'));
    // Opened after the fill has been committed, because a second connection sees only committed
    // rows.
    BareReader bare(PersistenceManager::defaultStorePath());
    const QByteArray oneIdUtf8 = oneId.toUtf8();
    qint64 sink = 0;
    QList<AudiobookPtr> books;
    QList<PlayableItem::AudioTrack> tracks;
    QList<PlayableItem::Chapter> chapters;
    // Warm the caches and prepared statements of both sides.
    books = manager.getAudiobooks();
    sink += bare.listAudiobooks() + bare.itemTracksAndChapters(oneIdUtf8);

    // What a run returned is released untimed: freeing it is not part of reading it.
    const Bench::Pairs list = Bench::interleave(
        pairs, [&] { return timed([&] { books = manager.getAudiobooks(); }); },
        [&] { return timed([&] { sink += bare.listAudiobooks(); }); },
        [&] {
            sink += books.size();
            // Emptied so that the next timed assignment has no earlier list to free.
            books.clear();
        });
    if (sink == 0)
        Bench::fail("the store listed no audiobooks");
    const Bench::Pairs item = Bench::interleave(
        pairs,
        [&] {
            // Both fetches share one timing because the bare side also reads tracks and chapters
            // in one call.
            return timed([&] {
                tracks = manager.getAudioTracks(oneId);
                chapters = manager.getChapters(oneId);
            });
        },
        [&] { return timed([&] { sink += bare.itemTracksAndChapters(oneIdUtf8); }); },
        [&] {
            if (!tracks.isEmpty() && tracks.size() != tracksPerItem)
                Bench::fail("the item's tracks went missing");
            sink += tracks.size() + chapters.size();
            tracks.clear();
            chapters.clear();
        });
    Bench::report("list 1,000 audiobooks as items vs bare sqlite3", list, 1e6);
    Bench::report("one item's tracks+chapters vs bare sqlite3", item, 1e6);

    // Where the time goes: the same rows through Qt SQL, every value taken, no model items made.
    const Bench::Pairs qtRows = Bench::interleave(
        pairs,
        [&] {
            // Each value is made into a QVariant, and the null test adds 0 or 1 to the sink so
            // that the result is used.
            return timed([&] {
                OfflineManager::context().readRows<OfflineAudiobook>({}, [&](const QSqlQuery &row, int base) {
                    for (int c = 0; c < 14; ++c)
                        sink += row.value(base + c).isNull();
                });
            });
        },
        [&] { return timed([&] { sink += bare.listAudiobooks(); }); });
    QList<QString> keptTexts;
    const Bench::Pairs bareKept = Bench::interleave(
        pairs,
        [&] {
            return timed([&] {
                // Makes room for nine texts per audiobook, 9,000 in all, so the list need not grow
                // while it fills. The release step swaps in a new list without capacity, so this
                // allocation is made anew and counts as part of the timed run.
                keptTexts.reserve(audiobookCount * 9);
                sink += bare.listAudiobooks(&keptTexts);
            });
        },
        [&] { return timed([&] { sink += bare.listAudiobooks(); }); }, [&] { keptTexts = QList<QString>(); });
    std::printf("for comparison, the audiobook rows read without making items:\n");
    Bench::report("  through Qt SQL vs bare", qtRows, 1e6);
    Bench::report("  bare with texts kept vs bare", bareKept, 1e6);
    // Both medians must hold: 1.8 for the listing and 2.1 for the single item would print "NOT
    // met".
    const bool met = list.medianRatio() <= 2 && item.medianRatio() <= 2;
    std::printf("target (median ratios within 2x of the bare read): %s\n", met ? "met" : "NOT met");
    return sink == 0 ? 1 : 0;
}
