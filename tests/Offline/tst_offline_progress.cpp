/*
 * Covers playback progress in the offline store: how reports and finished marks create or change a
 * record, how records are looked up, listed and deleted, how server entries are merged in, and how
 * ProgressIndex keeps up with the context. The tests act through the shared OfflineManager and its
 * context, which is emptied before each one. Many hold a record pointer across calls, relying on
 * the store to update that same object, so comparing pointers checks identity and not just equal
 * contents.
 */
#include "OfflineTestSupport.h"

#include "Offline/ProgressIndex.h"

#include "Base/Model/DurationFormatting.h"
#include "Platform/NotificationCenter.h"
#include "Support/LogCapture.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <cmath>
#include <limits>

using ProgressType = OfflineProgress::ProgressType;
using OfflineTest::audiobook;
using OfflineTest::episode;
using OfflineTest::at;

namespace {

// Counts the progress-created notifications while it lives.
struct CreatedSpy {
    int count = 0;
    // Counts only notifications that carry no object. The lambda captures this, so the spy must
    // not be moved or copied, and the destructor ends the connection before count goes away.
    QMetaObject::Connection connection = QObject::connect(
        &Platform::NotificationCenter::defaultCenter(), &Platform::NotificationCenter::posted,
        [this](const Platform::Notification &n) {
            if (n.name == QLatin1String("io.qvb.hearthlark.progress.created") && !n.object)
                ++count;
        });
    ~CreatedSpy() { QObject::disconnect(connection); }
};

// A server entry with a duration of 100, so the fraction follows from the position: 50 gives 0.5.
// The start is fixed at 1500 ms, a value the import test looks for in updated records.
ServerRecords::MediaProgress entry(const QString &id, const QString &itemId, std::optional<QString> episodeId,
                                   qint64 lastUpdate, double currentTime = 10)
{
    return {id, itemId, std::move(episodeId), 100, currentTime / 100, currentTime, false, lastUpdate, 1500};
}

// Makes the progress table unreadable until the guard ends.
struct UnreadableProgress {
    // Renaming the table makes real queries on it fail while its rows stay intact. The destructor
    // renames it back even when a failed check returns from the test early, so later tests find
    // the table again.
    UnreadableProgress() { run(QStringLiteral(R"(ALTER TABLE "OfflineProgress" RENAME TO "Hidden")")); }
    ~UnreadableProgress() { run(QStringLiteral(R"(ALTER TABLE "Hidden" RENAME TO "OfflineProgress")")); }
    static void run(const QString &sql)
    {
        // Uses the context's own database connection, so the rename applies to the database the
        // manager reads.
        QSqlQuery query(OfflineManager::context().database());
        if (!query.exec(sql))
            qFatal("cannot run %s", qPrintable(sql));
    }
};

} // namespace

