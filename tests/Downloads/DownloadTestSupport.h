/*
 * Supplies what the download tests share: ids and paths that match the recorded fixtures, audio
 * bodies that can be computed again, routes for a fake server, and readers for the files and
 * statuses a download leaves behind. serveLibrary answers a track path with bodyFor(path), so a
 * test can compare the file at trackPath with bodyFor of the same path. The file helpers ask
 * DownloadManager::shared(), so DownloadManager::configure has to run before them; it is refused
 * once the manager exists.
 */
#pragma once

#include "Base/Client/ClientHarness.h"
#include "Downloads/DownloadManager.h"
#include "Downloads/ItemOfflineTracker.h"
#include "Offline/OfflineManager.h"
#include "Offline/OfflineTestSupport.h"
#include "Platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QSqlQuery>
#include <QStandardPaths>

namespace DownloadTest {

// The two-track audiobook and the podcast episodes of the recorded server answers.
inline const QString bookId = QStringLiteral("89a87795-d5c9-4ad8-9158-323bd08d461e");
inline const QString bookFixture = QStringLiteral("item-expanded-book-multitrack.json");
inline const QString podcastId = QStringLiteral("d6296c9f-d581-48a4-8739-7880988818f9");
inline const QString episodeId = QStringLiteral("f2330f04-7ba5-41d9-8e0b-dc1f59d6e298");
inline const QString secondEpisodeId = QStringLiteral("000724c7-5ec2-4d5e-9aae-2f0aca985ed6");
// The position matters: entry i is the source of the track with index i + 1, so entry 0 ends up at
// trackPath(bookId, 1).
inline const QStringList bookTrackPaths = {
    QStringLiteral("/api/items/89a87795-d5c9-4ad8-9158-323bd08d461e/file/10969733"),
    QStringLiteral("/api/items/89a87795-d5c9-4ad8-9158-323bd08d461e/file/10969734"),
};
inline const QStringList episodeTrackPaths = {
    QStringLiteral("/api/items/d6296c9f-d581-48a4-8739-7880988818f9/file/10970053"),
    QStringLiteral("/api/items/d6296c9f-d581-48a4-8739-7880988818f9/file/10970069"),
};

// Bytes that differ from file to file and from offset to offset.
inline QByteArray bodyFor(const QString &path, qsizetype size = 96 * 1024)
{
    QByteArray out;
    out.reserve(size);
    const QByteArray seed = path.toUtf8();
    // The path repeats as a key, mixed with a counter whose i / 251 term keeps the mix from
    // recurring every 256 bytes. For a path that starts with "/a", byte 0 is '/' ^ 0 = '/' and
    // byte 1 is 'a' ^ 31 = '~'. The path must not be empty, as its length is the divisor.
    for (qsizetype i = 0; i < size; ++i)
        out.append(char(seed.at(i % seed.size()) ^ char(i * 31 + i / 251)));
    return out;
}

inline QByteArray coverBytes() { return QByteArrayLiteral("\x89PNG\r\n\x1a\n-cover-"); }

// The answers of a server that holds the book and the podcast: items, covers and audio.
inline void serveLibrary(TestSupport::FakeServer &server)
{
    using TestSupport::FakeResponse;
    // Later routes win: the general one first.
    server.routePrefix("GET", QStringLiteral("/api/items/"), [](const TestSupport::RecordedRequest &request) {
        if (request.path.endsWith(QLatin1String("/cover")))
            return FakeResponse::status(200, coverBytes(), "image/jpeg");
        return FakeResponse::text("Not Found", 404);
    });
    server.route("GET", QStringLiteral("/api/items/") + bookId, FakeResponse::fixture(bookFixture));
    server.route("GET", QStringLiteral("/api/items/") + podcastId,
                 [](const TestSupport::RecordedRequest &request) {
                     return request.queryValue(QStringLiteral("expanded"))
                                ? FakeResponse::fixture(QStringLiteral("item-expanded-podcast.json"))
                                : FakeResponse::fixture(QStringLiteral("item-podcast.json"));
                 });
    for (const QString &path : bookTrackPaths + episodeTrackPaths)
        server.route("GET", path,
                     FakeResponse::status(200, bodyFor(path), "audio/mpeg").withHeader("ETag", "\"v1\"").withRanges());
}

// Callers append names directly, so they rely on the trailing slash.
inline QString documentsPath() { return DownloadManager::shared().documentsURL().toLocalFile(); }

inline QString trackPath(const QString &parentId, int index, const QString &extension = QStringLiteral(".mp3"))
{
    // With the default extension, index 1 gives "<parentId>_1..mp3": the extension brings its own
    // dot and trackURL adds one.
    return DownloadManager::shared().trackURL(parentId + QLatin1Char('_') + QString::number(index), extension).toLocalFile();
}

// A missing file reads like an empty one, so only a comparison with non-empty content proves that
// the file is there.
inline QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the documents folder, relative to it, sorted.
inline QStringList filesBelowDocuments()
{
    QStringList out;
    const QString root = documentsPath();
    QDir dir(root);
    // A lambda cannot name itself, so it receives itself as a parameter. Folders are entered but
    // not listed: empty images and tracks folders still give an empty result.
    const auto walk = [&](const auto &self, const QString &folder) -> void {
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir())
                self(self, entry.absoluteFilePath());
            else
                out.append(dir.relativeFilePath(entry.absoluteFilePath()));
        }
    };
    walk(walk, root);
    return out;
}

using OfflineTest::clearStore;

inline int statusOf(const QString &itemId) { return int(OfflineManager::shared().offlineStatus(itemId)); }

} // namespace DownloadTest
