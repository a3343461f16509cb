// The audiobook list of a large library as a screen shows it: 20,000 audiobooks, 5,000 of them
// with local progress, by name Z to A (what an untouched installation shows), unfiltered and
// narrowed to the unfinished ones. Our pipeline (sort keys made once per audiobook, every progress
// record read in one fetch) runs interleaved with its anchor, the same result computed plainly: a
// stable sort that derives both sort names at each comparison and one store lookup per audiobook.
// Prints the min and median of the per-pair time ratios (ours / anchor).
//   bench_filtersort [repetitions]
// The store is made in a temporary data folder and removed afterwards.
#include "App/Audiobooks/AudiobooksFilterSort.h"
#include "App/Components/NameOrder.h"
#include "Offline/OfflineManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using App::AudiobooksFilterSort;
using Filter = AudiobooksFilterSort::Filter;
using SortOrder = AudiobooksFilterSort::SortOrder;

namespace {

constexpr int audiobookCount = 20000;
constexpr int progressEvery = 4;

QList<AudiobookPtr> makeLibrary()
{
    const QStringList words{QStringLiteral("The Lantern"), QStringLiteral("a quiet Hill"), QStringLiteral("Éclat"),
                            QStringLiteral("river"), QStringLiteral("An Ember"), QStringLiteral("Cafe\u0301 Noir"),
                            QStringLiteral("Zephyr"), QStringLiteral("the Tide")};
    QList<AudiobookPtr> books;
    for (int i = 0; i < audiobookCount; ++i) {
        // Scattered so that the sort has work to do, with repeated names for ties.
        const int n = (i * 7919) % audiobookCount;
        const QString name = words.at(n % words.size()) + QStringLiteral(" %1").arg(n / 3);
        books.append(std::make_shared<Audiobook>(
            QStringLiteral("book-%1").arg(i), QStringLiteral("lib"), name, QStringLiteral("Author %1").arg(n % 97),
            std::nullopt, std::nullopt, QStringList{}, QDateTime::fromMSecsSinceEpoch(1690000000000 + n, Qt::UTC),
            QString::number(1900 + n % 120), 0, 3600.0 + n, std::nullopt, Audiobook::ReducedSeries{}, false, false));
    }
    return books;
}

void storeProgress()
{
    ModelContext &context = OfflineManager::context();
    ModelContext::Batch batch(context);
    for (int i = 0; i < audiobookCount; i += progressEvery) {
        const double progress = (i / progressEvery) % 3 == 0 ? 1.0 : 0.4;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000 + i, Qt::UTC);
        context.insert(std::make_shared<OfflineProgress>(QStringLiteral("p-%1").arg(i), QStringLiteral("book-%1").arg(i),
                                                         std::nullopt, 3600.0, 3600.0 * progress, progress, at, at,
                                                         OfflineProgress::ProgressType::localSynced));
    }
    batch.commit();
}

// The plain form: keys derived at every comparison, one store lookup per audiobook.
QList<AudiobookPtr> anchorFilterSort(QList<AudiobookPtr> books, Filter filter)
{
    std::stable_sort(books.begin(), books.end(), [](const AudiobookPtr &a, const AudiobookPtr &b) {
        return App::plainNameLess(a->sortName(), b->sortName());
    });
    if (filter != Filter::all) {
        books.removeIf([&](const AudiobookPtr &book) {
            return !AudiobooksFilterSort::matches(OfflineManager::shared().progressEntityForItem(book->id()).get(), filter);
        });
    }
    std::reverse(books.begin(), books.end());
    return books;
}

double timeOf(const std::function<QList<AudiobookPtr>()> &run, qint64 &sink)
{
    QElapsedTimer timer;
    timer.start();
    const QList<AudiobookPtr> shown = run();
    const double us = double(timer.nsecsElapsed()) / 1000.0;
    sink += shown.size();
    return us;
}

void compare(const char *what, const QList<AudiobookPtr> &books, Filter filter, int repetitions, qint64 &sink)
{
    const auto ours = [&] { return AudiobooksFilterSort::filterSort(books, filter, SortOrder::name, false); };
    const auto anchor = [&] { return anchorFilterSort(books, filter); };
    if (ours() != anchor())
        qFatal("%s: the pipeline and its anchor disagree", what);
    std::vector<double> ratios, oursTimes, anchorTimes;
    for (int i = 0; i < repetitions; ++i) {
        // Alternate which runs first, so that neither always finds the caches warm.
        double a, b;
        if (i % 2 == 0) {
            a = timeOf(ours, sink);
            b = timeOf(anchor, sink);
        } else {
            b = timeOf(anchor, sink);
            a = timeOf(ours, sink);
        }
        oursTimes.push_back(a);
        anchorTimes.push_back(b);
        ratios.push_back(a / b);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(oursTimes.begin(), oursTimes.end());
    std::sort(anchorTimes.begin(), anchorTimes.end());
    const size_t mid = ratios.size() / 2;
    std::printf("%-34s ours %8.1f ms  anchor %8.1f ms  ratio min %.3f median %.3f\n", what, oursTimes[mid] / 1000,
                anchorTimes[mid] / 1000, ratios.front(), ratios[mid]);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench-filtersort"));
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    storeProgress();
    const QList<AudiobookPtr> books = makeLibrary();
    std::printf("%d audiobooks, %d progress records, %d interleaved runs each (medians of the times)\n",
                audiobookCount, audiobookCount / progressEvery, repetitions);
    qint64 sink = 0;
    compare("by name Z to A, all", books, Filter::all, repetitions, sink);
    compare("by name Z to A, unfinished", books, Filter::unfinished, repetitions, sink);
    return sink == 0 ? 1 : 0;
}
