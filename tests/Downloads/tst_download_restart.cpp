#include "DownloadTestSupport.h"

#include "Support/LogCapture.h"

#include <QProcess>
#include <QtTest>

using namespace DownloadTest;
using TestSupport::FakeResponse;
using namespace std::chrono_literals;

// Transfers that were running when the app ended are taken up by the next start, with the token
// of that run; records whose transfer the session no longer knows are settled.
class TestDownloadRestart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Both runs start from nothing, whatever an earlier run of this test left.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    void transfersPendingAtExitAreTakenUp()
    {
        ClientHarness harness;
        TestSupport::FakeServer &server = harness.server;
        serveLibrary(server);
        QByteArray bodies[2];
        for (int i = 0; i < 2; ++i) {
            bodies[i] = bodyFor(bookTrackPaths[i], 512 * 1024);
            server.route("GET", bookTrackPaths[i],
                         FakeResponse::status(200, bodies[i], "audio/mpeg")
                             .withHeader("ETag", "\"v1\"")
                             .withRanges()
                             .slowly(16 * 1024, 40ms));
        }

        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(DOWNLOAD_RESTART_PROBE),
                    {server.url().toString(), QStringLiteral("first-run-token")});
        QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 20000);
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(probe.readAllStandardOutput(), QByteArray("ready\n"));

        // The session's state names the transfers without their token.
        const QString sessionFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                      + QLatin1String("/io.qvb.hearthlark.background");
        const QByteArray state = contentOf(sessionFolder + QLatin1String("/state.json"));
        QVERIFY(state.contains("file/10969733"));
        QVERIFY(!state.contains("first-run-token"));

        // This run: the server answers at full speed and the client holds another token.
        for (int i = 0; i < 2; ++i)
            server.route("GET", bookTrackPaths[i],
                         FakeResponse::status(200, bodies[i], "audio/mpeg").withHeader("ETag", "\"v1\"").withRanges());
        server.clearRequests();
        TestSupport::LogCapture logs;
        harness.make(QStringLiteral("second-run-token"));
        DownloadManager::Options options;
        options.client = harness.client.get();
        QVERIFY(DownloadManager::configure(options));
        QCOMPARE(DownloadManager::shared().session().pendingTaskCount(), 2);

        QTRY_COMPARE_WITH_TIMEOUT(statusOf(bookId), int(OfflineStatus::downloaded), 10000);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(contentOf(trackPath(bookId, i + 1)), bodies[i]);
        bool continued = false;
        for (const auto &request : server.requests()) {
            QCOMPARE(request.queryValue(QStringLiteral("token")), std::optional<QString>(QStringLiteral("second-run-token")));
            continued = continued || request.header("Range").has_value();
        }
        QCOMPARE(server.requestCount(), 2);
        QVERIFY(continued);

        // Set aside before the end: put into place now.
        QTRY_COMPARE(statusOf(QStringLiteral("held-book")), int(OfflineStatus::downloaded));
        QCOMPARE(contentOf(trackPath(QStringLiteral("held-book"), 0, QStringLiteral("mp3"))), QByteArray("held body"));
        // Failed without being handled: the item is gone rather than working for ever.
        QCOMPARE(statusOf(QStringLiteral("lost-book")), int(OfflineStatus::none));
        QVERIFY_THROWS_EXCEPTION(OfflineManager::Error,
                                 (void)OfflineManager::shared().getOfflineAudiobook(QStringLiteral("lost-book")));
        QVERIFY(logs.contains(QStringLiteral("Error while downloading track lost-book_0")));
        // No file is left between the stages.
        QVERIFY(!QFile::exists(documentsPath() + QLatin1String("900001")));
        QVERIFY(!QFile::exists(documentsPath() + QLatin1String("900003")));
        QTRY_COMPARE(DownloadManager::shared().session().pendingTaskCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDownloadRestart)
#include "tst_download_restart.moc"
