// Sign-in, authorization, playback sessions and progress.

#include "Base/Client/AudiobookshelfClient.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Used for reading, updating and finishing alike, so all three address the same record:
// api/me/progress/<item>, with the episode id as one more segment when there is one.
QStringList progressPath(const QString &itemId, const std::optional<QString> &episodeId)
{
    QStringList path{u"api"_s, u"me"_s, u"progress"_s, itemId};
    if (episodeId)
        path.append(*episodeId);
    return path;
}

// Shared by syncSession and closeSession, so that both report the same three fields.
QJsonObject sessionReportBody(double currentTime, double duration, double timeListened)
{
    return QJsonObject{
        {u"duration"_s, duration},
        {u"currentTime"_s, currentTime},
        {u"timeListened"_s, timeListened},
    };
}

} // namespace

QCoro::Task<void> AudiobookshelfClient::ping()
{
    ClientRequest<PingResponse> get{{u"ping"_s}};
    const PingResponse answer = co_await request(std::move(get));
    // An answer that arrives but does not report success counts as a failure too. Returning
    // normally is the only sign of success, as the task carries no value.
    if (!answer.success)
        throw AudiobookshelfClientError::invalidResponse;
}

// Hands the token back and does not store it here, so it is up to the caller to put it to use.
QCoro::Task<QString> AudiobookshelfClient::login(QString username, QString password)
{
    ClientRequest<AuthorizationResponse> login{{u"login"_s}, "POST"};
    login.body = QJsonObject{
        {u"username"_s, username},
        {u"password"_s, password},
    };
    const AuthorizationResponse answer = co_await request(std::move(login));
    co_return answer.user.token;
}

// Sends the authorize request and keeps just the name from the answer.
QCoro::Task<QString> AudiobookshelfClient::getUsername()
{
    ClientRequest<AuthorizationResponse> authorize{{u"api"_s, u"authorize"_s}, "POST"};
    const AuthorizationResponse answer = co_await request(std::move(authorize));
    co_return answer.user.username;
}

// Sends the same request as getUsername and keeps the progress list, so calling both costs two
// round trips.
QCoro::Task<QList<AudiobookshelfClient::MediaProgress>> AudiobookshelfClient::getAuthorizationProgress()
{
    ClientRequest<AuthorizationResponse> authorize{{u"api"_s, u"authorize"_s}, "POST"};
    const AuthorizationResponse answer = co_await request(std::move(authorize));
    co_return answer.user.mediaProgress;
}

QCoro::Task<AudiobookshelfClient::PlaybackSession>
AudiobookshelfClient::startPlaybackSession(QString itemId, std::optional<QString> episodeId)
{
    ClientRequest<AudiobookshelfItem> play{{u"api"_s, u"items"_s, itemId, u"play"_s},
                                           "POST"};
    // The episode id follows "play", giving api/items/<item>/play/<episode>; the append relies on
    // "play" being the last segment of the path above.
    if (episodeId)
        play.path.append(*episodeId);
    // The list of types tells the server which formats this client accepts, so an entry belongs
    // here only if the player can decode it.
    play.body = QJsonObject{
        {u"deviceInfo"_s,
         QJsonObject{
             {u"clientName"_s, clientName()},
             {u"deviceId"_s, m_clientId},
         }},
        {u"supportedMimeTypes"_s,
         QJsonArray{u"audio/flac"_s, u"audio/mpeg"_s, u"audio/mp4"_s,
                    u"audio/aac"_s, u"audio/x-aiff"_s}},
    };
    const auto [session, url] = co_await requestWithUrl(std::move(play));
    co_return convertAnswer(url, [&session] {
        using ServerRecords::DecodingError;
        // Both lists are checked before either is converted, so missing chapters are reported even
        // when a track is faulty too. An empty list passes.
        if (!session.audioTracks)
            throw DecodingError(DecodingError::Kind::notConvertible, u"audioTracks"_s);
        if (!session.chapters)
            throw DecodingError(DecodingError::Kind::notConvertible, u"chapters"_s);
        PlaybackSession result;
        result.audioTracks = ServerRecords::convertAllAt<PlayableItem::AudioTrack>(
            u"audioTracks"_s, *session.audioTracks, ServerRecords::audioTrackFromAudiobookshelfAudioTrack);
        result.chapters = ServerRecords::convertAllAt<PlayableItem::Chapter>(
            u"chapters"_s, *session.chapters, ServerRecords::chapterFromAudiobookshelfChapter);
        // A session without a start time begins at 0, while missing tracks or chapters are an
        // error.
        result.startTime = session.startTime.value_or(0.0);
        result.playbackSessionId = session.id;
        return result;
    });
}

