// bench_startup: how the app starts, beside bare Qt processes built in the same tree, pair by pair:
//   - start to the first frame, offscreen and signed in, against a bare Qt Quick window
//     (bench_startup_window); then, once both have settled, the resident memory at rest and the
//     number of shared libraries loaded;
//   - `hearthlark --play-media NAME` from process start to its request reaching the app, against a
//     bare Qt Core and D-Bus process sending the same request (bench_startup_bus), with the shared
//     libraries each has loaded by then.
// The page cache is warm: "cold" is a new process, not a machine just booted. A run that fails or
// times out ends the benchmark with an error. Run by hand:
//   build/bench/bench_startup [pairs] [--app PATH]
// (--app measures another build of the program, such as an older one). It works in a temporary
// home on a session bus of its own, with a keyring daemon of its own that keeps the app's token, and
// serves the demo library from the tests' fake server on 127.0.0.1.

#include "App/Integration/PlayMediaIntentHandler.h"
#include "App/Integration/VoiceAssistantService.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "DemoLibrary.h"
#include "Support/FakeServer.h"
#include "Support/TestSupport.h"

#include "BenchPairs.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr const char *sessionMarker = "HEARTHLARK_BENCH_SESSION";
// How long a started window is left to settle (sign-in checked, library shown) before its memory
// is read.
constexpr int settleMs = 2500;

bool runUntil(const std::function<bool()> &done, int timeoutMs) { return Bench::runEventsUntil(done, timeoutMs); }

void waitMs(int ms)
{
    QElapsedTimer timer;
    timer.start();
    runUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

// Ends a started process with SIGTERM. The app must quit cleanly; the bare window has no handler
// and dies of the signal.
void terminate(QProcess &process, const std::string &what, bool quitsCleanly)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!runUntil([&] { return process.state() == QProcess::NotRunning; }, 15000))
        Bench::fail(what + " did not end on SIGTERM");
    const bool clean = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (quitsCleanly && !clean)
        Bench::fail(what + " quit with status " + std::to_string(process.exitCode()));
}

struct WindowRun {
    double firstFrameSeconds = 0;
    double residentBytes = 0;
    double libraries = 0;
};

// Starts `program` offscreen and times it to its first frame; reads its memory and libraries
// once it has settled.
WindowRun runWindow(const QString &program, bool quitsCleanly)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HEARTHLARK_FIRST_FRAME"), QStringLiteral("print"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    double firstFrame = -1;
    QByteArray out;
    const double start = Bench::now();
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        out += process.readAllStandardOutput();
        if (firstFrame < 0 && out.contains("first frame\n"))
            firstFrame = Bench::now() - start;
    });
    process.start(program, {});
    const std::string name = QFileInfo(program).fileName().toStdString();
    if (!runUntil([&] { return firstFrame >= 0 || process.state() == QProcess::NotRunning; }, 20000) || firstFrame < 0)
        Bench::fail(name + " showed no first frame: " + process.readAllStandardError().toStdString());
    waitMs(settleMs);
    if (process.state() != QProcess::Running)
        Bench::fail(name + " ended at rest");
    WindowRun run;
    run.firstFrameSeconds = firstFrame;
    run.residentBytes = double(Bench::residentBytesOf(process.processId()));
    run.libraries = double(TestSupport::loadedLibraries(process.processId()).size());
    if (run.residentBytes <= 0 || run.libraries <= 0)
        Bench::fail("could not read the memory of " + name);
    terminate(process, name, quitsCleanly);
    return run;
}

// The app behind the bus for the --play-media runs: one downloaded audiobook, played at once.
std::unique_ptr<App::PlayMediaIntentHandler> benchHandler()
{
    const auto book = std::make_shared<Audiobook>(QStringLiteral("bench-book"), QStringLiteral("lib"),
                                                  QStringLiteral("Bench"), std::nullopt, std::nullopt, std::nullopt,
                                                  QStringList(), QDateTime(), std::nullopt, 0, 60.0, std::nullopt,
                                                  Audiobook::ReducedSeries(), false, false);
    App::PlayMediaIntentHandler::Services s;
    s.hasToken = [] { return true; };
    s.searchDownloadedAudiobooks = [book](const QString &) { return QList<AudiobookPtr>{book}; };
    s.downloadedAudiobook = [book](const QString &) { return book; };
    s.audiobookLibraryIds = []() -> QCoro::Task<QStringList> { co_return QStringList(); };
    s.searchLibrary = [](QString, QString) -> QCoro::Task<QList<AudiobookPtr>> { co_return {}; };
    s.getItem = [book](QString) -> QCoro::Task<ItemPtr> { co_return book; };
    s.startPlayback = [](PlayableItemPtr) -> QCoro::Task<bool> { co_return true; };
    s.readImage = [](QUrl) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    return std::make_unique<App::PlayMediaIntentHandler>(std::move(s));
}

struct RequestRun {
    double seconds = 0;
    double libraries = 0;
};

// Starts `program args` and times it to its first request on the bus; it must end with status 0.
// `arrivedAt` is set by the bus service when the request arrives; `requester` names the process
// for it.
RequestRun runRequest(const QString &program, const QStringList &args, double &arrivedAt, qint64 &requester)
{
    QProcess process;
    arrivedAt = -1;
    const double start = Bench::now();
    process.start(program, args);
    requester = process.processId();
    RequestRun run;
    const std::string name = QFileInfo(program).fileName().toStdString();
    if (!runUntil([&] { return arrivedAt >= 0 || process.state() == QProcess::NotRunning; }, 20000) || arrivedAt < 0)
        Bench::fail(name + " sent no request: " + process.readAllStandardError().toStdString());
    run.seconds = arrivedAt - start;
    if (!runUntil([&] { return process.state() == QProcess::NotRunning; }, 20000))
        Bench::fail(name + " did not end");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Bench::fail(name + " ended with status " + std::to_string(process.exitCode()) + ": "
                    + process.readAllStandardError().toStdString());
    return run;
}

