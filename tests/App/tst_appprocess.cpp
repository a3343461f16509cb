// The real application as a person starts it: it comes up offscreen, answers play requests on the
// tests' private bus through its own services (API client, offline store), and quits cleanly on
// SIGTERM.

#include "App/VoiceAssistantService.h"
#include "DemoLibrary.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Support/FakeServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QProcess>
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
        QString::fromLatin1(App::VoiceAssistantService::serviceName));
}

} // namespace

class AppProcessTest : public QObject {
    Q_OBJECT

    TestSupport::FakeServer m_server;
    std::unique_ptr<Demo::DemoLibrary> m_library;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        Demo::DemoLibrary::Options options;
        options.makeMedia = false;
        m_library = std::make_unique<Demo::DemoLibrary>(m_server, options);
        QVERIFY(m_library->install());
        // Signed in as in an earlier run: the app shares this test's home and keyring.
        AudiobookshelfClient::shared().setServerUrl(m_server.url().toString());
        AudiobookshelfClient::shared().setToken(QString::fromLatin1(Demo::DemoLibrary::token));
    }

    void playRequestsAndTermination()
    {
        QVERIFY(!appOwnsTheName());
        QProcess app;
        app.setProgram(QStringLiteral(HEARTHLARK_BINARY));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start();
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(appOwnsTheName(), 15000);

        const auto playMedia = [](const QString &name, QString &output) {
            QProcess command;
            command.setProgram(QStringLiteral(HEARTHLARK_BINARY));
            command.setArguments({QStringLiteral("--play-media"), name});
            command.start();
            if (!command.waitForStarted() || !runUntilFinished(command, 30000))
                return -1;
            output = QString::fromUtf8(command.readAllStandardOutput() + command.readAllStandardError());
            return command.exitCode();
        };

        QString output;
        QCOMPARE(playMedia(QStringLiteral("nothing like it"), output), 1);
        QVERIFY2(output.contains(QStringLiteral("No audiobook matches")), qPrintable(output));

        // Found on the server through the app's own client; nothing plays yet in this build, so
        // the request is not answered with success.
        m_server.clearRequests();
        QCOMPARE(playMedia(QStringLiteral("lantern"), output), 1);
        QVERIFY2(output.contains(QStringLiteral("Could not play \"The Lantern Keeper\"")), qPrintable(output));
        QStringList paths;
        for (const auto &request : m_server.requests())
            paths.append(request.method + ' ' + request.path);
        QVERIFY2(paths.contains(QStringLiteral("GET /api/libraries/lib-audiobooks/search")), qPrintable(paths.join(", ")));
        QVERIFY2(!paths.contains(QStringLiteral("GET /api/libraries/lib-podcasts/search")), "podcast libraries are not searched");
        QVERIFY(paths.contains(QStringLiteral("GET /api/items/book-lantern-keeper")));

        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(runUntilFinished(app, 15000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QTRY_VERIFY(!appOwnsTheName());
    }
};

QTEST_GUILESS_MAIN(AppProcessTest)
#include "tst_appprocess.moc"
