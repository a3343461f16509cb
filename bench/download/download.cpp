// Downloads a three-track audiobook of about 3 x 50 MB through the download manager, interleaved
// with curl fetching the same three files at once, from the same fake server in another process.
// Each side's stored files are compared byte for byte with the served ones after every run (a
// run that stores anything else fails the benchmark). Prints the min and median time ratios of
// the pairs, both throughputs and this process's peak memory.
// Usage: bench_download [megabytes per track] [pairs]
#include "Base/Client/AudiobookshelfClient.h"
#include "Downloads/DownloadManager.h"
#include "Offline/OfflineManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Support/TestSupport.h"

#include "BenchPairs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Ties together the item path given to the server, the download and the status checks.
const QString bookId = QStringLiteral("89a87795-d5c9-4ad8-9158-323bd08d461e");

// Fills the file with random bytes, one 1 MiB chunk at a time, so the track is never held whole in
// memory. The last chunk is cut to fit: 50,000,000 bytes are 47 full chunks and 716,928 bytes.
void writeTrack(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(uint(bytes) ^ uint(qHash(path)));
    for (qint64 written = 0; written < bytes; written += chunk.size()) {
        // The chunk size is a multiple of four, so whole 32-bit words cover it and no
        // uninitialized byte reaches the file.
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        file.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - written));
    }
}

// The recorded two-track book with three tracks at /bench/track1..3 and no cover.
QByteArray benchItem(const QStringList &files)
{
    QFile fixture(QStringLiteral(HEARTHLARK_FIXTURES_DIR "/item-expanded-book-multitrack.json"));
    if (!fixture.open(QIODevice::ReadOnly))
        qFatal("no fixture");
    QJsonObject item = QJsonDocument::fromJson(fixture.readAll()).object();
    QJsonObject media = item.value(QStringLiteral("media")).toObject();
    // Every track starts as a copy of the first recorded one; only the index, offset, address and
    // size are changed below.
    const QJsonObject model = media.value(QStringLiteral("tracks")).toArray().at(0).toObject();
    QJsonArray tracks;
    for (int i = 0; i < 3; ++i) {
        QJsonObject track = model;
        track.insert(QStringLiteral("index"), i + 1);
        track.insert(QStringLiteral("startOffset"), i * 1000.0);
        track.insert(QStringLiteral("contentUrl"), QStringLiteral("/bench/track%1").arg(i + 1));
        QJsonObject metadata = track.value(QStringLiteral("metadata")).toObject();
        // The size comes from the file on disk, so the tracks must be written before this is
        // called.
        metadata.insert(QStringLiteral("size"), QFileInfo(files.at(i)).size());
        track.insert(QStringLiteral("metadata"), metadata);
        tracks.append(track);
    }
    media.insert(QStringLiteral("tracks"), tracks);
    media.insert(QStringLiteral("coverPath"), QJsonValue::Null);
    item.insert(QStringLiteral("media"), media);
    return QJsonDocument(item).toJson(QJsonDocument::Compact);
}

// Hashes the file as a stream. A file that cannot be opened gives an empty array, which cannot
// equal a 32-byte SHA-256 digest.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The digests of the stored files, in name order, must be those of the served ones.
void expectStored(const QStringList &stored, const QList<QByteArray> &served, const char *side)
{
    QList<QByteArray> digests;
    for (const QString &path : stored)
        digests.append(digestOf(path));
    // Sorting both lists makes the comparison independent of file names and order, while a
    // missing, extra or repeated file still makes them differ.
    std::sort(digests.begin(), digests.end());
    QList<QByteArray> expected = served;
    std::sort(expected.begin(), expected.end());
    if (digests != expected)
        Bench::fail(std::string(side) + " stored other bytes than the server sent");
}

// Times one download from the request until the book's status leaves working. The old copy is
// removed before the clock starts, so each round has to fetch the files again.
double ourRound(const QString &documents, const QList<QByteArray> &served)
{
    DownloadManager::shared().removeAudiobook(bookId);
    QElapsedTimer clock;
    clock.start();
    TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
    QEventLoop loop;
    // The first wait covers only the request, so the end of the transfer is learned from status
    // notifications. Any status but working ends the loop, failure included; the check after the
    // timing tells them apart.
    const auto connection = Platform::NotificationCenter::defaultCenter().addObserver(
        OfflineManager::downloadUpdatedNotification(), bookId, &loop, [&](const Platform::Notification &) {
            if (OfflineManager::shared().offlineStatus(bookId) != OfflineStatus::working)
                loop.quit();
        });
    // Checked after the observer is in place: a download that has already finished may send no
    // further notification, and the loop would then wait forever.
    if (OfflineManager::shared().offlineStatus(bookId) == OfflineStatus::working)
        loop.exec();
    QObject::disconnect(connection);
    // The clock is read before the digests are computed, so checking the files does not count as
    // download time.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (OfflineManager::shared().offlineStatus(bookId) != OfflineStatus::downloaded)
        Bench::fail("the download failed");
    QStringList stored;
    // Everything in the tracks folder is compared, so a file left by an earlier round would fail
    // this one. The folder name is appended directly, so documents must end in a slash.
    for (const QFileInfo &file : QDir(documents + QLatin1String("tracks")).entryInfoList(QDir::Files))
        stored.append(file.filePath());
    expectStored(stored, served, "the download manager");
    return seconds;
}

