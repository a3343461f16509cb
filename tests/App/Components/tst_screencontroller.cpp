// The base of the screens' controllers: what each sequence of load starts and answers shows, with
// loads whose answers the test hands out one by one, in any order.

#include "App/Components/FailureTexts.h"
#include "App/Components/ScreenController.h"
#include "App/Components/ItemActions.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/Localization.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using App::ScreenController;
using LoadState = ScreenController::LoadState;
using ErrorKind = ScreenController::ErrorKind;

namespace {

// One load's answer, held back until the test gives it.
class PendingAnswer : public QObject {
    Q_OBJECT
public:
    QStringList value;
    // When set, this wins over `value`: the fetch checks it first and throws it.
    std::optional<AudiobookshelfClientError> failure;
    bool taken = false;

    // Hands the answer to its load and waits until the load has taken it.
    void give()
    {
        // The load must already be waiting on `given`, because a signal is not kept for a later
        // listener. If nothing waits, `taken` stays false and the next line runs into its timeout.
        Q_EMIT given();
        // On a timeout this macro returns from `give()` only. The test is marked as failed, but
        // its function goes on with the next step.
        QTRY_VERIFY(taken);
        // `taken` is set before the fetch returns or throws, so at that moment it says nothing
        // about `apply()`. The extra pass delivers whatever is still queued before the caller
        // compares states.
        QCoreApplication::processEvents();
    }
Q_SIGNALS:
    void given();
};

// A screen whose load lists texts; every load waits for its answer.
class ListScreen : public App::ScreenLoad<QStringList> {
    Q_OBJECT
public:
    explicit ListScreen(Completion completion = Completion::LastToFinish) { setCompletion(completion); }
    using ScreenController::startOver;

    QStringList shown;
    // Counts every call of `apply()`, including those with an empty list, so a dropped answer
    // shows as a missing count.
    int applied = 0;
    // One entry per fetch in the order of the starts, so the index is the load's number. The
    // pointers are shared because a waiting load holds its answer too and may outlive the screen.
    std::vector<std::shared_ptr<PendingAnswer>> answers;

protected:
    // The answer is stored before the returned callable runs, so a test can reach it by index as
    // soon as the load has started.
    Fetch fetch() override
    {
        auto answer = std::make_shared<PendingAnswer>();
        answers.push_back(answer);
        // Captures the answer and not `this`, so the load can resume after the screen is
        // destroyed. The captures live in the closure rather than in the coroutine's own frame, so
        // whoever calls the fetch must keep it alive until the task has ended.
        return [answer]() -> QCoro::Task<QStringList> {
            co_await qCoro(answer.get(), &PendingAnswer::given);
            // Set ahead of the failure check, so that `give()` also stops waiting when the load
            // throws.
            answer->taken = true;
            if (answer->failure)
                throw *answer->failure;
            co_return answer->value;
        };
    }
    // The returned flag tells the base whether there is content: false for an empty list leads to
    // `Empty`, true to `Ready`. `shown` is written nowhere else, so it stays as it was when an
    // answer is dropped or a load fails.
    bool apply(QStringList &&result) override
    {
        shown = result;
        ++applied;
        return !shown.isEmpty();
    }
};

// A step of a case: start a load, or answer the load of that index.
struct Step {
    // `start` and `startOver` both begin a load and so both add an entry to `answers`; the
    // answering kinds use up an existing one. After start, start, startOver the loads are numbered
    // 0, 1 and 2.
    enum Kind { start, startOver, answer, fail, notFound, destroy } kind;
    // Index into `ListScreen::answers`, read only by the steps that answer a load.
    int load = 0;
    QStringList value = {};
};

} // namespace

// Lets the list of steps travel through a `QVariant`, which the test table's columns need. The
// macro has to stand at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(QList<Step>)

class ScreenControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without the translations `qtTrId` returns the bare id, and the toast check below would no
    // longer compare a text that contains the cause.
    void initTestCase() { Platform::Localization::install(*QCoreApplication::instance()); }

    // Each row gives the steps and what the screen must show after the last of them; nothing is
    // compared in between. `latestStarted` picks the completion rule, and `loading` is separate
    // from the state because a refresh over content loads while the state stays `Ready`.
    void sequences_data()
    {
        QTest::addColumn<bool>("latestStarted");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<LoadState>("state");
        QTest::addColumn<ErrorKind>("error");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("loading");

        const QStringList a{"a"};
        const QStringList b{"b"};
        QTest::newRow("no answer yet") << false << QList<Step>{{Step::start}}
                                       << LoadState::Loading << ErrorKind::None << QStringList() << true;
        QTest::newRow("success") << false << QList<Step>{{Step::start}, {Step::answer, 0, a}}
                                 << LoadState::Ready << ErrorKind::None << a << false;
        QTest::newRow("empty answer") << false << QList<Step>{{Step::start}, {Step::answer, 0, {}}}
                                      << LoadState::Empty << ErrorKind::None << QStringList() << false;
        QTest::newRow("failure before data") << false << QList<Step>{{Step::start}, {Step::fail, 0}}
                                             << LoadState::Failed << ErrorKind::Server << QStringList() << false;
        QTest::newRow("not found") << false << QList<Step>{{Step::start}, {Step::notFound, 0}}
                                   << LoadState::Failed << ErrorKind::NotFound << QStringList() << false;
        // The state returns to `Loading`, but the error kind of load 0 stays until an answer
        // replaces it. Compare the last row, where starting over clears it at once.
        QTest::newRow("retry after failure shows loading")
            << false << QList<Step>{{Step::start}, {Step::fail, 0}, {Step::start}}
            << LoadState::Loading << ErrorKind::Server << QStringList() << true;
        QTest::newRow("retry after failure succeeds")
            << false << QList<Step>{{Step::start}, {Step::fail, 0}, {Step::start}, {Step::answer, 1, a}}
            << LoadState::Ready << ErrorKind::None << a << false;
        // Load 0 brought "a", so the failure of load 1 changes only the error kind: the state
        // stays `Ready` and the list stays in place.
        QTest::newRow("failure after data keeps the data")
            << false << QList<Step>{{Step::start}, {Step::answer, 0, a}, {Step::start}, {Step::fail, 1}}
            << LoadState::Ready << ErrorKind::Server << a << false;
        QTest::newRow("refresh keeps the content while it loads")
            << false << QList<Step>{{Step::start}, {Step::answer, 0, a}, {Step::start}}
            << LoadState::Ready << ErrorKind::None << a << true;
        // An empty answer leaves no content worth keeping, so here a failure replaces the state,
        // unlike after "a".
        QTest::newRow("failure after an empty answer shows the failure")
            << false << QList<Step>{{Step::start}, {Step::answer, 0, {}}, {Step::start}, {Step::fail, 1}}
            << LoadState::Failed << ErrorKind::Server << QStringList() << false;
        // Load 1 answers first with "b", then load 0 with "a". Both are applied in the order of
        // their arrival, so the older load's "a" remains.
        QTest::newRow("overlapping loads: the last to finish wins")
            << false << QList<Step>{{Step::start}, {Step::start}, {Step::answer, 1, b}, {Step::answer, 0, a}}
            << LoadState::Ready << ErrorKind::None << a << false;
        QTest::newRow("overlapping loads: still loading while one runs")
            << false << QList<Step>{{Step::start}, {Step::start}, {Step::answer, 1, b}}
            << LoadState::Ready << ErrorKind::None << b << true;
        // The same steps as under the other rule, but load 0 was overtaken by load 1, so its late
        // "a" is not applied and "b" remains.
        QTest::newRow("overlapping loads, latest started: an overtaken answer is dropped")
            << true << QList<Step>{{Step::start}, {Step::start}, {Step::answer, 1, b}, {Step::answer, 0, a}}
            << LoadState::Ready << ErrorKind::None << b << false;
        // Load 1 is still out, so the failure of load 0 must neither set an error nor end the
        // loading.
        QTest::newRow("overlapping loads, latest started: an overtaken failure is dropped")
            << true << QList<Step>{{Step::start}, {Step::start}, {Step::fail, 0}}
            << LoadState::Loading << ErrorKind::None << QStringList() << true;
        // Starting over begins load 2 and disowns load 1, even under the last-to-finish rule.
        // `shown` still holds "a" because `apply()` was not called again, although the state is
        // already back at `Loading`.
        QTest::newRow("started over: loading again, the earlier answer is dropped")
            << false << QList<Step>{{Step::start}, {Step::answer, 0, a}, {Step::start}, {Step::startOver}, {Step::answer, 1, b}}
            << LoadState::Loading << ErrorKind::None << a << true;
        QTest::newRow("started over: an earlier failure is dropped as well")
            << false << QList<Step>{{Step::start}, {Step::startOver}, {Step::fail, 0}}
            << LoadState::Loading << ErrorKind::None << QStringList() << true;
        // Load 2 is answered before the disowned load 1, which shows that an old answer is dropped
        // even when it comes last.
        QTest::newRow("started over: the new answer is shown")
            << false << QList<Step>{{Step::start}, {Step::answer, 0, a}, {Step::start}, {Step::startOver},
                                    {Step::answer, 2, b}, {Step::answer, 1, a}}
            << LoadState::Ready << ErrorKind::None << b << false;
        QTest::newRow("started over after a failure")
            << false << QList<Step>{{Step::start}, {Step::fail, 0}, {Step::startOver}}
            << LoadState::Loading << ErrorKind::None << QStringList() << true;
    }

    void sequences()
    {
        QFETCH(bool, latestStarted);
        QFETCH(QList<Step>, steps);
        QFETCH(LoadState, state);
        QFETCH(ErrorKind, error);
        QFETCH(QStringList, shown);
        QFETCH(bool, loading);

        ListScreen screen(latestStarted ? ListScreen::Completion::LatestStarted : ListScreen::Completion::LastToFinish);
        // A new screen counts as loading before its first load, so a page does not flash an empty
        // view.
        QCOMPARE(screen.loadState(), LoadState::Loading);
        for (const Step &step : steps) {
            if (step.kind == Step::start) {
                screen.reload();
                continue;
            }
            if (step.kind == Step::startOver) {
                screen.startOver();
                continue;
            }
            // `at()` throws on an index without a load, so a wrong number in a row ends the test
            // instead of reading past the list.
            PendingAnswer &answer = *screen.answers.at(step.load);
            // Value and failure must be in place before `give()`, since the load reads them as it
            // resumes.
            answer.value = step.value;
            if (step.kind == Step::fail)
                answer.failure = AudiobookshelfClientError::invalidResponse;
            if (step.kind == Step::notFound)
                answer.failure = AudiobookshelfClientError::missing;
            answer.give();
        }
        QCOMPARE(screen.loadState(), state);
        QCOMPARE(screen.errorKind(), error);
        QCOMPARE(screen.shown, shown);
        QCOMPARE(screen.loading(), loading);
    }

    // The page goes away while its load runs: the answer arrives and nothing is written.
    void controllerGoneDuringTheLoad()
    {
        auto screen = std::make_unique<ListScreen>();
        screen->reload();
        // The screen's own list of answers goes away with it, so the test needs its own share.
        // After the reset two owners are left, this one and the waiting fetch, which is why a
        // count of 1 at the end proves that the fetch is gone.
        std::shared_ptr<PendingAnswer> answer = screen->answers.front();
        screen.reset();
        answer->value = {QStringLiteral("late")};
        answer->give(); // resumes the load: it must find its controller gone
        QCOMPARE(answer.use_count(), 1L); // the load has ended and let go of its fetch
    }

    void signalsFollowTheState()
    {
        ListScreen screen;
        QSignalSpy state(&screen, &ScreenController::loadStateChanged);
        QSignalSpy loading(&screen, &ScreenController::loadingChanged);
        screen.reload();
        screen.reload();
        // Two loads are running, but the flag went from false to true only once; the second start
        // changes nothing visible.
        QCOMPARE(loading.size(), 1);
        screen.answers[0]->value = {QStringLiteral("a")};
        screen.answers[0]->give();
        // The first answer moves the state from `Loading` to `Ready`. The loading flag does not
        // change yet, because load 1 is still out.
        QCOMPARE(state.size(), 1);
        QCOMPARE(loading.size(), 1);
        screen.answers[1]->value = {QStringLiteral("a")};
        screen.answers[1]->give();
        // `Ready` again is no change, so there is no second state signal, while the end of the
        // last load switches the loading flag back and makes its count 2.
        QCOMPARE(state.size(), 1);
        QCOMPARE(loading.size(), 2);
        // Under the default rule both answers are written, even though the second one brings the
        // same list.
        QCOMPARE(screen.applied, 2);
    }

    // A refresh the user asked for that fails while the content stays says so in the toast, with
    // the cause; a load the screen started itself says nothing, and neither does a failure that
    // shows in place of the content (the error view says it).
    void failedRefreshIsAnnounced_data()
    {
        QTest::addColumn<bool>("content");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("announced");
        QTest::newRow("refresh over content fails") << true << true << true << true;
        QTest::newRow("refresh over content succeeds") << true << true << false << false;
        QTest::newRow("reload over content fails") << true << false << true << false;
        QTest::newRow("refresh without content fails") << false << true << true << false;
    }
    void failedRefreshIsAnnounced()
    {
        QFETCH(bool, content);
        QFETCH(bool, asked);
        QFETCH(bool, fails);
        QFETCH(bool, announced);
        ListScreen screen;
        screen.reload();
        screen.answers[0]->value = content ? QStringList{QStringLiteral("a")} : QStringList();
        screen.answers[0]->give();
        // `ItemActions` is shared by all rows, so the spy is made after the first load and counts
        // only what the second one announces.
        QSignalSpy toast(&App::ItemActions::shared(), &App::ItemActions::failed);
        asked ? screen.refresh() : screen.reload();
        // The second answer repeats the current content, so the rows differ in success or failure
        // and not in what is shown.
        screen.answers[1]->value = screen.shown;
        if (fails)
            screen.answers[1]->failure = AudiobookshelfClientError::invalidResponse;
        screen.answers[1]->give();
        QCOMPARE(toast.size(), announced ? 1 : 0);
        if (announced)
            QCOMPARE(toast.first().first().toString(),
                     qtTrId("toast.refresh.failed").arg(App::FailureTexts::causeText(ErrorKind::Server)));
        // Whether announced or not, a failed second load must not have emptied the list.
        QCOMPARE(screen.shown.isEmpty(), !content);
    }

    void errorKinds()
    {
        // Wraps each error by its static type, so one lambda takes the client's enum as well as
        // standard exceptions.
        const auto kindOf = [](auto error) { return ScreenController::errorKindOf(std::make_exception_ptr(error)); };
        QCOMPARE(kindOf(AudiobookshelfClientError::invalidResponse), ErrorKind::Server);
        // `missing` and `notFound` are separate client errors but lead to the same kind.
        QCOMPARE(kindOf(AudiobookshelfClientError::missing), ErrorKind::NotFound);
        QCOMPARE(kindOf(AudiobookshelfClientError::notFound), ErrorKind::NotFound);
        QCOMPARE(kindOf(AudiobookshelfClientError::unauthorized), ErrorKind::SignIn);
        QCOMPARE(kindOf(AudiobookshelfClientError::untrustedCertificate), ErrorKind::Certificate);
        // An exception that is not a client error falls through to `Other`.
        QCOMPARE(kindOf(std::runtime_error("anything")), ErrorKind::Other);
    }
};

QTEST_GUILESS_MAIN(ScreenControllerTest)
#include "tst_screencontroller.moc"
