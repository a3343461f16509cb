/*
 * Runs a small HTTP/1.x server, plain or over TLS, inside the event loop of the test. Bytes gather
 * in a buffer per connection; processBuffer() cuts complete requests from it, records and
 * announces them, and answerFor() picks a response, which send(), writeAnswer() and writeBody()
 * put on the socket, at once or by timers. finishAnswer() then closes the connection or frees it
 * for the next request. The connection's busy flag keeps answers in the order of the requests. A
 * connection's entry in m_connections vanishes as soon as its socket disconnects, so code looks it
 * up again after anything that may have closed it.
 */
#include "Support/FakeServer.h"

#include "Support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace TestSupport {

namespace {

// The first header of that name among `headers`, compared without letter case.
std::optional<QByteArray> headerOf(const QList<std::pair<QByteArray, QByteArray>> &headers, const char *name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

bool isJson(const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    // A prefix test, so that a charset after the type still counts as JSON.
    return headerOf(headers, "Content-Type").value_or(QByteArray()).startsWith("application/json");
}

// The real server's form: W/"<length in hex>-<hash of the body>".
QByteArray weakValidator(const QByteArray &body)
{
    // SHA-1 gives 20 bytes, which are 28 characters in Base64 with one "=" of padding at the end;
    // 27 keeps all but the padding.
    const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha1).toBase64().left(27);
    // The length is hexadecimal: a body of 26 bytes starts the tag with 1a.
    return "W/\"" + QByteArray::number(body.size(), 16) + '-' + hash + '"';
}

// Whether an If-None-Match value names `etag` (weak comparison) or is "*".
bool namesValidator(const QByteArray &ifNoneMatch, const QByteArray &etag)
{
    // Weak comparison ignores the W/ mark, so W/"x" and "x" name the same body.
    const auto opaque = [](QByteArray tag) {
        tag = tag.trimmed();
        return tag.startsWith("W/") ? tag.mid(2) : tag;
    };
    // Splitting at commas suits the tags made by weakValidator(), since neither hexadecimal nor
    // Base64 uses a comma.
    for (const QByteArray &tag : ifNoneMatch.split(',')) {
        if (tag.trimmed() == "*" || opaque(tag) == opaque(etag))
            return true;
    }
    return false;
}

// The limit, 1 MiB, applies while the blank line that ends the headers has not arrived; bodies are
// not held to it.
constexpr qsizetype maxHeaderBytes = 1 << 20;

QByteArray reasonPhrase(int code)
{
    switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // An unlisted code still gets some phrase, so a test may use a status of its own choice.
    default: return "Status";
    }
}

// The byte range a "Range" header asks for within `size` bytes: none when the header is absent,
// malformed or asks for several ranges (then the whole body is sent); an empty pair (first >
// last) when it cannot be satisfied.
struct RangeRequest {
    bool present = false;
    // Together with "present" this gives three outcomes: not present sends the whole body with
    // 200, present but not satisfiable answers 416, and both send a part with 206. Where it is
    // false, first and last mean nothing and stay 0.
    bool satisfiable = false;
    qint64 first = 0;
    qint64 last = 0;
};

