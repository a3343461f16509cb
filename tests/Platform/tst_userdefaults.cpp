/*
 * Fixes the contract of UserDefaults: what a missing key reads as, how stored text converts to
 * other types, which keys and values survive the file, and who hears of a change. The earlier
 * slots work on a file in their own temporary folder, and a second object on the same path plays
 * the part of the next app start. The last three use the shared standard() object, whose values
 * carry over from slot to slot, so each sets the key it relies on.
 */
#include "Platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using Platform::UserDefaults;

class TestUserDefaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingKeysReadLikeThePlatform()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
        QVERIFY(!defaults.contains(QStringLiteral("skipForwardsInterval")));
        // Numbers and booleans have no way to say "missing" and read as zero or false, while text
        // and URLs give nullopt. Only contains() tells a stored 0 from a key that was never set.
        QCOMPARE(defaults.integer(QStringLiteral("skipForwardsInterval")), 0);
        QCOMPARE(defaults.doubleValue(QStringLiteral("x")), 0.0);
        QCOMPARE(defaults.boolean(QStringLiteral("enableChapterTrack")), false);
        QCOMPARE(defaults.string(QStringLiteral("lastActiveLibraryId")), std::nullopt);
        QCOMPARE(defaults.url(QStringLiteral("serverUrl")), std::nullopt);
        QVERIFY(!defaults.value(QStringLiteral("x")).isValid());
    }

    // Each row stores one text and reads it through every typed getter, so the columns show how a
    // single value looks as an integer, a double and a boolean.
    void typedReadsOfStoredValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("integer") << "45" << qint64(45) << 45.0 << true;
        QTest::newRow("zero") << "0" << qint64(0) << 0.0 << false;
        // Any number other than zero counts as true, negative ones included.
        QTest::newRow("negative") << "-15" << qint64(-15) << -15.0 << true;
        // The integer is cut, not rounded: 2.75 gives 2, where rounding would give 3.
        QTest::newRow("fraction") << "2.75" << qint64(2) << 2.75 << true;
        QTest::newRow("true") << "true" << qint64(1) << 1.0 << true;
        QTest::newRow("false") << "false" << qint64(0) << 0.0 << false;
        QTest::newRow("text") << "abc" << qint64(0) << 0.0 << false;
        QTest::newRow("empty") << "" << qint64(0) << 0.0 << false;
        // Qt's own text conversion accepts "nan" as a number, so it has to be turned into zero
        // explicitly; otherwise the double would compare unequal to 0.0.
        QTest::newRow("not a number") << "nan" << qint64(0) << 0.0 << false;
        // A qint64 ends near 9.2e18, and converting a larger double to it is undefined in C++. The
        // integer therefore reads as 0, while the double keeps its value and the boolean is still
        // true.
        QTest::newRow("too large") << "1e300" << qint64(0) << 1e300 << true;
    }
    void typedReadsOfStoredValues()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, integer);
        QFETCH(double, number);
        QFETCH(bool, boolean);
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
        defaults.setString(QStringLiteral("k"), stored);
        QCOMPARE(defaults.integer(QStringLiteral("k")), integer);
        QCOMPARE(defaults.doubleValue(QStringLiteral("k")), number);
        QCOMPARE(defaults.boolean(QStringLiteral("k")), boolean);
        // The text comes back as it was stored, whatever the typed getters made of it. For the
        // empty row this means an empty string and not nullopt.
        QCOMPARE(defaults.string(QStringLiteral("k")), stored);
    }

    void writesRoundTripThroughTheFile()
    {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so writing has to create it.
        const QString path = dir.filePath(QStringLiteral("sub/d.ini"));
        const QUrl server(QStringLiteral("https://abs.example.org:13378/sub path/?a=1"));
        {
            // The block ends the writer before the file is read again, so the checks do not depend
            // on when it saves.
            UserDefaults defaults(path);
            defaults.setInteger(QStringLiteral("skipForwardsInterval"), 45);
            defaults.setBoolean(QStringLiteral("enableChapterTrack"), true);
            defaults.setDouble(QStringLiteral("rate"), 1.25);
            defaults.setUrl(QStringLiteral("serverUrl"), server);
            // Quotes, commas, semicolons and equals signs can carry meaning in an INI file, so a
            // value that holds them tests the escaping.
            defaults.setString(QStringLiteral("audiobooks.sort"), QStringLiteral("a, \"quoted\" @value; x=y"));
        }
        UserDefaults reread(path);
        QCOMPARE(reread.integer(QStringLiteral("skipForwardsInterval")), 45);
        QCOMPARE(reread.boolean(QStringLiteral("enableChapterTrack")), true);
        QCOMPARE(reread.doubleValue(QStringLiteral("rate")), 1.25);
        QCOMPARE(reread.url(QStringLiteral("serverUrl")), server);
        QCOMPARE(reread.string(QStringLiteral("audiobooks.sort")), QStringLiteral("a, \"quoted\" @value; x=y"));
        QCOMPARE(reread.string(QStringLiteral("skipForwardsInterval")), QStringLiteral("45"));

        reread.remove(QStringLiteral("serverUrl"));
        // Read through a new object while the old one is still alive, so the removal must take
        // effect without waiting for a destructor.
        QCOMPARE(UserDefaults(path).url(QStringLiteral("serverUrl")), std::nullopt);
    }

    void keysRoundTripUnchanged_data()
    {
        QTest::addColumn<QString>("key");
        // QSettings treats a slash as a group separator, so such a key needs protection on its way
        // to the file.
        QTest::newRow("podcast id with slash") << "filter.li_8x/podcast/42";
        // Dropping surplus slashes, as QSettings does, would change this key.
        QTest::newRow("leading and double slash") << "sort.//a//";
        QTest::newRow("backslash") << "ascending.a\\b";
        // Decoding would turn "%2F" into a slash, and the lone "%" at the end is no complete
        // escape at all.
        QTest::newRow("percent") << "filter.a%2Fb%";
        // "General" is the section in which QSettings files keys without a group, so this key
        // could be mistaken for plain "x".
        QTest::newRow("group-like") << "General/x";
        QTest::newRow("blank and unicode") << "sort.ä ö =[x]";
    }
    void keysRoundTripUnchanged()
    {
        QFETCH(QString, key);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.ini"));
        {
            UserDefaults defaults(path);
            defaults.setString(key, QStringLiteral("value"));
            // A neighbour that would collide if the key were split into groups or unescaped.
            defaults.setString(QStringLiteral("filter.li_8x"), QStringLiteral("other"));
        }
        UserDefaults reread(path);
        QCOMPARE(reread.string(key), QStringLiteral("value"));
        QCOMPARE(reread.string(QStringLiteral("filter.li_8x")), QStringLiteral("other"));
        // Must take away this key alone; the neighbour with the shared beginning has to stay.
        reread.remove(key);
        QVERIFY(!reread.contains(key));
        QCOMPARE(reread.string(QStringLiteral("filter.li_8x")), QStringLiteral("other"));
    }

    void standardDefaultsLiveInTheAppConfigFolder()
    {
        const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/hearthlark/defaults.ini");
        if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
            QSKIP("no XDG_CONFIG_HOME set for this run");
        QCOMPARE(UserDefaults::standard().fileName(), expected);
        // The shared object is not destroyed here, so a file that is new must appear through the
        // write itself.
        UserDefaults::standard().setInteger(QStringLiteral("skipBackwardsInterval"), 10);
        QVERIFY(QFile::exists(expected));
    }

    void aChangeReachesAnObserverElsewhere()
    {
        // An observer that knows nothing of the writer re-reads the defaults when told.
        QObject observer;
        std::optional<qint64> seen;
        // The observer serves as context, which cuts the connection when the slot ends; the
        // callback refers to a local variable and must not outlive it.
        connect(&UserDefaults::standard(), &UserDefaults::changed, &observer,
                [&] { seen = UserDefaults::standard().integer(QStringLiteral("skipForwardsInterval")); });
        UserDefaults::standard().setInteger(QStringLiteral("skipForwardsInterval"), 15);
        // The signal has to arrive within the setter, as no event loop runs in between. Removing
        // the key signals too, and the observer then goes from 15 to 0, the reading of a missing
        // key.
        QCOMPARE(seen, 15);
        UserDefaults::standard().remove(QStringLiteral("skipForwardsInterval"));
        QCOMPARE(seen, 0);
    }

    void aChangeFromAnotherThreadArrivesOnTheMainThread()
    {
        QSignalSpy spy(&UserDefaults::standard(), &UserDefaults::changed);
        QThread *deliveredOn = nullptr;
        QObject observer;
        // A direct connection runs the callback on whichever thread emits the signal. The default
        // type would move the call to the observer's thread and so hide an emission from the
        // writer's thread.
        connect(&UserDefaults::standard(), &UserDefaults::changed, &observer,
                [&] { deliveredOn = QThread::currentThread(); }, Qt::DirectConnection);
        std::unique_ptr<QThread> writer(QThread::create(
            [] { UserDefaults::standard().setBoolean(QStringLiteral("deleteFinishedDownloads"), true); }));
        writer->start();
        // The main thread is blocked here and runs no event loop, so the signal is still to come
        // when the value is checked; the retrying check then lets it in and expects exactly one.
        QVERIFY(writer->wait(5000));
        // The value is readable at once; the signal comes through the main thread's event loop.
        QVERIFY(UserDefaults::standard().boolean(QStringLiteral("deleteFinishedDownloads")));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(deliveredOn, QCoreApplication::instance()->thread());
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
