// Decodes library answers of 10,000 and 50,000 audiobooks (entries shaped like the recorded items
// page of a real server) straight into model audiobooks, as the client does, interleaved with
// simdjson's bare DOM parse of the same bytes: parsed whole, as answers of that size are, and read
// one element at a time, as larger ones are. Then the peak memory of reading an answer of about
// 100 MB both ways, each in a process of its own, above that process at rest.
//
// Usage: bench_decode [pairs]
//        bench_decode --peak <answer file> whole|split   (a memory measurement, run by the first form)

#include "BenchPairs.h"

#include "Base/Records/Decoding.h"
#include "Base/Records/Listings.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <simdjson.h>

#include <cstdio>
#include <limits>

using namespace ServerRecords;

#define STRINGIFY_TOKEN(x) #x
#define STRINGIFY(x) STRINGIFY_TOKEN(x)

namespace {

const ImageContext context{QUrl(QStringLiteral("https://abs.example.org/sub")), QStringLiteral("token-value")};

// The recorded entries as text, with "@ID@" for the id and "@N@" after the title.
QList<QByteArray> entryShapes(QByteArray &envelopeHead)
{
    QFile file(QStringLiteral(HEARTHLARK_FIXTURES_DIR "/items-page.json"));
    if (!file.open(QIODevice::ReadOnly))
        Bench::fail("cannot read items-page.json");
    QJsonObject page = QJsonDocument::fromJson(file.readAll()).object();
    QList<QByteArray> shapes;
    for (const QJsonValue &value : page.value(QStringLiteral("results")).toArray()) {
        QJsonObject entry = value.toObject();
        entry.insert(QStringLiteral("id"), QStringLiteral("@ID@"));
        QJsonObject media = entry.value(QStringLiteral("media")).toObject();
        QJsonObject metadata = media.value(QStringLiteral("metadata")).toObject();
        metadata.insert(QStringLiteral("title"), metadata.value(QStringLiteral("title")).toString() + QStringLiteral(" @N@"));
        media.insert(QStringLiteral("metadata"), metadata);
        entry.insert(QStringLiteral("media"), media);
        shapes.append(QJsonDocument(entry).toJson(QJsonDocument::Compact));
    }
    page.remove(QStringLiteral("results"));
    envelopeHead = QJsonDocument(page).toJson(QJsonDocument::Compact);
    envelopeHead.chop(1); // the closing brace
    return shapes;
}

// A library answer of `count` audiobooks, with room for the parser after it (as the client
// reads answers).
QByteArray libraryAnswer(int count)
{
    QByteArray head;
    const QList<QByteArray> shapes = entryShapes(head);
    QByteArray answer;
    answer.reserve(qsizetype(count) * 1200 + head.size() + 64);
    answer += head + ",\"results\":[";
    for (int i = 0; i < count; ++i) {
        QByteArray entry = shapes.at(i % shapes.size());
        const QByteArray id = QStringLiteral("%1-0000-4000-8000-%2")
                                  .arg(i, 8, 16, QLatin1Char('0'))
                                  .arg(qulonglong(i) * 7919, 12, 16, QLatin1Char('0'))
                                  .toLatin1();
        entry.replace("@ID@", id).replace("@N@", QByteArray::number(i));
        if (i > 0)
            answer += ',';
        answer += entry;
    }
    answer += "]}";
    answer.reserve(answer.size() + 64);
    return answer;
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
    simdjson::dom::element root;
    if (parser.parse(answer.constData(), size_t(answer.size()), false).get(root))
        Bench::fail("simdjson rejected the answer");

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
        [&] {
            const double start = Bench::now();
            if (parser.parse(answer.constData(), size_t(answer.size()), false).get(root))
                Bench::fail("simdjson rejected the answer");
            return Bench::now() - start;
        },
        // What a run made is released untimed: the objects live on in the app.
        [&] { books.clear(); });
    char what[128];
    std::snprintf(what, sizeof what, "decode+convert %d items (%.1f MB, %s) vs bare DOM parse", count,
                  double(answer.size()) / 1e6, split ? "one element at a time" : "parsed whole");
    Bench::report(what, timings);
}

// The memory figure, in this process: at rest, then reading the answer file as the client reads a
// reply, decoding it into audiobooks and keeping them.
int measurePeak(const QString &path, bool split)
{
    // At rest: everything loaded and used once.
    (void)decodeAudiobookList(libraryAnswer(3), context, splitFrom(split));
    const long long rest = Bench::residentBytes();
    if (!Bench::resetPeakResident())
        Bench::fail("/proc/self/clear_refs is not writable: no peak can be measured");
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

    std::printf("simdjson %s, kernel %s (chosen at run time); answers from %lld MiB on are read one element at a time\n",
                STRINGIFY(SIMDJSON_VERSION), simdjson::get_active_implementation()->name().c_str(),
                qlonglong(splitAnswerBytes >> 20));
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
