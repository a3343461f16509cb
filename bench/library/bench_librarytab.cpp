// The time from the library tab's appearance to its first frame drawn with its list, against the
// fake server with a library of 10,000 audiobooks (built from the recorded items page of a real
// server), in a window of its own: the request, the answer decoded off the main thread, the list
// model and the rows of the first screen. Interleaved with its anchor, the same tab whose server
// answers an empty library (the window, the page, a request and a frame: everything but the
// library's size). Offscreen, with the software renderer.
//
// Usage: bench_librarytab [pairs]

#include "BenchPairs.h"
#include "LibraryAnswer.h"

#include "App/Components/LiveItemStates.h"
#include "App/Components/ScreenController.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/Localization.h"
#include "Support/FakeServer.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <memory>

using App::ScreenController;
using TestSupport::FakeResponse;

namespace {

constexpr int audiobookCount = 10000;

// The tab as the library root shows it: the root page of a page stack.
const QByteArray tabSource = R"(
import QtQuick
import Hearthlark
PageStack {
    id: stack
    property string libraryId
    readonly property Item page: currentItem
    width: 420
    height: 760
    initialItem: AllAudiobooksView { libraryId: stack.libraryId }
}
)";

struct Tab {
    QQmlEngine &engine;
    QQmlComponent &component;

    // Seconds from showing the window to the first frame after the list's answer was shown.
    double run(const QString &libraryId, int expectedRows)
    {
        QQuickWindow window;
        window.resize(420, 760);
        std::unique_ptr<QObject> stack(component.createWithInitialProperties({{QStringLiteral("libraryId"), libraryId}}));
        auto *root = qobject_cast<QQuickItem *>(stack.get());
        if (!root)
            Bench::fail("the tab could not be made: " + component.errorString().toStdString());
        root->setParentItem(window.contentItem());
        QObject *page = root->property("page").value<QObject *>();
        auto *model = page ? page->property("model").value<ScreenController *>() : nullptr;
        if (!model)
            Bench::fail("the tab has no controller");

        QEventLoop loop;
        bool answered = false;
        double drawn = 0;
        const double start = Bench::now();
        QObject::connect(model, &ScreenController::loadStateChanged, &loop, [&] {
            answered = model->loadState() != ScreenController::LoadState::Loading;
        });
        QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
            if (answered && drawn == 0) {
                drawn = Bench::now() - start;
                loop.quit();
            }
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        window.show();
        loop.exec();
        if (drawn == 0)
            Bench::fail("the tab drew no frame with its answer within a minute");
        const QObject *view = page->property("view").value<QObject *>();
        const int rows = view ? view->property("count").toInt() : -1;
        if (rows != expectedRows)
            Bench::fail("the tab showed " + std::to_string(rows) + " rows");
        return drawn;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench-librarytab"));
    Platform::Localization::install(app);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // As the app does: the audio engine's locale, then the live state of listed items.
    std::setlocale(LC_NUMERIC, "C");
    App::LiveItemStates::install();
    const int pairs = argc > 1 ? std::atoi(argv[1]) : Bench::minimumPairs;

    TestSupport::FakeServer server;
    if (!server.listen())
        Bench::fail("the fake server could not listen");
    const QByteArray answer = Bench::libraryAnswer(QStringLiteral(HEARTHLARK_FIXTURES_DIR), audiobookCount);
    server.route("GET", QStringLiteral("/api/libraries/large/items"), FakeResponse::json(answer));
    server.route("GET", QStringLiteral("/api/libraries/empty/items"), FakeResponse::json(R"({"results":[],"total":0})"));
    AudiobookshelfClient::shared().setServerUrl(server.url().toString());
    AudiobookshelfClient::shared().setToken(QStringLiteral("bench-token"));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(tabSource, QUrl(QStringLiteral("qrc:/bench/LibraryTab.qml")));
    Tab tab{engine, component};
    // A first run of each, untimed: QML compiled, connections open, caches warm.
    tab.run(QStringLiteral("large"), audiobookCount);
    tab.run(QStringLiteral("empty"), 0);

    const Bench::Pairs timings = Bench::interleave(
        pairs, [&] { return tab.run(QStringLiteral("large"), audiobookCount); },
        [&] { return tab.run(QStringLiteral("empty"), 0); });
    char what[128];
    std::snprintf(what, sizeof what, "library tab shown to first frame with %d items (%.1f MB) vs an empty library",
                  audiobookCount, double(answer.size()) / 1e6);
    Bench::report(what, timings);
    return 0;
}
