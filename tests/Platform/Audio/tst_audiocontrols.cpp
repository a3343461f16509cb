// The audio session stand-in and the remote command dispatch, without a bus.

#include "Platform/AudioSession.h"
#include "Platform/NotificationCenter.h"
#include "Platform/RemoteCommandCenter.h"

#include <QTest>

using Platform::AudioSession;
using Platform::RemoteCommand;
using Platform::RemoteCommandStatus;

// Checks the shared audio session and a remote command in one process, with no outside tool.
// Session calls are judged by their return value and by the state read back afterwards;
// interruptions are posted through the session and caught by an observer on the default
// notification center, with a data table supplying type and options. The session is shared by the
// tests, so the first one switches simulated failures off again and leaves it inactive. Dispatch
// runs on a local command, where the handlers' answers and the order of their calls are checked.
class TestAudioControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sessionCallsAndSimulatedFailures();
    void interruptionsArriveWithTypedUserInfo_data();
    void interruptionsArriveWithTypedUserInfo();
    void commandDispatch();
};

void TestAudioControls::sessionCallsAndSimulatedFailures()
{
    auto &session = AudioSession::shared();
    QVERIFY(session.setCategory(AudioSession::Category::playback, AudioSession::Mode::defaultMode));
    QCOMPARE(session.category(), AudioSession::Category::playback);
    QVERIFY(session.setActive(true));
    QVERIFY(session.isActive());
    // Each refused call below asks for something other than the current state, so a change that
    // was applied in spite of the false answer would show in the two checks that follow.
    session.simulateFailures(true);
    QVERIFY(!session.setActive(false));
    QVERIFY(!session.setCategory(AudioSession::Category::ambient, AudioSession::Mode::spokenAudio));
    QVERIFY(session.isActive());
    QCOMPARE(session.category(), AudioSession::Category::playback);
    session.simulateFailures(false);
    QVERIFY(session.setActive(false));
    QVERIFY(!session.isActive());
}

void TestAudioControls::interruptionsArriveWithTypedUserInfo_data()
{
    QTest::addColumn<AudioSession::InterruptionType>("type");
    QTest::addColumn<std::optional<quint64>>("options");
    // An empty optional means the options key must be missing altogether, not present with the
    // value 0.
    QTest::newRow("began") << AudioSession::InterruptionType::began << std::optional<quint64>();
    QTest::newRow("ended, resume") << AudioSession::InterruptionType::ended
                                   << std::optional<quint64>(AudioSession::interruptionOptionShouldResume);
    QTest::newRow("ended, no options") << AudioSession::InterruptionType::ended << std::optional<quint64>();
}

void TestAudioControls::interruptionsArriveWithTypedUserInfo()
{
    QFETCH(AudioSession::InterruptionType, type);
    QFETCH(std::optional<quint64>, options);
    // The handler captures a local list by reference, so its registration is tied to a context
    // that lives no longer than this call. Every data row registers anew.
    QObject context;
    QList<Platform::Notification> received;
    Platform::NotificationCenter::defaultCenter().addObserver(AudioSession::interruptionNotification, std::nullopt, &context,
                                                              [&](const Platform::Notification &n) { received.append(n); });
    AudioSession::shared().postInterruption(type, options);
    // Delivered before the post returns, as a posting-thread observer expects.
    QCOMPARE(received.size(), 1);
    const QVariantMap info = received.first().userInfo;
    // The type id is checked apart from the value because toULongLong() also converts an int or a
    // numeric string and would hide a wrong type.
    QCOMPARE(info.value(AudioSession::interruptionTypeKey).typeId(), QMetaType::ULongLong);
    QCOMPARE(info.value(AudioSession::interruptionTypeKey).toULongLong(), quint64(type));
    QCOMPARE(info.contains(AudioSession::interruptionOptionKey), options.has_value());
    if (options) {
        QCOMPARE(info.value(AudioSession::interruptionOptionKey).typeId(), QMetaType::ULongLong);
        QCOMPARE(info.value(AudioSession::interruptionOptionKey).toULongLong(), *options);
    }
}

void TestAudioControls::commandDispatch()
{
    RemoteCommand command;
    // Without targets nobody can handle the event, and the answer is a failure.
    QCOMPARE(command.dispatch(Platform::RemoteCommandEvent{}), RemoteCommandStatus::commandFailed);

    QStringList calls;
    // Held by pointer so that this context can be destroyed halfway through, while the other one
    // stays.
    auto first = std::make_unique<QObject>();
    QObject second;
    command.addTarget(first.get(), [&](const Platform::RemoteCommandEventVariant &event) {
        calls << QStringLiteral("first");
        // Success depends on the event type: a plain event fails here and a skip event succeeds,
        // while the second handler accepts both.
        return std::holds_alternative<Platform::SkipIntervalCommandEvent>(event) ? RemoteCommandStatus::success
                                                                                 : RemoteCommandStatus::commandFailed;
    });
    command.addTarget(&second, [&](const Platform::RemoteCommandEventVariant &) {
        calls << QStringLiteral("second");
        return RemoteCommandStatus::success;
    });
    QVERIFY(command.hasTargets());
    // Every handler runs; the first failure is the answer.
    QCOMPARE(command.dispatch(Platform::RemoteCommandEvent{}), RemoteCommandStatus::commandFailed);
    QCOMPARE(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(command.dispatch(Platform::SkipIntervalCommandEvent{30}), RemoteCommandStatus::success);

    // A handler goes with its context.
    calls.clear();
    // The same plain event that failed above must now succeed, since the handler that refused it
    // is gone.
    first.reset();
    QCOMPARE(command.dispatch(Platform::RemoteCommandEvent{}), RemoteCommandStatus::success);
    QCOMPARE(calls, QStringList{QStringLiteral("second")});

    // Rates are handed in unsorted and read back ascending: 2, 0.5, 1 becomes 0.5, 1, 2.
    command.setSupportedPlaybackRates({2, 0.5f, 1});
    QCOMPARE(command.supportedPlaybackRates(), (QList<float>{0.5f, 1, 2}));
}

QTEST_GUILESS_MAIN(TestAudioControls)
#include "tst_audiocontrols.moc"
