#pragma once

#include "Support/FakeServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace TestSupport {

// The listening side of an Audiobookshelf server (2.36) on a fake server: playback sessions and
// the user's media progress, kept the way the real server keeps them.
//
// - "play" opens a session for the device named in "deviceInfo"; a session that device still has
//   open is closed first, at its last synced position (not where the device got to since).
// - "sync" and "close" of a session the server does not know (closed, or forgotten in a restart)
//   answer 404; otherwise they write the progress of the session's item.
// - PATCH me/progress: a body that holds "isFinished" is taken without its "progress" (the
//   fraction stays as it was); "isFinished": true marks the item finished, false on a finished
//   item resets it to 0. Without "isFinished" duration, position and fraction are taken.
// - GET me/progress of an item (or of its episode) answers its one MediaProgress record, and 404
//   when the user has none there.
// - authorize answers the user with every progress entry.
//
// Routes take precedence over routes added to the server before install(); tests add special
// answers (stalls, failures) after it.
class FakeProgressServer {
public:
    struct Progress {
        QString id;
        QString itemId;
        std::optional<QString> episodeId;
        double duration = 0;
        double currentTime = 0;
        double progress = 0;
        bool isFinished = false;
        qint64 lastUpdate = 0; // milliseconds since 1970
        qint64 startedAt = 0;
    };
    struct Session {
        QString id;
        QString itemId;
        std::optional<QString> episodeId;
        QString deviceId;
        QString clientName;
        double currentTime = 0; // as of the last sync
        double duration = 0;
        double timeListened = 0; // summed over the syncs and the close
    };
    // Builds the answer to "play" for an item: the session record with its tracks and chapters.
    // The server fills in "id" and "startTime".
    using PlayAnswer = std::function<QJsonObject(const QString &itemId, const std::optional<QString> &episodeId)>;

    explicit FakeProgressServer(FakeServer &server);
    // Takes its routes off the server: what arrives later (a closing report) finds none of ours.
    ~FakeProgressServer();
    FakeProgressServer(const FakeProgressServer &) = delete;
    FakeProgressServer &operator=(const FakeProgressServer &) = delete;

    void install();
    // What "play" answers; items without an answer are 404.
    void setPlayAnswer(PlayAnswer answer) { m_playAnswer = std::move(answer); }

    // A restart: every open session is forgotten; progress stays.
    void restart() { m_sessions.clear(); }
    // Progress written by another device (or an earlier run).
    void setProgress(Progress progress);

    [[nodiscard]] std::optional<Progress> progress(const QString &itemId,
                                                   const std::optional<QString> &episodeId = std::nullopt) const;
    [[nodiscard]] QList<Session> openSessions() const { return m_sessions.values(); }
    // Every session opened so far, closed ones included, by id.
    [[nodiscard]] std::optional<Session> session(const QString &id) const;

    // The server's clock for the progress it writes (milliseconds since 1970); the system clock
    // when empty.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

private:
    FakeResponse answer(const RecordedRequest &request);
    FakeResponse openSession(const QString &itemId, const std::optional<QString> &episodeId, const QJsonObject &body);
    FakeResponse report(const QString &sessionId, bool close, const QJsonObject &body);
    FakeResponse patchProgress(const QString &itemId, const std::optional<QString> &episodeId, const QJsonObject &body);
    void closeAtLastSync(const Session &session);
    Progress &entry(const QString &itemId, const std::optional<QString> &episodeId);
    [[nodiscard]] qint64 now() const;

    FakeServer &m_server;
    std::optional<FakeServer::RouteId> m_route;
    PlayAnswer m_playAnswer;
    QHash<QString, Progress> m_progress; // by "item" or "item/episode"
    QHash<QString, Session> m_sessions;  // open ones, by id
    QHash<QString, Session> m_allSessions;
    int m_nextSession = 1;
    std::function<qint64()> m_clock;
};

} // namespace TestSupport
