/*
 * Checks the Library value type, the remembered library id, the change notification and the small
 * containers beside them with Qt Test. The executable has two modes. Started plainly, main runs
 * the test slots; started with --last-active-library, it prints the remembered id and leaves
 * without testing. The persistence test depends on the second mode: it stores an id, starts the
 * same executable again and compares what the child printed, so both processes have to reach the
 * same settings store.
 */
#include "Base/Model/Library.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>

// Start again with "--last-active-library" to print the remembered id from a new process.
class TestLibrary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void equalityComparesAllFields()
    {
        const Library a{QStringLiteral("lib1"), QStringLiteral("Books"), Library::MediaType::audiobooks, 1};
        QCOMPARE(a, (Library{QStringLiteral("lib1"), QStringLiteral("Books"), Library::MediaType::audiobooks, 1}));
        QVERIFY(a != (Library{a.id, QStringLiteral("Other"), a.type, a.displayOrder}));
        QVERIFY(a != (Library{a.id, a.name, Library::MediaType::podcasts, a.displayOrder}));
        QVERIFY(a != (Library{a.id, a.name, std::nullopt, a.displayOrder}));
        QVERIFY(a != (Library{a.id, a.name, a.type, 2}));
        QVERIFY((Library{a.id, a.name, std::nullopt, 1}) == (Library{a.id, a.name, std::nullopt, 1}));
    }

    void orderFollowsDisplayOrderAlone()
    {
        // Ids and names sort the opposite way to displayOrder here, so a comparison that looked at
        // either of them would put second before first.
        const Library first{QStringLiteral("z"), QStringLiteral("Zebra"), Library::MediaType::podcasts, 1};
        const Library second{QStringLiteral("a"), QStringLiteral("Aardvark"), Library::MediaType::audiobooks, 2};
        const Library alsoSecond{QStringLiteral("b"), QStringLiteral("B"), std::nullopt, 2};
        QVERIFY(first < second);
        QVERIFY(!(second < first));
        // With equal displayOrder neither library is less than the other, although == still tells
        // them apart.
        QVERIFY(!(second < alsoSecond) && !(alsoSecond < second));
        QList<Library> list{second, first};
        std::sort(list.begin(), list.end());
        QCOMPARE(list.first(), first);
    }

    void anUnknownTypeIsNeitherKind()
    {
        const Library library{QStringLiteral("x"), QStringLiteral("X"), std::nullopt, 0};
        // An empty optional is unequal to any value, so failing a test for one kind is no proof of
        // the other.
        QVERIFY(library.type != Library::MediaType::audiobooks);
        QVERIFY(library.type != Library::MediaType::podcasts);
    }

    void lastActiveLibraryIsRemembered()
    {
        // Holds only while no id has been stored, so it has to come before the first
        // setAsLastActiveLibrary.
        QCOMPARE(Library::getLastActiveLibraryId(), std::nullopt);
        Library{QStringLiteral("lib_a/1"), QStringLiteral("A"), Library::MediaType::audiobooks, 0}.setAsLastActiveLibrary();
        QCOMPARE(Library::getLastActiveLibraryId(), QStringLiteral("lib_a/1"));
        Library::preview().setAsLastActiveLibrary();
        QCOMPARE(Library::getLastActiveLibraryId(), Library::preview().id);
        // Pins the storage key itself: under another key, ids saved earlier would no longer be
        // found.
        QCOMPARE(Platform::UserDefaults::standard().string(QStringLiteral("lastActiveLibraryId")), Library::preview().id);

        // After a restart.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--last-active-library")});
        // Also false when the child could not start or needs more than 30 seconds. The output is
        // read after the child has ended, so it is complete.
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), Library::preview().id);
    }

    void libraryChangedNotificationIsOneName()
    {
        QCOMPARE(Library::libraryChangedNotification(), QStringLiteral("io.qvb.library.changed"));

        QObject context;
        QVariantMap info;
        Platform::NotificationCenter::defaultCenter().addObserver(
            Library::libraryChangedNotification(), std::nullopt, &context,
            [&](const Platform::Notification &n) { info = n.userInfo; });
        // A post under the plain name reaches an observer of the named notification.
        Platform::NotificationCenter::defaultCenter().post(QStringLiteral("io.qvb.library.changed"), std::nullopt,
                                                           {{QStringLiteral("offline"), true}});
        // Read straight after the post with no event loop turn in between, so delivery has to be
        // synchronous.
        QCOMPARE(info.value(QStringLiteral("offline")), QVariant(true));
    }

    void availableLibrariesKeepTheGivenOrder()
    {
        const Library b{QStringLiteral("b"), QStringLiteral("B"), Library::MediaType::podcasts, 2};
        const Library a{QStringLiteral("a"), QStringLiteral("A"), Library::MediaType::audiobooks, 1};
        AvailableLibraries libraries({b, a});
        QCOMPARE(libraries.libraries(), (QList<Library>{b, a}));
        QCOMPARE(AvailableLibraries({}).libraries().size(), 0);
    }

    void homeRowsHoldTheirItems()
    {
        const AudiobookHomeRow row{QStringLiteral("continue-listening"), QStringLiteral("Continue Listening"), {}};
        QCOMPARE(row.id, QStringLiteral("continue-listening"));
        QVERIFY(row.audiobooks.isEmpty());
        const EpisodeHomeRow episodes{QStringLiteral("newest-episodes"), QStringLiteral("Newest Episodes"), {nullptr}};
        QCOMPARE(episodes.episodes.size(), 1);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // value(1) gives an empty string when there is no argument, so a plain start falls through to
    // the tests.
    if (QCoreApplication::arguments().value(1) == QLatin1String("--last-active-library")) {
        QTextStream(stdout) << Library::getLastActiveLibraryId().value_or(QStringLiteral("<none>")) << '\n';
        return 0;
    }
    TestLibrary test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_library.moc"
