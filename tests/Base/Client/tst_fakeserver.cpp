/*
 * Tests a scriptable HTTP server over loopback sockets: routing, token checks, byte ranges,
 * connection reuse, and deliberately slow, stalled or broken answers. A test registers routes on
 * the server, sends a request, and then checks both what the client received and what the server
 * recorded. Most requests go through fetch(), which uses Qt's own client; rawExchange() writes
 * bytes by hand where pipelining or the exact wire text matters. The server and the client manager
 * are rebuilt around every test function and every data row, so routes, request counts and
 * connection counts start fresh each time. Both helpers wait while running the event loop of the
 * thread that created the server.
 */
#include "Support/FakeServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestSupport::FakeResponse;
using TestSupport::FakeServer;

namespace {

// A copy of what a test needs from a reply, so nothing depends on the reply object after fetch()
// has deleted it. A status of 0 means no HTTP status was received. Header names are stored in
// lower case, so look them up that way.
struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;
};

// Sends one request and blocks until the reply has finished, with an error or without. The body is
// ignored for HEAD. No answer within 10 seconds aborts the whole test program through qFatal(),
// because a QVERIFY here could only return from this helper and not from the calling test.
Answer fetch(QNetworkAccessManager &manager, const QByteArray &method, QNetworkRequest request,
             const QByteArray &body = {})
{
    // A HEAD sent as a custom verb would wait for the body its Content-Length announces.
    std::unique_ptr<QNetworkReply> reply(method == "HEAD" ? manager.head(request)
                                                          : manager.sendCustomRequest(request, method, body));
    // The spy only sees signals emitted after it is made, hence the isFinished() test before
    // waiting: a reply that is already done would never signal again and the wait would run into
    // its timeout.
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000))
        qFatal("no answer from the fake server");
    Answer answer;
    // An absent attribute is an invalid QVariant, and toInt() turns that into 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.body = reply->readAll();
    // Lower-casing makes lookups independent of the spelling the server sent. If two pairs had the
    // same name, the later one would replace the earlier.
    for (const auto &[name, value] : reply->rawHeaderPairs())
        answer.headers.insert(name.toLower(), value);
    return answer;
}

// Sends raw bytes on one connection and reads until `answers` complete HTTP answers (each with a
// Content-Length) arrived or the connection closed.
QByteArray rawExchange(quint16 port, const QByteArray &bytes, int answers)
{
    // An empty result means the connection failed. waitForConnected() can succeed without the
    // event loop running, since the operating system completes the TCP handshake for a listening
    // port.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(bytes);
    QByteArray received;
    // Walks over the answers from the start on each call, with `at` as the offset where the next
    // one begins. For "HTTP/1.1 200 OK", "Content-Length: 5" and the body "first", the blank line
    // is found at 34, so the next answer starts at 34 + 4 + 5 = 43, and the answer is complete
    // once 43 bytes have arrived.
    const auto complete = [&received, answers] {
        qsizetype at = 0;
        for (int i = 0; i < answers; ++i) {
            const qsizetype end = received.indexOf("\r\n\r\n", at);
            if (end < 0)
                return false;
            const QByteArray head = received.mid(at, end - at).toLower();
            const qsizetype cl = head.indexOf("content-length: ");
            const qsizetype lineEnd = head.indexOf("\r\n", cl);
            // The 16 is the length of "content-length: ". If that header comes last, lineEnd is -1
            // and the negative length makes mid() take the rest of the head. Without the header
            // the body counts as empty.
            const qint64 length = cl < 0 ? 0 : head.mid(cl + 16, lineEnd - cl - 16).toLongLong();
            at = end + 4 + length;
            if (received.size() < at)
                return false;
        }
        return true;
    };
    QDeadlineTimer deadline(5000);
    while (!complete() && !deadline.hasExpired()) {
        // Once the peer has closed and nothing is left to read, no more bytes can come, so waiting
        // for the deadline would be pointless.
        if (socket.state() != QAbstractSocket::ConnectedState && !socket.bytesAvailable())
            break;
        // Keeps the event loop running between reads, where a blocking waitForReadyRead() would
        // hold up event-driven objects of this thread.
        QTest::qWait(5);
        received += socket.readAll();
    }
    // After a timeout or an early close this holds whatever arrived, possibly a partial answer, so
    // callers must check the content.
    return received;
}

} // namespace

