#pragma once

// What the playback tests share: generated audio files, a fake server that opens playback
// sessions and streams the files with Range, the shared API client pointed at it, and items.

#include "Base/Client/AudiobookshelfClient.h"
#include "Base/Model/Item.h"
#include "Downloads/DownloadManager.h"
#include "Offline/OfflineManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeProgressServer.h"
#include "Support/FakeServer.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace PlaybackTest {

// The access token of the tests: it must never show up in a log line or on the bus.
inline const QString token = QStringLiteral("tok-Secret-4711");

// A mono WAV of a sine tone (exact durations, so that the timeline adds up).
inline bool makeTone(const QString &path, double seconds, int frequency = 440)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=8000").arg(frequency).arg(seconds),
                  QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path});
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

inline AudiobookPtr audiobook(const QString &id, const QString &name = QStringLiteral("The Long Book"),
                              std::optional<QString> author = QStringLiteral("Ann Author"),
                              std::optional<Item::Image> image = std::nullopt, double duration = 9)
{
    return std::make_shared<Audiobook>(id, QStringLiteral("lib"), name, std::move(author), std::nullopt,
                                       std::move(image), QStringList(), QDateTime(), std::nullopt, 0, duration,
                                       std::nullopt, Audiobook::ReducedSeries{}, false, false);
}

inline EpisodePtr episode(const QString &id, const QString &podcastId, double duration = 9)
{
    return std::make_shared<Episode>(id, QStringLiteral("lib"), QStringLiteral("An Episode"), QStringLiteral("Pod Host"),
                                     std::nullopt, std::nullopt, QStringList(), QDateTime(), std::nullopt, 0, duration,
                                     podcastId, QStringLiteral("The Podcast"), 1);
}

struct Track {
    int index = 0;
    double offset = 0;
    double duration = 0;
    QString file; // local path of the audio
};

struct Chapter {
    double start = 0;
    double end = 0;
    QString title;
};

// The server's answer to "play": a recorded answer with our tracks, chapters and start time.
inline QByteArray sessionAnswer(const QString &itemId, const QString &sessionId, const QList<Track> &tracks,
                                const QList<Chapter> &chapters, double startTime)
{
    QJsonObject session = QJsonDocument::fromJson(TestSupport::readFixture(QStringLiteral("play-session-multitrack.json"))).object();
    const QJsonObject trackTemplate = session.value(QStringLiteral("audioTracks")).toArray().first().toObject();
    QJsonArray audioTracks;
    for (const Track &track : tracks) {
        QJsonObject t = trackTemplate;
        t[QStringLiteral("index")] = track.index;
        t[QStringLiteral("startOffset")] = track.offset;
        t[QStringLiteral("duration")] = track.duration;
        t[QStringLiteral("codec")] = QStringLiteral("pcm_s16le");
        t[QStringLiteral("mimeType")] = QStringLiteral("audio/wav");
        t[QStringLiteral("contentUrl")] = QStringLiteral("/api/items/%1/file/%2").arg(itemId).arg(track.index);
        audioTracks.append(t);
    }
    QJsonArray chapterList;
    for (qsizetype i = 0; i < chapters.size(); ++i)
        chapterList.append(QJsonObject{{QStringLiteral("id"), int(i)},
                                       {QStringLiteral("start"), chapters[i].start},
                                       {QStringLiteral("end"), chapters[i].end},
                                       {QStringLiteral("title"), chapters[i].title}});
    session[QStringLiteral("id")] = sessionId;
    session[QStringLiteral("audioTracks")] = audioTracks;
    session[QStringLiteral("chapters")] = chapterList;
    session[QStringLiteral("startTime")] = startTime;
    return QJsonDocument(session).toJson(QJsonDocument::Compact);
}

