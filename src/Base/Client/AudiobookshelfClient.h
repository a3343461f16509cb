#pragma once

#include "Base/Client/RememberedAnswers.h"
#include "Base/Client/ServerAddress.h"
#include "Base/Model/Item.h"
#include "Base/Model/Library.h"
#include "Base/Records/Conversion.h"
#include "Base/Records/Decoding.h"
#include "Base/Records/Listings.h"
#include "Base/Records/ServerRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace Platform {
class CredentialStore;
class UserDefaults;
} // namespace Platform

// What the client's operations throw (the value itself is thrown: `catch (AudiobookshelfClientError
// error)`). Cases in this order.
enum class AudiobookshelfClientError {
    // setServerUrl was given a text that is not an http or https URL with a host, or a request was
    // made while no usable server URL is held.
    invalidServerUrl,
    // A request body could not be written as JSON (a number that is not finite).
    invalidHttpBody,
    // The transport failed, the server answered with a status outside 2xx (other than 404), the
    // answer did not decode (or convert), or an operation's own failure.
    invalidResponse,
    // An author lookup found nothing, or failed.
    missing,
    // The server answered 404: what the request names is not there (a playback session the
    // server has forgotten or closed, an item that is gone).
    notFound,
    // The server answered 401: it does not take the token (any longer), or a sign-in's user name
    // and password.
    unauthorized,
    // The server's TLS certificate is not trusted here (its authority is unknown, it is
    // self-signed, expired, or made out for another name): nothing was sent.
    untrustedCertificate,
};

// A short text for the case, for logs and tests ("invalidResponse", ...).
[[nodiscard]] QString audiobookshelfClientErrorName(AudiobookshelfClientError error);

// What an instance uses of its surroundings; empty members take the process-wide defaults.
struct AudiobookshelfClientServices {
    Platform::UserDefaults *defaults = nullptr;       // Platform::UserDefaults::standard()
    Platform::CredentialStore *credentials = nullptr; // Platform::CredentialStore::shared()
    // Ends the process (logout); std::exit when empty.
    std::function<void(int)> exit;
    // Receives each failure line (without line break); standard output when empty.
    std::function<void(const QString &)> printLine;
    // The longest a request may wait without receiving data.
    std::chrono::milliseconds transferTimeout = std::chrono::seconds(60);
    // The longest a request may take in all, however its answer trickles in.
    std::chrono::milliseconds requestDeadline = std::chrono::seconds(120);
};

// The one client of the Audiobookshelf server: connection settings (server URL and access token),
// the identity the app reports (version, build, a persistent 100-character device id) and every
// server operation. `shared()` is the process-wide instance built from the stored settings; tests
// build their own instances with `Services` of their own.
//
// Threads: an instance and its operations belong to the thread that made it (the main thread for
// the shared instance); operations are coroutines that resume there. An instance must outlive the
// operations it started.
//
// Failure lines: a failed request writes one line to standard output, "<request URL> <error
// description>" (or "Unable to encode body <description>"). Request URLs are printed with any
// "token" query item and user info redacted; the token, request bodies and values from an answer
// are never printed.
class AudiobookshelfClient {
public:
    // Server records, in the client's name scope.
    using AudiobookshelfItem = ServerRecords::AudiobookshelfItem;
    using AudiobookshelfItemMedia = ServerRecords::AudiobookshelfItemMedia;
    using AudiobookshelfItemMetadata = ServerRecords::AudiobookshelfItemMetadata;
    using AudiobookshelfItemSeries = ServerRecords::AudiobookshelfItemSeries;
    using AudiobookshelfAudioTrack = ServerRecords::AudiobookshelfAudioTrack;
    using AudiobookshelfChapter = ServerRecords::AudiobookshelfChapter;
    using AudiobookshelfPodcastEpisode = ServerRecords::AudiobookshelfPodcastEpisode;
    using AudiobookshelfHomeRow = ServerRecords::AudiobookshelfHomeRow;
    using MediaProgress = ServerRecords::MediaProgress;
    using LibrariesResponse = ServerRecords::LibrariesResponse;
    using EpisodesResponse = ServerRecords::EpisodesResponse;
    using SearchResponse = ServerRecords::SearchResponse;
    using AuthorsResponse = ServerRecords::AuthorsResponse;
    using AuthorizationResponse = ServerRecords::AuthorizationResponse;
    using PingResponse = ServerRecords::PingResponse;
    using ResultResponse = ServerRecords::ResultResponse;
    using HomeRowsResponse = ServerRecords::HomeRowsResponse;

