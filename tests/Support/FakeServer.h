#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace TestSupport {

// One request as the fake server read it off the wire.
struct RecordedRequest {
    QByteArray method;   // "GET", "POST", ...
    QByteArray target;   // the request target exactly as sent: raw path plus "?" and raw query
    QByteArray rawPath;  // the path as sent, still percent-encoded
    QString path;        // the path percent-decoded ("%2F" becomes "/")
    QByteArray rawQuery; // everything after the first "?", as sent; empty without one
    bool hasQuery = false;
    // Query items in the order sent, percent-decoded; "+" stays "+" (only %2B is sent for a
    // literal plus by a careful client, so a bare "+" shows up here as itself). An item without
    // "=" has an empty value and hasValue false.
    struct QueryItem {
        QString name;
        QString value;
        bool hasValue = true;
        bool operator==(const QueryItem &) const = default;
    };
    QList<QueryItem> queryItems;
    // Header fields in the order sent, names as sent.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Which accepted connection carried the request (0 for the first connection): requests
    // sent over one kept-alive connection share it.
    int connection = -1;

    // The first header of that name, compared without letter case; none when absent.
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
    // The first query item of that name; none when absent.
    [[nodiscard]] std::optional<QString> queryValue(const QString &name) const;
    // The query item names in order.
    [[nodiscard]] QStringList queryNames() const;
    // Whether the request carries `token` as the server takes it: "Authorization: Bearer
    // <token>", or else a "token" query item.
    [[nodiscard]] bool carriesToken(const QString &token) const;
};

// What the fake server answers to one request. Build one with the factories and adjust it with
// the with...() modifiers, which return the response for chaining.
class FakeResponse {
public:
    FakeResponse() = default;

    // A status with a body; Content-Type only when given.
    static FakeResponse status(int code, QByteArray body = {}, QByteArray contentType = {});
    static FakeResponse json(QByteArray body, int code = 200);
    static FakeResponse text(QByteArray body, int code = 200);
    // A file read when the request arrives; Range requests are answered from it (206, 416).
    // A missing file answers 404.
    static FakeResponse file(QString path, QByteArray contentType = "application/octet-stream");
    // A recorded server answer from the fixtures folder: ".json" files as application/json,
    // others as text/plain.
    static FakeResponse fixture(const QString &name, int code = 200);
    // Reads the request and never answers; the connection stays open until the client gives up.
    static FakeResponse stall();
    // Reads the request and closes the connection without a byte of answer.
    static FakeResponse hangUp();

    FakeResponse &withHeader(QByteArray name, QByteArray value);
    // Waits this long before the first byte of the answer.
    FakeResponse &withDelay(std::chrono::milliseconds delay);
    // Sends the body in pieces of `bytes`, waiting `interval` before each piece after the first.
    FakeResponse &slowly(qint64 bytes, std::chrono::milliseconds interval);
    // Sends the headers (with the full Content-Length) and the first `bytes` of the body, then
    // drops the connection.
    FakeResponse &droppingAfter(qint64 bytes);
    // Answers Range requests from the body (on for file()).
    FakeResponse &withRanges(bool on = true);

    [[nodiscard]] int statusCode() const { return m_status; }
    [[nodiscard]] const QByteArray &body() const { return m_body; }

private:
    friend class FakeServer;
    enum class Kind { Answer, Stall, HangUp };

    Kind m_kind = Kind::Answer;
    int m_status = 200;
    QByteArray m_body;
    std::optional<QString> m_filePath;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    std::chrono::milliseconds m_delay{0};
    qint64 m_pieceBytes = 0;
    std::chrono::milliseconds m_pieceInterval{0};
    std::optional<qint64> m_dropAfter;
    bool m_ranges = false;
};

