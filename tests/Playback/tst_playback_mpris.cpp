// The player as the desktop sees it: the real playerctl and dbus-send against the MPRIS service
// of a playing item, on a session bus of the test's own.

#include "PlaybackFixture.h"

#include "Platform/MprisService.h"
#include "Playback/AudioPlayer.h"
#include "Playback/StartPlayback.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using TestSupport::FakeResponse;

namespace {

const QByteArray png = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// Restricts playerctl to this one player by putting the option ahead of the command. The arguments
// are taken by value, so the caller's list stays unchanged, and the optional result lets a test
// check that the tool run itself succeeded.
std::optional<QString> playerctl(QStringList args)
{
    args.prepend(QStringLiteral("--player=hearthlark"));
    return TestSupport::runTool(QStringLiteral("playerctl"), args);
}

} // namespace

class TestPlaybackMpris : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void desktopSeesAndControlsThePlayback();

private:
    // Both members live as long as the test object, so the track files and the server are still
    // there when cleanupTestCase stops the player.
    QTemporaryDir m_dir;
    TestSupport::FakeServer m_server;
};

void TestPlaybackMpris::initTestCase()
{
    // A failure here makes QTest skip the test function, so a missing bus shows up as such and not
    // as a series of playerctl timeouts.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(m_dir.isValid());
    auto &defaults = Platform::UserDefaults::standard();
    defaults.setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
    defaults.setBoolean(QStringLiteral("enableChapterTrack"), true);
    // The step that "next" takes further down: from 5 s it leads to 7 s, just past the chapter
    // border at 6 s.
    defaults.setInteger(QStringLiteral("skipForwardsInterval"), 2);
    QVERIFY(m_server.listen());
    PlaybackTest::signIn(m_server);
}

// The player is shared and outlives the test object, so it has to stop before the server and the
// directory it plays from are destroyed.
void TestPlaybackMpris::cleanupTestCase() { AudioPlayer::shared().stopPlayback(); }