    // The answer type of requests whose answer body is not read.
    struct EmptyResponse {};

    // One request, described by an operation and sent by `request`. `path` is relative to the
    // server URL, given as its segments: each is percent-encoded as exactly one segment (a "/" or
    // "?" inside an id stays inside it). Query items go out in list order.
    template <typename Response>
    struct ClientRequest {
        // (No default arguments: GCC 12 miscompiles string-literal default arguments in coroutines.)
        explicit ClientRequest(QStringList path) : path(std::move(path)), method(QByteArrayLiteral("GET")) {}
        ClientRequest(QStringList path, QByteArray method) : path(std::move(path)), method(std::move(method)) {}

        QStringList path;
        QByteArray method;
        std::optional<QJsonObject> body;
        std::optional<QList<std::pair<QString, QString>>> query;
        // The longest this request may take in all; Services::requestDeadline when none.
        std::optional<std::chrono::milliseconds> deadline;
    };

    using Services = AudiobookshelfClientServices;

    // The defaults keys and the credential item this client uses.
    static constexpr const char *serverUrlKey = "serverUrl";
    static constexpr const char *tokenKey = "token";       // defaults key (moved) and keyring item
    static constexpr const char *clientIdKey = "clientId";
    static constexpr qsizetype clientIdLength = 100;

    // The process-wide instance, built from the stored settings on first use. Main thread.
    static AudiobookshelfClient &shared();

    // Builds an instance from the stored settings: the server URL from the defaults, the token
    // from the credential store; a token still found under the defaults key "token" is removed
    // there and, when the store holds none, moved into the store.
    static std::unique_ptr<AudiobookshelfClient> fromStoredSettings(Services services = {});

    // Takes the server URL and token as given; reads the client id from the defaults (making and
    // storing a new one when there is none).
    AudiobookshelfClient(std::optional<QUrl> serverUrl, std::optional<QString> token, Services services = {});
    ~AudiobookshelfClient();

    AudiobookshelfClient(const AudiobookshelfClient &) = delete;
    AudiobookshelfClient &operator=(const AudiobookshelfClient &) = delete;

    [[nodiscard]] const std::optional<QUrl> &serverUrl() const { return m_serverUrl; }
    [[nodiscard]] const std::optional<QString> &token() const { return m_token; }
    [[nodiscard]] const QString &clientVersion() const { return m_clientVersion; }
    [[nodiscard]] const QString &clientBuild() const { return m_clientBuild; }
    [[nodiscard]] const QString &clientId() const { return m_clientId; }
    [[nodiscard]] bool isAuthorized() const { return m_token.has_value(); }
    // Why the latest request that ended got no answer from the server: untrustedCertificate, or
    // invalidResponse for any other failure below HTTP (no connection, a cut, the deadline);
    // none once a request got an answer, whatever its status (and before any request).
    [[nodiscard]] std::optional<AudiobookshelfClientError> connectionFailure() const { return m_connectionFailure; }
    // The name the app gives itself towards the server, with the platform it runs on
    // ("Hearthlark Linux"): the server lists the user's sessions under it.
    [[nodiscard]] static QString clientName();

    // Parses and stores the server address. Only http and https URLs with a host are taken
    // (anything else would let the network layer read local files or worse); throws
    // invalidServerUrl otherwise and changes nothing. The text is taken as entered.
    void setServerUrl(const QString &text);
    // Stores the token in the credential store and uses it from now on.
    void setToken(const QString &token);
    // Posted (no object) when the server refuses the token of a request; once for a run of
    // refusals, until a request with the token is answered again or another token is set.
    [[nodiscard]] static const QString &tokenRefusedNotification();
    // Removes the token (credential store and the old defaults key) and ends the process with
    // status 0. Returns only when `Services::exit` returns.
    void logout();

    // Called on this thread, from the event loop, after the server has answered a request with a
    // 2xx status: it can be reached. One observer; an empty function removes it.
    void setAnsweredObserver(std::function<void()> observer) { m_answered = std::move(observer); }

