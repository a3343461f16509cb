// A podcast's episode list as its pages show it: 10,000 episodes of one podcast, 4,000 of them
// with local progress, unfinished ones newest first (what an untouched podcast shows) and every
// episode by name. Our pipeline (sort keys made once per episode, every progress record read in
// one fetch, and only when the filter needs them) runs interleaved with its anchor, the same
// result computed plainly: a stable sort that derives both keys at each comparison and one store
// lookup per episode. Prints the min and median of the per-pair time ratios (ours / anchor).
//   bench_episodefiltersort [pairs]
// The store is made in a temporary data folder and removed afterwards.
#include "App/Components/NameOrder.h"
#include "App/Podcasts/EpisodeFilterSortMenu.h"
#include "BenchPairs.h"
#include "Offline/OfflineManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>

using App::EpisodeFilterSortMenu;
using Filter = EpisodeFilterSortMenu::Filter;
using SortOrder = EpisodeFilterSortMenu::SortOrder;

namespace {

constexpr int episodeCount = 10000;
constexpr int progressEvery = 5; // with 2 of every 5: 4,000 records
const QString podcastId = QStringLiteral("podcast");

QList<EpisodePtr> makeEpisodes()
{
    QList<EpisodePtr> episodes;
    for (int i = 0; i < episodeCount; ++i) {
        // Scattered release dates and names, some undated, repeated names for ties.
        const int n = (i * 7919) % episodeCount;
        const std::optional<QString> released = n % 17 == 0 ? std::nullopt
                                                            : std::optional(QString::number(1.6e12 + n * 86400000.0, 'f', 0));
        episodes.append(std::make_shared<Episode>(
            QStringLiteral("episode-%1").arg(i), QStringLiteral("lib"), QStringLiteral("Episode %1").arg(n / 2),
            std::nullopt, std::nullopt, std::nullopt, QStringList{}, QDateTime(), released, 0, 1800.0 + n, podcastId,
            QStringLiteral("A Podcast"), episodeCount - n));
    }
    return episodes;
}

void storeProgress()
{
    ModelContext &context = OfflineManager::context();
    ModelContext::Batch batch(context);
    for (int i = 0; i < episodeCount; ++i) {
        if (i % progressEvery > 1)
            continue;
        const double progress = i % 3 == 0 ? 1.0 : 0.4;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000 + i, Qt::UTC);
        context.insert(std::make_shared<OfflineProgress>(QStringLiteral("p-%1").arg(i), podcastId,
                                                         QStringLiteral("episode-%1").arg(i), 1800.0, 1800.0 * progress,
                                                         progress, at, at, OfflineProgress::ProgressType::localSynced));
    }
    batch.commit();
}

// The plain form: one store lookup per episode, keys derived at every comparison.
QList<EpisodePtr> anchorFilterSort(QList<EpisodePtr> episodes, Filter filter, SortOrder order)
{
    if (filter != Filter::all) {
        episodes.removeIf([&](const EpisodePtr &episode) {
            return !EpisodeFilterSortMenu::matches(
                OfflineManager::shared().progressEntityForEpisode(episode->id()).get(), filter);
        });
    }
    std::stable_sort(episodes.begin(), episodes.end(), [order](const EpisodePtr &a, const EpisodePtr &b) {
        if (order == SortOrder::name)
            return App::plainNameLess(a->name(), b->name());
        const auto epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        return a->releaseDate().value_or(epoch) < b->releaseDate().value_or(epoch);
    });
    std::reverse(episodes.begin(), episodes.end());
    return episodes;
}

void compare(const char *what, const QList<EpisodePtr> &episodes, Filter filter, SortOrder order, int pairs)
{
    const auto ours = [&] { return EpisodeFilterSortMenu::filterSort(episodes, filter, order, false); };
    const auto anchor = [&] { return anchorFilterSort(episodes, filter, order); };
    if (ours() != anchor())
        Bench::fail(std::string(what) + ": the pipeline and its anchor disagree");
    qsizetype sink = 0;
    const auto timed = [&sink](const auto &run) {
        return [&sink, run] {
            const double start = Bench::now();
            sink += run().size();
            return Bench::now() - start;
        };
    };
    const Bench::Pairs timings = Bench::interleave(pairs, timed(ours), timed(anchor));
    if (sink == 0)
        Bench::fail(std::string(what) + ": nothing shown");
    Bench::report(what, timings);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench-episodefiltersort"));
    const int pairs = argc > 1 ? std::max(Bench::minimumPairs, atoi(argv[1])) : Bench::minimumPairs;

    storeProgress();
    const QList<EpisodePtr> episodes = makeEpisodes();
    compare("unfinished, newest first", episodes, Filter::unfinished, SortOrder::released, pairs);
    compare("all, by name Z to A", episodes, Filter::all, SortOrder::name, pairs);
    return 0;
}
