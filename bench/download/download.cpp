// Downloads a three-track audiobook of about 3 x 50 MB through the download manager, then fetches
// the same three files with curl at once, from the same fake server in another process, in
// rounds. Prints both throughputs (best round), their ratio and this process's peak memory.
// Usage: bench_download [megabytes per track] [rounds]
#include "Base/Client/AudiobookshelfClient.h"
#include "Downloads/DownloadManager.h"
#include "Offline/OfflineManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Support/TestSupport.h"

#include <QCoreApplication>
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

const QString bookId = QStringLiteral("89a87795-d5c9-4ad8-9158-323bd08d461e");

void writeTrack(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(uint(bytes) ^ uint(qHash(path)));
    for (qint64 written = 0; written < bytes; written += chunk.size()) {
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
    const QJsonObject model = media.value(QStringLiteral("tracks")).toArray().at(0).toObject();
    QJsonArray tracks;
    for (int i = 0; i < 3; ++i) {
        QJsonObject track = model;
        track.insert(QStringLiteral("index"), i + 1);
        track.insert(QStringLiteral("startOffset"), i * 1000.0);
        track.insert(QStringLiteral("contentUrl"), QStringLiteral("/bench/track%1").arg(i + 1));
        QJsonObject metadata = track.value(QStringLiteral("metadata")).toObject();
        metadata.insert(QStringLiteral("size"), QFileInfo(files.at(i)).size());
        track.insert(QStringLiteral("metadata"), metadata);
        tracks.append(track);
    }
    media.insert(QStringLiteral("tracks"), tracks);
    media.insert(QStringLiteral("coverPath"), QJsonValue::Null);
    item.insert(QStringLiteral("media"), media);
    return QJsonDocument(item).toJson(QJsonDocument::Compact);
}

qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

double ourRound(const QString &documents, qint64 totalBytes)
{
    DownloadManager::shared().removeAudiobook(bookId);
    QElapsedTimer clock;
    clock.start();
    TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(bookId));
    QEventLoop loop;
    const auto connection = Platform::NotificationCenter::defaultCenter().addObserver(
        OfflineManager::downloadUpdatedNotification(), bookId, &loop, [&](const Platform::Notification &) {
            if (OfflineManager::shared().offlineStatus(bookId) != OfflineStatus::working)
                loop.quit();
        });
    if (OfflineManager::shared().offlineStatus(bookId) == OfflineStatus::working)
        loop.exec();
    QObject::disconnect(connection);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (OfflineManager::shared().offlineStatus(bookId) != OfflineStatus::downloaded)
        qFatal("the download failed");
    qint64 stored = 0;
    for (const QFileInfo &file : QDir(documents + QLatin1String("tracks")).entryInfoList(QDir::Files))
        stored += file.size();
    if (stored != totalBytes)
        qFatal("stored %lld bytes of %lld", stored, totalBytes);
    return double(totalBytes) / seconds;
}

double curlRound(const QUrl &server, const QString &folder, qint64 totalBytes)
{
    QStringList arguments{QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--fail"),
                          QStringLiteral("--parallel"), QStringLiteral("--parallel-max"), QStringLiteral("3")};
    for (int i = 0; i < 3; ++i)
        arguments << QStringLiteral("-o") << folder + QStringLiteral("/curl%1").arg(i + 1)
                  << server.toString() + QStringLiteral("/bench/track%1").arg(i + 1);
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0)
        qFatal("curl failed: %s", curl.readAllStandardError().constData());
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    return double(totalBytes) / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    // Everything the app writes goes to a folder of this run.
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 50;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;

    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files.append(home.filePath(QStringLiteral("track%1.mp3").arg(i + 1)));
        writeTrack(files.last(), megabytes * 1000 * 1000 + i * 4099);
    }
    qint64 totalBytes = 0;
    for (const QString &file : files)
        totalBytes += QFileInfo(file).size();
    const QString itemFile = home.filePath(QStringLiteral("item.json"));
    {
        QFile out(itemFile);
        out.open(QIODevice::WriteOnly);
        out.write(benchItem(files));
    }

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(BENCH_DOWNLOAD_SERVER),
                 QStringList{itemFile, QStringLiteral("/api/items/") + bookId} + files);
    if (!server.waitForReadyRead(10000))
        qFatal("the server did not start");
    const int port = server.readLine().trimmed().toInt();
    const QUrl serverUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));

    Platform::UserDefaults defaults(home.filePath(QStringLiteral("defaults.ini")));
    AudiobookshelfClient::Services services;
    services.defaults = &defaults;
    AudiobookshelfClient client(serverUrl, QStringLiteral("bench-token"), services);
    DownloadManager::Options options;
    options.client = &client;
    DownloadManager::configure(options);
    const QString documents = DownloadManager::shared().documentsURL().toLocalFile();

    double ours = 0, theirs = 0;
    for (int round = 0; round < rounds; ++round) {
        const double a = ourRound(documents, totalBytes);
        const double b = curlRound(serverUrl, home.path(), totalBytes);
        std::printf("round %d: ours %.1f MB/s, curl %.1f MB/s\n", round + 1, a / 1e6, b / 1e6);
        ours = std::max(ours, a);
        theirs = std::max(theirs, b);
    }
    DownloadManager::shared().removeAudiobook(bookId);
    server.kill();
    server.waitForFinished();

    std::printf("item: 3 tracks, %.1f MB in all\n", double(totalBytes) / 1e6);
    std::printf("download manager: %.1f MB/s (best of %d)\n", ours / 1e6, rounds);
    std::printf("curl --parallel:  %.1f MB/s (best of %d)\n", theirs / 1e6, rounds);
    std::printf("ratio: %.2fx curl\n", ours / theirs);
    std::printf("peak memory of this process: %.1f MB\n", double(peakMemoryKiB()) * 1024 / 1e6);
    return 0;
}