    // Every address of the server as the settings stand now (requests, covers, tracks); a new
    // snapshot after each change of the server URL or token.
    [[nodiscard]] std::shared_ptr<const ServerAddress> address() const { return m_address; }
    // What the conversions build image addresses from: the current address.
    [[nodiscard]] ServerRecords::ImageContext imageContext() const;

    // The request pipeline: sends the request and decodes the answer as `Response`; an
    // EmptyResponse request reads no body. Every answer with a status outside 2xx fails, whatever
    // its body: 404 with notFound, 401 with unauthorized, any other with invalidResponse. A request
    // that is not answered in full within Services::requestDeadline fails with invalidResponse, one
    // to a server whose certificate is not trusted with untrustedCertificate. Throws
    // invalidServerUrl, invalidHttpBody, invalidResponse, notFound, unauthorized or
    // untrustedCertificate.
    template <typename Response>
    QCoro::Task<Response> request(ClientRequest<Response> request);

    // Fetches an image at an http or https address (a cover of `address()`, or any other): the
    // token goes along in the "Authorization" header when the image is on the server, never
    // otherwise, and redirects are followed only as Platform::keepsCredentialsSafe allows. The
    // body of a 2xx answer; none for anything else (nothing is printed: a missing cover is no
    // failure worth a line). `timeout` is the longest the fetch may wait without data; it takes
    // Services::requestDeadline in all at most.
    QCoro::Task<std::optional<QByteArray>> fetchImage(QUrl url, std::chrono::milliseconds timeout);

    // ---- Sign-in and authorization

    // Checks that the server answers as an Audiobookshelf server.
    QCoro::Task<void> ping();
    // Signs in; returns the access token (the caller stores it with setToken).
    QCoro::Task<QString> login(QString username, QString password);
    QCoro::Task<QString> getUsername();
    QCoro::Task<QList<MediaProgress>> getAuthorizationProgress();

    // ---- Libraries and home rows

    // The server's libraries in its order; a media type other than "book" or "podcast" gives
    // a library without type.
    QCoro::Task<QList<Library>> getLibraries();
    // The personalized home of an audiobook library: its "book" rows, then its "authors" rows;
    // rows of other types are dropped.
    QCoro::Task<std::pair<QList<AudiobookHomeRow>, QList<AuthorHomeRow>>> getAudiobooksHome(QString libraryId);
    // The personalized home of a podcast library: its "episode" rows, then its "podcast" rows.
    QCoro::Task<std::pair<QList<EpisodeHomeRow>, QList<PodcastHomeRow>>> getPodcastsHome(QString libraryId);

    // ---- Audiobook libraries

    QCoro::Task<QList<AudiobookPtr>> getAllAudiobooks(QString libraryId);

    // ---- Playback sessions and progress

    struct PlaybackSession {
        QList<PlayableItem::AudioTrack> audioTracks;
        QList<PlayableItem::Chapter> chapters;
        double startTime = 0;
        QString playbackSessionId;
    };
    // Opens a session for an audiobook, or for the episode of a podcast when an episode id is
    // given. Tracks and chapters in the answer's order.
    QCoro::Task<PlaybackSession> startPlaybackSession(QString itemId, std::optional<QString> episodeId);
    // Reports progress within a session; fails when the server refuses it (a session the server
    // does not know, closed or forgotten in a restart, fails with notFound).
    QCoro::Task<void> syncSession(QString sessionId, double currentTime, double duration, double timeListened);
    QCoro::Task<void> closeSession(QString sessionId, double currentTime, double duration, double timeListened);
    // Writes progress without a session. "isFinished" goes along only when true (within 10 s of
    // the end): the server takes no "progress" from a body that holds it, and false would reset a
    // finished item to its start. A duration of 0 gives a progress that is not finite: nothing is
    // sent and invalidHttpBody is thrown.
    QCoro::Task<void> updateProgress(QString itemId, std::optional<QString> episodeId, double currentTime,
                                     double duration);
    QCoro::Task<void> setFinished(QString itemId, std::optional<QString> episodeId, bool finished);
    // The user's progress of an audiobook, or of the episode of a podcast when an episode id is
    // given; none when the user has none there (the server answers 404). `deadline`, when given,
    // is the longest the request may take in all.
    QCoro::Task<std::optional<MediaProgress>>
    getMediaProgress(QString itemId, std::optional<QString> episodeId,
                     std::optional<std::chrono::milliseconds> deadline = std::nullopt);

    // ---- Items and search

