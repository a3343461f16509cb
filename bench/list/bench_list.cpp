// The item list of a large library as the screens use it: 50,000 audiobooks, 10,000 of them with
// local progress and 500 downloaded.
//   build      our list (live state from the indexes) against its anchor, the same rows with each
//              row's progress and download status read from the store one by one;
//   change     one row's progress written by a report, until the list has announced that row,
//              in a list of 50,000 against the same in a list of 1,000 (the ratio stays near 1
//              when a change does not grow with the list);
//   fling      a scripted fling from top to bottom of a ListView and of a two-column GridView of
//              the app's rows (placeholder covers, a progress bar from the live roles), one frame
//              rendered per step, against the same views whose delegates bind no live role:
//              worst and median frame times;
//   memory     peak resident set size at the end.
// Each pair of runs alternates which goes first; prints the min and median of the ratios
// ours / anchor.
//   bench_list [repetitions]
// Runs offscreen; the store is made in a temporary data folder and removed afterwards.
#include "App/Components/LiveItemStates.h"
#include "Base/Model/ItemListModel.h"
#include "Downloads/DownloadStatusIndex.h"
#include "Offline/OfflineManager.h"
#include "Offline/ProgressIndex.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int audiobookCount = 50000;
constexpr int progressEvery = 5;
constexpr int downloadedEvery = 100;

QList<ItemPtr> makeLibrary(int count)
{
    QList<ItemPtr> books;
    books.reserve(count);
    for (int i = 0; i < count; ++i) {
        books.append(std::make_shared<Audiobook>(
            QStringLiteral("book-%1").arg(i), QStringLiteral("lib"), QStringLiteral("The Lantern Keeper, part %1").arg(i),
            QStringLiteral("Author %1").arg(i % 97), std::nullopt, std::nullopt, QStringList{},
            QDateTime::fromMSecsSinceEpoch(1690000000000 + i, Qt::UTC), QString::number(1900 + i % 120), 0, 3600.0 + i,
            std::nullopt, Audiobook::ReducedSeries{}, false, false));
    }
    return books;
}

void storeRecords()
{
    ModelContext &context = OfflineManager::context();
    ModelContext::Batch batch(context);
    for (int i = 0; i < audiobookCount; i += progressEvery) {
        const double progress = (i / progressEvery) % 4 == 0 ? 1.0 : 0.4;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000 + i, Qt::UTC);
        context.insert(std::make_shared<OfflineProgress>(QStringLiteral("p-%1").arg(i), QStringLiteral("book-%1").arg(i),
                                                         std::nullopt, 3600.0, 3600.0 * progress, progress, at, at,
                                                         OfflineProgress::ProgressType::localSynced));
    }
    for (int i = 0; i < audiobookCount; i += downloadedEvery) {
        const QString id = QStringLiteral("book-%1").arg(i);
        context.insert(std::make_shared<OfflineTrack>(id + QStringLiteral("_0"), id, 0, QStringLiteral("mp3"), 0.0,
                                                      3600.0, OfflineTrack::ParentType::audiobook));
    }
    batch.commit();
}

struct Figures {
    std::vector<double> ours, anchor, ratios;
    void add(double a, double b)
    {
        ours.push_back(a);
        anchor.push_back(b);
        ratios.push_back(a / b);
    }
    void print(const char *what, const char *unit, double scale)
    {
        std::sort(ours.begin(), ours.end());
        std::sort(anchor.begin(), anchor.end());
        std::sort(ratios.begin(), ratios.end());
        const size_t mid = ratios.size() / 2;
        std::printf("%-44s ours %9.3f %s  anchor %9.3f %s  ratio min %.3f median %.3f\n", what, ours[mid] / scale, unit,
                    anchor[mid] / scale, unit, ratios.front(), ratios[mid]);
    }
};

double microsecondsOf(const std::function<void()> &run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1000.0;
}

// Interleaves `ours` and `anchor`, alternating which goes first.
void interleave(int repetitions, Figures &figures, const std::function<double()> &ours,
                const std::function<double()> &anchor)
{
    for (int i = 0; i < repetitions; ++i) {
        double a, b;
        if (i % 2 == 0) {
            a = ours();
            b = anchor();
        } else {
            b = anchor();
            a = ours();
        }
        figures.add(a, b);
    }
}

// The list as the screens had it before: each row's state read from the store on its own.
struct PlainRow {
    ItemPtr item;
    OfflineProgressPtr progress;
    OfflineStatus status;
};

void benchBuild(const QList<ItemPtr> &books, int repetitions)
{
    Figures figures;
    qint64 sink = 0;
    interleave(
        repetitions, figures,
        [&] {
            return microsecondsOf([&] {
                ItemListModel model;
                model.setItems(books);
                // What a view asks of the rows it shows first.
                for (int row = 0; row < 20; ++row)
                    sink += model.data(model.index(row), ItemListModel::ProgressRole).toDouble() > 0;
            });
        },
        [&] {
            return microsecondsOf([&] {
                std::vector<PlainRow> rows;
                rows.reserve(size_t(books.size()));
                for (const auto &book : books)
                    rows.push_back({book, OfflineManager::shared().progressEntityForItem(book->id()),
                                    OfflineManager::shared().offlineStatus(book->id())});
                sink += qint64(rows.size());
            });
        });
    figures.print("build 50,000 rows", "ms", 1000);
    if (sink == 0)
        std::printf("(nothing built)\n");
}

