// The library's road as a user meets it, each run in a process of its own (cold: nothing warmed
// up before it), with the fake server and two audiobook libraries of 2,000 and 50,000 books (made
// from the recorded items page of a real server) served on loopback by this process. The runs
// show the app's library screen (LibraryView: the libraries, the active library's tabs, their
// controllers, models and QML lists) in an offscreen window and time its road to the frame that
// draws the library tab's first rows, the first after the tab marks them shown
// ("io.qvb.hearthlark.Screens", switched on through QT_LOGGING_RULES):
//   - cold start to library rows (the frame that draws them), against a bare Qt Quick window to
//     its first frame plus curl of the same request (the transfer alone); both from the process's
//     start, neither counting its teardown;
//   - library tab click to first rows (the home tab shown and settled first), against the
//     transfer (curl) plus simdjson's bare parse of the answer in a process of its own (cold, as
//     ours is); with the longest stretch the window's thread was busy meanwhile;
//   - the resident memory after ten audiobook pages opened from the 50,000 books and closed again,
//     against the memory before the first;
//   - the resident memory over 40 switches between the two libraries (each waiting for the
//     rows), against the memory after the first load of each, with how many of the list requests
//     named the last answer (the server's 304: nothing sent, nothing decoded).
// Pairs are interleaved: ours, anchor, ours, anchor, ... The memory figures are three runs each.
//
// Usage: bench_libraryroad [pairs] [start] [click] [pages] [switches]   (no section named: all)
//        bench_libraryroad --run start|click|pages|switches <server URL> <library id> [<other library id>]
//        bench_libraryroad --bare-parse <answer file>          (the runs the first form starts)

#include "BareParse.h"
#include "BenchPairs.h"
#include "LibraryAnswer.h"

#include "App/Components/LiveItemStates.h"
#include "App/Shell/LibrarySwitcher.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "Base/Model/ItemListModel.h"
#include "Base/Model/Library.h"
#include "Platform/Localization.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <simdjson.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

using TestSupport::FakeResponse;

namespace {

const QString smallLibrary = QStringLiteral("lib-2000");
const QString largeLibrary = QStringLiteral("lib-50000");
constexpr int switches = 40;

// ---- The measured process -------------------------------------------------------------------

// When the library tab last marked its rows shown (ms on `clock`), from the log line.
QElapsedTimer *runClock = nullptr;
double rowsShownAt = -1;
int rowsShownCount = 0;
QtMessageHandler previousHandler = nullptr;

void watchForRows(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "io.qvb.hearthlark.Screens"
        && message.contains(QLatin1String("AllAudiobooksModel: rows shown"))) {
        rowsShownAt = double(runClock->nsecsElapsed()) / 1e6;
        ++rowsShownCount;
        return;
    }
    if (type != QtDebugMsg && type != QtInfoMsg && previousHandler)
        previousHandler(type, context, message);
}

// The longest the window's thread went without running a 1 ms timer, since start().
class StretchWatch {
public:
    StretchWatch()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const double at = double(m_clock.nsecsElapsed()) / 1e6;
            m_longest = std::max(m_longest, at - m_last);
            m_last = at;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_tick.start(1);
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

const QByteArray screenSource = R"(
import QtQuick
import Hearthlark
LibraryView {
    width: 420
    height: 760
}
)";

bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000) { return Bench::runEventsUntil(done, timeoutMs); }