void TestPlaybackMpris::desktopSeesAndControlsThePlayback()
{
    QList<PlaybackTest::Track> tracks;
    for (int i = 0; i < 3; ++i) {
        const QString file = m_dir.filePath(QStringLiteral("t%1.wav").arg(i));
        QVERIFY(PlaybackTest::makeTone(file, 4, 300 + 200 * i));
        tracks.append({i, 4.0 * i, 4, file});
    }
    const QList<PlaybackTest::Chapter> chapters{{0, 6, QStringLiteral("Opening")}, {6, 12, QStringLiteral("Closing")}};
    PlaybackTest::serveItem(m_server, QStringLiteral("book-x"), std::nullopt, QStringLiteral("sess-x"), tracks, chapters, 1.0);
    m_server.routeRequiringToken("GET", QStringLiteral("/api/items/book-x/cover"), PlaybackTest::token,
                                 FakeResponse::status(200, png, "image/png"));
    const QUrl coverUrl = m_server.url(QStringLiteral("/api/items/book-x/cover"));
    const auto item = PlaybackTest::audiobook(QStringLiteral("book-x"), QStringLiteral("The Long Book"), QStringLiteral("Ann Author"),
                                              Item::Image{coverUrl, Item::Image::ImageType::audiobookshelf}, 12);
    auto &player = AudioPlayer::shared();
    TestSupport::waitFor(startPlaybackTask(item));
    QTRY_VERIFY(!player.rebuildPending());
    QTRY_VERIFY(player.nowPlayingInfo().contains(QStringLiteral("artwork")));
    player.updateChapterIndex();

    const auto metadata = playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                                     QStringLiteral("{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}|{{mpris:artUrl}}")});
    QVERIFY(metadata);
    const QStringList fields = metadata->split(QLatin1Char('|'));
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields[0], QStringLiteral("Opening"));
    QCOMPARE(fields[1], QStringLiteral("Ann Author"));
    QCOMPARE(fields[2], QStringLiteral("The Long Book"));
    QCOMPARE(fields[3], QStringLiteral("6000000"));
    QVERIFY2(QUrl(fields[4]).isLocalFile(), qPrintable(fields[4]));
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));

    // Media keys: pause, a position in the chapter, skip forward, play again.
    QVERIFY(playerctl({QStringLiteral("pause")}));
    QTRY_VERIFY(!player.playing());
    QTRY_COMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    QVERIFY(playerctl({QStringLiteral("position"), QStringLiteral("5")}));
    QTRY_VERIFY(qAbs(player.getCurrentTime() - 5.0) < 0.3);
    QTRY_VERIFY(!player.rebuildPending());
    QCOMPARE(player.activeAudioTrackIndex(), std::optional<qint64>(1));
    QVERIFY(playerctl({QStringLiteral("next")}));
    QTRY_VERIFY(player.getCurrentTime() > 6.5);
    QTRY_VERIFY(!player.rebuildPending());
    player.updateChapterIndex();
    QTRY_COMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), QStringLiteral("Closing"));
    QVERIFY(playerctl({QStringLiteral("play-pause")}));
    QTRY_VERIFY(player.playing());
    // A plain play plays, whatever the state: it never toggles.
    QVERIFY(playerctl({QStringLiteral("play")}));
    QTest::qWait(100);
    QVERIFY(player.playingState());
    QVERIFY(playerctl({QStringLiteral("pause")}));
    QTRY_VERIFY(!player.playingState());
    QVERIFY(playerctl({QStringLiteral("play")}));
    QTRY_VERIFY(player.playing());

    // Nothing on the bus carries the token.
    const auto all = TestSupport::runTool(QStringLiteral("dbus-send"),
                                          {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                           QStringLiteral("--dest=") + Platform::MprisService::serviceName, Platform::MprisService::objectPath,
                                           QStringLiteral("org.freedesktop.DBus.Properties.GetAll"), QStringLiteral("string:org.mpris.MediaPlayer2.Player")});
    QVERIFY(all);
    QVERIFY(all->contains(QLatin1String("Closing")));
    QVERIFY2(!all->contains(PlaybackTest::token), qPrintable(*all));

    // The pause went to the server as a sync of the session.
    QVERIFY(!PlaybackTest::requestsTo(m_server, "POST", QStringLiteral("/api/session/sess-x/sync")).isEmpty());
}

// The test runs on a session bus of its own, so that no other test's player holds the name: it
// starts itself again under dbus-run-session, which ends that bus with the test. The bus starts
// no services: the keyring is absent at once (the token stays in memory) instead of being
// started and waited for.
int main(int argc, char *argv[])
{
    // The variable tells the two runs apart: unset in the first, which only prepares the bus, and
    // set in the second, which runs the tests. Without it the program would restart itself
    // endlessly. Its value also carries the path of the configuration, so that the second run can
    // delete the file.
    if (!qEnvironmentVariableIsSet("HEARTHLARK_PLAYBACK_MPRIS_BUS")) {
        const std::string config = (std::filesystem::temp_directory_path()
                                    / ("hearthlark-playback-bus-" + std::to_string(getpid()) + ".conf"))
                                       .string();
        if (FILE *file = std::fopen(config.c_str(), "w")) {
            std::fputs("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                       file);
            // Closing flushes the text to disk, which must happen before the bus reads it.
            std::fclose(file);
        }
        qputenv("HEARTHLARK_PLAYBACK_MPRIS_BUS", QByteArray::fromStdString(config));
        return TestSupport::rerunOnPrivateBus(argc, argv, config);
    }
    // The bus has read its configuration by now.
    std::filesystem::remove(qgetenv("HEARTHLARK_PLAYBACK_MPRIS_BUS").toStdString());
    QCoreApplication app(argc, argv);
    TestPlaybackMpris test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_playback_mpris.moc"