// Routes for one streamed item: "play" (with or without an episode id), the track files with
// Range, and the session's sync and close.
inline void serveItem(TestSupport::FakeServer &server, const QString &itemId, const std::optional<QString> &episodeId,
                      const QString &sessionId, const QList<Track> &tracks, const QList<Chapter> &chapters,
                      double startTime = 0)
{
    const QString playPath = QStringLiteral("/api/items/") + itemId + QStringLiteral("/play")
                             + (episodeId ? QLatin1Char('/') + *episodeId : QString());
    server.route("POST", playPath,
                 TestSupport::FakeResponse::json(sessionAnswer(itemId, sessionId, tracks, chapters, startTime)));
    for (const Track &track : tracks)
        server.serveFile(QStringLiteral("/api/items/%1/file/%2").arg(itemId).arg(track.index), track.file, "audio/wav");
    server.route("POST", QStringLiteral("/api/session/") + sessionId + QStringLiteral("/sync"),
                 TestSupport::FakeResponse::text("OK"));
    server.route("POST", QStringLiteral("/api/session/") + sessionId + QStringLiteral("/close"),
                 TestSupport::FakeResponse::text("OK"));
}

// The listening side of a real server (FakeProgressServer, installed here) for items made of
// `tracks`: "play" answers with them, and the files of each item stream with Range.
inline void serveSessions(TestSupport::FakeProgressServer &progress, TestSupport::FakeServer &server,
                          const QStringList &itemIds, const QList<Track> &tracks)
{
    progress.install();
    progress.setPlayAnswer([tracks](const QString &itemId, const std::optional<QString> &) {
        return QJsonDocument::fromJson(sessionAnswer(itemId, QString(), tracks, {}, 0)).object();
    });
    for (const QString &item : itemIds) {
        for (const Track &track : tracks)
            server.serveFile(QStringLiteral("/api/items/%1/file/%2").arg(item).arg(track.index), track.file, "audio/wav");
    }
}

// Points the shared client at the server, signed in with the test token.
inline void signIn(const TestSupport::FakeServer &server)
{
    auto &client = AudiobookshelfClient::shared();
    client.setServerUrl(server.url().toString());
    client.setToken(token);
}

// The requests of one method whose decoded path starts with the prefix.
inline QList<TestSupport::RecordedRequest> requestsTo(const TestSupport::FakeServer &server, const QByteArray &method,
                                                      const QString &prefix)
{
    QList<TestSupport::RecordedRequest> out;
    for (const auto &request : server.requests()) {
        if (request.method == method && request.path.startsWith(prefix))
            out.append(request);
    }
    return out;
}

inline QJsonObject body(const TestSupport::RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Stores the records of a downloaded item: one track record per track (its file copied into the
// download folder unless `copy` is false) and the given download reference on each.
inline void storeDownload(const QString &parentId, const QList<Track> &tracks, OfflineTrack::ParentType type,
                          bool copy = true, std::optional<qint64> downloadReference = std::nullopt)
{
    for (const Track &track : tracks) {
        auto record = std::make_shared<OfflineTrack>(parentId + QLatin1Char('_') + QString::number(track.index), parentId,
                                                     track.index, QStringLiteral("wav"), track.offset, track.duration, type);
        record->setDownloadReference(downloadReference);
        OfflineManager::context().insert(record);
        const QString target = DownloadManager::shared().trackURL(*record).toLocalFile();
        QFile::remove(target);
        if (copy)
            QFile::copy(track.file, target);
    }
}

// Counts the posts of one notification name while it lives.
struct NotificationCounter {
    QString name;
    int count = 0;
    QMetaObject::Connection connection;
    explicit NotificationCounter(QString n)
        : name(std::move(n))
    {
        connection = QObject::connect(&Platform::NotificationCenter::defaultCenter(), &Platform::NotificationCenter::posted,
                                      [this](const Platform::Notification &notification) {
                                          if (notification.name == name)
                                              ++count;
                                      });
    }
    ~NotificationCounter() { QObject::disconnect(connection); }
    NotificationCounter(const NotificationCounter &) = delete;
    NotificationCounter &operator=(const NotificationCounter &) = delete;
};

} // namespace PlaybackTest