// Qt Test runs each private slot as a test, except init() and cleanup(), which it calls around
// each one, and the _data() slots, which supply the rows for the test of the same name.
class TestFakeServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failed QVERIFY here makes Qt Test skip the test function, so no test runs with a null
    // m_manager. The new manager holds no open connections from earlier tests, which the
    // connection counts below depend on.
    void init()
    {
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
        m_manager = std::make_unique<QNetworkAccessManager>();
    }
    void cleanup()
    {
        // The client goes first, so its kept-alive connections end while the server still exists.
        m_manager.reset();
        m_server.reset();
    }

    void listensOnLoopbackWithAFreePort()
    {
        QVERIFY(m_server->port() != 0);
        QCOMPARE(m_server->url().host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(m_server->url(QStringLiteral("api/x")).toString(),
                 QStringLiteral("http://127.0.0.1:%1/api/x").arg(m_server->port()));
    }

    void recordsTheWholeRequest()
    {
        // The route is given as a decoded path with a real space, while the request below carries
        // it as %20, so matching has to happen after decoding.
        m_server->route("POST", QStringLiteral("/api/items/a b/play"), FakeResponse::json(R"({"ok":true})"));
        // The path is appended to url() as text, which works only if url() without an argument
        // ends at the port; a trailing slash would give a double slash and break the rawPath
        // check.
        QNetworkRequest request(QUrl(m_server->url().toString()
                                     + QStringLiteral("/api/items/a%20b/play?q=C%2B%2B&plus=a+b&token&e=")));
        request.setRawHeader("Authorization", "Bearer abc");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const Answer answer = fetch(*m_manager, "POST", request, "{\n    \"x\": 1\n}");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray(R"({"ok":true})"));
        QCOMPARE(answer.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));

        QCOMPARE(m_server->requestCount(), 1);
        const auto recorded = m_server->lastRequest();
        QCOMPARE(recorded.method, QByteArray("POST"));
        QCOMPARE(recorded.rawPath, QByteArray("/api/items/a%20b/play"));
        QCOMPARE(recorded.path, QStringLiteral("/api/items/a b/play"));
        QCOMPARE(recorded.rawQuery, QByteArray("q=C%2B%2B&plus=a+b&token&e="));
        QCOMPARE(recorded.queryNames(), (QStringList{"q", "plus", "token", "e"}));
        // Only percent escapes are decoded in a query: "C%2B%2B" becomes "C++", while the literal
        // plus in "a+b" stays a plus and does not become a space.
        QCOMPARE(recorded.queryValue("q"), std::optional<QString>(QStringLiteral("C++")));
        QCOMPARE(recorded.queryValue("plus"), std::optional<QString>(QStringLiteral("a+b")));
        // "token" without an equals sign and "e=" with an empty value are different cases, and
        // hasValue tells them apart.
        QVERIFY(!recorded.queryItems[2].hasValue);
        QVERIFY(recorded.queryItems[3].hasValue);
        // The header was sent as "Authorization"; looking it up in lower case checks that names
        // match regardless of case.
        QCOMPARE(recorded.header("authorization"), std::optional<QByteArray>("Bearer abc"));
        QCOMPARE(recorded.header("Content-Type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(recorded.body, QByteArray("{\n    \"x\": 1\n}"));
        QVERIFY(!recorded.header("X-Missing"));
    }

    void routesByMethodPathPrefixAndPredicate()
    {
        // These routes overlap on purpose. In each case below, the request must reach the matching
        // route that was registered last, so the order of registration matters.
        m_server->routePrefix("GET", QStringLiteral("/api/"), FakeResponse::text("prefix"));
        m_server->route("GET", QStringLiteral("/api/exact"), FakeResponse::text("exact"));
        // The handler may dereference the optional because the predicate lets through only
        // requests that have the item.
        m_server->routeWhen([](const auto &r) { return r.queryValue("special").has_value(); },
                            [](const auto &r) { return FakeResponse::text(r.queryValue("special")->toUtf8(), 201); });
        // The returned handle is kept so that this one route can be removed later, uncovering the
        // earlier route for the same path.
        const auto overriding = m_server->route("GET", QStringLiteral("/api/exact"), FakeResponse::text("override", 500));

        const auto get = [this](const QString &pathAndQuery, const QByteArray &method = "GET") {
            return fetch(*m_manager, method, QNetworkRequest(QUrl(m_server->url().toString() + pathAndQuery)));
        };
        QCOMPARE(get("/api/exact").body, QByteArray("override"));
        QCOMPARE(get("/api/exact").status, 500);
        m_server->removeRoute(overriding);
        QCOMPARE(get("/api/exact").body, QByteArray("exact"));
        QCOMPARE(get("/api/other").body, QByteArray("prefix"));
        // This path also matches the exact and the prefix route, but the predicate was registered
        // after both.
        const Answer special = get("/api/exact?special=yes");
        QCOMPARE(special.status, 201);
        QCOMPARE(special.body, QByteArray("yes"));
        const Answer missing = get("/elsewhere");
        QCOMPARE(missing.status, 404);
        // The path is known, but only for GET, so the request ends at the fallback with 404 and
        // not with 405.
        const Answer wrongMethod = get("/api/exact", "DELETE");
        QCOMPARE(wrongMethod.status, 404);

        // A GET route answers HEAD with the same headers and no body.
        const Answer head = get("/api/exact", "HEAD");
        QCOMPARE(head.status, 200);
        // The 5 is the length of "exact", the body that a GET would have received.
        QCOMPARE(head.headers.value("content-length"), QByteArray("5"));
        QVERIFY(head.body.isEmpty());

        // Handlers see the request; fallback can be replaced.
        m_server->setFallback(FakeResponse::text("gone", 410));
        QCOMPARE(get("/elsewhere").status, 410);
        // Nine calls of get() were made, and those answered by the fallback count too.
        QCOMPARE(m_server->requestCount(), 9);
    }

    // As the server does for its covers: the token in the header, or else in the query.
    void answersOnlyWithTheToken_data()
    {
        // An empty authorization means that no such header is sent at all.
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("header") << QByteArray("Bearer t+k/1") << "" << 200;
        // The token "t+k/1" is percent-encoded here, so the comparison must use the decoded value.
        QTest::newRow("query item") << QByteArray() << "?width=4&token=t%2Bk%2F1" << 200;
        QTest::newRow("neither") << QByteArray() << "?width=4" << 401;
        QTest::newRow("another token") << QByteArray("Bearer other") << "" << 401;
        // The query is consulted only if the header is absent; a wrong header is not rescued by a
        // correct query item.
        QTest::newRow("a wrong header wins over a right query item") << QByteArray("Bearer other") << "?token=t%2Bk%2F1" << 401;
        QTest::newRow("no value") << QByteArray() << "?token" << 401;
    }

    void answersOnlyWithTheToken()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(QString, query);
        QFETCH(int, status);
        m_server->routeRequiringToken("GET", QStringLiteral("/api/items/x/cover"), QStringLiteral("t+k/1"),
                                      FakeResponse::status(200, "img", "image/png"));
        QNetworkRequest request(QUrl(m_server->url().toString() + QStringLiteral("/api/items/x/cover") + query));
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        QCOMPARE(fetch(*m_manager, "GET", request).status, status);
    }

    void servesRanges_data()
    {
        // An empty range sends no Range header, and an empty contentRange expects none in the
        // answer.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<QByteArray>("body");

        // The file holds "0123456789abcdef" (16 bytes).
        QTest::newRow("no range") << QByteArray("GET") << QByteArray() << 200 << QByteArray()
                                  << QByteArray("0123456789abcdef");
        QTest::newRow("closed") << QByteArray("GET") << QByteArray("bytes=2-5") << 206
                                << QByteArray("bytes 2-5/16") << QByteArray("2345");
        QTest::newRow("open end") << QByteArray("GET") << QByteArray("bytes=10-") << 206
                                  << QByteArray("bytes 10-15/16") << QByteArray("abcdef");
        // A suffix range counts from the end: the last 3 of 16 bytes start at 16 - 3 = 13.
        QTest::newRow("suffix") << QByteArray("GET") << QByteArray("bytes=-3") << 206
                                << QByteArray("bytes 13-15/16") << QByteArray("def");
        // An end beyond the file is cut to the last offset, 15, and still gives a 206.
        QTest::newRow("end past size") << QByteArray("GET") << QByteArray("bytes=14-99") << 206
                                       << QByteArray("bytes 14-15/16") << QByteArray("ef");
        // Offsets run from 0 to 15, so a start at 16 selects nothing. The answer is 416, and its
        // Content-Range names only the size.
        QTest::newRow("start past end") << QByteArray("GET") << QByteArray("bytes=16-") << 416
                                        << QByteArray("bytes */16") << QByteArray();
        QTest::newRow("several ranges: whole file") << QByteArray("GET") << QByteArray("bytes=0-1,4-5")
                                                    << 200 << QByteArray() << QByteArray("0123456789abcdef");
        QTest::newRow("head with range") << QByteArray("HEAD") << QByteArray("bytes=0-3") << 206
                                         << QByteArray("bytes 0-3/16") << QByteArray();
    }

    void servesRanges()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(QByteArray, body);

        // The directory and its file are deleted when this goes out of scope, so it has to live
        // until the fetch is over.
        QTemporaryDir dir;
        QFile file(dir.filePath("track.mp3"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0123456789abcdef");
        // Closing flushes the buffered bytes, without which the server could read a shorter file.
        file.close();
        m_server->serveFile(QStringLiteral("/audio/track.mp3"), file.fileName(), "audio/mpeg");

        QNetworkRequest request(m_server->url(QStringLiteral("/audio/track.mp3")));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        const Answer answer = fetch(*m_manager, method, request);
        QCOMPARE(answer.status, status);
        // value() gives an empty array for a missing header, which compares equal to the empty
        // expectation in the rows without a range.
        QCOMPARE(answer.headers.value("content-range"), contentRange);
        QCOMPARE(answer.body, body);
        if (status != 416) {
            QCOMPARE(answer.headers.value("accept-ranges"), QByteArray("bytes"));
            QCOMPARE(answer.headers.value("content-type"), QByteArray("audio/mpeg"));
            // A HEAD answer has no body to measure, so the expected length is written out: 4 for
            // bytes 0-3, or 16 for the whole file. For other methods it is the size of the
            // expected body.
            const qint64 length = method == "HEAD" ? QByteArray(contentRange.isEmpty() ? "16" : "4").toLongLong()
                                                   : body.size();
            QCOMPARE(answer.headers.value("content-length").toLongLong(), length);
        }
    }

    void missingFileAnswers404()
    {
        m_server->serveFile(QStringLiteral("/audio/none.mp3"), QStringLiteral("/nonexistent/none.mp3"));
        QCOMPARE(fetch(*m_manager, "GET", QNetworkRequest(m_server->url(QStringLiteral("/audio/none.mp3")))).status, 404);
    }

    void keepsConnectionsAlive()
    {
        m_server->route("GET", QStringLiteral("/a"), FakeResponse::text("a"));
        m_server->route("POST", QStringLiteral("/b"), FakeResponse::text("b"));
        QCOMPARE(fetch(*m_manager, "GET", QNetworkRequest(m_server->url(QStringLiteral("/a")))).body, QByteArray("a"));
        QCOMPARE(fetch(*m_manager, "POST", QNetworkRequest(m_server->url(QStringLiteral("/b"))), "x").body, QByteArray("b"));
        QCOMPARE(fetch(*m_manager, "GET", QNetworkRequest(m_server->url(QStringLiteral("/a")))).body, QByteArray("a"));
        // Each fetch finished before the next began, so one connection was free for reuse every
        // time. The POST in the middle checks that its body is fully consumed and does not spoil
        // the following request.
        const auto requests = m_server->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].connection, requests[0].connection);
        QCOMPARE(requests[2].connection, requests[0].connection);
        QCOMPARE(m_server->connectionsAccepted(), 1);
    }

    void answersPipelinedRequestsInOrder()
    {
        // Delaying the first answer makes the order meaningful: a server that answered each
        // request as soon as it was ready would send "second" first.
        m_server->route("GET", QStringLiteral("/slow"), FakeResponse::text("first").withDelay(std::chrono::milliseconds(50)));
        m_server->route("POST", QStringLiteral("/fast"), [](const auto &r) { return FakeResponse::text("second:" + r.body); });
        // Both requests go out in a single write. The Content-Length of 3 covers exactly "abc",
        // which the handler echoes back.
        const QByteArray received = rawExchange(m_server->port(),
                                                "GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"
                                                "POST /fast HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc",
                                                2);
        const qsizetype first = received.indexOf("first");
        const qsizetype second = received.indexOf("second:abc");
        // indexOf() gives -1 for missing text, so this one condition checks that both bodies are
        // present and in order.
        QVERIFY2(first > 0 && second > first, received.constData());
        QCOMPARE(received.count("HTTP/1.1 200 OK"), 2);
        QCOMPARE(m_server->requestCount(), 2);
    }

    void closesWhenAsked()
    {
        m_server->route("GET", QStringLiteral("/a"), FakeResponse::text("a"));
        const QByteArray received = rawExchange(m_server->port(),
                                                "GET /a HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 1);
        QVERIFY(received.contains("Connection: close"));
        // The count drops only after the disconnect has been processed in the event loop, so it is
        // polled and not read once.
        QTRY_COMPARE(m_server->openConnections(), 0);
    }

    void stallsUntilTheClientGivesUp()
    {
        m_server->route("GET", QStringLiteral("/stall"), FakeResponse::stall());
        QNetworkRequest request(m_server->url(QStringLiteral("/stall")));
        // The 200 ms must stay well below the 10 seconds in fetch(), which would otherwise abort
        // the program. Qt reports an expired transfer timeout as OperationCanceledError.
        request.setTransferTimeout(200);
        const Answer answer = fetch(*m_manager, "GET", request);
        QCOMPARE(answer.error, QNetworkReply::OperationCanceledError);
        // One recorded request shows that it did reach the server and that the client did not send
        // it again.
        QCOMPARE(m_server->requestCount(), 1);
    }

    void answersSlowlyAndLate()
    {
        m_server->route("GET", QStringLiteral("/slow"),
                        FakeResponse::text("0123456789").withDelay(std::chrono::milliseconds(30)).slowly(3, std::chrono::milliseconds(10)));
        const Answer answer = fetch(*m_manager, "GET", QNetworkRequest(m_server->url(QStringLiteral("/slow"))));
        QCOMPARE(answer.status, 200);
        // fetch() returns only when the reply has finished, so a body sent late and in portions
        // must still arrive whole and in order.
        QCOMPARE(answer.body, QByteArray("0123456789"));
    }

    void dropsTheConnectionMidBody()
    {
        m_server->route("GET", QStringLiteral("/drop"), FakeResponse::text("0123456789").droppingAfter(4));
        const Answer answer = fetch(*m_manager, "GET", QNetworkRequest(m_server->url(QStringLiteral("/drop"))));
        QCOMPARE(answer.error, QNetworkReply::RemoteHostClosedError);
        // The client may report the close before handing over every byte it received, so only the
        // upper limit is fixed.
        QVERIFY(answer.body.size() <= 4);

        m_server->route("GET", QStringLiteral("/hangup"), FakeResponse::hangUp());
        const Answer hungUp = fetch(*m_manager, "GET", QNetworkRequest(m_server->url(QStringLiteral("/hangup"))));
        QVERIFY(hungUp.error != QNetworkReply::NoError);
        // Hanging up sends no status line, hence 0, unlike the drop above, which happens within
        // the body.
        QCOMPARE(hungUp.status, 0);
    }

    void answersAFixture()
    {
        m_server->route("GET", QStringLiteral("/ping"), FakeResponse::fixture(QStringLiteral("ping.json")));
        const Answer answer = fetch(*m_manager, "GET", QNetworkRequest(m_server->url(QStringLiteral("/ping"))));
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body.contains("success"));
        QCOMPARE(answer.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
    }

private:
    // Members are destroyed in reverse order of declaration, so keeping the server first means the
    // manager goes before it here too, as in cleanup().
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

// Runs the tests under a QCoreApplication, which provides the event loop that networking needs
// without requiring a display.
QTEST_GUILESS_MAIN(TestFakeServer)
#include "tst_fakeserver.moc"