    struct ItemDetail {
        PlayableItemPtr item; // an Episode when the requested episode was found, else an Audiobook
        QList<PlayableItem::AudioTrack> audioTracks;
        QList<PlayableItem::Chapter> chapters;
    };
    QCoro::Task<ItemDetail> getItem(QString itemId, std::optional<QString> episodeId);

    // audiobooks, podcasts, authors, series
    using SearchResult = ServerRecords::SearchHits;
    QCoro::Task<SearchResult> search(QString query, QString libraryId);

    // ---- Podcasts and episodes

    QCoro::Task<QList<PodcastPtr>> getAllPodcasts(QString libraryId);
    // Every failure of this one is reported as invalidResponse.
    QCoro::Task<std::pair<PodcastPtr, QList<EpisodePtr>>> getPodcast(QString podcastId);
    QCoro::Task<QList<EpisodePtr>> getEpisodes(QString podcastId);
    QCoro::Task<QList<EpisodePtr>> getRecentEpisodes(int limit, QString libraryId);

    // ---- Authors and series

    QCoro::Task<QList<AuthorPtr>> getAuthors(QString libraryId);
    // The id of the server's first author hit; every failure is reported as missing.
    QCoro::Task<QString> getAuthorId(QString name, QString libraryId);
    struct AuthorData {
        AuthorPtr author;
        QList<AudiobookPtr> audiobooks;
        QList<SeriesPtr> series;
    };
    QCoro::Task<AuthorData> getAuthorData(QString authorId, QString libraryId);
    // None on every failure; never throws.
    QCoro::Task<std::optional<QString>> getSeriesId(QString name, QString libraryId);
    // None on every failure; never throws.
    QCoro::Task<std::optional<SeriesPtr>> getSeries(QString seriesId, QString libraryId);
    QCoro::Task<QList<SeriesPtr>> getAllSeries(QString libraryId);
    // The first 100 audiobooks of the series.
    QCoro::Task<QList<AudiobookPtr>> getAudiobooksInSeries(QString seriesId, QString libraryId);

    // The filter value that selects a series' audiobooks: "series." + base64 of the id's UTF-8.
    [[nodiscard]] static QString seriesFilter(const QString &seriesId);

private:
    struct RawAnswer {
        QByteArray body;
        QString printableUrl;
        // The server's validator of the answer (its ETag); empty when it gave none.
        QByteArray validator;
        // 304: the answer named by the request's validator still stands (no body).
        bool notModified = false;
    };

    // Builds, sends and waits; throws on a failure before or during the transfer and on a status
    // outside 2xx. With a validator (`ifNoneMatch` not empty) the request asks whether the
    // answer it names changed, and 304 Not Modified is an answer too.
    QCoro::Task<RawAnswer> send(QStringList path, QByteArray method, std::optional<QJsonObject> body,
                                std::optional<QList<std::pair<QString, QString>>> query, bool readsBody,
                                QByteArray ifNoneMatch, std::optional<std::chrono::milliseconds> deadline);
    // How a reply answers a request that gave `ifNoneMatch`: its validator, and whether it says
    // that the answer named still stands.
    static void readValidator(const QNetworkReply &reply, const QByteArray &ifNoneMatch, RawAnswer &answer);
    // Runs `convert` on a decoded record; a record that cannot be converted is reported like an
    // undecodable answer.
    template <typename Convert>
    auto convertAnswer(const QString &printableUrl, Convert &&convert) -> decltype(convert());

    void printLine(const QString &line) const;
    [[noreturn]] void failDecoding(const QString &printableUrl, const ServerRecords::DecodingError &error) const;

    template <typename Response>
    QCoro::Task<std::pair<Response, QString>> requestWithUrl(ClientRequest<Response> request);

    // Whether a request's decoded answer is kept with its validator.
    enum class Remember { answer, nothing };

    // For the answers that grow with the library (lists, search, home rows): sends the request
    // and runs `decode(body)` on a thread of the global pool, which decodes the answer into
    // finished model objects; resumes on this thread with them. A DecodingError it throws is
    // reported as an undecodable answer.
    //
    // With Remember::answer, the decoded answer is kept with the server's validator, and the
    // same request made again asks with that validator whether the answer changed: when it did
    // not (304), what was decoded before is returned again, the very same list (so a screen can
    // tell by QList::isSharedWith that nothing changed), without a body fetched or decoded.
    template <typename Response, typename Decode>
    auto requestOnWorker(ClientRequest<Response> request, Decode decode, Remember remember)
        -> QCoro::Task<std::invoke_result_t<Decode &, QByteArray>>;

