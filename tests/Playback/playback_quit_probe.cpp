// A process that plays a streamed item from the server given on its command line and quits the
// way the app does: SIGTERM ends the event loop, and the player's quit hook keeps the position.
// It prints "PLAYING" once the position has passed the seconds given, and "PAUSED" after pausing
// there when asked to, then waits to be ended. It takes the application name of the test that
// starts it, so that both use one store.
//   playback_quit_probe <application name> <server URL> <token> <item id> <seconds> [pause]

#include "Base/Client/AudiobookshelfClient.h"
#include "Playback/AudioPlayer.h"
#include "Playback/StartPlayback.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return 2;
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    ++argv;
    --argc;
    // SIGTERM as an orderly quit of the event loop, as the app's termination handler does it.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 3;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    std::signal(SIGTERM, onSignal);

    Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
    auto &client = AudiobookshelfClient::shared();
    client.setServerUrl(QString::fromLocal8Bit(argv[1]));
    client.setToken(QString::fromLocal8Bit(argv[2]));
    const QString itemId = QString::fromLocal8Bit(argv[3]);
    const double seconds = QByteArray(argv[4]).toDouble();
    const bool pause = argc > 5 && QByteArray(argv[5]) == "pause";

    auto &player = AudioPlayer::shared();
    startPlayback(std::make_shared<Audiobook>(itemId, QStringLiteral("lib"), QStringLiteral("Probe"), std::nullopt,
                                              std::nullopt, std::nullopt, QStringList(), QDateTime(), std::nullopt, 0, 0.0,
                                              std::nullopt, Audiobook::ReducedSeries{}, false, false));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!player.item() || player.rebuildPending() || player.getCurrentTime() < seconds)
            return;
        poll.stop();
        if (pause) {
            player.setPlaying(false);
            std::printf("PAUSED %.3f\n", player.getCurrentTime());
        } else {
            std::printf("PLAYING %.3f\n", player.getCurrentTime());
        }
        std::fflush(stdout);
    });
    poll.start(20);
    return app.exec();
}