class TestOfflineProgress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { OfflineTest::clearStore(); }

    void playbackReportsCreateThenUpdateOneRecord()
    {
        auto &manager = OfflineManager::shared();
        CreatedSpy created;
        // 30 of 120 gives the fraction 0.25. The final argument decides the type: false yields
        // localCached, true localSynced.
        manager.updateProgressEntity(QStringLiteral("pod1"), QStringLiteral("ep1"), 30, 120, false);
        QCOMPARE(created.count, 1);
        auto record = manager.progressEntityForEpisode(QStringLiteral("ep1"));
        QVERIFY(record);
        // A record made on the device gets the prefix "tmp_" and the episode id, or the item id
        // when there is no episode, as "tmp_book1" below shows.
        QCOMPARE(record->id(), QStringLiteral("tmp_ep1"));
        QCOMPARE(record->itemId(), QStringLiteral("pod1"));
        QCOMPARE(record->episodeId(), std::optional<QString>(QStringLiteral("ep1")));
        QCOMPARE(record->progress(), 0.25);
        QCOMPARE(record->progressType(), ProgressType::localCached);
        const QDateTime startedAt = record->startedAt();

        manager.updateProgressEntity(QStringLiteral("pod1"), QStringLiteral("ep1"), 60, 120, true);
        QCOMPARE(created.count, 1);
        // The second report finds the record by its episode and changes it in place; a new object
        // here would also mean a second created notification.
        QCOMPARE(manager.progressEntityForEpisode(QStringLiteral("ep1")), record);
        QCOMPARE(record->currentTime(), 60.0);
        QCOMPARE(record->progressType(), ProgressType::localSynced);
        // Later reports move the position but keep the original start.
        QCOMPARE(record->startedAt(), startedAt);

        manager.updateProgressEntity(QStringLiteral("book1"), std::nullopt, 5, 10, true);
        QCOMPARE(manager.progressEntityForItem(QStringLiteral("book1"))->id(), QStringLiteral("tmp_book1"));
        QVERIFY(!manager.progressEntityForItem(QStringLiteral("book1"))->episodeId());
        // One record for the episode and one for the book: the repeated report added none.
        QCOMPARE(manager.getProgressEntities().size(), 2);
    }

    void progressIsAlwaysAFiniteFraction_data()
    {
        QTest::addColumn<double>("currentTime");
        QTest::addColumn<double>("duration");
        // Columns three and four are the position and fraction expected in the store for the
        // inputs in one and two.
        QTest::addColumn<double>("storedTime");
        QTest::addColumn<double>("progress");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // A plain division would give 0/0, which is not a number; the fraction must come out as 0.
        QTest::newRow("no duration, no position") << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("no duration, a position") << 42.0 << 0.0 << 42.0 << 0.0;
        // The position itself is replaced by 0 here, whereas a missing or infinite duration leaves
        // the position alone and zeroes just the fraction.
        QTest::newRow("position not a number") << nan << 100.0 << 0.0 << 0.0;
        QTest::newRow("infinite duration") << 30.0 << inf << 30.0 << 0.0;
        // Positions beyond the end are not clamped: 120 / 100 is stored as 1.2.
        QTest::newRow("past the end") << 120.0 << 100.0 << 120.0 << 1.2;
    }

    void progressIsAlwaysAFiniteFraction()
    {
        QFETCH(double, currentTime);
        QFETCH(double, duration);
        QFETCH(double, storedTime);
        QFETCH(double, progress);
        auto &manager = OfflineManager::shared();
        manager.updateProgressEntity(QStringLiteral("book1"), std::nullopt, currentTime, duration, false);
        auto record = manager.progressEntityForItem(QStringLiteral("book1"));
        QCOMPARE(record->progress(), progress);
        QCOMPARE(record->currentTime(), storedTime);
        QCOMPARE(record->progressType(), ProgressType::localCached);
        // The store holds the same (a NaN would not even be storable): once the object is out of
        // use, a fetch reads the row afresh.
        record.reset();
        record = manager.progressEntityForItem(QStringLiteral("book1"));
        QCOMPARE(record->progress(), progress);
        QCOMPARE(record->currentTime(), storedTime);
    }

    void marksFinishedAndUnfinished()
    {
        auto &manager = OfflineManager::shared();
        // The record keeps the default last update, a fixed moment in 2023, so a mark stamped with
        // the current time is later than it. The starting type is localCached, to make the change
        // to localSynced visible.
        auto record = OfflineTest::makeProgress(QStringLiteral("p1"), QStringLiteral("book1"), std::nullopt,
                                                ProgressType::localCached, 100, 3600);
        const QDateTime lastUpdate = record->lastUpdate();
        CreatedSpy created;
        // For an existing record the position jumps to its duration, 3600, together with the
        // fraction 1.
        manager.setProgressFinished(*audiobook(QStringLiteral("book1")), true);
        QCOMPARE(record->progress(), 1.0);
        QCOMPARE(record->currentTime(), 3600.0);
        // A mark counts as a change: the next synchronisation weighs it against the server's.
        QVERIFY(record->lastUpdate() > lastUpdate);
        QCOMPARE(record->progressType(), ProgressType::localSynced);
        // Taking the mark back does not restore the earlier position of 100; both values go to 0.
        manager.setProgressFinished(*audiobook(QStringLiteral("book1")), false);
        QCOMPARE(record->progress(), 0.0);
        QCOMPARE(record->currentTime(), 0.0);
        // Both marks changed an existing record, so nothing was announced as created.
        QCOMPARE(created.count, 0);

        // An episode without a record gets one keyed by the episode, at position 0.
        manager.setProgressFinished(*episode(QStringLiteral("ep7"), QStringLiteral("pod7")), true);
        QCOMPARE(created.count, 1);
        auto made = manager.progressEntityForEpisode(QStringLiteral("ep7"));
        QCOMPARE(made->itemId(), QStringLiteral("pod7"));
        QCOMPARE(made->progress(), 1.0);
        QCOMPARE(made->currentTime(), 0.0);
        // For an episode the lookup goes by episode id and returns the record just made.
        QCOMPARE(manager.progressEntityForPlayableItem(*episode(QStringLiteral("ep7"), QStringLiteral("pod7"))), made);
    }

    // The rows sit on both sides of the point where the text turns to "100%": with a duration of
    // 3600, 4 seconds left already counts as done and 6 seconds does not. A position of 4000
    // leaves a negative remainder and must read as done too.
    void remainingTimeText_data()
    {
        QTest::addColumn<double>("currentTime");
        QTest::addColumn<QString>("text");
        QTest::newRow("4 s left") << 3596.0 << QStringLiteral("100%");
        QTest::newRow("past the end") << 4000.0 << QStringLiteral("100%");
        QTest::newRow("6 s left") << 3594.0 << formatDurationShort(6, true, true);
    }

    void remainingTimeText()
    {
        QFETCH(double, currentTime);
        QFETCH(QString, text);
        // The record is never inserted, and its stored fraction is 0 throughout, so a "100%" can
        // only come from the duration and position.
        OfflineProgress record(QStringLiteral("p"), QStringLiteral("i"), std::nullopt, 3600, currentTime, 0, at(0), at(0),
                               ProgressType::localSynced);
        QCOMPARE(record.remainingTimeText(true), text);
        // Makes sure the first flag changes the text at all; otherwise the comparison above could
        // not tell whether remainingTimeText passes it on.
        QVERIFY(formatDurationShort(6, true, true) != formatDurationShort(6, false, true));
    }

    void lookupsUseEpisodeOrItem()
    {
        auto &manager = OfflineManager::shared();
        auto book = OfflineTest::makeProgress(QStringLiteral("b"), QStringLiteral("book1"), std::nullopt, ProgressType::localSynced);
        auto ep = OfflineTest::makeProgress(QStringLiteral("e"), QStringLiteral("pod1"), QStringLiteral("ep1"), ProgressType::localSynced);
        // An item id must not match in the episode lookup, not even for a record that has no
        // episode.
        QVERIFY(!manager.progressEntityForEpisode(QStringLiteral("book1")));
        QCOMPARE(manager.progressEntityForEpisode(QStringLiteral("ep1")), ep);
        // The reverse is allowed: a podcast's id finds the record of one of its episodes.
        QCOMPARE(manager.progressEntityForItem(QStringLiteral("pod1")), ep);
        QCOMPARE(manager.progressEntityForPlayableItem(*audiobook(QStringLiteral("book1"))), book);
        QVERIFY(!manager.progressEntityForItem(QStringLiteral("nothing")));

        // The lookups of a whole list agree with those of one item: a second episode of pod1 does
        // not displace the first as the podcast id's record.
        auto ep2 = OfflineTest::makeProgress(QStringLiteral("e2"), QStringLiteral("pod1"), QStringLiteral("ep2"), ProgressType::localSynced);
        const auto byItem = manager.progressEntitiesByItem();
        // Three records but two keys, since both episodes share pod1.
        QCOMPARE(byItem.size(), 2);
        QCOMPARE(byItem.value(QStringLiteral("book1")), book);
        QCOMPARE(byItem.value(QStringLiteral("pod1")), manager.progressEntityForItem(QStringLiteral("pod1")));
        const auto byEpisode = manager.progressEntitiesByEpisode();
        // Two again, for another reason: the book's record has no episode and is left out.
        QCOMPARE(byEpisode.size(), 2);
        QCOMPARE(byEpisode.value(QStringLiteral("ep1")), ep);
        QCOMPARE(byEpisode.value(QStringLiteral("ep2")), ep2);
    }

    void listingAndDeletingByType()
    {
        auto &manager = OfflineManager::shared();
        // The update times 3000, 1000 and 2000 differ in order from the insertion, the record ids
        // and the item ids, so the expected listing cannot come about through any of those.
        OfflineTest::makeProgress(QStringLiteral("late"), QStringLiteral("i1"), std::nullopt, ProgressType::localSynced, 1, 2, 3000);
        OfflineTest::makeProgress(QStringLiteral("early"), QStringLiteral("i2"), std::nullopt, ProgressType::localCached, 1, 2, 1000);
        OfflineTest::makeProgress(QStringLiteral("mid"), QStringLiteral("i3"), std::nullopt, ProgressType::receivedFromServer, 1, 2, 2000);
        QStringList order;
        for (const auto &record : manager.getProgressEntities())
            order.append(record->id());
        QCOMPARE(order, (QStringList{"early", "mid", "late"}));
        QCOMPARE(manager.getProgressEntitiesByType(ProgressType::localCached).size(), 1);

        manager.deleteProgressEntitiesByType(ProgressType::localSynced);
        order.clear();
        for (const auto &record : manager.getProgressEntities())
            order.append(record->id());
        // Only the type asked for is deleted; the cached and server records keep their order.
        QCOMPARE(order, (QStringList{"early", "mid"}));
        manager.deleteProgressEntities();
        QVERIFY(manager.getProgressEntities().isEmpty());
    }

    void unreadableRecordsAreReportedNotIgnored()
    {
        auto &manager = OfflineManager::shared();
        OfflineTest::makeProgress(QStringLiteral("p"), QStringLiteral("i1"), std::nullopt, ProgressType::localSynced);
        {
            // The inner scope limits how long the table is hidden, so the final count reads the
            // restored one.
            UnreadableProgress broken;
            // Listing and deleting report the failure by throwing, because an empty answer could
            // be taken for an empty store. The single and whole-list lookups below return nothing
            // instead.
            QVERIFY_THROWS_EXCEPTION(StoreError, manager.deleteProgressEntities());
            QVERIFY_THROWS_EXCEPTION(StoreError, manager.deleteProgressEntitiesByType(ProgressType::localSynced));
            QVERIFY_THROWS_EXCEPTION(StoreError, (void)manager.getProgressEntities());
            QVERIFY(!manager.progressEntityForItem(QStringLiteral("i1")));
            QVERIFY(manager.progressEntitiesByItem().isEmpty());
        }
        // The record is still there, so the failed deletions took nothing with them.
        QCOMPARE(manager.getProgressEntities().size(), 1);
    }

    void importCreatesAndUpdatesByLastUpdate()
    {
        auto &manager = OfflineManager::shared();
        // 0.9999 s after 1970 is 999 ms: an entry with 999 is not newer, one with 1000 is.
        auto same = OfflineTest::makeProgress(QStringLiteral("tmp_b1"), QStringLiteral("b1"), std::nullopt,
                                              ProgressType::localCached, 7, 70, 999);
        auto older = OfflineTest::makeProgress(QStringLiteral("tmp_ep2"), QStringLiteral("pod1"), QStringLiteral("ep2"),
                                               ProgressType::localSynced, 7, 70, 999);
        TestSupport::LogCapture log;
        CreatedSpy created;
        // All entries go in through one call, and their order matters for ep3: the first creates
        // the record at time 1000, the one at 900 is skipped as older, and the one at 2500 moves
        // the position to 25.
        QVERIFY(manager.importProgress({
            entry(QStringLiteral("s-b1"), QStringLiteral("b1"), std::nullopt, 999),
            entry(QStringLiteral("s-ep2"), QStringLiteral("pod1"), QStringLiteral("ep2"), 1000, 50),
            // Matched by its episode alone, although pod1 has a record.
            entry(QStringLiteral("s-ep3"), QStringLiteral("pod1"), QStringLiteral("ep3"), 1000, 20),
            // A second entry for one episode updates what the first made only when it is later.
            entry(QStringLiteral("s-ep3-again"), QStringLiteral("pod1"), QStringLiteral("ep3"), 900, 90),
            entry(QStringLiteral("s-ep3-later"), QStringLiteral("pod1"), QStringLiteral("ep3"), 2500, 25),
        }));
        // Importing makes a record for ep3 without posting the created notification that local
        // playback posts.
        QCOMPARE(created.count, 0);
        QCOMPARE(same->currentTime(), 7.0);
        QCOMPARE(older->currentTime(), 50.0);
        // An update takes over position, start and last update from the server but keeps the local
        // id and type, so "s-ep2" appears nowhere in the store.
        QCOMPARE(older->id(), QStringLiteral("tmp_ep2"));
        QCOMPARE(older->progressType(), ProgressType::localSynced);
        QCOMPARE(older->startedAt(), at(1500));
        QCOMPARE(older->lastUpdate(), at(1000));

        auto made = manager.progressEntityForEpisode(QStringLiteral("ep3"));
        // A record created by the import bears the server's id, that of the first entry, even
        // after the later entry has updated it.
        QCOMPARE(made->id(), QStringLiteral("s-ep3"));
        QCOMPARE(made->itemId(), QStringLiteral("pod1"));
        QCOMPARE(made->progressType(), ProgressType::receivedFromServer);
        QCOMPARE(made->currentTime(), 25.0);
        QCOMPARE(made->lastUpdate(), at(2500));
        // b1, ep2 and ep3: five entries added one record to the two already there.
        QCOMPARE(manager.getProgressEntities().size(), 3);

        const QString category = QStringLiteral("io.qvb.hearthlark.OfflineProgress");
        QVERIFY(log.contains(category, QtInfoMsg, QStringLiteral("Updating progress: tmp_ep2")));
        QVERIFY(log.contains(category, QtInfoMsg, QStringLiteral("Creating progress: s-ep3")));
        QVERIFY(!log.contains(QStringLiteral("tmp_b1")));
        // Three lines for one update of ep2, one creation of ep3 and one update of ep3; the two
        // skipped entries log nothing.
        QCOMPARE(log.lines(category).size(), 3);
    }

    // The index of every record follows the store's own signals: what a batch makes shows once it
    // has committed, what a rollback undoes is undone in the index too, and a deleted record gives
    // way to the next one in store order.
    void progressIndexFollowsTheStore()
    {
        ModelContext &context = OfflineManager::context();
        // Built on the same context the helpers insert into, and before any record exists, so what
        // it knows later has come through the store's signals.
        ProgressIndex index(context);
        QVERIFY(!index.forItemId(QStringLiteral("pod1")));
        QSignalSpy changed(&index, &ProgressIndex::changed);
        // Returns the ids reported since the last call and empties the spy, so each check sees its
        // own step alone. Sorting keeps the checks independent of the order in which signals
        // arrive.
        const auto ids = [&changed] {
            QStringList out;
            for (const auto &arguments : std::as_const(changed))
                out.append(arguments.first().toString());
            changed.clear();
            out.sort();
            return out;
        };

        // Declared outside the batch because the later steps go on changing and finally remove
        // this record.
        OfflineProgressPtr first;
        {
            ModelContext::Batch batch(context);
            first = OfflineTest::makeProgress(QStringLiteral("e1"), QStringLiteral("pod1"), QStringLiteral("ep1"), ProgressType::localSynced);
            OfflineTest::makeProgress(QStringLiteral("e2"), QStringLiteral("pod1"), QStringLiteral("ep2"), ProgressType::localSynced);
            // Both records have been inserted by now, yet the index stays silent until the commit.
            QVERIFY(changed.isEmpty());
            batch.commit();
        }
        // pod1 is reported once although both new records belong to it.
        QCOMPARE(ids(), (QStringList{"ep1", "ep2", "pod1"}));
        // Of two records for one item, the first in the store answers for it.
        QCOMPARE(index.forItemId(QStringLiteral("pod1")), first);

        // A write of a value lists show, and one they do not.
        first->setCurrentTime(60);
        QCOMPARE(ids(), (QStringList{"ep1", "pod1"}));
        // The last update is the value lists do not show, so writing it must not cause a refresh.
        first->setLastUpdate(at(5000));
        QVERIFY(changed.isEmpty());

        // A batch that rolls back: the value and the record it made are gone again.
        {
            // Leaving this scope without commit is what rolls the batch back.
            ModelContext::Batch batch(context);
            first->setCurrentTime(90);
            OfflineTest::makeProgress(QStringLiteral("b1"), QStringLiteral("book1"), std::nullopt, ProgressType::localSynced);
        }
        // The rollback reaches the live object as well as the table: 90 is back to 60.
        QCOMPARE(first->currentTime(), 60.0);
        QVERIFY(!index.forItemId(QStringLiteral("book1")));
        // Asks only that ep1 is among the ids, leaving open which others a rollback reports. The
        // call also empties the spy for the removal below.
        QVERIFY(ids().contains(QStringLiteral("ep1")));

        // The podcast id's record goes: the next episode's record stands for it.
        context.remove(first);
        // pod1 is reported because its answer changes from e1 to e2; ep2 is not, since its own
        // record stays the same.
        QCOMPARE(ids(), (QStringList{"ep1", "pod1"}));
        QCOMPARE(index.forItemId(QStringLiteral("pod1"))->id(), QStringLiteral("e2"));
        QVERIFY(!index.forEpisodeId(QStringLiteral("ep1")));
    }
};

QTEST_GUILESS_MAIN(TestOfflineProgress)
#include "tst_offline_progress.moc"
