/*
 * Runs a session import against a fake server and checks which step the root flow ends on. Each
 * test builds its own ImportStep, sets the answer to POST /api/authorize, starts the import, and
 * then reads both the finished signal and the root's step. A true result leads to the library, a
 * false one to offline. The route has to be in place before start(), because the synchronisation
 * asks for it.
 */
#include "App/Shell/RootFlow.h"
#include "App/Shell/SessionImport.h"

#include "Base/Client/ClientHarness.h"
#include "Offline/OfflineManager.h"

#include <QSignalSpy>
#include <QTest>

using App::RootFlow;
using App::SessionImport;
using Step = RootFlow::Step;
using TestSupport::FakeResponse;

namespace {

// The import step wired to the root as the window wires them, against the fake server.
struct ImportStep {
    // Members are built in this order and destroyed in reverse: client comes out of the harness,
    // and the spy needs import to exist.
    ClientHarness harness;
    AudiobookshelfClient &client = harness.make(QStringLiteral("a-token"));
    RootFlow root{Step::sessionImport};
    SessionImport import{[this] { return OfflineManager::shared().syncCachedProgress(client); }};
    QSignalSpy finished{&import, &SessionImport::finished};

    ImportStep() { QObject::connect(&import, &SessionImport::finished, &root, &RootFlow::importFinished); }
};

} // namespace

class SessionImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void leadsToTheLibrary()
    {
        ImportStep step;
        step.harness.server.route("POST", QStringLiteral("/api/authorize"), FakeResponse::fixture(QStringLiteral("authorize.json")));
        step.import.start();
        QTRY_COMPARE(step.finished.size(), 1);
        QCOMPARE(step.finished.at(0).at(0).toBool(), true);
        QCOMPARE(step.root.step(), Step::library);
        // The server's progress was imported.
        QVERIFY(!OfflineManager::shared().getProgressEntities().isEmpty());
    }

    void leadsOffline_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("refused token") << 401;
        // 0 is no HTTP status; leadsOffline() takes it as the cue to hang up without an answer.
        QTest::newRow("server gone") << 0;
    }

    void leadsOffline()
    {
        QFETCH(int, status);
        ImportStep step;
        if (status)
            step.harness.server.route("POST", QStringLiteral("/api/authorize"), FakeResponse::text("Unauthorized", status));
        else
            step.harness.server.route("POST", QStringLiteral("/api/authorize"), FakeResponse::hangUp());
        step.import.start();
        QTRY_COMPARE(step.finished.size(), 1);
        QCOMPARE(step.finished.at(0).at(0).toBool(), false);
        QCOMPARE(step.root.step(), Step::offline);
    }

    void offlineButtonWhileTheServerIsSlow()
    {
        ImportStep step;
        step.harness.server.route("POST", QStringLiteral("/api/authorize"),
                                  FakeResponse::fixture(QStringLiteral("authorize.json")).withDelay(std::chrono::milliseconds(150)));
        step.import.start();
        // Makes sure the request is under way, so that enableOffline() cuts in on a running
        // synchronisation.
        QVERIFY(step.harness.server.waitForRequests(1));
        step.import.enableOffline();
        QCOMPARE(step.root.step(), Step::offline);

        // The synchronisation still succeeds in the background; the root stays offline.
        QTest::qWait(400);
        // The 400 ms outlast the answer's 150 ms delay, so a second signal from the late success
        // would be counted here.
        QCOMPARE(step.finished.size(), 1);
        QCOMPARE(step.root.step(), Step::offline);
        QVERIFY(!step.import.running());
    }
};

QTEST_GUILESS_MAIN(SessionImportTest)
#include "tst_sessionimport.moc"