// Times curl from process start to exit, so its launch is part of the anchor's figure.
double curlRound(const QUrl &server, const QString &folder, const QList<QByteArray> &served)
{
    // The --fail option turns an HTTP error into a nonzero exit code, and the limit of three lets
    // all tracks transfer at once.
    QStringList arguments{QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--fail"),
                          QStringLiteral("--parallel"), QStringLiteral("--parallel-max"), QStringLiteral("3")};
    for (int i = 0; i < 3; ++i)
        arguments << QStringLiteral("-o") << folder + QStringLiteral("/curl%1").arg(i + 1)
                  << server.toString() + QStringLiteral("/bench/track%1").arg(i + 1);
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"), arguments);
    // Gives curl up to ten minutes.
    if (!curl.waitForFinished(600000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        Bench::fail("curl failed or timed out: " + curl.readAllStandardError().toStdString());
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QStringList stored;
    for (int i = 0; i < 3; ++i)
        stored.append(folder + QStringLiteral("/curl%1").arg(i + 1));
    expectStored(stored, served, "curl");
    // Removed after the check, outside the timing, so that the next round writes new files as the
    // download manager does.
    for (const QString &path : stored)
        QFile::remove(path);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    // Everything the app writes goes to a folder of this run.
    QTemporaryDir home;
    // Set before the application object and the managers exist, so that paths they derive from
    // these variables fall inside the temporary folder.
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 50;
    // A number below ten, or text that is not a number and reads as 0, still gives ten pairs,
    // because interleave raises it.
    const int pairs = argc > 2 ? QByteArray(argv[2]).toInt() : Bench::minimumPairs;

    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files.append(home.filePath(QStringLiteral("track%1.mp3").arg(i + 1)));
        // Lengths differ by 4099 bytes, for example 50,000,000, 50,004,099 and 50,008,198, so one
        // track stored in place of another shows up in the digests.
        writeTrack(files.last(), megabytes * 1000 * 1000 + i * 4099);
    }
    qint64 totalBytes = 0;
    QList<QByteArray> served;
    for (const QString &file : files) {
        totalBytes += QFileInfo(file).size();
        served.append(digestOf(file));
    }
    const QString itemFile = home.filePath(QStringLiteral("item.json"));
    {
        // The inner scope closes the file, which writes out its buffer before the server process
        // reads it.
        QFile out(itemFile);
        out.open(QIODevice::WriteOnly);
        out.write(benchItem(files));
    }

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(BENCH_DOWNLOAD_SERVER),
                 QStringList{itemFile, QStringLiteral("/api/items/") + bookId} + files);
    // The server prints its port only once it is listening and its routes are set, so this line is
    // both the ready signal and the address.
    if (!server.waitForReadyRead(10000))
        qFatal("the server did not start");
    const int port = server.readLine().trimmed().toInt();
    const QUrl serverUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));

    // The client and the manager are given pointers to these locals, which therefore have to
    // outlive the rounds below.
    Platform::UserDefaults defaults(home.filePath(QStringLiteral("defaults.ini")));
    AudiobookshelfClient::Services services;
    services.defaults = &defaults;
    AudiobookshelfClient client(serverUrl, QStringLiteral("bench-token"), services);
    DownloadManager::Options options;
    options.client = &client;
    DownloadManager::configure(options);
    const QString documents = DownloadManager::shared().documentsURL().toLocalFile();

    // No between step is passed, since each round clears its own files.
    const Bench::Pairs rounds = Bench::interleave(pairs, [&] { return ourRound(documents, served); },
                                                  [&] { return curlRound(serverUrl, home.path(), served); });
    DownloadManager::shared().removeAudiobook(bookId);
    server.kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while it still
    // runs.
    server.waitForFinished();

    std::printf("item: 3 tracks, %.1f MB in all\n", double(totalBytes) / 1e6);
    Bench::report("download manager vs curl --parallel, time", rounds);
    // Bytes over median seconds: 150,012,297 bytes in 0.5 s print as 300.0 MB/s.
    std::printf("throughput (medians): download manager %.1f MB/s, curl %.1f MB/s\n",
                double(totalBytes) / rounds.medianOurs() / 1e6, double(totalBytes) / rounds.medianAnchor() / 1e6);
    // The peak covers this process's whole life, including making and hashing the tracks; curl and
    // the server are separate processes and not in it.
    std::printf("peak memory of this process: %.1f MB\n", double(Bench::peakResidentBytes()) / 1e6);
    return 0;
}
