/*
 * Drives the sign-in state machine without any window, with servers on the local machine answering
 * its requests. A test builds a harness, a client on the harness's services and a flow on that
 * client, fills in fields and calls next(). The first next() checks the address and pings the
 * server; the second, from the credentials step, posts the login. Outcomes are read from the
 * flow's state and error, and also from what the client stored and how many requests arrived. The
 * network answers need the event loop, so the tests wait for them with QTRY_COMPARE, while plain
 * QCOMPARE right after next() checks what happens synchronously.
 */
#include "App/Shell/LoginFlow.h"

#include "Base/Client/ClientHarness.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using App::LoginFlow;
using State = LoginFlow::LoginFlowState;
using Error = LoginFlow::LoginError;
using TestSupport::FakeResponse;

namespace {

// A fake server that knows one user, "root" with the password "good one".
void serveAccount(TestSupport::FakeServer &server)
{
    server.route("GET", QStringLiteral("/ping"), FakeResponse::fixture(QStringLiteral("ping.json")));
    // The body is examined on each request, so one route serves both outcomes: a test can fail
    // with a 401 and then succeed without changing the server.
    server.route("POST", QStringLiteral("/login"), [](const TestSupport::RecordedRequest &request) {
        const QJsonObject body = jsonBody(request);
        if (body.value("username").toString() == QLatin1String("root")
            && body.value("password").toString() == QLatin1String("good one"))
            return FakeResponse::fixture(QStringLiteral("login.json"));
        return FakeResponse::text("Unauthorized", 401);
    });
}

// An address on which nothing listens.
QString closedAddress()
{
    // Listening without a port number makes the system pick a free one. The port has to be read
    // before close(), because serverPort() returns 0 once the socket no longer listens.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

// Each test function creates its own harness and client, so no stored address or token carries
// over from one to the next.
class LoginFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addressThatIsNotTaken_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("not a URL") << "not a server";
        QTest::newRow("empty") << "";
        QTest::newRow("white space only") << " \t\n";
        QTest::newRow("no host") << "http://";
        QTest::newRow("file") << "file:///etc/passwd";
        // This row has a valid host, so only its scheme sets it apart from an address that is
        // taken.
        QTest::newRow("ftp") << "ftp://127.0.0.1/";
        QTest::newRow("javascript") << "javascript:alert(1)";
    }

    void addressThatIsNotTaken()
    {
        QFETCH(QString, address);
        // Declared before the client and the flow, so it is destroyed after them: the client works
        // on the harness's services.
        ClientHarness harness;
        AudiobookshelfClient client(std::nullopt, std::nullopt, harness.services());
        LoginFlow flow(client);
        flow.setServer(address);
        // Attached after setServer(), so it counts only the changes that next() causes.
        QSignalSpy states(&flow, &LoginFlow::loginFlowStateChanged);
        flow.next();
        QCOMPARE(flow.loginError(), Error::url);
        QCOMPARE(flow.loginErrorKey(), QStringLiteral("login.error.url"));
        QCOMPARE(flow.loginFlowState(), State::server);
        QCOMPARE(states.size(), 2); // serverLoading and back, at once
        // A refused address is neither kept by the client nor contacted, unlike a well-formed one
        // whose ping fails.
        QCOMPARE(client.serverUrl(), std::nullopt);
        QCOMPARE(harness.server.requestCount(), 0);
    }

    void unreachableServer()
    {
        ClientHarness harness;
        AudiobookshelfClient client(std::nullopt, std::nullopt, harness.services());
        LoginFlow flow(client);
        const QString address = closedAddress();
        flow.setServer(address);
        flow.next();
        // No event loop has run since next(), so the ping cannot have been answered yet and the
        // loading state is certain to be seen.
        QCOMPARE(flow.loginFlowState(), State::serverLoading);
        QVERIFY(flow.loading());
        QTRY_COMPARE(flow.loginFlowState(), State::server);
        QCOMPARE(flow.loginError(), Error::server);
        QCOMPARE(flow.server(), address);
        // The address stays stored even though the ping failed.
        QCOMPARE(client.serverUrl(), QUrl(address));
        QCOMPARE(harness.defaults.string(QStringLiteral("serverUrl")), address);
    }

    // A pasted address with white space around it, then back from the credentials step to try
    // another one.
    void pastedAddressThenBack()
    {
        ClientHarness harness;
        serveAccount(harness.server);
        AudiobookshelfClient client(std::nullopt, std::nullopt, harness.services());
        LoginFlow flow(client);
        const QString address = harness.server.url().toString();
        flow.setServer(QStringLiteral("  ") + address + QStringLiteral("\n"));
        flow.next();
        QTRY_COMPARE(flow.loginFlowState(), State::credentials);
        // The flow's own field is trimmed too, not only the URL handed to the client.
        QCOMPARE(flow.server(), address);
        QCOMPARE(client.serverUrl(), QUrl(address));

        flow.setUsername(QStringLiteral("root"));
        flow.back();
        QCOMPARE(flow.loginFlowState(), State::server);
        QCOMPARE(flow.loginError(), std::nullopt);
        QCOMPARE(flow.username(), QStringLiteral("root"));
        flow.back(); // already there
        QCOMPARE(flow.loginFlowState(), State::server);

        const QString other = closedAddress();
        flow.setServer(other);
        flow.next();
        // The error was empty after back(), so its appearance shows that this second ping has
        // ended.
        QTRY_COMPARE(flow.loginError(), Error::server);
        QCOMPARE(client.serverUrl(), QUrl(other));
    }