// For a size of 1000, "bytes=0-99" gives 0 to 99, "bytes=900-" and "bytes=-100" both give 900 to
// 999, "bytes=990-2000" is cut to 990 to 999, and "bytes=1000-" cannot be satisfied. Both ends are
// inclusive.
RangeRequest parseRange(const QByteArray &header, qint64 size)
{
    RangeRequest result;
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes="))
        return result;
    const QByteArray spec = value.mid(6).trimmed();
    if (spec.contains(','))
        return result;
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return result;
    const QByteArray from = spec.left(dash).trimmed();
    const QByteArray to = spec.mid(dash + 1).trimmed();
    bool okFrom = true;
    bool okTo = true;
    // Without a first position the number counts bytes from the end. A lone "-" has no number
    // either, fails to convert and is ignored as malformed.
    if (from.isEmpty()) {
        const qint64 suffix = to.toLongLong(&okTo);
        if (!okTo || suffix < 0)
            return result;
        result.present = true;
        // Asking for the last 0 bytes, or for the end of an empty body, is well formed but cannot
        // be satisfied.
        if (suffix == 0 || size == 0)
            return result;
        result.satisfiable = true;
        // A suffix longer than the body means the whole body, not a negative start.
        result.first = std::max<qint64>(0, size - suffix);
        result.last = size - 1;
        return result;
    }
    const qint64 first = from.toLongLong(&okFrom);
    const qint64 last = to.isEmpty() ? size - 1 : to.toLongLong(&okTo);
    // The order of the two ends is checked only when the end was given. For "bytes=1000-" of 1000
    // bytes, last becomes 999, below first; without that condition the range would be ignored as
    // malformed when it should reach the 416 case below.
    if (!okFrom || !okTo || first < 0 || (!to.isEmpty() && last < first))
        return result;
    result.present = true;
    if (first >= size)
        return result;
    result.satisfiable = true;
    result.first = first;
    result.last = std::min(last, size - 1);
    return result;
}

QString decodeQueryPart(const QByteArray &part)
{
    // Undoes percent-encoding alone: a "+" stays a plus sign and does not become a space.
    return QUrl::fromPercentEncoding(part);
}

} // namespace

std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> RecordedRequest::queryValue(const QString &name) const
{
    for (const auto &item : queryItems) {
        if (item.name == name)
            return item.value;
    }
    return std::nullopt;
}

bool RecordedRequest::carriesToken(const QString &token) const
{
    // An Authorization header decides alone: if it holds another token, a right one in the query
    // does not help.
    if (const auto authorization = header("Authorization"))
        return *authorization == "Bearer " + token.toUtf8();
    // Comparing the optional itself makes a missing parameter differ from any token, even an empty
    // one.
    return queryValue(QStringLiteral("token")) == token;
}

// Names keep the order of the request, and a repeated name appears as often as it was sent.
QStringList RecordedRequest::queryNames() const
{
    QStringList names;
    for (const auto &item : queryItems)
        names.append(item.name);
    return names;
}

FakeResponse FakeResponse::status(int code, QByteArray body, QByteArray contentType)
{
    FakeResponse response;
    response.m_status = code;
    response.m_body = std::move(body);
    // With an empty content type no such header is sent.
    if (!contentType.isEmpty())
        response.m_headers.emplaceBack("Content-Type", std::move(contentType));
    return response;
}

FakeResponse FakeResponse::json(QByteArray body, int code)
{
    return status(code, std::move(body), "application/json; charset=utf-8");
}

FakeResponse FakeResponse::text(QByteArray body, int code)
{
    return status(code, std::move(body), "text/plain; charset=utf-8");
}

FakeResponse FakeResponse::file(QString path, QByteArray contentType)
{
    FakeResponse response = status(200, {}, std::move(contentType));
    // Just the path is kept. The file is read anew for each answer in writeAnswer(), so a change
    // to it shows in the next one, and a missing file becomes a 404 then.
    response.m_filePath = std::move(path);
    response.m_ranges = true;
    return response;
}

FakeResponse FakeResponse::fixture(const QString &name, int code)
{
    // Unlike file(), this reads the contents right away, and later changes to the fixture have no
    // effect.
    QByteArray body = readFixture(name);
    return name.endsWith(QLatin1String(".json")) ? json(std::move(body), code)
                                                 : text(std::move(body), code);
}

FakeResponse FakeResponse::stall()
{
    FakeResponse response;
    // send() returns early for this kind: the client keeps an open connection and gets no byte.
    response.m_kind = Kind::Stall;
    return response;
}

FakeResponse FakeResponse::hangUp()
{
    FakeResponse response;
    // The connection is closed without a status line, as if the server had died after reading the
    // request.
    response.m_kind = Kind::HangUp;
    return response;
}

// A header of the same name is replaced, whatever its letter case, so the Content-Type set by
// status() can be changed without sending two. Content-Length and Connection set here are left out
// by writeAnswer().
FakeResponse &FakeResponse::withHeader(QByteArray name, QByteArray value)
{
    for (auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = std::move(value);
            return *this;
        }
    }
    m_headers.emplaceBack(std::move(name), std::move(value));
    return *this;
}