// Writes one report into the record of the row in the middle and waits for the list to say so.
double timeOneChange(ItemListModel &model, int &step)
{
    const int row = int(model.rowCount() / 2 / progressEvery * progressEvery);
    const QString id = model.at(row).id();
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const double seconds = 600.0 + (++step % 100);
    return microsecondsOf([&] {
        OfflineManager::shared().updateProgressEntity(id, std::nullopt, seconds, 3600, true);
        while (changes.isEmpty())
            QCoreApplication::processEvents();
    });
}

void benchChange(const QList<ItemPtr> &books, int repetitions)
{
    ItemListModel large;
    large.setItems(books);
    ItemListModel small;
    small.setItems(books.mid(0, 1000));
    Figures figures;
    int step = 0;
    // Many samples: each is a few microseconds.
    interleave(repetitions * 20, figures, [&] { return timeOneChange(large, step); },
               [&] { return timeOneChange(small, step); });
    figures.print("one row's progress, 50,000 rows vs 1,000", "us", 1);
}

const char *viewQml = R"(
import QtQuick
import Hearthlark

Item {
    id: root
    width: 420
    height: 760
    property var rows
    property bool grid: false
    property bool live: true
    readonly property Flickable view: loader.item

    component Row: Item {
        id: cell
        required property var item
        required property real progress
        required property bool started
        required property int downloadStatus
        implicitHeight: content.implicitHeight
        AudiobookRow {
            id: content
            width: parent.width
            audiobook: cell.item
        }
        Rectangle {
            visible: root.live && cell.started
            anchors.bottom: parent.bottom
            height: 3
            width: parent.width * (root.live ? cell.progress : 0)
            color: root.live && cell.downloadStatus === 2 ? "purple" : Theme.accent
        }
    }

    Component {
        id: list
        ListView {
            reuseItems: true
            model: root.rows
            delegate: Row { width: ListView.view.width }
        }
    }
    Component {
        id: grid
        GridView {
            reuseItems: true
            // At least 10 wide, as the app's grids: a width-bound cell of 0 (before the view has
            // its size) makes every row one cell tall and all 50,000 cells visible at once.
            cellWidth: Math.max(10, width / 2)
            cellHeight: 96
            model: root.rows
            delegate: Row { width: GridView.view.cellWidth }
        }
    }
    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.grid ? grid : list
    }
}
)";

struct Fling {
    std::vector<double> frames;
    [[nodiscard]] double worst() const { return *std::max_element(frames.begin(), frames.end()); }
    [[nodiscard]] double median() const
    {
        auto sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// One frame per step from the top to the bottom: the step's scroll, layout and render, read back.
Fling fling(QQuickWindow &window, QQuickItem &root, bool grid, bool live)
{
    root.setProperty("grid", grid);
    root.setProperty("live", live);
    auto *view = qvariant_cast<QQuickItem *>(root.property("view"));
    view->setProperty("contentY", 0);
    window.grabWindow();
    QCoreApplication::processEvents();
    Fling out;
    const double bottom = view->property("contentHeight").toDouble() - view->height();
    // A hard fling: about 12,000 points a second at 60 frames a second.
    constexpr double step = 200;
    for (double y = step; y <= bottom + step; y += step) {
        QElapsedTimer timer;
        timer.start();
        view->setProperty("contentY", std::min(y, bottom));
        window.grabWindow();
        // What the event loop does between two frames: delegates that went are deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        out.frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return out;
}

void benchFling(const QList<ItemPtr> &books, int repetitions)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(viewQml, QUrl(QStringLiteral("bench_list.qml")));
    ItemListModel rows;
    rows.setItems(books);
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{QStringLiteral("rows"), QVariant::fromValue(&rows)}}));
    auto *root = qobject_cast<QQuickItem *>(object.get());
    if (!root)
        qFatal("the views do not load: %s", qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(420, 760);
    root->setParentItem(window.contentItem());
    window.show();

    for (const bool grid : {false, true}) {
        Figures worst;
        Figures median;
        interleave(
            repetitions, worst,
            [&] {
                const Fling ours = fling(window, *root, grid, true);
                median.ours.push_back(ours.median());
                return ours.worst();
            },
            [&] {
                const Fling anchor = fling(window, *root, grid, false);
                median.anchor.push_back(anchor.median());
                return anchor.worst();
            });
        for (size_t i = 0; i < median.ours.size(); ++i)
            median.ratios.push_back(median.ours[i] / median.anchor[i]);
        worst.print(grid ? "GridView fling, worst frame" : "ListView fling, worst frame", "ms", 1);
        median.print(grid ? "GridView fling, median frame" : "ListView fling, median frame", "ms", 1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench-list"));
    std::setlocale(LC_NUMERIC, "C");
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    storeRecords();
    App::LiveItemStates::install();
    const QList<ItemPtr> books = makeLibrary(audiobookCount);
    // The indexes load once, on the first list; not part of any figure below.
    const double indexes = microsecondsOf([] {
        (void)ProgressIndex::shared().byItemId();
        (void)DownloadStatusIndex::shared().status(QStringLiteral("book-0"));
    });
    std::printf("%d audiobooks, %d progress records, %d downloaded; %d interleaved runs (medians of the times)\n",
                audiobookCount, audiobookCount / progressEvery, audiobookCount / downloadedEvery, repetitions);
    std::printf("%-44s %9.3f ms (once, at the first list)\n", "loading the progress and download indexes", indexes / 1000);

    benchBuild(books, repetitions);
    benchChange(books, repetitions);
    benchFling(books, repetitions);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-44s %9.1f MB\n", "peak resident set size", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