// Shows the library screen and walks the road of `scenario`; prints its figures.
int runScenario(const QString &scenario, const QString &serverUrl, const QString &libraryId, const QString &otherId)
{
    QElapsedTimer clock;
    clock.start();
    runClock = &clock;
    previousHandler = qInstallMessageHandler(watchForRows);
    Platform::Localization::install(*QCoreApplication::instance());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    std::setlocale(LC_NUMERIC, "C");
    App::LiveItemStates::install();
    AudiobookshelfClient::shared().setServerUrl(serverUrl);
    AudiobookshelfClient::shared().setToken(QStringLiteral("bench-token"));
    Library{libraryId, QString(), Library::MediaType::audiobooks, 0}.setAsLastActiveLibrary();

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(screenSource, QUrl(QStringLiteral("qrc:/bench/LibraryRoad.qml")));
    QQuickWindow window;
    window.resize(420, 760);
    std::unique_ptr<QObject> screen(component.create());
    auto *root = qobject_cast<QQuickItem *>(screen.get());
    if (!root)
        Bench::fail("the library screen could not be made: " + component.errorString().toStdString());
    root->setParentItem(window.contentItem());
    window.show();
    // The active library's tabs, once its screen is there.
    const auto tabs = [&]() -> QObject * {
        const QObject *content = root->findChild<QObject *>(QStringLiteral("libraryContent"));
        const QObject *library = content ? content->property("item").value<QObject *>() : nullptr;
        return library ? library->property("tabs").value<QObject *>() : nullptr;
    };
    // The library tab: the third of an audiobook library (home, series, library, search).
    const auto showLibraryTab = [&] { tabs()->setProperty("currentIndex", 2); };

    // When the rows are on screen: the first frame the window draws after their mark (ms on
    // `clock`).
    const auto rowsDrawnAt = [&] {
        double drawn = -1;
        const QMetaObject::Connection watch = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            if (rowsShownAt >= 0 && drawn < 0)
                drawn = double(clock.nsecsElapsed()) / 1e6;
        });
        if (!waitFor([&] { return drawn >= 0; }))
            Bench::fail("the library tab showed no rows");
        QObject::disconnect(watch);
        return drawn;
    };

    if (scenario == QLatin1String("start")) {
        // As soon as the library's tabs exist, the library tab is the one shown.
        const double made = double(clock.nsecsElapsed()) / 1e6;
        if (!waitFor([&] { return tabs() != nullptr; }))
            Bench::fail("the library's tabs never came");
        const double tabsAt = double(clock.nsecsElapsed()) / 1e6;
        showLibraryTab();
        const double frameAt = rowsDrawnAt();
        // Where the time went, from this process's start: the screen made, the tabs there, the
        // rows marked and drawn. The parent stops its clock at this line: what the process does
        // after (its teardown) is not part of the road.
        std::printf("made %.3f tabs %.3f rows %.3f frame %.3f\n", made, tabsAt, rowsShownAt, frameAt);
        std::fflush(stdout);
        return 0;
    }

    if (scenario == QLatin1String("click")) {
        // The home tab shown and settled, then the click.
        if (!waitFor([&] { return tabs() != nullptr; }))
            Bench::fail("the library's tabs never came");
        QElapsedTimer settle;
        settle.start();
        waitFor([&] { return settle.elapsed() > 300; }, 1000);
        StretchWatch stretches;
        stretches.start();
        const double clicked = double(clock.nsecsElapsed()) / 1e6;
        showLibraryTab();
        const double shown = rowsDrawnAt();
        // What the window's thread does right after the rows.
        QElapsedTimer after;
        after.start();
        waitFor([&] { return after.elapsed() > 150; }, 1000);
        std::printf("click %.3f stretch %.3f\n", shown - clicked, stretches.longestMs());
        return 0;
    }

    if (scenario == QLatin1String("pages")) {
        // The library tab's rows, then ten audiobook pages opened from it and closed again.
        if (!waitFor([&] { return tabs() != nullptr; }))
            Bench::fail("the library's tabs never came");
        showLibraryTab();
        if (!waitFor([&] { return rowsShownAt >= 0; }))
            Bench::fail("the library tab showed no rows");
        const auto settle = [](int ms) {
            QElapsedTimer rest;
            rest.start();
            waitFor([&] { return rest.elapsed() > ms; }, ms + 1000);
        };
        settle(300);
        QObject *tab = tabs()->property("currentTab").value<QObject *>();
        QObject *stack = tab ? tab->property("stack").value<QObject *>() : nullptr;
        QObject *libraryPage = stack ? stack->property("currentItem").value<QObject *>() : nullptr;
        QObject *pages = libraryPage ? libraryPage->property("pages").value<QObject *>() : nullptr;
        QObject *model = libraryPage ? libraryPage->property("model").value<QObject *>() : nullptr;
        auto *rows = model ? qobject_cast<ItemListModel *>(model->property("audiobooks").value<QObject *>()) : nullptr;
        if (!pages || !rows)
            Bench::fail("the library tab has no pages or rows");
        const long long before = Bench::residentBytes();
        for (int i = 0; i < 10; ++i) {
            const QVariant item = QVariant::fromValue(rows->at(i));
            QVariant opened;
            QMetaObject::invokeMethod(pages, "openAudiobook", Q_RETURN_ARG(QVariant, opened),
                                      Q_ARG(QVariant, QVariant::fromValue(stack)), Q_ARG(QVariant, item));
            settle(400);
            if (stack->property("depth").toInt() != 2)
                Bench::fail("no audiobook page opened");
            QMetaObject::invokeMethod(stack, "goBack");
            settle(400);
            if (stack->property("depth").toInt() != 1)
                Bench::fail("the audiobook page did not close");
        }
        const long long after = Bench::residentBytes();
        std::printf("pages %lld %lld\n", before, after);
        return 0;
    }

    // Switches: the library tab shown, the first load of each library, then back and forth.
    if (!waitFor([&] { return tabs() != nullptr; }))
        Bench::fail("the library's tabs never came");
    showLibraryTab();
    const auto rowsAfter = [&](int shownBefore) {
        if (!waitFor([&] { return rowsShownCount > shownBefore; }))
            Bench::fail("a switch showed no rows");
        QElapsedTimer rest;
        rest.start();
        waitFor([&] { return rest.elapsed() > 50; }, 1000);
    };
    rowsAfter(0);
    App::LibrarySwitcher::selectLibrary(otherId);
    rowsAfter(1);
    const long long afterFirstLoads = Bench::residentBytes();
    StretchWatch stretches;
    stretches.start();
    for (int i = 0; i < switches; ++i) {
        App::LibrarySwitcher::selectLibrary(i % 2 == 0 ? libraryId : otherId);
        rowsAfter(2 + i);
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
            std::fprintf(stderr, "switch %d resident %.1f MB\n", i, double(Bench::residentBytes()) / 1e6);
    }
    const long long afterSwitches = Bench::residentBytes();
    std::printf("resident %lld %lld stretch %.3f\n", afterFirstLoads, afterSwitches, stretches.longestMs());
    return 0;
}