FakeResponse &FakeResponse::withDelay(std::chrono::milliseconds delay)
{
    m_delay = delay;
    return *this;
}

FakeResponse &FakeResponse::slowly(qint64 bytes, std::chrono::milliseconds interval)
{
    // At least one byte per piece: 0 is what writeAnswer() takes to mean the whole body in one
    // piece.
    m_pieceBytes = std::max<qint64>(1, bytes);
    m_pieceInterval = interval;
    return *this;
}

FakeResponse &FakeResponse::droppingAfter(qint64 bytes)
{
    // With 0 the client gets the headers and then the end of the connection, provided that there
    // is a body to cut.
    m_dropAfter = std::max<qint64>(0, bytes);
    return *this;
}

FakeResponse &FakeResponse::withRanges(bool on)
{
    m_ranges = on;
    return *this;
}

FakeServer::FakeServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Lets the request type travel in queued signals and be stored by a signal spy.
    qRegisterMetaType<TestSupport::RecordedRequest>();
    // Also the signal of a TLS server, which adds a connection once its handshake is done.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeServer::onNewConnection);
}

FakeServer::~FakeServer()
{
    for (auto &[socket, connection] : m_connections) {
        if (connection->socket) {
            // abort() makes the socket emit disconnected, and the slot for it erases from
            // m_connections, which would break this loop. The slots are therefore taken off first.
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
    }
}

bool FakeServer::listen(quint16 port, const QHostAddress &address)
{
    return m_server->listen(address, port);
}

bool FakeServer::listenTls(quint16 port, const QHostAddress &address)
{
    // The server object is replaced below, which must not happen to one that already listens.
    if (m_server->isListening())
        return false;
    const QString folder = QStringLiteral(HEARTHLARK_TEST_CERTIFICATES_DIR "/");
    QFile keyFile(folder + QLatin1String("server.key"));
    const QList<QSslCertificate> certificate = QSslCertificate::fromPath(folder + QLatin1String("server.pem"));
    if (certificate.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate.first());
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    // Clients are not asked for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto *server = new QSslServer(this);
    server->setSslConfiguration(tls);
    delete m_server;
    m_server = server;
    m_tls = true;
    // The connection made in the constructor went away with the old server, so the new one needs
    // its own.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeServer::onNewConnection);
    // Counted when a handshake starts, so one that the client breaks off, for example over an
    // untrusted certificate, counts too.
    connect(server, &QSslServer::startedEncryptionHandshake, this, [this] { ++m_tlsHandshakes; });
    return listen(port, address);
}

// Makes this server a different origin from the given one. "host" keeps the port number and
// changes just the loopback address, so host is the sole difference there. An unknown word returns
// false without listening.
bool FakeServer::listenAwayFrom(const FakeServer &origin, const QString &where)
{
    if (where == QLatin1String("https"))
        return listenTls();
    if (where == QLatin1String("host"))
        return listen(origin.port(), QHostAddress(QStringLiteral("127.0.0.2")));
    return where == QLatin1String("port") && listen();
}

quint16 FakeServer::port() const
{
    return m_server->serverPort();
}

QUrl FakeServer::url() const
{
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    // Uses the address the server is bound to, so the result is useful only after a successful
    // listen.
    url.setHost(m_server->serverAddress().toString());
    url.setPort(port());
    return url;
}

QUrl FakeServer::url(const QString &path) const
{
    QUrl result = url();
    // setPath() takes decoded text by default: a "%" in the path is itself encoded and does not
    // start an escape.
    result.setPath(path.startsWith(u'/') ? path : QLatin1Char('/') + path);
    return result;
}

FakeServer::RouteId FakeServer::addRoute(Route route)
{
    // Ids count up and are not reused, so removing an id a second time cannot hit a newer route.
    // The position in the list matters as well: answerFor() searches from the end.
    route.id = m_nextRouteId++;
    m_routes.append(std::move(route));
    return m_routes.last().id;
}

FakeServer::RouteId FakeServer::route(const QByteArray &method, const QString &path, FakeResponse response)
{
    return route(method, path, [response](const RecordedRequest &) { return response; });
}

FakeServer::RouteId FakeServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    // The 0 is a placeholder; addRoute() puts the real id in.
    return addRoute(Route{0, method, Route::Match::Exact, path, {}, std::move(handler)});
}

