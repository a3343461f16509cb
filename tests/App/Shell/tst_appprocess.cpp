// The real application as a person starts it: it comes up offscreen, answers play requests on the
// tests' private bus through its own services (API client, offline store, player), and quits
// cleanly on SIGTERM, closing the listening session first.

#include "App/Integration/VoiceAssistantService.h"
#include "DemoLibrary.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QProcess>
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
        QString::fromLatin1(App::VoiceAssistantService::serviceName));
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

        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(runUntilFinished(app, 15000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QTRY_VERIFY(!appOwnsTheName());
        // Quitting closed the listening session on the server before the process ended.
        bool closed = false;
        for (const auto &path : paths())
            closed = closed || (path.startsWith(QStringLiteral("POST /api/session/")) && path.endsWith(QStringLiteral("/close")));
        QVERIFY2(closed, qPrintable(paths().join(", ")));
    }
};

QTEST_GUILESS_MAIN(AppProcessTest)
#include "tst_appprocess.moc"