    Services m_services;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<QUrl> m_serverUrl;
    std::optional<QString> m_token;
    std::shared_ptr<const ServerAddress> m_address; // made from the two above
    // The last answer to a request with the token refused it.
    bool m_tokenRefused = false;
    std::optional<AudiobookshelfClientError> m_connectionFailure;
    RememberedAnswers m_remembered;                  // for the server and token above
    QString m_clientVersion;
    QString m_clientBuild;
    QString m_clientId;
    std::function<void()> m_answered;
};

template <typename Response>
QCoro::Task<std::pair<Response, QString>> AudiobookshelfClient::requestWithUrl(ClientRequest<Response> request)
{
    constexpr bool empty = std::is_same_v<Response, EmptyResponse>;
    RawAnswer answer = co_await send(std::move(request.path), std::move(request.method), std::move(request.body),
                                     std::move(request.query), !empty, QByteArray(), request.deadline);
    if constexpr (empty) {
        co_return std::pair<Response, QString>{EmptyResponse{}, std::move(answer.printableUrl)};
    } else {
        try {
            co_return std::pair<Response, QString>{ServerRecords::decodeRecord<Response>(answer.body),
                                                   answer.printableUrl};
        } catch (const ServerRecords::DecodingError &error) {
            failDecoding(answer.printableUrl, error);
        }
    }
}

// Starts `decode(bytes)` on a thread of the global pool; the future holds what it returned, or
// what it threw. (A plain function: inside a coroutine, GCC 12 destroys twice what a lambda or a
// braced aggregate holds by value when it is made in an expression that also co_awaits, as in
// `co_await run([bytes] { ... })`. Made in a statement of its own, it is safe.)
template <typename Decode>
auto decodeOnWorkerThread(Decode decode, QByteArray bytes) -> QFuture<std::invoke_result_t<Decode &, QByteArray>>
{
    using Result = std::invoke_result_t<Decode &, QByteArray>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, decode = std::move(decode), bytes = std::move(bytes)]() mutable {
        try {
            promise->addResult(decode(std::move(bytes)));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

template <typename Response, typename Decode>
auto AudiobookshelfClient::requestOnWorker(ClientRequest<Response> request, Decode decode, Remember remember)
    -> QCoro::Task<std::invoke_result_t<Decode &, QByteArray>>
{
    using Result = std::invoke_result_t<Decode &, QByteArray>;
    const QString key = RememberedAnswers::keyOf(request.path, request.query);
    std::optional<RememberedAnswers::Answer> known;
    if (remember == Remember::answer)
        known = m_remembered.find(key);
    // (Another operation of the same address decodes into another type: that one is not it.)
    if (known && known->decoded.type() != typeid(Result))
        known.reset();
    QByteArray validator = known ? known->validator : QByteArray();
    RawAnswer answer = co_await send(std::move(request.path), std::move(request.method), std::move(request.body),
                                     std::move(request.query), true, std::move(validator), request.deadline);
    if (answer.notModified)
        co_return std::any_cast<Result>(known->decoded);
    auto decoded = decodeOnWorkerThread(std::move(decode), std::move(answer.body));
    std::optional<Result> result;
    try {
        // The awaiting resumes on this thread.
        result.emplace(co_await decoded);
    } catch (const ServerRecords::DecodingError &error) {
        m_remembered.forget(key);
        failDecoding(answer.printableUrl, error);
    }
    if (remember == Remember::answer && !answer.validator.isEmpty())
        m_remembered.remember(key, std::move(answer.validator), std::any(*result));
    else
        m_remembered.forget(key);
    co_return std::move(*result);
}

template <typename Response>
QCoro::Task<Response> AudiobookshelfClient::request(ClientRequest<Response> request)
{
    auto answer = co_await requestWithUrl(std::move(request));
    co_return std::move(answer.first);
}

template <typename Convert>
auto AudiobookshelfClient::convertAnswer(const QString &printableUrl, Convert &&convert) -> decltype(convert())
{
    try {
        return convert();
    } catch (const ServerRecords::DecodingError &error) {
        failDecoding(printableUrl, error);
    }
}
