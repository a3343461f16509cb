/*
 * Exercises the play-media D-Bus service from the outside: a VoiceAssistantService is registered
 * in this process on the session bus, and requests reach it from a child process running the
 * command-line binary or from a second bus connection. Behind the service stands a fake app whose
 * closures read switches that a test sets beforehand and note which items were started. The
 * service answers on the test's own thread, so waiting for a reply has to run an event loop; a
 * blocking wait would starve the service it waits for. The fake is reset and the service
 * registered anew before a test and released after it, because the bus name has a single owner.
 */
#include "App/Integration/PlayMediaBus.h"
#include "App/Integration/VoiceAssistantService.h"
#include "Support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QTest>

#include <functional>
#include <stdexcept>

using namespace App;

namespace {

// Varies just the id, the name and the cover. The library id is the one that audiobookLibraryIds
// reports below.
AudiobookPtr audiobook(const QString &id, const QString &name, std::optional<Item::Image> image = std::nullopt)
{
    return std::make_shared<Audiobook>(id, QStringLiteral("lib-books"), name, std::nullopt, std::nullopt, image,
                                       QStringList(), QDateTime(), std::nullopt, 0, 60.0, std::nullopt,
                                       Audiobook::ReducedSeries(), false, false);
}

// The app behind the bus: one server library with two books; the player records what it starts.
struct Backstage {
    // Read when the handler asks, not when it is built, since the closures hold `this`.
    bool token = true;
    // When false, startPlayback answers false and leaves `started` untouched.
    bool playerAccepts = true;
    // Makes the listing of libraries throw; searchLibrary and getItem do not look at it.
    bool serverDown = false;
    // Ids in the order in which playback was accepted.
    QStringList started;
    // Runs as each request arrives.
    std::function<void()> atRequest;

    // Builds a new handler around this object. The closures capture `this`, so the Backstage must
    // outlive the handler and stay at the same address.
    std::unique_ptr<PlayMediaIntentHandler> handler()
    {
        // Runs before any service function exists, so a hook sees the request while its sender
        // still has no answer.
        if (atRequest)
            atRequest();
        PlayMediaIntentHandler::Services s;
        s.hasToken = [this] { return token; };
        s.searchDownloadedAudiobooks = [](const QString &) { return QList<AudiobookPtr>(); };
        // Nothing is downloaded: the search finds no books and the lookup throws, which leaves the
        // server functions as the source of results.
        s.downloadedAudiobook = [](const QString &) -> AudiobookPtr { throw std::runtime_error("missing"); };
        s.audiobookLibraryIds = [this]() -> QCoro::Task<QStringList> {
            // Thrown inside a coroutine, the exception is kept in the task and surfaces where the
            // caller awaits it, as a failed network request would.
            if (serverDown)
                throw std::runtime_error("connection refused");
            co_return QStringList{QStringLiteral("lib-books")};
        };
        // Matches a part of the name regardless of case and ignores the library id: "dune" gives
        // b1 and then b2, while "Neuromancer" gives an empty list. The parameters are taken by
        // value so that they live in the coroutine's frame.
        s.searchLibrary = [](QString name, QString) -> QCoro::Task<QList<AudiobookPtr>> {
            QList<AudiobookPtr> hits;
            // b1 alone has a cover, and its address carries a token in the query; busAnswers
            // checks that this address stays out of the reply.
            const Item::Image cover{QUrl(QStringLiteral("http://127.0.0.1:9/api/items/b1/cover?width=1000&token=s3cr3t")),
                                    Item::Image::ImageType::audiobookshelf};
            for (const auto &book : {audiobook(QStringLiteral("b1"), QStringLiteral("Dune"), cover),
                                     audiobook(QStringLiteral("b2"), QStringLiteral("Dune Messiah"))})
                if (book->name().contains(name, Qt::CaseInsensitive))
                    hits.append(book);
            co_return hits;
        };
        // Knows b1 alone; b2, although the search finds it, throws here like an unknown id.
        s.getItem = [](QString id) -> QCoro::Task<ItemPtr> {
            if (id == QLatin1String("b1"))
                co_return audiobook(id, QStringLiteral("Dune"));
            throw std::runtime_error("404");
        };
        s.startPlayback = [this](PlayableItemPtr item) -> QCoro::Task<bool> {
            if (playerAccepts)
                started.append(item->id());
            co_return playerAccepts;
        };
        // The same bytes for whatever address is asked; busAnswers expects them back as the
        // artwork data.
        s.readImage = [](QUrl) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("PNG"); };
        return std::make_unique<PlayMediaIntentHandler>(std::move(s));
    }
};

// An exit code of -1 means that the command could not be started, a value that no test expects, so
// such a run fails its comparison.
struct CommandResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// The process id of the command under way.
qint64 runningCommand = 0;