// A small HTTP/1.1 server on 127.0.0.1 for tests and demos: records every request and answers
// from routes. It speaks plain HTTP, or HTTPS with the test certificate (listenTls). Persistent connections (keep-alive, pipelined requests answered in order),
// Content-Length request bodies, HEAD, single byte ranges. Lives on the thread that made it.
//
// Like the real server, a JSON answer to GET carries a weak validator (ETag: W/"..."), unless the
// response sets its own, and a request that names it in If-None-Match is answered 304 Not
// Modified without a body.
//
// Routes: the most recently added route that matches wins, so a test can put a special answer
// over a general one. A route for GET also answers HEAD (without the body) unless a HEAD route
// matches. Paths are compared after percent-decoding. Without a matching route the fallback
// answers (404 "Not Found" unless set).
class FakeServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;
    using Predicate = std::function<bool(const RecordedRequest &)>;
    using RouteId = int;

    explicit FakeServer(QObject *parent = nullptr);
    ~FakeServer() override;

    // Listens on `address` (a loopback one) at `port` (0: a free port). False when that fails.
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    // The same over TLS, presenting the test certificate (tests/fixtures/tls: for 127.0.0.1,
    // 127.0.0.2 and localhost), which no client trusts unless told to (TrustedTestCertificates).
    // A connection whose handshake fails records no request. Call it before any other listen.
    bool listenTls(quint16 port = 0, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    // Listens where a redirect from `origin` leaves its origin: "port" (another port), "host"
    // (127.0.0.2, on origin's port) or "https" (TLS, on another port).
    bool listenAwayFrom(const FakeServer &origin, const QString &where);
    [[nodiscard]] quint16 port() const;
    // "http://127.0.0.1:<port>" ("https" with TLS; the address listened on; no trailing slash).
    [[nodiscard]] QUrl url() const;
    // url() with `path` appended.
    [[nodiscard]] QUrl url(const QString &path) const;

    // An empty method matches every method.
    RouteId route(const QByteArray &method, const QString &path, FakeResponse response);
    RouteId route(const QByteArray &method, const QString &path, Handler handler);
    RouteId routePrefix(const QByteArray &method, const QString &prefix, FakeResponse response);
    RouteId routePrefix(const QByteArray &method, const QString &prefix, Handler handler);
    RouteId routeWhen(Predicate predicate, Handler handler);
    // Like route(), for a path that the server answers only with the user's token (its covers,
    // for one): 401 "Unauthorized" to a request that does not carry it (carriesToken).
    RouteId routeRequiringToken(const QByteArray &method, const QString &path, const QString &token,
                                FakeResponse response);
    // GET and HEAD of `path` answered from the file, with Range.
    RouteId serveFile(const QString &path, const QString &filePath,
                      const QByteArray &contentType = "application/octet-stream");
    void removeRoute(RouteId id);
    void clearRoutes();
    void setFallback(FakeResponse response);

    [[nodiscard]] QList<RecordedRequest> requests() const { return m_requests; }
    [[nodiscard]] qsizetype requestCount() const { return m_requests.size(); }
    // The last request; a default (empty) one when none arrived.
    [[nodiscard]] RecordedRequest lastRequest() const;
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until `count` requests in all were recorded or the timeout passed.
    bool waitForRequests(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // TLS handshakes begun so far, also those the client broke off.
    [[nodiscard]] int tlsHandshakes() const { return m_tlsHandshakes; }
    // Connections accepted so far, and those still open.
    [[nodiscard]] int connectionsAccepted() const { return m_nextConnection; }
    [[nodiscard]] int openConnections() const;
    // Closes every open connection at once (as a server that goes away would).
    void dropAllConnections();

Q_SIGNALS:
    void requestReceived(const TestSupport::RecordedRequest &request);

private:
    struct Route {
        RouteId id = 0;
        QByteArray method;
        enum class Match { Exact, Prefix, Predicate } match = Match::Exact;
        QString path;
        Predicate predicate;
        Handler handler;
    };
    struct Connection {
        QPointer<QTcpSocket> socket;
        int index = 0;
        QByteArray buffer;
        bool busy = false;   // an answer is being sent (or stalled)
        bool closing = false;
    };

    // Gives the route its id (the one in `route` is ignored) and adds it.
    RouteId addRoute(Route route);
    void onNewConnection();
    void processBuffer(Connection *connection);
    FakeResponse answerFor(const RecordedRequest &request);
    Connection *connectionOf(QTcpSocket *socket) const;
    void send(QTcpSocket *socket, const RecordedRequest &request, bool keepAlive, FakeResponse response);
    void writeAnswer(QTcpSocket *socket, const RecordedRequest &request, bool keepAlive,
                     const FakeResponse &response);
    void writeBody(QTcpSocket *socket, QByteArray body, qint64 pieceBytes,
                   std::chrono::milliseconds interval, bool keepAlive);
    void finishAnswer(QTcpSocket *socket, bool keepAlive);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    int m_tlsHandshakes = 0;
    QList<Route> m_routes;
    RouteId m_nextRouteId = 1;
    FakeResponse m_fallback = FakeResponse::text("Not Found", 404);
    QList<RecordedRequest> m_requests;
    std::map<QTcpSocket *, std::unique_ptr<Connection>> m_connections;
    int m_nextConnection = 0;
};

// The test certificate authority that signed the fake server's TLS certificate.
[[nodiscard]] QString testCertificateAuthorityPath();

// While it lives, the process trusts the test certificate authority besides its usual ones (every
// network access manager made or used meanwhile: the API client, covers, downloads, the audio
// player's look-ups). The audio engine takes its own file (QueuePlayer::setCertificateAuthorityFile).
class TrustedTestCertificates {
public:
    TrustedTestCertificates();
    ~TrustedTestCertificates();
    TrustedTestCertificates(const TrustedTestCertificates &) = delete;
    TrustedTestCertificates &operator=(const TrustedTestCertificates &) = delete;

private:
    QSslConfiguration m_previous;
};

} // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::RecordedRequest)