FakeServer::RouteId FakeServer::routeRequiringToken(const QByteArray &method, const QString &path,
                                                   const QString &token, FakeResponse response)
{
    return route(method, path, [token, response](const RecordedRequest &request) {
        // Once the path matches, this route answers wrong tokens itself with a 401, and an older
        // route for the same path is not tried.
        return request.carriesToken(token) ? response : FakeResponse::text("Unauthorized", 401);
    });
}

FakeServer::RouteId FakeServer::routePrefix(const QByteArray &method, const QString &prefix,
                                            FakeResponse response)
{
    return routePrefix(method, prefix, [response](const RecordedRequest &) { return response; });
}

FakeServer::RouteId FakeServer::routePrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    return addRoute(Route{0, method, Route::Match::Prefix, prefix, {}, std::move(handler)});
}

FakeServer::RouteId FakeServer::routeWhen(Predicate predicate, Handler handler)
{
    // The empty method matches any method, so the predicate has to check it if it matters.
    return addRoute(Route{0, {}, Route::Match::Predicate, {}, std::move(predicate), std::move(handler)});
}

FakeServer::RouteId FakeServer::serveFile(const QString &path, const QString &filePath,
                                          const QByteArray &contentType)
{
    // A HEAD request is served by this route too, through the second pass of answerFor().
    return route("GET", path, FakeResponse::file(filePath, contentType));
}

void FakeServer::removeRoute(RouteId id)
{
    m_routes.removeIf([id](const Route &r) { return r.id == id; });
}

void FakeServer::clearRoutes()
{
    m_routes.clear();
}

void FakeServer::setFallback(FakeResponse response)
{
    m_fallback = std::move(response);
}

RecordedRequest FakeServer::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last();
}