void reportCounts(const char *what, const Bench::Pairs &pairs, double scale, const char *unit)
{
    std::printf("%s: ours %.1f %s, anchor %.1f %s, ratio min %.2f median %.2f (%zu pairs)\n", what,
                pairs.medianOurs() * scale, unit, pairs.medianAnchor() * scale, unit, pairs.minRatio(),
                pairs.medianRatio(), pairs.ours.size());
    std::fflush(stdout);
}

// Starts this program again on a session bus of its own with a keyring daemon of its own, in a
// temporary home, and gives back its exit status.
int runInPrivateSession(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        env.insert(QString::fromLatin1(name), dir);
    }
    QFile::setPermissions(home.filePath(QStringLiteral("XDG_RUNTIME_DIR")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QString::fromLatin1(sessionMarker), QStringLiteral("1"));
    // Never the caller's proxies: everything is on 127.0.0.1.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QString::fromLatin1(name));
    QStringList args{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("eval \"$(printf %s bench | gnome-keyring-daemon --unlock --components=secrets)\"; "
                                    "export GNOME_KEYRING_CONTROL; exec \"$0\" \"$@\""),
                     QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QProcess session;
    session.setProcessEnvironment(env);
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    session.setStandardInputFile(QProcess::nullDevice());
    session.start(QStringLiteral("dbus-run-session"), args);
    if (!session.waitForStarted() || !session.waitForFinished(-1))
        Bench::fail("dbus-run-session could not run");
    return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty(sessionMarker))
        return runInPrivateSession(argc, argv);

    int pairs = Bench::minimumPairs;
    QString program = QStringLiteral(HEARTHLARK_BINARY);
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--app") && i + 1 < args.size())
            program = args[++i];
        else
            pairs = std::max(1, args[i].toInt());
    }
    const QString window = QStringLiteral(BENCH_STARTUP_WINDOW);
    const QString bus = QStringLiteral(BENCH_STARTUP_BUS);

    // Signed in to the demo library, as after an earlier run: the app reads the same home and
    // keyring.
    TestSupport::FakeServer server;
    if (!server.listen())
        Bench::fail("the fake server could not listen");
    Demo::DemoLibrary::Options options;
    options.makeMedia = false;
    Demo::DemoLibrary library(server, options);
    if (!library.install())
        Bench::fail("the demo library could not be installed");
    AudiobookshelfClient::shared().setServerUrl(server.url().toString());
    AudiobookshelfClient::shared().setToken(QString::fromLatin1(Demo::DemoLibrary::token));

    std::printf("program: %s\n", qPrintable(program));
    std::fflush(stdout);
    // One of each first, so that neither pays for files read the first time.
    runWindow(program, true);
    runWindow(window, false);

    std::vector<WindowRun> oursAtRest, anchorAtRest;
    const Bench::Pairs firstFrame = Bench::interleave(
        pairs,
        [&] {
            oursAtRest.push_back(runWindow(program, true));
            return oursAtRest.back().firstFrameSeconds;
        },
        [&] {
            anchorAtRest.push_back(runWindow(window, false));
            return anchorAtRest.back().firstFrameSeconds;
        });
    Bench::Pairs resident, libraries;
    for (size_t i = 0; i < oursAtRest.size(); ++i) {
        resident.ours.push_back(oursAtRest[i].residentBytes);
        resident.anchor.push_back(anchorAtRest[i].residentBytes);
        libraries.ours.push_back(oursAtRest[i].libraries);
        libraries.anchor.push_back(anchorAtRest[i].libraries);
    }
    Bench::report("start to first frame (offscreen, signed in)", firstFrame);
    reportCounts("resident memory at rest, signed in", resident, 1.0 / (1024 * 1024), "MiB");
    reportCounts("shared libraries loaded at rest", libraries, 1, "");

    // The app's place on the bus is taken by this process for the --play-media runs.
    double arrivedAt = -1;
    qint64 requester = 0;
    double requesterLibraries = 0;
    App::VoiceAssistantService service([&] {
        if (arrivedAt < 0) {
            arrivedAt = Bench::now();
            requesterLibraries = double(TestSupport::loadedLibraries(requester).size());
        }
        return benchHandler();
    });
    if (!service.registerOn(QDBusConnection::sessionBus()))
        Bench::fail("the bench could not take the app's name: " + service.errorString().toStdString());
    runRequest(program, {QStringLiteral("--play-media"), QStringLiteral("bench")}, arrivedAt, requester);
    runRequest(bus, {QStringLiteral("bench")}, arrivedAt, requester);

    Bench::Pairs requestLibraries;
    const Bench::Pairs request = Bench::interleave(
        pairs,
        [&] {
            const RequestRun run = runRequest(program, {QStringLiteral("--play-media"), QStringLiteral("bench")},
                                              arrivedAt, requester);
            requestLibraries.ours.push_back(requesterLibraries);
            return run.seconds;
        },
        [&] {
            const RequestRun run = runRequest(bus, {QStringLiteral("bench")}, arrivedAt, requester);
            requestLibraries.anchor.push_back(requesterLibraries);
            return run.seconds;
        });
    Bench::report("--play-media process start to its request", request);
    reportCounts("shared libraries loaded by --play-media at its request", requestLibraries, 1, "");
    return 0;
}