int bareParse(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Bench::fail("cannot read the answer");
    const QByteArray bytes = file.readAll();
    const double start = Bench::now();
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(bytes.constData(), size_t(bytes.size()), true).get(root))
        Bench::fail("simdjson rejected the answer");
    std::printf("parse %.3f\n", (Bench::now() - start) * 1e3);
    return 0;
}

// ---- The benchmark --------------------------------------------------------------------------

struct Child {
    QByteArray out;
    double wallMs = 0;
};

// Runs `program` to its end. `wallMs` is the time from its start to the first output holding
// `waitFor` (to its end when none is named).
Child runChild(const QString &program, const QStringList &args, const QProcessEnvironment &env,
               const QByteArray &waitFor = QByteArray())
{
    QProcess process;
    process.setProcessEnvironment(env);
    Child child;
    const double start = Bench::now();
    double seen = -1;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        child.out += process.readAllStandardOutput();
        if (seen < 0 && !waitFor.isEmpty() && child.out.contains(waitFor))
            seen = Bench::now();
    });
    process.start(program, args);
    if (!Bench::runEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 120000))
        Bench::fail(QFileInfo(program).fileName().toStdString() + " did not end");
    child.out += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Bench::fail(QFileInfo(program).fileName().toStdString() + " failed: " + process.readAllStandardError().toStdString());
    child.wallMs = ((seen >= 0 ? seen : Bench::now()) - start) * 1e3;
    return child;
}

// The `n`th number after `key` in a child's output.
double figure(const QByteArray &out, const QByteArray &key, int n = 0)
{
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        for (qsizetype i = 0; i + 1 + n < words.size(); ++i) {
            if (words[i] == key)
                return words[i + 1 + n].toDouble();
        }
    }
    Bench::fail("no figure " + key.toStdString() + " in: " + out.toStdString());
}

// curl's own time for the whole transfer of `url`, in ms.
double transferMs(const QString &url)
{
    const Child curl = runChild(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                        QStringLiteral("-H"), QStringLiteral("Authorization: Bearer bench-token"),
                                                        QStringLiteral("-w"), QStringLiteral("%{time_total}"), url},
                                QProcessEnvironment::systemEnvironment());
    return curl.out.trimmed().toDouble() * 1e3;
}

