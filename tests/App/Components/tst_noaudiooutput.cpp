// A machine on which no audio output can be opened (mpv falls back to its null output): playback
// pauses at its position, the user is told through the item actions' messages (the toast), and
// the server's position does not advance. The test's own process, so that its player opens ALSA
// with a configuration that names no device.

#include "App/Components/ItemActions.h"
#include "Playback/AudioPlayer.h"
#include "Playback/PlaybackFixture.h"
#include "Playback/StartPlayback.h"
#include "Platform/Localization.h"

#include <QSignalSpy>
#include <QtTest>

using PlaybackTest::Track;
using TestSupport::FakeResponse;

class TestNoAudioOutput : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    TestSupport::FakeServer m_server;

    QList<Track> tracks() const
    {
        return {{0, 0, 3, m_dir.filePath(QStringLiteral("a.wav"))}, {1, 3, 3, m_dir.filePath(QStringLiteral("b.wav"))}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Platform::Localization::install(*QCoreApplication::instance());
        // ALSA without a configuration opens nothing, whatever the machine has.
        QFile empty(m_dir.filePath(QStringLiteral("alsa.conf")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(empty.fileName()));
        Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("alsa"));
        QVERIFY(PlaybackTest::makeTone(m_dir.filePath(QStringLiteral("a.wav")), 3, 300));
        QVERIFY(PlaybackTest::makeTone(m_dir.filePath(QStringLiteral("b.wav")), 3, 500));
        QVERIFY(m_server.listen());
        PlaybackTest::signIn(m_server);
    }

    void pausesWhereItWasAndSaysSo()
    {
        auto &player = AudioPlayer::shared();
        TestSupport::FakeProgressServer server(m_server);
        const QString id = QStringLiteral("book-n");
        PlaybackTest::serveSessions(server, m_server, {id}, tracks());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        server.setProgress({{}, id, std::nullopt, 6, 2, 2.0 / 6, false, now - 60'000, now - 120'000});
        QSignalSpy told(&App::ItemActions::shared(), &App::ItemActions::failed);

        TestSupport::waitFor(startPlaybackTask(PlaybackTest::audiobook(id, QStringLiteral("Quiet"), std::nullopt, std::nullopt, 6)));
        QTRY_COMPARE(player.playbackErrorKey(), QStringLiteral("player.error.output"));
        QVERIFY(player.item());
        QVERIFY(!player.playingState());
        const double at = player.getCurrentTime();
        QVERIFY2(std::abs(at - 2) < 0.3, qPrintable(QString::number(at)));
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.first().first().toString(), qtTrId("player.error.output"));

        // Nothing plays on, here or on the server.
        QTest::qWait(1200);
        QCOMPARE(player.getCurrentTime(), at);
        QVERIFY(!player.playingState());
        QTRY_VERIFY(server.progress(id)->lastUpdate > now - 60'000);
        QVERIFY2(server.progress(id)->currentTime <= at, qPrintable(QString::number(server.progress(id)->currentTime)));

        // Play tries the output again: still none, and said again.
        player.resume();
        QTRY_COMPARE(told.size(), 2);
        QVERIFY(!player.playingState());
        QCOMPARE(player.getCurrentTime(), at);
        QTest::qWait(300);
        QVERIFY(server.progress(id)->currentTime <= at);
        player.stopPlayback();
        QTRY_COMPARE(PlaybackReporter::closingsInFlight(), 0);
    }
};

QTEST_GUILESS_MAIN(TestNoAudioOutput)
#include "tst_noaudiooutput.moc"