// Runs `hearthlark --play-media NAME` while this process keeps answering on the bus.
CommandResult playMedia(const QString &name)
{
    QProcess process;
    process.setProgram(QStringLiteral(HEARTHLARK_BINARY));
    process.setArguments({QStringLiteral("--play-media"), name});
    process.start();
    if (!process.waitForStarted())
        return {};
    // Stored before the loop below runs, because requests are handled inside that loop and a hook
    // may need the id.
    runningCommand = process.processId();
    // Had the process already ended, `finished` would have been emitted before the connection was
    // made and the loop would sit out its whole time limit.
    if (process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // Bounds the wait at 20 s, so a command that hangs cannot hold up the test run.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class VoiceAssistantTest : public QObject {
    Q_OBJECT

    Backstage m_backstage;
    // Declared after m_backstage and therefore destroyed before it; the service's factory reaches
    // into m_backstage.
    std::unique_ptr<VoiceAssistantService> m_service;

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, which could do nothing without a bus.
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the tests run on a private session bus");
    }

    void init()
    {
        // Assigning keeps the object's address and also drops the old atRequest, whose lambda may
        // refer to local variables of the test before.
        m_backstage = Backstage();
        m_service = std::make_unique<VoiceAssistantService>([this] { return m_backstage.handler(); });
        // Succeeds just while the name is free, which is why cleanup() releases the previous
        // service.
        QVERIFY2(m_service->registerOn(QDBusConnection::sessionBus()), qPrintable(m_service->errorString()));
    }

    // Also runs after a failed test, and does nothing when the test has already released the
    // service.
    void cleanup() { m_service.reset(); }

    // The failing rows expect exit code 1 and an empty `started` list; they differ in the switch
    // that is flipped and in the message.
    void commandLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("playerAccepts");
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("started");

        // "dune" matches both books; just the first, b1, may be started.
        QTest::newRow("plays the first match") << "dune" << true << true << false << 0 << "Playing \"Dune\"." << QStringList{"b1"};
        QTest::newRow("nothing matches") << "Neuromancer" << true << true << false << 1 << "No audiobook matches" << QStringList();
        QTest::newRow("not signed in") << "dune" << false << true << false << 1 << "not signed in" << QStringList();
        // The search succeeds, so the message can name the book; it is the player that declines.
        QTest::newRow("nothing could play") << "dune" << true << false << false << 1 << "Could not play \"Dune\""
                                            << QStringList();
        QTest::newRow("server unreachable") << "dune" << true << true << true << 1
                                            << "the server could not be reached or answered with an error" << QStringList();
    }

    void commandLine()
    {
        QFETCH(QString, name);
        QFETCH(bool, token);
        QFETCH(bool, playerAccepts);
        QFETCH(bool, serverDown);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(QStringList, started);
        // Set after init() has reset the fake and before the command is started, so its request
        // meets these values.
        m_backstage.token = token;
        m_backstage.playerAccepts = playerAccepts;
        m_backstage.serverDown = serverDown;

        const CommandResult result = playMedia(name);
        QCOMPARE(result.exitCode, exitCode);
        // Both streams are searched together, so the row does not fix on which one the message
        // appears.
        QVERIFY2((result.out + result.err).contains(message), qPrintable(result.out + result.err));
        if (serverDown) // a server that cannot be asked is not an audiobook that is missing
            QVERIFY(!(result.out + result.err).contains(QStringLiteral("No audiobook matches")));
        QCOMPARE(m_backstage.started, started);
    }

    void commandLoadsCoreAndDBusOnly()
    {
        // The command is a short process that somebody waits for: it pays for neither the window
        // nor the audio engine.
        QStringList loaded;
        // The libraries have to be read while the command waits for its answer, since a process
        // that has ended has none to list. The first non-empty reading is kept.
        m_backstage.atRequest = [&loaded] {
            if (loaded.isEmpty())
                loaded = TestSupport::loadedLibraries(runningCommand);
        };
        const CommandResult result = playMedia(QStringLiteral("dune"));
        QCOMPARE(result.exitCode, 0);
        // This check comes first for a reason: an empty list would pass all the absence checks
        // below.
        QVERIFY2(TestSupport::holdsLibrary(loaded, "libQt6Core.so") && TestSupport::holdsLibrary(loaded, "libQt6DBus.so"),
                 qPrintable(loaded.join(u' ')));
        for (const char *library : {"libQt6Gui.so", "libQt6Qml.so", "libQt6Quick.so", "libQt6Network.so", "libmpv.so",
                                    "libhearthlark-app.so", "libhearthlark-audio.so"})
            QVERIFY2(!TestSupport::holdsLibrary(loaded, library), library);
    }

    void requestsWaitUntilTheAppAnswers()
    {
        // An app that has taken its name but is not up yet keeps a request until it is.
        m_service->setAnswering(false);
        int handlers = 0;
        m_backstage.atRequest = [&handlers] { ++handlers; };
        // Started by hand instead of through playMedia(), which returns after the command has
        // ended; here its state matters while it is still waiting.
        QProcess command;
        command.setProgram(QStringLiteral(HEARTHLARK_BINARY));
        command.setArguments({QStringLiteral("--play-media"), QStringLiteral("dune")});
        command.start();
        QVERIFY(command.waitForStarted());
        // Keeps the event loop running, so a request that was not held back would have reached the
        // handler by now and raised the count.
        QTest::qWait(300);
        QCOMPARE(command.state(), QProcess::Running);
        QCOMPARE(handlers, 0);

        // The request sent earlier is answered now; the command is not started again.
        m_service->setAnswering(true);
        QTRY_COMPARE_WITH_TIMEOUT(command.state(), QProcess::NotRunning, 20000);
        QCOMPARE(command.exitCode(), 0);
        QCOMPARE(m_backstage.started, QStringList{"b1"});
    }

    void commandLineWithoutApp()
    {
        m_service.reset();
        // The bus may take a moment to drop the name, and a command started too early could still
        // find an owner.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QString::fromLatin1(PlayMediaBus::serviceName)));
        const CommandResult result = playMedia(QStringLiteral("dune"));
        // 2 sets a missing app apart from a request that the app turned down, which gives 1.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(QStringLiteral("not running")), qPrintable(result.err));
    }

    // The second service needs a connection of its own, because the bus tells owners apart by
    // connection.
    void secondOwnerIsRefused()
    {
        // The bus name is exclusive: a second app neither queues for it nor takes it over.
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        VoiceAssistantService second([this] { return m_backstage.handler(); });
        QVERIFY(!second.registerOn(other));
        QVERIFY(!second.errorString().isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    }

    void busAnswers()
    {
        // Called from a second connection, as another process would.
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
        // Sends one method call with the intent as its argument and spins a local loop until the
        // reply is in. The call is asynchronous because the service lives on this thread; after 10
        // s without an answer the watcher finishes with an error reply, so the loop ends in that
        // case too.
        const auto call = [&](const QString &method, const QVariantMap &intent) {
            auto message = QDBusMessage::createMethodCall(QString::fromLatin1(PlayMediaBus::serviceName),
                                                          QString::fromLatin1(PlayMediaBus::objectPath),
                                                          QString::fromLatin1(PlayMediaBus::interfaceName),
                                                          method);
            message << intent;
            QDBusPendingCallWatcher watcher(caller.asyncCall(message, 10000));
            // A call that has already finished emits no further signal, and the loop would wait
            // for good.
            if (!watcher.isFinished()) {
                QEventLoop loop;
                QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
                loop.exec();
            }
            return watcher.reply();
        };

        // No media search: service unavailable (7).
        QDBusMessage reply = call(QStringLiteral("ResolveMediaItems"), {});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // An array of maps from string to variant: one map for each result.
        QCOMPARE(reply.signature(), QStringLiteral("aa{sv}"));
        // Containers arrive as a QDBusArgument and have to be cast before they can be read.
        QList<QVariantMap> results = qdbus_cast<QList<QVariantMap>>(reply.arguments().at(0));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.at(0).value("outcome").toString(), QStringLiteral("unsupported"));
        QCOMPARE(results.at(0).value("reason").toInt(), 7);

        PlayMediaIntent intent;
        intent.mediaSearch = PlayMediaIntent::MediaSearch{QStringLiteral("Dune")};
        reply = call(QStringLiteral("ResolveMediaItems"), PlayMediaBus::intentToDBus(intent));
        results = qdbus_cast<QList<QVariantMap>>(reply.arguments().at(0));
        // "Dune" is part of both names, so both books come back, b1 in front.
        QCOMPARE(results.size(), 2);
        // A map nested inside a variant is still in its bus form after the outer cast and needs
        // unpacking itself.
        const QVariantMap first = PlayMediaBus::mapFromDBus(results.at(0).value("mediaItem"));
        QCOMPARE(first.value("identifier").toString(), QStringLiteral("b1"));
        QCOMPARE(first.value("title").toString(), QStringLiteral("Dune"));
        QCOMPARE(first.value("type").toInt(), 10);
        QCOMPARE(first.value("artworkData").toByteArray(), QByteArray("PNG"));
        // The cover's address carries the token: only its bytes leave the app.
        QVERIFY(!first.contains("artworkUrl"));

        // An episode's id is not played: failure (6).
        PlayMediaIntent handle;
        // The id is one that exists and could be played, so the refusal rests on the type 7 alone;
        // the same id with type 10 is accepted below.
        handle.mediaItems = QList<MediaItem>{MediaItem{QStringLiteral("b1"), std::nullopt, 7, std::nullopt, std::nullopt}};
        reply = call(QStringLiteral("HandlePlayMedia"), PlayMediaBus::intentToDBus(handle));
        QCOMPARE(reply.arguments().value(0).toInt(), 6);
        handle.mediaItems = QList<MediaItem>{MediaItem{QStringLiteral("b1"), std::nullopt, 10, std::nullopt, std::nullopt}};
        reply = call(QStringLiteral("HandlePlayMedia"), PlayMediaBus::intentToDBus(handle));
        QCOMPARE(reply.arguments().value(0).toInt(), 4);
        // A single entry shows that the refused call started nothing and the accepted one started
        // the book once.
        QCOMPARE(m_backstage.started, QStringList{"b1"});
        QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
    }
};

// Runs on a QCoreApplication, which is enough for the bus and needs no display.
QTEST_GUILESS_MAIN(VoiceAssistantTest)
#include "tst_voiceassistant.moc"
