/*
 * Answers the playback and progress requests of a client from records held in memory, through a
 * single route on a FakeServer. The route's predicate picks the requests by path, and answer()
 * then sends them on by path, method and length to the session or progress functions. Opening,
 * syncing and closing a session write into the same progress records that PATCH changes and that
 * GET and authorize read, so a test can follow a position from one session into the next.
 * install() has to be called before anything is answered, and a "play" request also needs a play
 * answer to be set.
 */
#include "Support/FakeProgressServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace TestSupport {

namespace {

// The one place where the key of m_progress is formed. Item "a" with episode "b" gives "a/b", and
// without an episode just "a", so an item and its episodes have separate records.
QString keyOf(const QString &itemId, const std::optional<QString> &episodeId)
{
    return episodeId ? itemId + QLatin1Char('/') + *episodeId : itemId;
}

FakeResponse notFound() { return FakeResponse::text("Not Found", 404); }

// A MediaProgress record with every key the real server sends (me-progress.json).
QJsonObject progressJson(const FakeProgressServer::Progress &p)
{
    // An absent episode is sent as JSON null, not left out. finishedAt has no field of its own: it
    // repeats lastUpdate, so it moves with a later write to a finished record.
    return QJsonObject{
        {QStringLiteral("id"), p.id},
        {QStringLiteral("userId"), QStringLiteral("user-1")},
        {QStringLiteral("libraryItemId"), p.itemId},
        {QStringLiteral("episodeId"), p.episodeId ? QJsonValue(*p.episodeId) : QJsonValue()},
        {QStringLiteral("mediaItemId"), p.episodeId ? *p.episodeId : QStringLiteral("media-") + p.itemId},
        {QStringLiteral("mediaItemType"), p.episodeId ? QStringLiteral("podcastEpisode") : QStringLiteral("book")},
        {QStringLiteral("duration"), p.duration},
        {QStringLiteral("progress"), p.progress},
        {QStringLiteral("currentTime"), p.currentTime},
        {QStringLiteral("isFinished"), p.isFinished},
        {QStringLiteral("hideFromContinueListening"), false},
        {QStringLiteral("ebookLocation"), QJsonValue()},
        {QStringLiteral("ebookProgress"), 0},
        {QStringLiteral("lastUpdate"), p.lastUpdate},
        {QStringLiteral("startedAt"), p.startedAt},
        {QStringLiteral("finishedAt"), p.isFinished ? QJsonValue(p.lastUpdate) : QJsonValue()},
    };
}

} // namespace

FakeProgressServer::FakeProgressServer(FakeServer &server) : m_server(server) {}

// The route's handler captures this object, so the route must not outlive it. The FakeServer in
// turn has to outlive this object, because it is held by reference.
FakeProgressServer::~FakeProgressServer()
{
    if (m_route)
        m_server.removeRoute(*m_route);
}

void FakeProgressServer::install()
{
    // Calling install() again first drops the old route; the new one then becomes the latest added
    // and so takes precedence over routes added in between.
    if (m_route)
        m_server.removeRoute(*m_route);
    // The predicate looks at neither the method nor the number of parts, so it takes more than
    // answer() can serve; such a request gets a 404 here and does not reach older routes. value()
    // gives an empty string for a missing part, which makes short paths simply not match.
    m_route = m_server.routeWhen(
        [](const RecordedRequest &request) {
            const QStringList path = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (path.value(0) != QLatin1String("api"))
                return false;
            const QString area = path.value(1);
            return (area == QLatin1String("items") && path.value(3) == QLatin1String("play"))
                || area == QLatin1String("session") || area == QLatin1String("authorize")
                || (area == QLatin1String("me") && path.value(2) == QLatin1String("progress"));
        },
        [this](const RecordedRequest &request) { return answer(request); });
}

qint64 FakeProgressServer::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

// Replaces a whole existing record for the same key. Times are stored as given: the clock is not
// asked, so lastUpdate stays 0 unless the caller sets it.
void FakeProgressServer::setProgress(Progress progress)
{
    if (progress.id.isEmpty())
        progress.id = QStringLiteral("progress-") + keyOf(progress.itemId, progress.episodeId);
    m_progress.insert(keyOf(progress.itemId, progress.episodeId), std::move(progress));
}