void reportMs(const char *what, const Bench::Pairs &pairs)
{
    // The pairs hold ms; Bench::report takes seconds.
    Bench::Pairs seconds;
    for (double v : pairs.ours)
        seconds.ours.push_back(v / 1e3);
    for (double v : pairs.anchor)
        seconds.anchor.push_back(v / 1e3);
    Bench::report(what, seconds);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && QByteArray(argv[1]) == "--run") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("bench-libraryroad"));
        return runScenario(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]), argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString());
    }
    if (argc == 3 && QByteArray(argv[1]) == "--bare-parse")
        return bareParse(QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(Bench::minimumPairs, std::atoi(argv[1])) : Bench::minimumPairs;
    // Sections to run (all when none is named): start, click, pages, switches.
    QStringList sections;
    for (int i = 2; i < argc; ++i)
        sections.append(QString::fromLocal8Bit(argv[i]));
    const auto runs = [&](const char *section) { return sections.isEmpty() || sections.contains(QLatin1String(section)); };
    const QString self = QCoreApplication::applicationFilePath();

    TestSupport::FakeServer server;
    if (!server.listen())
        Bench::fail("the fake server could not listen");
    QTemporaryDir folder;
    QHash<QString, QString> answerFiles;
    QByteArray libraries = R"({"libraries":[)";
    int order = 1;
    for (const auto &[id, count] : {std::pair{smallLibrary, 2000}, std::pair{largeLibrary, 50000}}) {
        const QByteArray answer = Bench::libraryAnswer(QStringLiteral(HEARTHLARK_FIXTURES_DIR), count);
        server.route("GET", QStringLiteral("/api/libraries/%1/items").arg(id), FakeResponse::json(answer));
        server.route("GET", QStringLiteral("/api/libraries/%1/personalized").arg(id), FakeResponse::json("[]"));
        server.route("GET", QStringLiteral("/api/libraries/%1/series").arg(id), FakeResponse::json(R"({"results":[]})"));
        answerFiles[id] = folder.filePath(id + QStringLiteral(".json"));
        QFile file(answerFiles[id]);
        if (!file.open(QIODevice::WriteOnly) || file.write(answer) != answer.size())
            Bench::fail("cannot write an answer");
        if (order > 1)
            libraries += ',';
        libraries += QStringLiteral(R"({"id":"%1","name":"%2 books","mediaType":"book","displayOrder":%3})")
                         .arg(id).arg(count).arg(order++).toUtf8();
        std::printf("library of %d books: %.1f MB\n", count, double(answer.size()) / 1e6);
    }
    server.route("GET", QStringLiteral("/api/libraries"), FakeResponse::json(libraries + "]}"));
    // Every cover: a small image, as the server sends one.
    const QByteArray cover("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x08\x00\x00\x00\x08\x08\x02"
                           "\x00\x00\x00\x4b\x6d\x29\xdc\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x70\x68\x38\x80\x15\x31\x0c"
                           "\x2d\x09\x00\x62\xf3\x60\x01\x74\xa0\x94\xc3\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 74);
    server.routePrefix("GET", QStringLiteral("/api/items/"), FakeResponse::status(200, cover, "image/png"));
    // An audiobook's page: the item with its tracks and chapters.
    const QByteArray detail = TestSupport::readFixture(QStringLiteral("item-expanded-book.json"));
    server.routeWhen([](const TestSupport::RecordedRequest &request) {
        return request.method == "GET" && request.path.startsWith(QLatin1String("/api/items/")) && !request.path.endsWith(QLatin1String("/cover"));
    }, [detail](const TestSupport::RecordedRequest &) { return FakeResponse::json(detail); });
    const QString url = server.url().toString();

    // Each run in a home of its own, without a session bus (the token is kept for the run only).
    const auto environment = [&](const QString &home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString dir = home + QLatin1Char('/') + QString::fromLatin1(name);
            QDir().mkpath(dir);
            env.insert(QString::fromLatin1(name), dir);
        }
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("io.qvb.hearthlark.Screens.info=true"));
        return env;
    };
    const auto ours = [&](const QStringList &args, const QByteArray &waitFor = QByteArray()) {
        QTemporaryDir home;
        return runChild(self, QStringList{QStringLiteral("--run")} + args, environment(home.path()), waitFor);
    };
    QProcessEnvironment windowEnv = QProcessEnvironment::systemEnvironment();
    windowEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    windowEnv.insert(QStringLiteral("HEARTHLARK_FIRST_FRAME"), QStringLiteral("quit"));

    for (const auto &[id, count] : {std::pair{smallLibrary, 2000}, std::pair{largeLibrary, 50000}}) {
        const QString items = url + QStringLiteral("/api/libraries/%1/items").arg(id);
        char what[160];
        // Both sides from the process's start to the frame that shows what they show: ours to the
        // frame after the rows' mark, the bare window to its first frame.
        Bench::Pairs start;
        std::vector<double> made, tabsAt, rowsAt, frameAt;
        for (int i = 0; runs("start") && i < pairs; ++i) {
            const Child run = ours({QStringLiteral("start"), url, id}, "frame ");
            start.ours.push_back(run.wallMs);
            made.push_back(figure(run.out, "made"));
            tabsAt.push_back(figure(run.out, "tabs"));
            rowsAt.push_back(figure(run.out, "rows"));
            frameAt.push_back(figure(run.out, "frame"));
            const Child window = runChild(QStringLiteral(BENCH_STARTUP_WINDOW), {}, windowEnv, "first frame");
            start.anchor.push_back(window.wallMs + transferMs(items));
        }
        std::snprintf(what, sizeof what, "cold start to library rows, %d books, vs a bare Qt Quick window + curl of the request", count);
        if (runs("start")) {
            reportMs(what, start);
            const auto median = [](std::vector<double> v) { std::sort(v.begin(), v.end()); return v[v.size() / 2]; };
            std::printf("  in the process, from its main(): screen made %.1f ms, tabs there %.1f ms, rows marked %.1f ms, "
                        "drawn %.1f ms (medians)\n",
                        median(made), median(tabsAt), median(rowsAt), median(frameAt));
        }

        Bench::Pairs click;
        double longestStretch = 0;
        std::vector<double> stretches;
        for (int i = 0; runs("click") && i < pairs; ++i) {
            const Child run = ours({QStringLiteral("click"), url, id});
            click.ours.push_back(figure(run.out, "click"));
            stretches.push_back(figure(run.out, "stretch"));
            longestStretch = std::max(longestStretch, stretches.back());
            const double parse = figure(runChild(self, {QStringLiteral("--bare-parse"), answerFiles[id]}, QProcessEnvironment::systemEnvironment()).out, "parse");
            click.anchor.push_back(transferMs(items) + parse);
        }
        if (!runs("click"))
            continue;
        std::snprintf(what, sizeof what, "library tab click to first rows, %d books, vs curl of the request + bare parse (cold)", count);
        reportMs(what, click);
        std::sort(stretches.begin(), stretches.end());
        std::printf("  longest stretch of the window's thread from the click to 150 ms after the rows: median %.1f ms, max %.1f ms\n",
                    stretches[stretches.size() / 2], longestStretch);
    }

    for (int i = 0; runs("pages") && i < 3; ++i) {
        const Child run = ours({QStringLiteral("pages"), url, largeLibrary});
        const double before = figure(run.out, "pages");
        const double after = figure(run.out, "pages", 1);
        std::printf("resident with the 50,000 books shown %.1f MB, after 10 audiobook pages opened and closed %.1f MB: %.2fx "
                    "(goal: at most 1.2x)\n", before / 1e6, after / 1e6, after / before);
    }
    for (int i = 0; runs("switches") && i < 3; ++i) {
        server.clearRequests();
        const Child run = ours({QStringLiteral("switches"), url, smallLibrary, largeLibrary});
        const double first = figure(run.out, "resident");
        const double last = figure(run.out, "resident", 1);
        int lists = 0;
        int unchanged = 0;
        for (const auto &request : server.requests()) {
            if (request.path.endsWith(QLatin1String("/items"))) {
                ++lists;
                unchanged += request.header("If-None-Match").has_value() ? 1 : 0;
            }
        }
        std::printf("library list requests: %d, of them %d naming the last answer (answered 304: nothing sent or decoded)\n",
                    lists, unchanged);
        std::printf("resident after the first load of each library %.1f MB, after %d switches %.1f MB: %.2fx (goal: at most 1.3x); "
                    "longest stretch of the window's thread during the switches %.1f ms\n",
                    first / 1e6, switches, last / 1e6, last / first, figure(run.out, "stretch"));
    }
    std::fflush(stdout);
    return 0;
}
