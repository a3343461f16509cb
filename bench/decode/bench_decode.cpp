// Decodes library answers of 10,000 and 50,000 audiobooks (entries shaped like the recorded items
// page of a real server) straight into model audiobooks, interleaved with simdjson's bare DOM parse
// of the same bytes (with a parser kept warm from run to run): read one element at a time, in runs
// on several threads, as the client reads answers of 1 MiB and more; and, for comparison, parsed
// whole, as smaller answers are (with a parser of its own for each answer of that size, freed
// afterwards, as the client does). Then the peak memory of reading an answer of about 100 MB both
// ways, each in a process of its own, above that process at rest.
//
// Usage: bench_decode [pairs]
//        bench_decode --peak <answer file> whole|split   (a memory measurement, run by the first form)

#include "BareParse.h"
#include "BenchPairs.h"
#include "LibraryAnswer.h"

#include "Base/Records/Decoding.h"
#include "Base/Records/Listings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace ServerRecords;

#define STRINGIFY_TOKEN(x) #x
#define STRINGIFY(x) STRINGIFY_TOKEN(x)

namespace {

const ImageContext context{QUrl(QStringLiteral("https://abs.example.org/sub")), QStringLiteral("token-value")};

QByteArray libraryAnswer(int count)
{
    return Bench::libraryAnswer(QStringLiteral(HEARTHLARK_FIXTURES_DIR), count);
}

// How an answer is read: whole, or one list element at a time.
qsizetype splitFrom(bool split) { return split ? 0 : std::numeric_limits<qsizetype>::max(); }

void compare(int count, int pairs, bool split)
{
    const QByteArray answer = libraryAnswer(count);
    QList<AudiobookPtr> books;
    // A first run of each, untimed: the thread's parser and the anchor's grow to the answer.
    if (decodeAudiobookList(answer, context, splitFrom(split)).size() != count)
        Bench::fail("the answer did not decode into every audiobook");
    simdjson::dom::parser parser;
    (void)Bench::timeBareParse(parser, answer);

    const Bench::Pairs timings = Bench::interleave(
        pairs,
        [&] {
            const double start = Bench::now();
            books = decodeAudiobookList(answer, context, splitFrom(split));
            const double seconds = Bench::now() - start;
            if (books.size() != count)
                Bench::fail("an audiobook went missing");
            return seconds;
        },
        [&] { return Bench::timeBareParse(parser, answer); },
        // What a run made is released untimed: the objects live on in the app.
        [&] { books.clear(); });
    char what[128];
    std::snprintf(what, sizeof what, "decode+convert %d items (%.1f MB, %s) vs bare DOM parse", count,
                  double(answer.size()) / 1e6, split ? "one element at a time, as the client reads it" : "parsed whole");
    Bench::report(what, timings);
}

// The memory figure, in this process: at rest, then reading the answer file as the client reads a
// reply, decoding it into audiobooks and keeping them.
int measurePeak(const QString &path, bool split)
{
    // At rest: everything loaded and used once.
    (void)decodeAudiobookList(libraryAnswer(3), context, splitFrom(split));
    const long long rest = Bench::residentAtRest();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Bench::fail("cannot read the answer file");
    const qint64 size = file.size();
    QList<AudiobookPtr> books = decodeAudiobookList(readPadded(file), context, splitFrom(split));
    const long long peak = Bench::peakResidentBytes();
    const long long after = Bench::residentBytes();
    std::printf("peak memory reading a %.1f MB answer (%lld audiobooks, %s): %.1f MB above the process at rest, "
                "%.2fx the answer; %.1f MB held afterwards (the audiobooks)\n",
                double(size) / 1e6, qlonglong(books.size()), split ? "one element at a time" : "parsed whole",
                double(peak - rest) / 1e6, double(peak - rest) / double(size), double(after - rest) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--peak")
        return measurePeak(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "split");
    const int pairs = argc > 1 ? std::atoi(argv[1]) : Bench::minimumPairs;

    std::printf("simdjson %s, kernel %s (chosen at run time); answers from %lld MiB on are read one element at a time, "
                "long lists in runs on up to %d threads\n",
                STRINGIFY(SIMDJSON_VERSION), simdjson::get_active_implementation()->name().c_str(),
                qlonglong(splitAnswerBytes >> 20), std::clamp(QThread::idealThreadCount(), 1, 8));
    for (const int count : {10000, 50000}) {
        compare(count, pairs, false);
        compare(count, pairs, true);
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("answer.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(libraryAnswer(87000)) <= 0)
            Bench::fail("cannot write the large answer");
    }
    for (const char *how : {"split", "whole"}) {
        QProcess peak;
        peak.setProcessChannelMode(QProcess::ForwardedChannels);
        peak.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), path, QString::fromLatin1(how)});
        if (!peak.waitForFinished(300000) || peak.exitStatus() != QProcess::NormalExit || peak.exitCode() != 0)
            Bench::fail("the memory measurement failed");
    }
    return 0;
}