// Returns a copy, so a caller has to ask again to see what later requests changed.
std::optional<FakeProgressServer::Progress> FakeProgressServer::progress(const QString &itemId,
                                                                         const std::optional<QString> &episodeId) const
{
    const auto it = m_progress.constFind(keyOf(itemId, episodeId));
    if (it == m_progress.constEnd())
        return std::nullopt;
    return *it;
}

// Looks in m_allSessions, which restart() and closing leave alone, so a test can still read the
// final values of a session that is gone.
std::optional<FakeProgressServer::Session> FakeProgressServer::session(const QString &id) const
{
    const auto it = m_allSessions.constFind(id);
    if (it == m_allSessions.constEnd())
        return std::nullopt;
    return *it;
}

// Finds the record or creates it with startedAt set to the present time. The reference points into
// the hash: use it before anything else is inserted there.
FakeProgressServer::Progress &FakeProgressServer::entry(const QString &itemId, const std::optional<QString> &episodeId)
{
    const QString key = keyOf(itemId, episodeId);
    auto it = m_progress.find(key);
    if (it == m_progress.end()) {
        Progress made;
        made.id = QStringLiteral("progress-") + key;
        made.itemId = itemId;
        made.episodeId = episodeId;
        made.startedAt = now();
        it = m_progress.insert(key, made);
    }
    return *it;
}

FakeResponse FakeProgressServer::answer(const RecordedRequest &request)
{
    const QStringList path = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A body that is missing or not JSON becomes an empty object, so the functions below see
    // absent keys and not an error.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString area = path.value(1);
    if (area == QLatin1String("authorize") && request.method == "POST") {
        QJsonArray entries;
        for (const Progress &p : std::as_const(m_progress))
            entries.append(progressJson(p));
        const QJsonObject user{{QStringLiteral("id"), QStringLiteral("user-1")},
                               {QStringLiteral("username"), QStringLiteral("root")},
                               {QStringLiteral("token"), QStringLiteral("t")},
                               {QStringLiteral("mediaProgress"), entries}};
        return FakeResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("user"), user}}).toJson(QJsonDocument::Compact));
    }
    // Four parts are api, items, the item and "play"; a fifth one names the episode. The "me"
    // branches below count in the same way.
    if (area == QLatin1String("items") && request.method == "POST" && (path.size() == 4 || path.size() == 5))
        return openSession(path.at(2), path.size() == 5 ? std::optional(path.at(4)) : std::nullopt, body);
    if (area == QLatin1String("session") && request.method == "POST" && path.size() == 4
        && (path.at(3) == QLatin1String("sync") || path.at(3) == QLatin1String("close")))
        return report(path.at(2), path.at(3) == QLatin1String("close"), body);
    if (area == QLatin1String("me") && request.method == "PATCH" && (path.size() == 4 || path.size() == 5))
        return patchProgress(path.at(3), path.size() == 5 ? std::optional(path.at(4)) : std::nullopt, body);
    if (area == QLatin1String("me") && request.method == "GET" && (path.size() == 4 || path.size() == 5)) {
        // One record, or 404 when the user has no progress there.
        const auto known = progress(path.at(3), path.size() == 5 ? std::optional(path.at(4)) : std::nullopt);
        return known ? FakeResponse::json(QJsonDocument(progressJson(*known)).toJson(QJsonDocument::Compact)) : notFound();
    }
    return notFound();
}

// Writes the position the session already holds, without news from the device. A duration of 0
// means it was not known, and then the record's duration and fraction stay. The session is removed
// last; callers pass a copy, not a reference into m_sessions.
void FakeProgressServer::closeAtLastSync(const Session &session)
{
    Progress &p = entry(session.itemId, session.episodeId);
    p.currentTime = session.currentTime;
    if (session.duration > 0) {
        p.duration = session.duration;
        p.progress = session.currentTime / session.duration;
    }
    p.lastUpdate = now();
    m_sessions.remove(session.id);
}

