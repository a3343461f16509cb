/*
 * Checks the SQLite store under the offline records: its layout on disk, the form of stored
 * values, object identity, batches, opening and migration, and what is left after a process ends
 * abruptly. Records are written through a ModelContext and then read back either through the
 * context, which shows how objects behave, or through a RawConnection, which shows what is really
 * in the file. Most tests share the default store, emptied by init(). Those about opening use a
 * ModelContainer on a file in a temporary folder, and those about a dying process run a separate
 * probe program and examine the store it leaves.
 */
#include "OfflineTestSupport.h"

#include "Offline/ModelStore.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using ProgressType = OfflineProgress::ProgressType;

namespace {

// A connection of its own on a store file, as another reader of the file would have.
class RawConnection {
public:
    // Qt registers connections by name for the whole process, and adding a name again replaces the
    // earlier connection. The counter gives each object its own name. SQLite creates the file if
    // it does not exist, which the tests on opening use to prepare one.
    explicit RawConnection(const QString &path)
        : m_name(QStringLiteral("raw-%1").arg(++s_count))
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
    }
    // Closes and unregisters the connection, so the file is free once the object goes out of
    // scope.
    ~RawConnection()
    {
        // Passing false keeps the lookup from opening the connection again. The handle is a
        // temporary that is gone at the end of this statement, as removeDatabase needs: it warns
        // about a connection still in use while a handle exists.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Gives the values of the first row only, with binds filling the placeholders by position.
    // Without a row the list is empty, and value(i) on it yields an invalid QVariant that reads as
    // null or 0. A failing statement ends the test program.
    QVariantList row(const QString &sql, const QVariantList &binds = {}) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.prepare(sql);
        for (int i = 0; i < binds.size(); ++i)
            query.bindValue(i, binds.at(i));
        if (!query.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        QVariantList out;
        if (query.next()) {
            for (int i = 0; i < query.record().count(); ++i)
                out.append(query.value(i));
        }
        return out;
    }
    QStringList column(const QString &sql, int index = 0) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        QStringList out;
        while (query.next())
            out.append(query.value(index).toString());
        return out;
    }
    void exec(const QString &sql) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }

private:
    static inline int s_count = 0;
    // The name is kept instead of a QSqlDatabase, since a handle held as a member would still be
    // alive when the destructor removes the connection.
    QString m_name;
};

// Builds a record without inserting it. Overview and narrator are left unset while author and
// series name are set, and the two flags differ, so mixed-up columns or lost nulls show up in the
// tests.
OfflineAudiobookPtr makeAudiobook(const QString &id, const QString &name = QStringLiteral("The First Engine"))
{
    return std::make_shared<OfflineAudiobook>(id, QStringLiteral("lib1"), name, QStringLiteral("Ada Lovelace"),
                                              std::nullopt, QStringList{QStringLiteral("Sci-Fi"), QStringLiteral("Steam")},
                                              OfflineTest::at(1'690'000'000'123), QStringLiteral("1843"), 123456789,
                                              std::nullopt, QStringLiteral("Engine Tales"), 3600.5, true, false);
}

// Works out where the probe keeps its store. The probe runs under its own application name, so
// defaultStorePath() of this process would point to another file; the folder has to follow the
// same scheme here as in the probe.
QString probeStorePath(const QString &appName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + appName
        + QStringLiteral("/Brindlewick.sqlite");
}

// What a probe run left behind. exitCode means something only when exitStatus is NormalExit, not
// after a kill.
struct ProbeResult {
    int exitCode;
    QProcess::ExitStatus exitStatus;
    QByteArray out;
    QByteArray err;
};

// Runs the probe to its end and collects both output channels separately. The application name
// decides which store it works on, and the command what it does there.
ProbeResult runProbe(const QString &appName, const QString &command)
{
    QProcess probe;
    probe.start(QStringLiteral(OFFLINE_STORE_PROBE), {appName, command});
    // False after 20 seconds without an end, but also when the program could not be started, so
    // both cases stop here.
    if (!probe.waitForFinished(20000))
        qFatal("probe did not finish");
    return {probe.exitCode(), probe.exitStatus(), probe.readAllStandardOutput(), probe.readAllStandardError()};
}

} // namespace

class TestOfflineStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { OfflineTest::clearStore(); }

    void tablesAndColumnsOnDiskAreTheRecordNames()
    {
        (void)PersistenceManager::shared();
        // The call to shared() before this makes sure that the file and its tables exist by the
        // time the raw connection looks at them.
        const QString path = PersistenceManager::defaultStorePath();
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        RawConnection raw(path);
        QCOMPARE(raw.row(QStringLiteral("PRAGMA user_version")).value(0).toInt(), 1);
        // WAL mode is recorded in the file itself, so a second connection sees it without having
        // set it.
        QCOMPARE(raw.row(QStringLiteral("PRAGMA journal_mode")).value(0).toString(), QStringLiteral("wal"));

        const QMap<QString, QStringList> expected{
            {QStringLiteral("OfflineTrack"),
             {"id", "parentId", "index", "fileExtension", "offset", "duration", "type", "downloadReference"}},
            {QStringLiteral("OfflineChapter"), {"id", "itemId", "start", "end", "title"}},
            {QStringLiteral("OfflineProgress"),
             {"id", "itemId", "episodeId", "duration", "currentTime", "progress", "startedAt", "lastUpdate",
              "progressType"}},
            {QStringLiteral("OfflineAudiobook"),
             {"id", "libraryId", "name", "author", "overview", "genres", "addedAt", "released", "size", "narrator",
              "seriesName", "duration", "explicit", "abridged"}},
            {QStringLiteral("OfflinePodcast"),
             {"id", "libraryId", "name", "author", "overview", "genres", "addedAt", "released", "explicit",
              "episodeCount"}},
            {QStringLiteral("OfflineEpisode"),
             {"id", "libraryId", "name", "author", "overview", "addedAt", "released", "podcast", "index",
              "duration"}},
        };
        // Both lists are sorted by name, the map by its keys, so they can be compared directly.
        // The match is exact: an extra table fails as well, for instance the sqlite_sequence that
        // AUTOINCREMENT would bring in.
        QStringList tables = raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        QCOMPARE(tables, QStringList(expected.keys()));
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(raw.column(QStringLiteral("PRAGMA table_info(\"%1\")").arg(it.key()), 1), it.value());
    }

    void valuesAreStoredReadably()
    {
        // Nobody keeps the inserted object, so the fetch further down has to build a new one from
        // the row.
        OfflineManager::context().insert(makeAudiobook(QStringLiteral("book1")));
        RawConnection raw(PersistenceManager::defaultStorePath());
        const QVariantList row = raw.row(QStringLiteral(
            R"(SELECT "author", "overview", "genres", "addedAt", "size", "narrator", "explicit", "abridged" FROM "OfflineAudiobook" WHERE "id" = 'book1')"));
        // A missing row would read as nulls and zeros, so this non-null value also proves that the
        // null check after it looks at a real row.
        QCOMPARE(row.value(0).toString(), QStringLiteral("Ada Lovelace"));
        QVERIFY(row.value(1).isNull());
        // A text list is stored as a JSON array in one column.
        QCOMPARE(row.value(2).toString(), QStringLiteral(R"(["Sci-Fi","Steam"])"));
        // Times are stored as milliseconds since 1970. The trailing 123 would be lost if they were
        // cut to seconds.
        QCOMPARE(row.value(3).toLongLong(), 1'690'000'000'123LL);
        QCOMPARE(row.value(4).toLongLong(), 123456789LL);
        QVERIFY(row.value(5).isNull());
        QCOMPARE(row.value(6).toInt(), 1);
        QCOMPARE(row.value(7).toInt(), 0);

        auto fetched = OfflineManager::context().fetchFirst<OfflineAudiobook>(Predicate::equals("id", QStringLiteral("book1")));
        QCOMPARE(fetched->genres(), (QStringList{QStringLiteral("Sci-Fi"), QStringLiteral("Steam")}));
        // The same milliseconds must come back through the context, and the nulls must return as
        // unset optionals.
        QCOMPARE(fetched->addedAt(), OfflineTest::at(1'690'000'000'123));
        QVERIFY(!fetched->overview());
        QVERIFY(!fetched->narrator());
        QCOMPARE(fetched->seriesName(), std::optional<QString>(QStringLiteral("Engine Tales")));
    }

    void textListsRoundTrip_data()
    {
        QTest::addColumn<QStringList>("genres");
        QTest::newRow("none") << QStringList();
        QTest::newRow("plain") << QStringList{QStringLiteral("Sci-Fi"), QStringLiteral("Steam")};
        // Quotes, commas, a backslash and a closing bracket would each break a list that is joined
        // or parsed without escaping.
        QTest::newRow("quotes, commas, escapes") << QStringList{QStringLiteral("Say \"hi\", then go"), QStringLiteral("back\\slash"), QStringLiteral("]")};
        // An empty entry has to keep its place in the list, and text outside ASCII must survive.
        QTest::newRow("empty and non-Latin") << QStringList{QString(), QStringLiteral("Märchen"), QStringLiteral("物語")};
    }

    void textListsRoundTrip()
    {
        QFETCH(QStringList, genres);
        auto record = makeAudiobook(QStringLiteral("g"));
        record->setGenres(genres); // a new record: no store yet
        OfflineManager::context().insert(record);
        // While this pointer lives, a fetch would return the same object and the stored text would
        // never be parsed.
        record.reset();
        // Twice: the second read may come from the parsed lists kept for listings.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(OfflineManager::context().fetchFirst<OfflineAudiobook>(Predicate::equals("id", QStringLiteral("g")))->genres(), genres);
    }

    void oneObjectPerStoredRecord()
    {
        auto &context = OfflineManager::context();
        auto first = makeAudiobook(QStringLiteral("a"));
        auto twin = makeAudiobook(QStringLiteral("b"));
        context.insert(first);
        context.insert(twin);
        auto fetched = context.fetchFirst<OfflineAudiobook>(Predicate::equals("id", QStringLiteral("a")));
        // Compares pointers: as long as someone holds a record, a fetch returns that object, so
        // two holders cannot drift apart.
        QCOMPARE(fetched, first);
        QCOMPARE(context.fetch<OfflineAudiobook>().size(), 2);
        QVERIFY(context.fetchFirst<OfflineAudiobook>(Predicate::equals("id", QStringLiteral("b"))) != first);

        // Once nobody holds it, a fetch makes a fresh object with the stored values.
        QPointer<OfflineAudiobook> watch(first.get());
        // Both variables point to the same object, so both must let go. The QPointer then turning
        // null shows that the context itself does not keep records alive.
        first.reset();
        fetched.reset();
        QVERIFY(watch.isNull());
        auto again = context.fetchFirst<OfflineAudiobook>(Predicate::equals("id", QStringLiteral("a")));
        QCOMPARE(again->name(), QStringLiteral("The First Engine"));
    }

    void everyChangeIsOnDiskWhenTheCallReturns()
    {
        auto record = OfflineTest::makeProgress(QStringLiteral("tmp_book1"), QStringLiteral("book1"), std::nullopt,
                                                ProgressType::localSynced);
        QSignalSpy changed(record.get(), &OfflineProgress::currentTimeChanged);
        QSignalSpy otherChanged(record.get(), &OfflineProgress::durationChanged);
        record->setCurrentTime(77.25);
        // A setter emits the signal of its own property only, once per real change.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(otherChanged.size(), 0);
        // Another connection sees only committed data.
        RawConnection raw(PersistenceManager::defaultStorePath());
        QCOMPARE(raw.row(QStringLiteral(R"(SELECT "currentTime" FROM "OfflineProgress" WHERE "id" = 'tmp_book1')"))
                     .value(0).toDouble(),
                 77.25);
        // Setting the value it already has is no change, so the count of signals stays at one.
        record->setCurrentTime(77.25);
        QCOMPARE(changed.size(), 1);
    }

    void batchThatFailsLeavesStoreAndObjectsAsBefore()
    {
        auto &context = OfflineManager::context();
        auto record = OfflineTest::makeProgress(QStringLiteral("p1"), QStringLiteral("book1"), std::nullopt,
                                                ProgressType::localCached, 30, 120);
        // Not inserted yet: the batch below does that, and its failure has to undo it.
        auto added = makeAudiobook(QStringLiteral("book9"));
        // The returned pointer is dropped, so the object for p2 is first created by the fetch
        // inside the batch.
        OfflineTest::makeProgress(QStringLiteral("p2"), QStringLiteral("book2"), std::nullopt, ProgressType::localSynced);
        OfflineProgressPtr reader;
        try {
            ModelContext::Batch batch(context);
            reader = context.fetchFirst<OfflineProgress>(Predicate::equals("id", QStringLiteral("p2")));
            // The three calls cover changing, inserting and removing. The same record is changed
            // and then removed, so the rollback has to undo both steps on it.
            record->setCurrentTime(90);
            context.insert(added);
            context.remove(record);
            // On the way to the handler the batch is destroyed without having been completed, and
            // that rolls everything back.
            throw std::runtime_error("cut short");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(record->isInserted());
        // The object in memory is reset from 90 to 30 too, not just its row. Otherwise holders
        // would go on showing a value that the store does not have.
        QCOMPARE(record->currentTime(), 30.0);
        QVERIFY(!added->isInserted());
        // A record only read inside the batch stays what it was: in the store.
        QVERIFY(reader->isInserted());
        // The row of p1 is back, and the context still links it to the object held here instead of
        // making a second one.
        QCOMPARE(context.fetchFirst<OfflineProgress>(Predicate::equals("id", QStringLiteral("p1"))), record);
        QVERIFY(context.fetch<OfflineAudiobook>().isEmpty());
        // The object can be inserted again after its batch was rolled back.
        context.insert(added);
        QCOMPARE(context.fetch<OfflineAudiobook>().size(), 1);
    }

    void uniqueIdsAreRefused()
    {
        auto &context = OfflineManager::context();
        context.insert(makeAudiobook(QStringLiteral("same")));
        auto second = makeAudiobook(QStringLiteral("same"), QStringLiteral("Other"));
        QVERIFY_THROWS_EXCEPTION(StoreError, context.insert(second));
        // A refused insert must not leave the object marked as stored, or later changes to it
        // would be taken for changes to a row.
        QVERIFY(!second->isInserted());
        QCOMPARE(context.fetch<OfflineAudiobook>().size(), 1);
        // Chapters have no unique id: two of one item with the same values are two records.
        context.insert(std::make_shared<OfflineChapter>(0, QStringLiteral("x"), 0, 10, QStringLiteral("One")));
        context.insert(std::make_shared<OfflineChapter>(0, QStringLiteral("x"), 0, 10, QStringLiteral("One")));
        const auto chapters = context.fetch<OfflineChapter>();
        QCOMPARE(chapters.size(), 2);
        // The values are equal but the objects differ: identity follows the stored row, not the
        // contents.
        QVERIFY(chapters.at(0) != chapters.at(1));
    }

    void deletedRecordsAreMarkedAndGone()
    {
        auto &context = OfflineManager::context();
        auto a = OfflineTest::makeProgress(QStringLiteral("a"), QStringLiteral("i1"), std::nullopt, ProgressType::localSynced);
        auto b = OfflineTest::makeProgress(QStringLiteral("b"), QStringLiteral("i2"), std::nullopt, ProgressType::localCached);
        context.remove(a);
        QVERIFY(a->isDeleted());
        // Deletes by condition instead of by object. The type is compared in its stored form,
        // where 2 is localCached, the type of b.
        context.removeAll<OfflineProgress>(Predicate::equals("progressType", qint64(2)));
        // Objects held elsewhere are marked as well when their row goes in a bulk delete.
        QVERIFY(b->isDeleted());
        QVERIFY(context.fetch<OfflineProgress>().isEmpty());
        // Writing to a deleted record changes nothing in the store.
        b->setCurrentTime(5);
        // The setter must not bring the row back.
        QVERIFY(context.fetch<OfflineProgress>().isEmpty());
    }

    void episodeRefersToItsPodcastRecord()
    {
        auto &context = OfflineManager::context();
        auto podcast = std::make_shared<OfflinePodcast>(QStringLiteral("pod1"), QStringLiteral("lib2"),
                                                        QStringLiteral("Loopback Radio"), std::nullopt, std::nullopt,
                                                        QStringList(), OfflineTest::at(0), std::nullopt, false, 12);
        // The podcast goes in first, so the episode has a stored record to refer to.
        context.insert(podcast);
        auto episode = std::make_shared<OfflineEpisode>(QStringLiteral("ep1"), QStringLiteral("lib2"), QStringLiteral("One"),
                                                        std::nullopt, std::nullopt, OfflineTest::at(0), std::nullopt,
                                                        podcast, 1, 60);
        context.insert(episode);
        // An episode without a podcast is refused by its constructor, before a store is involved.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 OfflineEpisode(QStringLiteral("ep2"), QString(), QString(), std::nullopt, std::nullopt,
                                                QDateTime(), std::nullopt, nullptr, 0, 0));
        // With both pointers released, the fetches below work from the rows and not from the
        // objects made above.
        podcast.reset();
        episode.reset();
        auto fetched = context.fetchFirst<OfflineEpisode>(Predicate::equals("id", QStringLiteral("ep1")));
        auto fetchedPodcast = context.fetchFirst<OfflinePodcast>(Predicate::equals("id", QStringLiteral("pod1")));
        // Following the episode's reference and fetching the podcast directly must lead to the
        // same object.
        QCOMPARE(fetched->podcast(), fetchedPodcast);
        // Deleting the episode leaves the podcast as it was.
        context.remove(fetched);
        QCOMPARE(context.fetchFirst<OfflinePodcast>(Predicate::equals("id", QStringLiteral("pod1")))->episodeCount(), 12);
    }

    void parentTypeCodedForm()
    {
        // The case is written as the single key of an object with an empty object as its value:
        // {"episode": {}}.
        QCOMPARE(OfflineTrack::encodeParentType(OfflineTrack::ParentType::episode),
                 QJsonObject({{"episode", QJsonObject()}}));
        QCOMPARE(OfflineTrack::decodeParentType(OfflineTrack::encodeParentType(OfflineTrack::ParentType::audiobook)),
                 OfflineTrack::ParentType::audiobook);
        // Unknown keys are ignored, so one known key remains here and the decoding succeeds.
        QCOMPARE(OfflineTrack::decodeParentType(QJsonObject({{"audiobook", QJsonObject()}, {"other", 1}})),
                 OfflineTrack::ParentType::audiobook);
        // No known key and two known keys are equally wrong and give the same message.
        for (const QJsonObject &bad : {QJsonObject(), QJsonObject({{"episode", QJsonObject()}, {"audiobook", QJsonObject()}})}) {
            try {
                (void)OfflineTrack::decodeParentType(bad);
                // Reached only when decoding did not throw.
                QFAIL("decoded");
            } catch (const std::invalid_argument &error) {
                QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid number of keys found, expected one."));
            }
        }
    }

    void openingChecksVersionAndSchema_data()
    {
        // Each row gives the SQL that prepares a file, a piece of text the error must contain, and
        // the schema version the file must still have afterwards.
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("versionAfter");
        // One above the version 1 that this store writes.
        QTest::newRow("newer version") << QStringList{QStringLiteral("PRAGMA user_version = 2")} << QStringLiteral("newer") << 2;
        // The version claims a finished schema but the table has a single column, so the version
        // number alone must not be trusted.
        QTest::newRow("missing column")
            << QStringList{QStringLiteral(R"(CREATE TABLE "OfflineTrack" ("id" TEXT))"), QStringLiteral("PRAGMA user_version = 1")}
            << QStringLiteral("OfflineTrack") << 1;
        // The version stays at 0, so opening starts the migration, which then runs into a table
        // that already exists.
        QTest::newRow("migration meets a table in the way")
            << QStringList{QStringLiteral(R"(CREATE TABLE "OfflineChapter" ("x" TEXT))")} << QStringLiteral("migration to version 1") << 0;
    }

    void openingChecksVersionAndSchema()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, reason);
        QFETCH(int, versionAfter);
        // Declared before the connections, so it is destroyed after them and the folder is removed
        // once the files are closed.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sqlite"));
        {
            // The inner scope closes this connection before the container opens the same file.
            RawConnection raw(path);
            for (const QString &sql : setup)
                raw.exec(sql);
        }
        try {
            ModelContainer container(path);
            QFAIL("opened");
        } catch (const StoreError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
        }
        // A migration that failed leaves the file as it was.
        RawConnection raw(path);
        QCOMPARE(raw.row(QStringLiteral("PRAGMA user_version")).value(0).toInt(), versionAfter);
        // In the migration row this shows that tables created before the failure were rolled back.
        // In the other rows opening must fail without adding any.
        QCOMPARE(raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'OfflineProgress'")).size(), 0);
    }

    void reopenedStoreHoldsWhatWasWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sqlite"));
        {
            // The scope ends the first container, so the second has nothing but the file to read
            // from.
            ModelContainer container(path);
            container.mainContext().insert(makeAudiobook(QStringLiteral("kept")));
        }
        ModelContainer reopened(path);
        // Declared after the container, so the records are released before the container goes
        // away.
        const auto books = reopened.mainContext().fetch<OfflineAudiobook>();
        QCOMPARE(books.size(), 1);
        QCOMPARE(books.first()->seriesName(), std::optional<QString>(QStringLiteral("Engine Tales")));
    }

    void storeThatCannotBeOpenedStopsTheApp()
    {
        // Failing to open the store ends the process, so this has to happen in the probe and not
        // in the test program.
        const QString app = QStringLiteral("probe-corrupt");
        const QString path = probeStorePath(app);
        // The probe has not run yet, so the folder for its store may not exist.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Such a file does not begin with the SQLite header, so it is rejected as not being a
        // database.
        file.write(QByteArray(4096, 'x'));
        file.close();
        const ProbeResult result = runProbe(app, QStringLiteral("open"));
        // The app has to leave with exit code 1 and a message, not crash or abort.
        QCOMPARE(result.exitStatus, QProcess::NormalExit);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.startsWith("Could not create ModelContainer: "), result.err.constData());
        QVERIFY(!result.out.contains("opened"));
    }

    void progressSurvivesAnAbruptEnd_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<double>("currentTime");
        QTest::addColumn<int>("type");
        // The report sets 42.5 and localCached, and both must be on disk even if the process is
        // killed right after it.
        QTest::newRow("killed after a report") << QStringLiteral("update-then-kill") << 42.5 << int(ProgressType::localCached);
        QTest::newRow("exit right after a report") << QStringLiteral("update-then-exit") << 42.5 << int(ProgressType::localCached);
        // What a batch had not committed is not half there.
        QTest::newRow("killed inside a batch") << QStringLiteral("batch-then-kill") << 0.0 << int(ProgressType::localSynced);
    }

    void progressSurvivesAnAbruptEnd()
    {
        QFETCH(QString, command);
        QFETCH(double, currentTime);
        QFETCH(int, type);
        // Gives each row a store of its own, for instance "probe-killed-inside-a-batch".
        const QString app = QStringLiteral("probe-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const ProbeResult result = runProbe(app, command);
        // Proves that the probe got as far as its change. Without this the batch row could pass
        // although nothing had been tried. The exit status is not compared, since some rows end in
        // a kill and one in a normal exit.
        QVERIFY(result.out.contains("written") || result.out.contains("changed"));
        const QString path = probeStorePath(app);
        // Has to come before the container, which would create a missing file and hide the loss.
        QVERIFY(QFile::exists(path));

        ModelContainer reopened(path);
        const auto records = reopened.mainContext().fetch<OfflineProgress>();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first()->id(), QStringLiteral("tmp_book1"));
        QCOMPARE(records.first()->currentTime(), currentTime);
        QCOMPARE(int(records.first()->progressType()), type);
        // Duration and progress are checked only for a completed report, where 42.5 of 100 gives
        // 0.425.
        if (command != QLatin1String("batch-then-kill")) {
            QCOMPARE(records.first()->duration(), 100.0);
            QCOMPARE(records.first()->progress(), 0.425);
        }
        QSqlQuery check(reopened.mainContext().database());
        // SQLite answers with a single row "ok" when it finds no damage, so correct values in a
        // partly broken file do not pass.
        QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(TestOfflineStore)
#include "tst_offline_store.moc"
