// The real application as a person starts it: it comes up offscreen, answers play requests on the
// tests' private bus through its own services (API client, offline store, player), loads the audio
// engine only once it plays, stays one app per session, and quits cleanly on SIGTERM, closing the
// listening session first.

#include "App/Integration/AppActivation.h"
#include "App/Integration/PlayMediaBus.h"
#include "DemoLibrary.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"
#include "Support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

bool runUntilFinished(QProcess &process, int timeoutMs)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return process.state() == QProcess::NotRunning;
}

bool appOwnsTheName()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QString::fromLatin1(App::PlayMediaBus::serviceName));
}

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `hearthlark <args>` to its end (the event loop runs meanwhile, so that this process can
// answer it on the bus). The app reports its first frame on standard output, should it show one.
Run runProgram(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HEARTHLARK_FIRST_FRAME"), QStringLiteral("print"));
    process.setProcessEnvironment(env);
    process.setProgram(QStringLiteral(HEARTHLARK_BINARY));
    process.setArguments(args);
    process.start();
    if (!process.waitForStarted())
        return {-1, {}, QStringLiteral("hearthlark did not start")};
    if (!runUntilFinished(process, 30000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError()) + QStringLiteral("(no end within 30 s)")};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Starts the app and waits until it is up: its window shown, which is also when it answers play
// requests. Start-up includes reading the token from the keyring, which the whole test run shares
// and which may keep a start waiting for seconds under load; the commands that follow then time
// only what they ask for.
// With `logEnvironment`, the app runs with those variables added and its log is kept for the test
// to read (readAllStandardError) instead of passed on.
bool startApp(QProcess &app, const QProcessEnvironment &logEnvironment = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HEARTHLARK_FIRST_FRAME"), QStringLiteral("print"));
    for (const QString &name : logEnvironment.keys())
        env.insert(name, logEnvironment.value(name));
    app.setProcessEnvironment(env);
    app.setProgram(QStringLiteral(HEARTHLARK_BINARY));
    app.setProcessChannelMode(logEnvironment.isEmpty() ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
    app.start();
    if (!app.waitForStarted())
        return false;
    QByteArray out;
    const bool shown = QTest::qWaitFor(
        [&app, &out] {
            out += app.readAllStandardOutput();
            return out.contains("first frame\n") || app.state() == QProcess::NotRunning;
        },
        60000);
    return shown && out.contains("first frame\n") && appOwnsTheName();
}

bool loads(qint64 pid, const char *library)
{
    return TestSupport::holdsLibrary(TestSupport::loadedLibraries(pid), library);
}

// The position the app publishes over MPRIS, in seconds; negative while it publishes none.
double publishedPosition(qint64 pid)
{
    // Another test's player may hold the plain name; the app then takes one with its process id.
    QString name = QStringLiteral("org.mpris.MediaPlayer2.hearthlark.instance%1").arg(pid);
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(name))
        name = QStringLiteral("org.mpris.MediaPlayer2.hearthlark");
    QDBusInterface player(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                          QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::sessionBus());
    const QDBusReply<QDBusVariant> reply =
        player.call(QStringLiteral("Get"), QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Position"));
    if (!reply.isValid())
        return -1;
    return double(reply.value().variant().toLongLong()) / 1e6;
}

// The desktop's screen saver, answering on a connection of its own: what each caller asked, its
// grants numbered per caller ("inhibit 1", "release 1"; other tests that play may call it too).
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList callsFrom(const QString &sender) const { return m_calls.value(sender); }

public Q_SLOTS:
    uint Inhibit(const QString &, const QString &)
    {
        QHash<uint, int> &grants = m_grants[message().service()];
        grants.insert(++m_cookie, int(grants.size()) + 1);
        m_calls[message().service()].append(QStringLiteral("inhibit %1").arg(grants.size()));
        return m_cookie;
    }
    void UnInhibit(uint cookie)
    {
        const int grant = m_grants.value(message().service()).value(cookie, -1);
        m_calls[message().service()].append(QStringLiteral("release %1").arg(grant));
    }

private:
    QHash<QString, QStringList> m_calls;
    QHash<QString, QHash<uint, int>> m_grants;
    uint m_cookie = 0;
};

} // namespace

class AppProcessTest : public QObject {
    Q_OBJECT

    TestSupport::FakeServer m_server;
    QTemporaryDir m_media;
    std::unique_ptr<Demo::DemoLibrary> m_library;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        QVERIFY(m_media.isValid());
        Demo::DemoLibrary::Options options;
        options.mediaFolder = m_media.path();
        m_library = std::make_unique<Demo::DemoLibrary>(m_server, options);
        QVERIFY(m_library->install());
        // Signed in as in an earlier run: the app shares this test's home and keyring.
        AudiobookshelfClient::shared().setServerUrl(m_server.url().toString());
        AudiobookshelfClient::shared().setToken(QString::fromLatin1(Demo::DemoLibrary::token));
        Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
    }

    void playRequestsAndTermination()
    {
        QVERIFY(!appOwnsTheName());
        // The desktop's screen saver, to see the app keep the machine awake while it plays.
        QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
        FakeScreenSaver screenSaver;
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver, QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        const auto unregister = qScopeGuard([&desktop] { desktop.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")); });
        QProcess app;
        QVERIFY(startApp(app));
        const QString appOnTheBus =
            QDBusConnection::sessionBus().interface()->serviceOwner(QString::fromLatin1(App::PlayMediaBus::serviceName));

        const auto playMedia = [](const QString &name, QString &output) {
            const Run run = runProgram({QStringLiteral("--play-media"), name});
            output = run.out + run.err;
            return run.exitCode;
        };

        QString output;
        QCOMPARE(playMedia(QStringLiteral("nothing like it"), output), 1);
        QVERIFY2(output.contains(QStringLiteral("No audiobook matches")), qPrintable(output));
        // Up (it answers once its window is), signed in and searched, it has not loaded the audio
        // engine, nor libmpv: nothing has played yet.
        QVERIFY(loads(app.processId(), "libhearthlark-app.so"));
        QVERIFY(!loads(app.processId(), "libhearthlark-audio.so"));
        QVERIFY(!loads(app.processId(), "libmpv.so"));

        // Found on the server through the app's own client, and played: a session is opened.
        m_server.clearRequests();
        const int played = playMedia(QStringLiteral("lantern"), output);
        QVERIFY2(played == 0, qPrintable(QStringLiteral("exit %1: %2").arg(played).arg(output)));
        QVERIFY2(output.contains(QStringLiteral("Playing \"The Lantern Keeper\"")), qPrintable(output));
        const auto paths = [this] {
            QStringList list;
            for (const auto &request : m_server.requests())
                list.append(request.method + ' ' + request.path);
            return list;
        };
        QVERIFY2(paths().contains(QStringLiteral("GET /api/libraries/lib-audiobooks/search")), qPrintable(paths().join(", ")));
        QVERIFY2(!paths().contains(QStringLiteral("GET /api/libraries/lib-podcasts/search")), "podcast libraries are not searched");
        QVERIFY(paths().contains(QStringLiteral("GET /api/items/book-lantern-keeper")));
        QVERIFY(paths().contains(QStringLiteral("POST /api/items/book-lantern-keeper/play")));
        // It really plays: the published position moves past the first seconds.
        QTRY_VERIFY_WITH_TIMEOUT(publishedPosition(app.processId()) >= 1.5, 15000);
        QVERIFY(loads(app.processId(), "libhearthlark-audio.so"));
        QTRY_COMPARE(screenSaver.callsFrom(appOnTheBus), QStringList{"inhibit 1"});

        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(runUntilFinished(app, 15000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QTRY_VERIFY(!appOwnsTheName());
        // Quitting gave the machine back its idle settings.
        QTRY_COMPARE(screenSaver.callsFrom(appOnTheBus), (QStringList{"inhibit 1", "release 1"}));
        // Quitting closed the listening session on the server before the process ended.
        bool closed = false;
        for (const auto &path : paths())
            closed = closed || (path.startsWith(QStringLiteral("POST /api/session/")) && path.endsWith(QStringLiteral("/close")));
        QVERIFY2(closed, qPrintable(paths().join(", ")));
    }

    void logIsQuietUnlessAskedFor_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QStringList>("infoCategories");
        QTest::newRow("by default") << "" << QStringList();
        QTest::newRow("audio engine info") << "io.qvb.hearthlark.AudioEngine.info=true"
                                           << QStringList{"io.qvb.hearthlark.AudioEngine"};
    }
    void logIsQuietUnlessAskedFor()
    {
        // A play and a quit, with each log line's level and category in front of it.
        QFETCH(QString, rules);
        QFETCH(QStringList, infoCategories);
        QProcessEnvironment logging;
        logging.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type} %{category}: %{message}"));
        logging.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        QProcess app;
        QVERIFY(startApp(app, logging));
        const Run played = runProgram({QStringLiteral("--play-media"), QStringLiteral("lantern")});
        QVERIFY2(played.exitCode == 0, qPrintable(played.err));
        QTRY_VERIFY_WITH_TIMEOUT(publishedPosition(app.processId()) >= 1.0, 15000);
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(runUntilFinished(app, 15000));
        QTRY_VERIFY(!appOwnsTheName());

        const QString log = QString::fromUtf8(app.readAllStandardError());
        QSet<QString> shown;
        for (const QString &line : log.split(u'\n')) {
            if (line.startsWith(QLatin1String("info ")))
                shown.insert(line.section(u' ', 1, 1).chopped(1));
        }
        QCOMPARE(QStringList(shown.begin(), shown.end()), infoCategories);
        if (!infoCategories.isEmpty())
            QVERIFY2(log.contains(QLatin1String("info io.qvb.hearthlark.AudioEngine: mpv ")), qPrintable(log));
        QVERIFY(!log.contains(QString::fromLatin1(Demo::DemoLibrary::token)));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("version") << QStringList{"--version"} << 0 << "hearthlark 0.1.0 (build " << "";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--play-media NAME" << "";
        QTest::newRow("help before a name") << QStringList{"--help", "--play-media", "x"} << 0 << "Usage: hearthlark"
                                           << "";
        QTest::newRow("short version") << QStringList{"-v"} << 0 << "hearthlark 0.1.0 (build " << "";
        QTest::newRow("short help") << QStringList{"-h"} << 0 << "--play-media NAME" << "";
        QTest::newRow("play-media without a name") << QStringList{"--play-media"} << 64 << "" << "Usage: hearthlark";
        // Bad usage, not a server to blame: nothing is asked of the bus (no app runs here, which
        // would otherwise answer "not running").
        QTest::newRow("play-media with an empty name") << QStringList{"--play-media", ""} << 64 << ""
                                                       << "needs a name";
        QTest::newRow("play-media with a blank name") << QStringList{"--play-media=  "} << 64 << "" << "needs a name";
        QTest::newRow("play-media without an app") << QStringList{"--play-media=dune"} << 2 << "" << "not running";
        // Qt's own window options are accepted beside it.
        QTest::newRow("play-media after a window option") << QStringList{"-qwindowtitle", "x", "--play-media=dune"} << 2
                                                          << "" << "not running";
        // Options it does not know never reach the window.
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 64 << "" << "Unknown option 'frobnicate'";
        QTest::newRow("unknown short option") << QStringList{"-x"} << 64 << "" << "Unknown option 'x'";
        QTest::newRow("stray argument") << QStringList{"lantern"} << 64 << "" << "Usage: hearthlark";
    }

    void commandLine()
    {
        // Each prints and ends without a window.
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QVERIFY(!appOwnsTheName());
        const Run run = runProgram(args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.out.contains(out), qPrintable(run.out));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QVERIFY2(!run.out.contains(QStringLiteral("first frame")), qPrintable(run.out));
        QVERIFY(!appOwnsTheName());
    }

    void oneAppPerSession()
    {
        QProcess app;
        QVERIFY(startApp(app));
        auto *bus = QDBusConnection::sessionBus().interface();
        const QString owner = bus->serviceOwner(QString::fromLatin1(App::PlayMediaBus::serviceName));

        // The running app answers the desktop's activation on its name.
        auto activate = QDBusMessage::createMethodCall(QString::fromLatin1(App::PlayMediaBus::serviceName),
                                                       QString::fromLatin1(App::AppActivation::objectPath),
                                                       QString::fromLatin1(App::AppActivation::interfaceName),
                                                       QStringLiteral("Activate"));
        activate << QVariantMap();
        const QDBusMessage answer = QDBusConnection::sessionBus().call(activate, QDBus::Block, 10000);
        QVERIFY2(answer.type() == QDBusMessage::ReplyMessage, qPrintable(answer.errorMessage()));

        // A second launch brings the first to the front and ends without a window of its own.
        const Run second = runProgram({});
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(!second.out.contains(QStringLiteral("first frame")), qPrintable(second.out));
        QCOMPARE(app.state(), QProcess::Running);
        QCOMPARE(bus->serviceOwner(QString::fromLatin1(App::PlayMediaBus::serviceName)).value(), owner);

        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(runUntilFinished(app, 15000));
        QCOMPARE(app.exitCode(), 0);
        QTRY_VERIFY(!appOwnsTheName());
    }

    void secondLaunchAsksTheNamesHolder_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("it answers") << true << 0;
        // Rather than a second app on the same store.
        QTest::newRow("it does not answer") << false << 1;
    }

    void secondLaunchAsksTheNamesHolder()
    {
        // This process holds the app's name, as a first app would.
        QFETCH(bool, answers);
        QFETCH(int, exitCode);
        auto bus = QDBusConnection::sessionBus();
        App::AppActivation activation;
        QSignalSpy asked(&activation, &App::AppActivation::activationRequested);
        if (answers)
            QVERIFY(activation.exportOn(bus));
        QVERIFY(bus.registerService(QString::fromLatin1(App::PlayMediaBus::serviceName)));

        const Run second = runProgram({});
        bus.unregisterService(QString::fromLatin1(App::PlayMediaBus::serviceName));
        QCOMPARE(second.exitCode, exitCode);
        QCOMPARE(asked.count(), answers ? 1 : 0);
        QVERIFY2(!second.out.contains(QStringLiteral("first frame")), qPrintable(second.out));
        if (!answers)
            QVERIFY2(second.err.contains(QStringLiteral("does not answer")), qPrintable(second.err));
    }
};

QTEST_GUILESS_MAIN(AppProcessTest)
#include "tst_appprocess.moc"