// The count covers all recorded requests and not just those that arrive during the call, so it
// returns at once when enough are there already.
bool FakeServer::waitForRequests(qsizetype count, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (m_requests.size() < count && !deadline.hasExpired()) {
        // The server lives in this thread's event loop: sleeping here would keep the awaited
        // requests from being read. Ten milliseconds at most per round keep the deadline in view.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return m_requests.size() >= count;
}

int FakeServer::openConnections() const
{
    int open = 0;
    for (const auto &[socket, connection] : m_connections) {
        if (connection->socket && connection->socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

void FakeServer::dropAllConnections()
{
    // abort() erases the entry of its socket from m_connections through the disconnected slot, so
    // the sockets are first copied to a list of their own.
    QList<QTcpSocket *> sockets;
    for (const auto &[socket, connection] : m_connections)
        sockets.append(socket);
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

FakeServer::Connection *FakeServer::connectionOf(QTcpSocket *socket) const
{
    const auto it = m_connections.find(socket);
    return it == m_connections.end() ? nullptr : it->second.get();
}

void FakeServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->index = m_nextConnection++;
        // The socket belongs to the listening server at first; this ties its life to the
        // FakeServer.
        socket->setParent(this);
        // Headers and body go out in separate writes: without this a kept-alive request waits
        // on the peer's delayed acknowledgement.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_connections.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The slot captures the socket and looks the connection up, because a captured
            // Connection pointer could outlive its object.
            if (Connection *c = connectionOf(socket)) {
                c->buffer.append(socket->readAll());
                processBuffer(c);
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // This destroys the Connection, so a pointer to it held across a call that may
            // disconnect is stale afterwards. The socket itself is still emitting its signal and
            // can be deleted only later.
            m_connections.erase(socket);
            socket->deleteLater();
        });
    }
}

// Runs when data arrives and again when an answer is finished. While a connection is busy or
// closing it does nothing and the bytes just stay in the buffer, so pipelined requests wait for
// their turn.
void FakeServer::processBuffer(Connection *connection)
{
    QTcpSocket *socket = connection->socket;
    while (socket && !connection->busy && !connection->closing) {
        const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
        // An incomplete header stays in the buffer and is searched again when more data comes.
        if (headerEnd < 0) {
            if (connection->buffer.size() > maxHeaderBytes) {
                connection->closing = true;
                writeAnswer(socket, {}, false, FakeResponse::text("Header too large", 431));
            }
            return;
        }
        // Lines are split at the line feed; trimming each one takes off the carriage return.
        const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        RecordedRequest request;
        request.connection = connection->index;
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
            connection->closing = true;
            writeAnswer(socket, {}, false, FakeResponse::text("Bad Request", 400));
            return;
        }
        request.method = requestLine[0];
        request.target = requestLine[1];
        const bool http10 = requestLine[2] == "HTTP/1.0";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines without a colon, or with nothing before it, are skipped and do not fail the
            // request.
            if (colon <= 0)
                continue;
            request.headers.emplaceBack(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        // A chunked body does not tell its length ahead, so the start of the next request could
        // not be found; the connection is given up.
        if (request.header("Transfer-Encoding")) {
            connection->closing = true;
            writeAnswer(socket, request, false, FakeResponse::text("Chunked bodies are not supported", 501));
            return;
        }
        qint64 length = 0;
        if (const auto value = request.header("Content-Length")) {
            bool ok = false;
            length = value->toLongLong(&ok);
            if (!ok || length < 0) {
                connection->closing = true;
                writeAnswer(socket, request, false, FakeResponse::text("Bad Content-Length", 400));
                return;
            }
        }
        const qsizetype bodyStart = headerEnd + 4;
        // Nothing has been taken from the buffer yet, so the headers are simply parsed again on
        // the next data. The request is recorded only once it is complete.
        if (connection->buffer.size() - bodyStart < length)
            return; // the rest of the body is still on its way
        request.body = connection->buffer.mid(bodyStart, length);
        // Removes exactly this request and leaves what follows. With the blank line found at 96
        // and a body of 20 bytes, the body starts at 100 and 120 bytes go.
        connection->buffer.remove(0, bodyStart + length);

        const qsizetype question = request.target.indexOf('?');
        request.rawPath = question < 0 ? request.target : request.target.left(question);
        request.hasQuery = question >= 0;
        request.rawQuery = question < 0 ? QByteArray() : request.target.mid(question + 1);
        request.path = QUrl::fromPercentEncoding(request.rawPath);
        // Names and values are split before they are decoded, so an encoded "&" or "=" stays part
        // of its value. From "x=1&y" come x with the value "1" and y with hasValue false, which
        // differs from "y=" with an empty value.
        if (request.hasQuery && !request.rawQuery.isEmpty()) {
            for (const QByteArray &part : request.rawQuery.split('&')) {
                const qsizetype equals = part.indexOf('=');
                RecordedRequest::QueryItem item;
                if (equals < 0) {
                    item.name = decodeQueryPart(part);
                    item.hasValue = false;
                } else {
                    item.name = decodeQueryPart(part.left(equals));
                    item.value = decodeQueryPart(part.mid(equals + 1));
                }
                request.queryItems.append(item);
            }
        }

        const QByteArray connectionHeader = request.header("Connection").value_or(QByteArray()).toLower();
        // HTTP/1.0 closes unless the client asks to keep the connection; HTTP/1.1 keeps it unless
        // the client asks to close.
        const bool keepAlive = http10 ? connectionHeader.contains("keep-alive")
                                      : !connectionHeader.contains("close");
        // Recorded before it is announced, so a listener already finds the request in
        // lastRequest().
        m_requests.append(request);
        Q_EMIT requestReceived(request);
        if (!connectionOf(socket))
            return; // a listener dropped the connection
        // Has to be set before send(): a short answer finishes within that call, and
        // finishAnswer() clears the flag. Set afterwards, it would stay on and block the
        // connection.
        connection->busy = true;
        send(socket, request, keepAlive, answerFor(request));
        // Closing a socket with nothing left to write can disconnect it at once, and the
        // Connection that the loop condition reads is then gone.
        if (!connectionOf(socket))
            return;
    }
}

FakeResponse FakeServer::answerFor(const RecordedRequest &request)
{
    const auto matches = [&request](const Route &route, bool headAsGet) {
        if (!route.method.isEmpty()) {
            const bool sameMethod = route.method == request.method;
            const bool getForHead = headAsGet && route.method == "GET" && request.method == "HEAD";
            if (!sameMethod && !getForHead)
                return false;
        }
        switch (route.match) {
        case Route::Match::Exact:
            return request.path == route.path;
        case Route::Match::Prefix:
            return request.path.startsWith(route.path);
        case Route::Match::Predicate:
            return route.predicate(request);
        }
        return false;
    };
    // The first pass wants the request's own method, the second lets a GET route answer HEAD. An
    // older HEAD route therefore beats a newer GET route for the same path.
    for (const bool headAsGet : {false, true}) {
        // Newest route first, so a test can override an answer by adding another route for it.
        for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
            if (matches(*it, headAsGet)) {
                const Handler handler = it->handler; // the handler may change the routes
                return handler(request);
            }
        }
    }
    return m_fallback;
}

void FakeServer::send(QTcpSocket *socket, const RecordedRequest &request, bool keepAlive, FakeResponse response)
{
    if (response.m_kind == FakeResponse::Kind::Stall)
        return; // the connection stays busy: nothing more is read or answered on it
    if (response.m_delay > std::chrono::milliseconds(0)) {
        QPointer<QTcpSocket> guard(socket);
        // With the socket as context the timer dies with it. The lookup covers the time between
        // disconnecting and deletion, when the socket exists but its connection is gone.
        QTimer::singleShot(response.m_delay, socket, [this, guard, request, keepAlive, response] {
            if (guard && connectionOf(guard))
                writeAnswer(guard, request, keepAlive, response);
        });
        return;
    }
    writeAnswer(socket, request, keepAlive, response);
}

// Works out the final status, headers and body in an order that matters: file contents, then the
// range, then the validator, then the head with the length, and last the cuts that the announced
// length must not reflect.
void FakeServer::writeAnswer(QTcpSocket *socket, const RecordedRequest &request, bool keepAlive,
                             const FakeResponse &response)
{
    if (response.m_kind == FakeResponse::Kind::HangUp) {
        if (Connection *c = connectionOf(socket))
            c->closing = true;
        socket->disconnectFromHost();
        return;
    }

    int status = response.m_status;
    QByteArray body = response.m_body;
    QList<std::pair<QByteArray, QByteArray>> headers = response.m_headers;
    if (response.m_filePath) {
        QFile file(*response.m_filePath);
        if (file.open(QIODevice::ReadOnly)) {
            body = file.readAll();
        } else {
            status = 404;
            body = "Not Found";
            // Replaces all headers, so neither the file's content type nor headers added by the
            // test describe the error text.
            headers = {{"Content-Type", "text/plain; charset=utf-8"}};
        }
    }
    // Ranges apply to a plain 200, which leaves out a missing file, whose status is 404 by now.
    if (response.m_ranges && status == 200) {
        headers.emplaceBack("Accept-Ranges", "bytes");
        const qint64 size = body.size();
        const auto rangeHeader = request.header("Range");
        const RangeRequest range = rangeHeader ? parseRange(*rangeHeader, size) : RangeRequest{};
        if (range.present && !range.satisfiable) {
            status = 416;
            body.clear();
            headers.emplaceBack("Content-Range", "bytes */" + QByteArray::number(size));
        } else if (range.present) {
            status = 206;
            headers.emplaceBack("Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                                     + QByteArray::number(range.last) + '/'
                                                     + QByteArray::number(size));
            // Both ends are inclusive, hence the 1: bytes 100 to 199 are 100 bytes.
            body = body.mid(range.first, range.last - range.first + 1);
        }
    }

    // As the real server does for its JSON answers to GET: a weak validator of the body, and 304
    // without a body to a request that names it in If-None-Match.
    if (status == 200 && (request.method == "GET" || request.method == "HEAD") && isJson(headers)) {
        std::optional<QByteArray> etag = headerOf(headers, "ETag");
        if (!etag) {
            etag = weakValidator(body);
            headers.emplaceBack("ETag", *etag);
        }
        if (const auto known = request.header("If-None-Match"); known && namesValidator(*known, *etag)) {
            status = 304;
            body.clear();
        }
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers) {
        // These two headers are written below from the real body and connection state; a second
        // copy could contradict them.
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0
            && name.compare("Connection", Qt::CaseInsensitive) != 0)
            head += name + ": " + value + "\r\n";
    }
    // Taken before the body is dropped for HEAD, which thus announces the length that GET would
    // send. It is also taken before droppingAfter() cuts the body: of 1000 bytes cut at 100, the
    // head still says 1000, and the client can tell that the transfer broke off.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);

    if (request.method == "HEAD" || status == 204 || status == 304)
        body.clear();
    bool drop = false;
    // A limit equal to the body's length or above it cuts nothing, and the answer ends normally.
    if (response.m_dropAfter && *response.m_dropAfter < body.size()) {
        body.truncate(*response.m_dropAfter);
        drop = true;
    }
    const qint64 piece = response.m_pieceBytes > 0 ? response.m_pieceBytes : body.size();
    if (drop) {
        // Set before the first piece goes out, so no further request is read while a slow, cut
        // body is still being sent.
        if (Connection *c = connectionOf(socket))
            c->closing = true;
    }
    writeBody(socket, std::move(body), std::max<qint64>(piece, 1), response.m_pieceInterval,
              keepAlive && !drop);
}