FakeResponse FakeProgressServer::openSession(const QString &itemId, const std::optional<QString> &episodeId,
                                             const QJsonObject &body)
{
    if (!m_playAnswer)
        return notFound();
    QJsonObject answer = m_playAnswer(itemId, episodeId);
    // Both refusals come before any session is touched, so a failed "play" leaves the device's
    // open session as it was.
    if (answer.isEmpty())
        return notFound();
    const QJsonObject device = body.value(QStringLiteral("deviceInfo")).toObject();
    const QString deviceId = device.value(QStringLiteral("deviceId")).toString();
    // One open session per device: the one it left open ends where it was last synced.
    for (const Session &open : m_sessions.values()) {
        if (open.deviceId == deviceId)
            closeAtLastSync(open);
    }
    // This has to follow the closing above, so that reopening the same item starts from what was
    // just written. If the last sync said 120 and the device had played on to 150, the new session
    // starts at 120.
    const auto known = progress(itemId, episodeId);
    Session session;
    session.id = QStringLiteral("session-%1").arg(m_nextSession++);
    session.itemId = itemId;
    session.episodeId = episodeId;
    session.deviceId = deviceId;
    session.clientName = device.value(QStringLiteral("clientName")).toString();
    // A finished item starts over at 0, whatever position its record still holds.
    session.currentTime = known && !known->isFinished ? known->currentTime : 0;
    session.duration = known ? known->duration : 0;
    m_sessions.insert(session.id, session);
    m_allSessions.insert(session.id, session);
    // The id and the start time replace whatever the play answer held under these keys.
    answer[QStringLiteral("id")] = session.id;
    answer[QStringLiteral("startTime")] = session.currentTime;
    return FakeResponse::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Sync and close differ only in whether the session is removed at the end; both take the position
// from the body. A missing number reads as 0 and is written as such.
FakeResponse FakeProgressServer::report(const QString &sessionId, bool close, const QJsonObject &body)
{
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return notFound();
    it->currentTime = body.value(QStringLiteral("currentTime")).toDouble();
    it->duration = body.value(QStringLiteral("duration")).toDouble();
    // Listening time arrives as the amount since the last report and is added up, so reports of 10
    // and 15 give 25, while position and duration are overwritten.
    it->timeListened += body.value(QStringLiteral("timeListened")).toDouble();
    // The lasting copy has to be refreshed before a close removes the open session.
    m_allSessions.insert(sessionId, *it);
    const Session session = *it;
    Progress &p = entry(session.itemId, session.episodeId);
    p.currentTime = session.currentTime;
    p.duration = session.duration;
    // Position 30 of 120 gives 0.25. An unknown duration gives 0 and avoids a division by zero.
    // isFinished is not changed by a report, even at the end of the item.
    p.progress = session.duration > 0 ? session.currentTime / session.duration : 0;
    p.lastUpdate = now();
    if (close)
        m_sessions.remove(sessionId);
    return FakeResponse::text("OK");
}

FakeResponse FakeProgressServer::patchProgress(const QString &itemId, const std::optional<QString> &episodeId,
                                               const QJsonObject &body)
{
    // A PATCH for an item without progress creates its record.
    Progress &p = entry(itemId, episodeId);
    // contains() tells an absent key, which leaves the value alone, from a 0 that was really sent.
    if (body.contains(QStringLiteral("duration")))
        p.duration = body.value(QStringLiteral("duration")).toDouble();
    if (body.contains(QStringLiteral("currentTime")))
        p.currentTime = body.value(QStringLiteral("currentTime")).toDouble();
    if (body.contains(QStringLiteral("isFinished"))) {
        // With "isFinished" in the body "progress" is not read.
        const bool finished = body.value(QStringLiteral("isFinished")).toBool();
        if (finished) {
            // Finishing leaves currentTime where it is; openSession() checks isFinished for that
            // reason.
            p.isFinished = true;
            p.progress = 1;
        } else if (p.isFinished) {
            p.isFinished = false;
            // This comes after currentTime was taken from the body and overrides it: false with a
            // currentTime of 50 ends at 0 on a finished item, but at 50 on one that was not
            // finished.
            p.currentTime = 0;
            p.progress = 0;
        }
    } else if (body.contains(QStringLiteral("progress"))) {
        // The fraction is stored as sent and not worked out from position and duration, so a body
        // with just a currentTime leaves the old fraction.
        p.progress = body.value(QStringLiteral("progress")).toDouble();
    }
    p.lastUpdate = now();
    return FakeResponse::text("OK");
}

} // namespace TestSupport
