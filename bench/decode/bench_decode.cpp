// Decodes a library answer of 10,000 audiobooks (entries shaped like the recorded items page of a
// real server) and converts it into model audiobooks, and compares that with simdjson's bare
// parse of the same bytes. Prints the figures; judges nothing.
//
// Usage: bench_decode [items] [repetitions]

#include "Base/Records/Conversion.h"
#include "Base/Records/Decoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

using namespace ServerRecords;

#define STRINGIFY_TOKEN(x) #x
#define STRINGIFY(x) STRINGIFY_TOKEN(x)

namespace {

// VmHWM or VmRSS of this process in bytes.
qint64 statusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    }
    return -1;
}

// Lets VmHWM start again from the current resident size.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

QByteArray libraryAnswer(int count)
{
    QFile file(QStringLiteral(HEARTHLARK_FIXTURES_DIR "/items-page.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read items-page.json");
    const QJsonObject page = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray shapes = page.value(QStringLiteral("results")).toArray();
    QJsonArray results;
    for (int i = 0; i < count; ++i) {
        QJsonObject entry = shapes.at(i % shapes.size()).toObject();
        const QString id = QStringLiteral("%1-0000-4000-8000-%2")
                               .arg(i, 8, 16, QLatin1Char('0'))
                               .arg(i * 7919, 12, 16, QLatin1Char('0'));
        entry.insert(QStringLiteral("id"), id);
        QJsonObject media = entry.value(QStringLiteral("media")).toObject();
        QJsonObject metadata = media.value(QStringLiteral("metadata")).toObject();
        metadata.insert(QStringLiteral("title"),
                        metadata.value(QStringLiteral("title")).toString() + QStringLiteral(" %1").arg(i));
        media.insert(QStringLiteral("metadata"), metadata);
        entry.insert(QStringLiteral("media"), media);
        results.append(entry);
    }
    QJsonObject answer = page;
    answer.insert(QStringLiteral("results"), results);
    answer.insert(QStringLiteral("total"), count);
    answer.insert(QStringLiteral("limit"), count);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

const ImageContext context{QUrl(QStringLiteral("https://abs.example.org/sub")), QStringLiteral("token-value")};

QList<AudiobookPtr> decodeAndConvert(const QByteArray &answer)
{
    return convertAll<AudiobookPtr>(decodeRecord<ResultResponse>(answer).results,
                                    [](const AudiobookshelfItem &item) {
                                        return audiobookFromAudiobookshelfItem(item, context);
                                    });
}

// The best of `repetitions` runs. What a run returns is released after its clock stops: the
// answer's records and items live on in the program, so freeing them is not part of decoding.
template <typename Run>
double bestSeconds(int repetitions, Run &&run)
{
    double best = 1e9;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        [[maybe_unused]] const auto result = run();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 20;

    // As it comes from the network: no spare capacity, so the decoder pads a copy.
    QByteArray answer = libraryAnswer(count);
    answer.squeeze();
    const double megabytes = double(answer.size()) / 1e6;

    // Peak memory of one cold decode+convert, the model kept alive, above the resident size before.
    const qint64 before = statusBytes("VmRSS");
    const bool peakReset = resetPeak();
    qint64 peakAbove = 0;
    qsizetype made = 0;
    {
        const QList<AudiobookPtr> books = decodeAndConvert(answer);
        made = books.size();
        peakAbove = statusBytes("VmHWM") - before;
    }
    if (made != count)
        qFatal("converted %lld of %d", qlonglong(made), count);

    const double convertSeconds = bestSeconds(repetitions, [&] { return decodeAndConvert(answer); });
    const double decodeSeconds = bestSeconds(repetitions, [&] { return decodeRecord<ResultResponse>(answer); });
    const ResultResponse decoded = decodeRecord<ResultResponse>(answer);
    const double convertOnlySeconds = bestSeconds(repetitions, [&] {
        return convertAll<AudiobookPtr>(decoded.results, [](const AudiobookshelfItem &item) {
            return audiobookFromAudiobookshelfItem(item, context);
        });
    });

    simdjson::dom::parser parser;
    const simdjson::padded_string padded(answer.constData(), size_t(answer.size()));
    const double parseSeconds = bestSeconds(repetitions, [&] {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root))
            qFatal("simdjson rejected the answer");
        return root;
    });

    std::printf("answer: %d audiobooks, %.2f MB\n", count, megabytes);
    std::printf("simdjson %s: bare parse with %s (chosen at run time); the decoders' On Demand "
                "code is compiled for %s\n",
                STRINGIFY(SIMDJSON_VERSION), simdjson::get_active_implementation()->name().c_str(),
                STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION));
    std::printf("decode+convert: %8.2f ms  %8.1f MB/s  (best of %d)\n", convertSeconds * 1e3,
                megabytes / convertSeconds, repetitions);
    std::printf("  of which decode: %6.2f ms  %8.1f MB/s\n", decodeSeconds * 1e3, megabytes / decodeSeconds);
    std::printf("  of which convert: %5.2f ms (converting decoded records)\n", convertOnlySeconds * 1e3);
    std::printf("bare parse:     %8.2f ms  %8.1f MB/s  (best of %d)\n", parseSeconds * 1e3,
                megabytes / parseSeconds, repetitions);
    std::printf("ratio decode+convert / bare parse: %.2f (target: within 3)\n", convertSeconds / parseSeconds);
    if (peakReset)
        std::printf("peak memory of decode+convert: %.2f MB above the resident size before, %.2fx the answer (target: under 3)\n",
                    double(peakAbove) / 1e6, double(peakAbove) / double(answer.size()));
    else
        std::printf("peak memory: /proc/self/clear_refs not writable, VmHWM %.2f MB\n",
                    double(statusBytes("VmHWM")) / 1e6);
    return 0;
}