// Sends one piece and sets a timer for the rest. 250 bytes in pieces of 100 go out as 100, 100 and
// 50 with two waits; after the last piece it finishes without waiting. An empty body finishes in
// the first call.
void FakeServer::writeBody(QTcpSocket *socket, QByteArray body, qint64 pieceBytes,
                           std::chrono::milliseconds interval, bool keepAlive)
{
    socket->write(body.left(pieceBytes));
    body.remove(0, std::min<qint64>(pieceBytes, body.size()));
    if (body.isEmpty()) {
        finishAnswer(socket, keepAlive);
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(interval, socket, [this, guard, body, pieceBytes, interval, keepAlive] {
        // Stops quietly when the client has gone in the meantime.
        if (guard && connectionOf(guard))
            writeBody(guard, body, pieceBytes, interval, keepAlive);
    });
}

void FakeServer::finishAnswer(QTcpSocket *socket, bool keepAlive)
{
    Connection *connection = connectionOf(socket);
    if (!connection)
        return;
    if (!keepAlive || connection->closing) {
        connection->closing = true;
        // Unlike abort(), this first sends what is still waiting to be written, so the client
        // receives the end of the answer, or all the bytes before an intended cut.
        socket->disconnectFromHost();
        return;
    }
    connection->busy = false;
    // Pipelined requests that arrived meanwhile; queued so a deep pipeline never recurses.
    QPointer<QTcpSocket> guard(socket);
    QMetaObject::invokeMethod(this, [this, guard] {
        if (guard) {
            if (Connection *c = connectionOf(guard))
                processBuffer(c);
        }
    }, Qt::QueuedConnection);
}

QString testCertificateAuthorityPath()
{
    return QStringLiteral(HEARTHLARK_TEST_CERTIFICATES_DIR "/ca.pem");
}

// Adds the test authority to the default TLS configuration of the whole process, which connections
// configured from then on start from. The old configuration is kept for the destructor to put
// back, so nested objects have to end in reverse order.
TrustedTestCertificates::TrustedTestCertificates() : m_previous(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration trusting = m_previous;
    trusting.addCaCertificates(QSslCertificate::fromPath(testCertificateAuthorityPath()));
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustedTestCertificates::~TrustedTestCertificates()
{
    QSslConfiguration::setDefaultConfiguration(m_previous);
}

} // namespace TestSupport
