/*
 * Checks which top-level step is shown and what may change it. RootFlow holds one step and moves
 * on a sign-in, on the result of the import and on the offline entry of the library-changed
 * notification. SessionImport runs a synchronisation coroutine and reports through finished, which
 * one test connects to RootFlow as a pair. Gate takes the place of the synchronisation, so that a
 * test decides when it ends and with what result.
 */
#include "App/Shell/LibrarySwitcher.h"
#include "App/Shell/RootFlow.h"
#include "App/Shell/SessionImport.h"
#include "Platform/NotificationCenter.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using App::RootFlow;
using App::SessionImport;
using Step = RootFlow::Step;

namespace {

// A synchronisation that finishes when the test says so.
class Gate : public QObject {
    Q_OBJECT
public:
    // The result must be stored before the signal, since the signal resumes the coroutine that
    // reads it. An opening with no coroutine waiting is not remembered, so call this after the
    // import has started.
    void open(bool result)
    {
        m_result = result;
        Q_EMIT opened();
    }
    // Counts the call first and then suspends until opened is emitted. The count is therefore
    // visible as soon as start() returns, while the result is still pending.
    QCoro::Task<bool> synchronise()
    {
        ++calls;
        co_await qCoro(this, &Gate::opened);
        co_return m_result;
    }
    int calls = 0;

Q_SIGNALS:
    void opened();

private:
    bool m_result = false;
};

// The name is written out as text, so these tests reach RootFlow only if it listens for exactly
// this name.
void postLibraryChanged(const QVariantMap &userInfo)
{
    Platform::NotificationCenter::defaultCenter().post(QStringLiteral("io.qvb.library.changed"), std::nullopt, userInfo);
}

} // namespace

class RootFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Neither start leads straight to the library: that step is reached through an import that
    // succeeded.
    void initialStep()
    {
        QCOMPARE(RootFlow::initialStep(false), Step::login);
        QCOMPARE(RootFlow::initialStep(true), Step::sessionImport);
    }

    void forwardSteps()
    {
        RootFlow flow(Step::login);
        QCOMPARE(flow.stepName(), QStringLiteral("login"));
        flow.signedIn();
        QCOMPARE(flow.step(), Step::sessionImport);
        flow.importFinished(true);
        QCOMPARE(flow.step(), Step::library);
        QCOMPARE(flow.stepName(), QStringLiteral("library"));

        // A second flow is needed because the first has already left the import step.
        RootFlow failing(Step::sessionImport);
        failing.importFinished(false);
        QCOMPARE(failing.step(), Step::offline);
    }

    void libraryChangedNotification_data()
    {
        QTest::addColumn<Step>("from");
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::addColumn<Step>("to");

        QTest::newRow("offline from login") << Step::login << QVariantMap{{"offline", true}} << Step::offline;
        QTest::newRow("offline from library") << Step::library << QVariantMap{{"offline", true}} << Step::offline;
        // Going online leads to the import and not directly to the library, even from the login
        // step.
        QTest::newRow("online from offline") << Step::offline << QVariantMap{{"offline", false}} << Step::sessionImport;
        QTest::newRow("online from login") << Step::login << QVariantMap{{"offline", false}} << Step::sessionImport;
        QTest::newRow("library id only") << Step::library << QVariantMap{{"libraryId", "lib-2"}} << Step::library;
        // QVariant would convert both the text "true" and the number 1 to true. These two rows
        // hold the rule that only a real bool counts.
        QTest::newRow("offline as text") << Step::library << QVariantMap{{"offline", "true"}} << Step::library;
        QTest::newRow("offline as number") << Step::library << QVariantMap{{"offline", 1}} << Step::library;
        QTest::newRow("no user info") << Step::sessionImport << QVariantMap{} << Step::sessionImport;
        // The offline entry takes effect even when a library id stands beside it.
        QTest::newRow("both entries") << Step::library << QVariantMap{{"libraryId", "lib-2"}, {"offline", true}}
                                      << Step::offline;
    }

    void libraryChangedNotification()
    {
        QFETCH(Step, from);
        QFETCH(QVariantMap, userInfo);
        QFETCH(Step, to);
        RootFlow flow(from);
        QSignalSpy changed(&flow, &RootFlow::stepChanged);
        postLibraryChanged(userInfo);
        QCOMPARE(flow.step(), to);
        // The signal follows a real change only: rows whose step stays the same expect 0, the
        // others exactly 1.
        QCOMPARE(changed.size(), from == to ? 0 : 1);
    }

    // Starts out offline, so enabling it again must stay silent, while disabling it still moves on
    // to the import.
    void sameStepChangesNothing()
    {
        RootFlow flow(Step::offline);
        QSignalSpy changed(&flow, &RootFlow::stepChanged);
        App::LibrarySwitcher::enableOffline();
        QCOMPARE(changed.size(), 0);
        App::LibrarySwitcher::disableOffline();
        QCOMPARE(flow.step(), Step::sessionImport);
    }

    void importReportsItsResult_data()
    {
        QTest::addColumn<bool>("result");
        QTest::newRow("synchronised") << true;
        QTest::newRow("failed") << false;
    }

    void importReportsItsResult()
    {
        QFETCH(bool, result);
        // Declared before the import, whose lambda refers to it, so that it is destroyed after it.
        Gate gate;
        SessionImport import([&] { return gate.synchronise(); });
        QSignalSpy finished(&import, &SessionImport::finished);
        import.start();
        import.start(); // a second appearance does not start a second import
        QVERIFY(import.running());
        // Both calls to start() have returned by now, so a second import would show as 2.
        QCOMPARE(gate.calls, 1);
        gate.open(result);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), result);
        QVERIFY(!import.running());
    }

    // This coroutine never suspends and is done within start(). The signal must still wait for the
    // event loop, or a listener would be called before start() had returned.
    void importThatNeverWaitsReportsAfterStart()
    {
        SessionImport import([]() -> QCoro::Task<bool> { co_return true; });
        QSignalSpy finished(&import, &SessionImport::finished);
        import.start();
        QCOMPARE(finished.size(), 0); // not while the step view is still being built
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
    }

    void offlineButtonEndsTheImportForGood()
    {
        Gate gate;
        RootFlow flow(Step::sessionImport);
        SessionImport import([&] { return gate.synchronise(); });
        // Wired so that the result of the import moves the root, which makes a late success
        // visible as a wrong step.
        connect(&import, &SessionImport::finished, &flow, &RootFlow::importFinished);
        QSignalSpy finished(&import, &SessionImport::finished);
        import.start();

        import.enableOffline();
        QCOMPARE(finished.size(), 1); // at once, without waiting for the import
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(flow.step(), Step::offline);

        // The import still completes, successfully: it must not pull the root into the library.
        gate.open(true);
        // Gives the resumed import time to complete. Without the wait the checks below would pass
        // before a late signal could arrive.
        QTest::qWait(20);
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(flow.step(), Step::offline);
    }

    void importOutlivedByItsView()
    {
        Gate gate;
        // The context object of the connections. It outlives the deleted import, so a missing
        // signal is not explained by a missing receiver.
        QObject receiver;
        int finishedCount = 0;
        const auto count = [&](SessionImport *import) {
            QObject::connect(import, &SessionImport::finished, &receiver, [&](bool) { ++finishedCount; });
        };
        // On the heap, so that it can be deleted while its coroutine is still suspended at the
        // gate.
        auto *import = new SessionImport([&] { return gate.synchronise(); });
        count(import);
        import->start();
        QCOMPARE(gate.calls, 1);
        delete import;
        gate.open(true); // resumes into a destroyed view: nothing may happen
        QCoreApplication::processEvents();
        QCOMPARE(finishedCount, 0);

        // The same import left alive does finish.
        SessionImport alive([&] { return gate.synchronise(); });
        // Uses the same counter and gate as the deleted import. Reaching 1 shows that the counting
        // works and that the 0 above was no accident.
        count(&alive);
        alive.start();
        gate.open(true);
        QTRY_COMPARE(finishedCount, 1);
    }
};

QTEST_GUILESS_MAIN(RootFlowTest)
#include "tst_rootflow.moc"