// Reports the position of a running session and leaves it open; closeSession takes the same values
// and ends it.
QCoro::Task<void> AudiobookshelfClient::syncSession(QString sessionId, double currentTime, double duration,
                                                    double timeListened)
{
    ClientRequest<EmptyResponse> sync{{u"api"_s, u"session"_s, sessionId, u"sync"_s},
                                      "POST"};
    sync.body = sessionReportBody(currentTime, duration, timeListened);
    co_await request(std::move(sync));
}

QCoro::Task<void> AudiobookshelfClient::closeSession(QString sessionId, double currentTime, double duration,
                                                     double timeListened)
{
    ClientRequest<EmptyResponse> close{
        {u"api"_s, u"session"_s, sessionId, u"close"_s}, "POST"};
    // The last position travels with the close itself, in the same body a sync would send.
    close.body = sessionReportBody(currentTime, duration, timeListened);
    co_await request(std::move(close));
}

QCoro::Task<void> AudiobookshelfClient::updateProgress(QString itemId, std::optional<QString> episodeId,
                                                       double currentTime, double duration)
{
    // No guard on the division: a duration of 0 gives a number that is not finite, which the
    // pipeline refuses to send (invalidHttpBody).
    const double progress = currentTime / duration;
    // With currentTime 900 and duration 3600, progress is 0.25 and 2700 remain, so no finished
    // mark is sent. At 3592 only 8 remain and the mark goes along. A position past the end leaves
    // a negative rest and counts as finished too.
    ClientRequest<EmptyResponse> update{progressPath(itemId, episodeId), "PATCH"};
    update.body = QJsonObject{
        {u"duration"_s, duration},
        {u"currentTime"_s, currentTime},
        {u"progress"_s, progress},
    };
    // Only a finished mark goes along: with "isFinished" in the body the server ignores
    // "progress", and false would reset an item finished elsewhere to 0.
    if ((duration - currentTime) <= 10) // false when either is not a number
        update.body->insert(u"isFinished"_s, true);
    co_await request(std::move(update));
}

QCoro::Task<void> AudiobookshelfClient::setFinished(QString itemId, std::optional<QString> episodeId, bool finished)
{
    ClientRequest<EmptyResponse> update{progressPath(itemId, episodeId), "PATCH"};
    // The mark goes alone, without a position. Unlike in updateProgress, false is sent as well:
    // here the caller asks for it, and the item goes back to unfinished.
    update.body = QJsonObject{{u"isFinished"_s, finished}};
    co_await request(std::move(update));
}

QCoro::Task<std::optional<AudiobookshelfClient::MediaProgress>>
AudiobookshelfClient::getMediaProgress(QString itemId, std::optional<QString> episodeId,
                                       std::optional<std::chrono::milliseconds> deadline)
{
    ClientRequest<MediaProgress> read{progressPath(itemId, episodeId)};
    // Handed on as given; without one, the request carries no deadline of its own from here.
    read.deadline = deadline;
    try {
        // Awaited inside the try, since returning the result any other way would let notFound
        // escape the handler below.
        co_return co_await request(std::move(read));
    } catch (AudiobookshelfClientError error) {
        // An item that was never started has no record, which is an ordinary case and gives an
        // empty result. Other errors go on to the caller, so a failed request is not mistaken for
        // missing progress.
        if (error != AudiobookshelfClientError::notFound)
            throw;
    }
    co_return std::nullopt;
}
