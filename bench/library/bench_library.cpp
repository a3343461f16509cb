// The library tab's road from the bytes of a library answer to the list it shows, for answers of
// 10,000 and 50,000 audiobooks built from the recorded items page of a real server: decoding into
// audiobooks (as the client does on its worker thread), one look-up of the progress of every
// audiobook, the filter, the sort and the reset of the list model, with the rows of a first screen
// read from it. A quarter of the audiobooks have local progress. Interleaved with simdjson's bare
// DOM parse of the same bytes (the anchor); then the peak memory of the same road for the 50,000,
// in a process of its own, above that process at rest.
//
// Usage: bench_library [pairs]
//        bench_library --peak <answer file> client|split   (the memory measurement, run by the first form)

#include "BareParse.h"
#include "BenchPairs.h"
#include "LibraryAnswer.h"

#include "App/Audiobooks/AllAudiobooksModel.h"
#include "Base/Model/ItemListModel.h"
#include "Base/Records/Decoding.h"
#include "Base/Records/Listings.h"
#include "Offline/OfflineManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <simdjson.h>

#include <cstdio>

using App::AudiobooksFilterSort;
using Filter = AudiobooksFilterSort::Filter;

#define STRINGIFY_TOKEN(x) #x
#define STRINGIFY(x) STRINGIFY_TOKEN(x)

namespace {

const ServerRecords::ImageContext context{QUrl(QStringLiteral("https://abs.example.org")), QStringLiteral("token-value")};
constexpr int progressEvery = 4;
// The rows a first screen of the list shows.
constexpr int firstScreenRows = 30;

QByteArray libraryAnswer(int count)
{
    return Bench::libraryAnswer(QStringLiteral(HEARTHLARK_FIXTURES_DIR), count);
}

// Local progress for every fourth audiobook of an answer of `count`: a third of them finished.
void storeProgress(int count)
{
    ModelContext &store = OfflineManager::context();
    store.removeAll<OfflineProgress>();
    ModelContext::Batch batch(store);
    for (int i = 0; i < count; i += progressEvery) {
        const double progress = (i / progressEvery) % 3 == 0 ? 1.0 : 0.4;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000 + i, Qt::UTC);
        store.insert(std::make_shared<OfflineProgress>(QStringLiteral("p-%1").arg(i), Bench::libraryAnswerId(i),
                                                       std::nullopt, 3600.0, 3600.0 * progress, progress, at, at,
                                                       OfflineProgress::ProgressType::localSynced));
    }
    batch.commit();
}

// The tab's road: the answer's bytes to the model, and the first screen's rows read. The answer is
// read as the client reads it, unless `splitFrom` says from what size it is read one element at a
// time.
qsizetype showLibrary(QByteArray answer, const AudiobooksFilterSort &choices, ItemListModel &model,
                      qsizetype splitFrom = ServerRecords::splitAnswerBytes)
{
    const QList<AudiobookPtr> library = ServerRecords::decodeAudiobookList(std::move(answer), context, splitFrom);
    const QList<AudiobookPtr> shown = App::AllAudiobooksModel::shownAudiobooks(library, choices);
    model.setItems(asItems(shown));
    const QList<int> roles = model.roleNames().keys();
    for (int row = 0; row < std::min(firstScreenRows, model.rowCount()); ++row)
        for (const int role : roles)
            (void)model.data(model.index(row), role);
    return library.size();
}

void compare(int count, Filter filter, const char *filterName, Platform::UserDefaults &defaults, int pairs)
{
    const QByteArray answer = libraryAnswer(count);
    AudiobooksFilterSort choices(defaults);
    choices.setFilter(filter);
    ItemListModel model;
    simdjson::dom::parser parser;
    // A first run of each, untimed: the parsers and the store's caches grow to the work.
    if (showLibrary(answer, choices, model) != count)
        Bench::fail("the answer did not decode into every audiobook");
    (void)Bench::timeBareParse(parser, answer);

    int shown = 0;
    const Bench::Pairs timings = Bench::interleave(
        pairs,
        [&] {
            const double start = Bench::now();
            const qsizetype decoded = showLibrary(answer, choices, model);
            const double seconds = Bench::now() - start;
            shown = model.rowCount();
            if (decoded != count)
                Bench::fail("an audiobook went missing");
            return seconds;
        },
        [&] { return Bench::timeBareParse(parser, answer); },
        // Each run is a first load: the list of the run before is released untimed (the tab
        // releases a replaced library off the main thread).
        [&] { model.setItems({}); });
    char what[128];
    std::snprintf(what, sizeof what, "library tab, %d items (%.1f MB), %s, %d shown, vs bare DOM parse", count,
                  double(answer.size()) / 1e6, filterName, shown);
    Bench::report(what, timings);
}

// The memory figure, in this process: at rest, then the tab's road for the answer in the file, read
// as the client reads a reply (or, with `split`, one element at a time whatever its size), keeping
// what the tab keeps (the library and the model).
int measurePeak(const QString &path, bool split, Platform::UserDefaults &defaults)
{
    const qsizetype splitFrom = split ? 0 : ServerRecords::splitAnswerBytes;
    AudiobooksFilterSort choices(defaults);
    choices.setFilter(Filter::unfinished);
    ItemListModel model;
    // At rest: everything loaded and used once.
    (void)showLibrary(libraryAnswer(3), choices, model, splitFrom);
    const long long rest = Bench::residentAtRest();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Bench::fail("cannot read the answer file");
    const qint64 size = file.size();
    const qsizetype decoded = showLibrary(ServerRecords::readPadded(file), choices, model, splitFrom);
    const long long peak = Bench::peakResidentBytes();
    const double allowed = 3.0 * double(size) + 50e6;
    std::printf("peak memory of the library tab's road for a %.1f MB answer (%lld audiobooks, %s): %.1f MB above "
                "the process at rest, %.2fx the answer (goal: at most 3x the answer + 50 MB = %.1f MB: %s)\n",
                double(size) / 1e6, qlonglong(decoded),
                split ? "one element at a time" : size >= ServerRecords::splitAnswerBytes ? "as the client reads it: one element at a time" : "as the client reads it: parsed whole",
                double(peak - rest) / 1e6, double(peak - rest) / double(size), allowed / 1e6,
                double(peak - rest) <= allowed ? "met" : "NOT MET");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench-library"));
    Platform::UserDefaults defaults(home.filePath(QStringLiteral("defaults.ini")));
    if (argc == 4 && QByteArray(argv[1]) == "--peak") {
        storeProgress(50000);
        return measurePeak(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "split", defaults);
    }
    const int pairs = argc > 1 ? std::atoi(argv[1]) : Bench::minimumPairs;

    std::printf("simdjson %s, kernel %s; by name Z to A (nothing stored), a quarter with progress\n",
                STRINGIFY(SIMDJSON_VERSION), simdjson::get_active_implementation()->name().c_str());
    for (const int count : {10000, 50000}) {
        storeProgress(count);
        compare(count, Filter::all, "all", defaults, pairs);
        compare(count, Filter::unfinished, "unfinished", defaults, pairs);
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("answer.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(libraryAnswer(50000)) <= 0)
            Bench::fail("cannot write the answer");
    }
    for (const QString &how : {QStringLiteral("client"), QStringLiteral("split")}) {
        QProcess peak;
        peak.setProcessChannelMode(QProcess::ForwardedChannels);
        peak.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), path, how});
        if (!peak.waitForFinished(300000) || peak.exitStatus() != QProcess::NormalExit || peak.exitCode() != 0)
            Bench::fail("the memory measurement failed");
    }
    return 0;
}
