// What survives the end of the process: a player process ended by SIGTERM keeps its position on
// the device and tells the server within a bounded wait; one killed outright keeps what its last
// report wrote.

#include "PlaybackFixture.h"

#include "Offline/OfflineManager.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>

using ProgressType = OfflineProgress::ProgressType;
using TestSupport::FakeResponse;


class TestPlaybackQuit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void terminationKeepsThePosition_data();
    void terminationKeepsThePosition();
    void killKeepsTheLastReport();

private:
    // Starts the probe and waits for its line; the position it printed.
    double startProbe(QProcess &probe, const QString &itemId, double seconds, bool pause);
    // Serves an item of two tracks under its own id and session ("sess-" + id).
    void serve(const QString &itemId);

    QTemporaryDir m_dir;
    TestSupport::FakeServer m_server;
};

void TestPlaybackQuit::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (int i = 0; i < 2; ++i)
        QVERIFY(PlaybackTest::makeTone(m_dir.filePath(QStringLiteral("z%1.wav").arg(i)), 5, 400 + 100 * i));
    QVERIFY(m_server.listen());
}

void TestPlaybackQuit::serve(const QString &itemId)
{
    QList<PlaybackTest::Track> tracks;
    for (int i = 0; i < 2; ++i)
        tracks.append({i, 5.0 * i, 5, m_dir.filePath(QStringLiteral("z%1.wav").arg(i))});
    PlaybackTest::serveItem(m_server, itemId, std::nullopt, QStringLiteral("sess-") + itemId, tracks, {}, 0);
}

double TestPlaybackQuit::startProbe(QProcess &probe, const QString &itemId, double seconds, bool pause)
{
    QStringList args{QCoreApplication::applicationName(), m_server.url().toString(), PlaybackTest::token, itemId, QString::number(seconds)};
    if (pause)
        args.append(QStringLiteral("pause"));
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(PLAYBACK_QUIT_PROBE), args);
    QElapsedTimer timer;
    timer.start();
    while (!probe.canReadLine() && timer.elapsed() < 20000 && probe.state() != QProcess::NotRunning)
        QTest::qWait(10);
    const QByteArray line = probe.readLine().trimmed();
    return QString::fromUtf8(line).section(QLatin1Char(' '), 1).toDouble();
}

void TestPlaybackQuit::terminationKeepsThePosition_data()
{
    QTest::addColumn<bool>("serverAnswers");
    QTest::addColumn<QString>("itemId");
    QTest::newRow("server answers the close") << true << QStringLiteral("book-z1");
    QTest::newRow("server never answers") << false << QStringLiteral("book-z2");
}

void TestPlaybackQuit::terminationKeepsThePosition()
{
    QFETCH(bool, serverAnswers);
    QFETCH(QString, itemId);
    serve(itemId);
    const QString close = QStringLiteral("/api/session/sess-") + itemId + QStringLiteral("/close");
    m_server.route("POST", close, serverAnswers ? FakeResponse::text("OK") : FakeResponse::stall());
    QProcess probe;
    const double position = startProbe(probe, itemId, 1.5, false);
    QVERIFY(position >= 1.5);

    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(probe.processId()), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(probe.state() == QProcess::NotRunning, 10000);
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    // A bounded wait: a few seconds at most, even for a server that never answers.
    QVERIFY2(quitting.elapsed() < 5000, qPrintable(QString::number(quitting.elapsed())));

    const auto closes = PlaybackTest::requestsTo(m_server, "POST", close);
    QCOMPARE(closes.size(), 1);
    const double closed = PlaybackTest::body(closes.first()).value(QStringLiteral("currentTime")).toDouble();
    // (mpv's position may step back by a few milliseconds now and then.)
    QVERIFY2(closed >= position - 0.1 && closed < position + 1.5, qPrintable(QString::number(closed)));

    // The probe is gone: the store is ours to read now.
    const auto record = OfflineManager::shared().progressEntityForItem(itemId);
    QVERIFY(record);
    QCOMPARE(record->currentTime(), closed);
    QCOMPARE(record->progressType(), serverAnswers ? ProgressType::localSynced : ProgressType::localCached);
    m_server.dropAllConnections();
}

void TestPlaybackQuit::killKeepsTheLastReport()
{
    const QString itemId = QStringLiteral("book-z3");
    serve(itemId);
    QProcess probe;
    const double paused = startProbe(probe, itemId, 2.0, true);
    QVERIFY(paused >= 2.0);
    // The pause report has gone out; its answer reaches the probe's store right after.
    const auto pauseReported = [&] {
        for (const auto &sync : PlaybackTest::requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-book-z3/sync"))) {
            if (qAbs(PlaybackTest::body(sync).value(QStringLiteral("currentTime")).toDouble() - paused) < 0.01)
                return true;
        }
        return false;
    };
    QTRY_VERIFY(pauseReported());
    QTest::qWait(300);
    probe.kill();
    QVERIFY(probe.waitForFinished(5000));

    const auto record = OfflineManager::shared().progressEntityForItem(itemId);
    QVERIFY(record);
    QVERIFY2(qAbs(record->currentTime() - paused) < 0.01, qPrintable(QString::number(record->currentTime())));
    QCOMPARE(record->progressType(), ProgressType::localSynced);
    QCOMPARE(PlaybackTest::requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-book-z3/close")).size(), 0);
}

QTEST_GUILESS_MAIN(TestPlaybackQuit)
#include "tst_playback_quit.moc"