    void untrustedCertificateIsNamed()
    {
        // A server whose certificate this system does not trust: the sign-in says so, not that
        // the server did not answer, and nothing reaches it.
        ClientHarness harness;
        // A second server that speaks TLS; from the harness this test uses only the services.
        TestSupport::FakeServer tls;
        QVERIFY(tls.listenTls());
        serveAccount(tls);
        AudiobookshelfClient client(std::nullopt, std::nullopt, harness.services());
        LoginFlow flow(client);
        flow.setServer(tls.url().toString());
        flow.next();
        QTRY_COMPARE(flow.loginFlowState(), State::server);
        QCOMPARE(flow.loginError(), Error::certificate);
        QCOMPARE(flow.loginErrorName(), QStringLiteral("certificate"));
        // The same words as the window's status views.
        QCOMPARE(flow.loginErrorKey(), QStringLiteral("error.certificate.text"));
        // Both counts matter: a handshake shows that the client did reach the server, and zero
        // requests show that it broke off before sending any HTTP.
        QVERIFY(tls.tlsHandshakes() > 0);
        QCOMPARE(tls.requestCount(), 0);

        // Once the system trusts it, the same address signs in.
        const TestSupport::TrustedTestCertificates trusted;
        AudiobookshelfClient trusting(std::nullopt, std::nullopt, harness.services());
        LoginFlow again(trusting);
        again.setServer(tls.url().toString());
        again.next();
        QTRY_COMPARE(again.loginFlowState(), State::credentials);
        QCOMPARE(again.loginError(), std::nullopt);
    }

    void serverThatIsNotAudiobookshelf()
    {
        ClientHarness harness;
        // An answer to the ping is not enough: its body counts, and success false ends in the same
        // error as a server that cannot be reached.
        harness.server.route("GET", QStringLiteral("/ping"), FakeResponse::json(R"({"success":false})"));
        AudiobookshelfClient client(std::nullopt, std::nullopt, harness.services());
        LoginFlow flow(client);
        flow.setServer(harness.server.url().toString());
        flow.next();
        QTRY_COMPARE(flow.loginError(), Error::server);
        QCOMPARE(flow.loginFlowState(), State::server);
    }

    void wrongPasswordThenRight()
    {
        ClientHarness harness;
        serveAccount(harness.server);
        AudiobookshelfClient client(std::nullopt, std::nullopt, harness.services());
        LoginFlow flow(client);
        QSignalSpy signedIn(&flow, &LoginFlow::signedIn);

        flow.setServer(harness.server.url().toString());
        flow.next(); // the return key in the server field does the same
        QTRY_COMPARE(flow.loginFlowState(), State::credentials);
        QCOMPARE(flow.loginError(), std::nullopt);

        flow.setUsername(QStringLiteral("root"));
        flow.setPassword(QStringLiteral("wrong"));
        flow.next();
        QCOMPARE(flow.loginFlowState(), State::credentialsLoading);
        flow.next(); // ignored while signing in
        QTRY_COMPARE(flow.loginFlowState(), State::credentials);
        QCOMPARE(flow.loginError(), Error::failed);
        QCOMPARE(flow.loginErrorKey(), QStringLiteral("login.error.failed"));
        QCOMPARE(flow.username(), QStringLiteral("root"));
        QCOMPARE(flow.password(), QStringLiteral("wrong"));
        QCOMPARE(client.token(), std::nullopt);
        QCOMPARE(signedIn.size(), 0);

        flow.setPassword(QStringLiteral("good one"));
        flow.next();
        // Waits for the signal rather than a state, because after a successful login the flow
        // stays in credentialsLoading.
        QTRY_COMPARE(signedIn.size(), 1);
        QCOMPARE(client.token(), QStringLiteral("REDACTED-TOKEN"));
        // The token is also written to the credentials store, not just held by the client.
        QCOMPARE(harness.credentials.read(QStringLiteral("token")), QStringLiteral("REDACTED-TOKEN"));
        QCOMPARE(flow.loginFlowState(), State::credentialsLoading);
        // Only a successful ping clears the error.
        QCOMPARE(flow.loginError(), Error::failed);

        const auto logins = harness.server.requests();
        // One ping, one refused login and one accepted login make 3; had the extra next() during
        // loading been sent, there would be 4.
        QCOMPARE(logins.size(), 3);
        QCOMPARE(jsonBody(logins.last()).value("password").toString(), QStringLiteral("good one"));
        // The password is never printed.
        for (const QString &line : std::as_const(harness.lines))
            QVERIFY(!line.contains(QStringLiteral("wrong")));
        // Lets the event loop run a little longer, so that a late second signedIn would be
        // counted.
        QTest::qWait(10);
        QCOMPARE(signedIn.size(), 1);
    }

    void sheetAndStoredAddress()
    {
        ClientHarness harness;
        // The client starts with an address, and the flow fills its server field from it but still
        // begins at the server step.
        AudiobookshelfClient client(QUrl(QStringLiteral("https://books.example.org/abs")), std::nullopt,
                                    harness.services());
        LoginFlow flow(client);
        QCOMPARE(flow.server(), QStringLiteral("https://books.example.org/abs"));
        QCOMPARE(flow.loginFlowState(), State::server);
        QVERIFY(!flow.loginSheetPresented());
        flow.toggleLoginSheet();
        QVERIFY(flow.loginSheetPresented());
        flow.setLoginSheetPresented(false); // swiped away: the fields stay
        QCOMPARE(flow.server(), QStringLiteral("https://books.example.org/abs"));

        AudiobookshelfClient empty(std::nullopt, std::nullopt, harness.services());
        // With no address in the client the field starts empty.
        QCOMPARE(LoginFlow(empty).server(), QString());
    }
};

// Runs on a QCoreApplication, which gives the network code its event loop without needing a
// display.
QTEST_GUILESS_MAIN(LoginFlowTest)
#include "tst_loginflow.moc"
