// The client's settings, identity and logout, and the request pipeline's wire conventions and
// failures.

#include "ClientHarness.h"

#include "Platform/AppInfo.h"
#include "Platform/NotificationCenter.h"
#include "Support/LogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using TestSupport::FakeResponse;
using Error = AudiobookshelfClientError;

// Test data columns and QFETCH carry values through QVariant, so the optional error has to be a
// declared meta type before a table can hold "no error" beside the real ones.
Q_DECLARE_METATYPE(std::optional<AudiobookshelfClientError>)

namespace {

// Distinctive enough that finding it in any output means it leaked. The same string serves as
// bearer token, password, user info, query item and answer body in tokenAppearsInNoOutput.
constexpr auto secretToken = "tok-4f1e9b2c-SECRET-7d3a";

// Everything written to file descriptor 1 while it lives.
class StdoutCapture {
public:
    // Redirects at descriptor level, so output is caught whichever library writes it. The real
    // descriptor is duplicated first, because dup2 closes what 1 referred to and restore() needs a
    // way back.
    StdoutCapture()
    {
        // Text still in the stdio buffer belongs to the time before the capture; without this
        // flush it would later be written into the temporary file.
        std::fflush(stdout);
        m_saved = ::dup(1);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), 1);
    }
    ~StdoutCapture() { restore(); }
    // Ends the capture and returns what was collected. It may be called again: m_saved is -1 after
    // the first call, so the destructor's call leaves descriptor 1 alone and a later caller gets
    // the same text.
    QByteArray restore()
    {
        if (m_saved >= 0) {
            // The buffer is flushed while descriptor 1 still points at the temporary file. After
            // the dup2 below, the last lines would go to the real output and be missing from the
            // result.
            std::fflush(stdout);
            ::dup2(m_saved, 1);
            ::close(m_saved);
            m_saved = -1;
            // Descriptor 1 shared its file offset with m_file, so the position is at the end of
            // the written text; reading has to start over from the beginning.
            std::rewind(m_file);
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
                m_text.append(buffer, qsizetype(n));
            std::fclose(m_file);
        }
        return m_text;
    }

private:
    // The duplicate of the original descriptor 1 while capturing, or -1 once it has been put back
    // and closed.
    int m_saved = -1;
    // From tmpfile(), so the file disappears when restore() closes it; not valid after that.
    std::FILE *m_file = nullptr;
    QByteArray m_text;
};

} // namespace

// Most tests build their own ClientHarness, so stored settings, credentials, recorded requests and
// failure lines start empty and no test leans on an earlier one. Two tests instead start this
// executable again as a child process, through the switches that main() handles.
class TestClientCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Settings and identity

    void firstStartMakesAndKeepsAClientId()
    {
        ClientHarness h;
        // Nothing is stored in the harness yet, so this is a first start: no server, no token, and
        // a client id that has to be drawn and saved.
        auto client = AudiobookshelfClient::fromStoredSettings(h.services());
        QVERIFY(!client->serverUrl());
        QVERIFY(!client->token());
        QVERIFY(!client->isAuthorized());
        const QString id = client->clientId();
        QCOMPARE(id.size(), 100);
        QVERIFY(QRegularExpression(QStringLiteral("^[a-zA-Z0-9]{100}$")).match(id).hasMatch());
        QCOMPARE(h.defaults.string(QStringLiteral("clientId")), std::optional<QString>(id));
        // Built from the same defaults as the first client, so it must read the stored id back
        // instead of drawing a new one.
        auto again = AudiobookshelfClient::fromStoredSettings(h.services());
        QCOMPARE(again->clientId(), id);

        // Another installation draws another id; over many draws every character turns up.
        ClientHarness other;
        // The second harness has defaults of its own. With 100 characters drawn from 62, two equal
        // ids would mean that the draw is not random.
        auto fresh = AudiobookshelfClient::fromStoredSettings(other.services());
        QVERIFY(fresh->clientId() != id);
    }

    void clientIdUsesTheWholeAlphabet()
    {
        QSet<QChar> seen;
        // 40 ids of 100 characters give 4000 draws, about 64 for each of the 62 characters. With
        // an even draw, the chance that a given character never appears is about e^-65, so the
        // test does not fail by bad luck. The harness sits inside the loop because a shared one
        // would return the first stored id each time.
        for (int i = 0; i < 40; ++i) {
            ClientHarness h;
            AudiobookshelfClient client(std::nullopt, std::nullopt, h.services());
            for (QChar c : client.clientId())
                seen.insert(c);
        }
        // 26 lower-case letters, 26 upper-case letters and 10 digits. A range that stops one short
        // in the draw would give 61 here.
        QCOMPARE(seen.size(), 62);
    }

    void reportsTheAppVersion()
    {
        ClientHarness h;
        auto &client = h.make();
        QCOMPARE(client.clientVersion(), Platform::AppInfo::version());
        QCOMPARE(client.clientBuild(), Platform::AppInfo::build());
    }

    void storedSettingsAndTheOldTokenKey()
    {
        ClientHarness h;
        h.defaults.setUrl(QStringLiteral("serverUrl"), QUrl(QStringLiteral("https://abs.example.org/abs")));
        // A token under the plain defaults key is the old place. Building the client moves it: it
        // ends up in the credential store and the defaults key is removed.
        h.defaults.setString(QStringLiteral("token"), QStringLiteral("old-token"));
        auto client = AudiobookshelfClient::fromStoredSettings(h.services());
        QCOMPARE(client->serverUrl(), std::optional<QUrl>(QUrl(QStringLiteral("https://abs.example.org/abs"))));
        QCOMPARE(client->token(), std::optional<QString>(QStringLiteral("old-token")));
        QVERIFY(client->isAuthorized());
        QVERIFY(!h.defaults.contains(QStringLiteral("token")));
        QCOMPARE(h.credentials.read(QStringLiteral("token")), std::optional<QString>(QStringLiteral("old-token")));

        // A token already in the store wins; the old key goes all the same.
        h.defaults.setString(QStringLiteral("token"), QStringLiteral("older-token"));
        auto second = AudiobookshelfClient::fromStoredSettings(h.services());
        QCOMPARE(second->token(), std::optional<QString>(QStringLiteral("old-token")));
        QVERIFY(!h.defaults.contains(QStringLiteral("token")));
    }

    void setServerUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http") << "http://192.168.1.10:13378" << true;
        QTest::newRow("https with sub-path") << "https://example.org/abs/" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.org" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("file with host") << "file://localhost/etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://example.org" << false;
        QTest::newRow("no scheme") << "example.org:13378" << false;
        QTest::newRow("no host") << "http://" << false;
        QTest::newRow("relative") << "/abs" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("spaces") << "http://exa mple.org" << false;
    }

    void setServerUrl()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        ClientHarness h;
        auto &client = h.make(QStringLiteral("kept-token"));
        const QUrl before = *client.serverUrl();
        // Stores the current address, so that the refusing branch can show that both the client's
        // address and the stored one stay as they were.
        h.defaults.setUrl(QStringLiteral("serverUrl"), before);
        if (accepted) {
            client.setServerUrl(text);
            QCOMPARE(client.serverUrl()->toString(), QUrl(text).toString());
            QCOMPARE(h.defaults.url(QStringLiteral("serverUrl")), client.serverUrl());
        } else {
            // A refusal is thrown straight from the setter. Nothing may be changed before the
            // check, or the two comparisons below would see the refused address.
            QVERIFY_THROWS_EXCEPTION(AudiobookshelfClientError, client.setServerUrl(text));
            QCOMPARE(client.serverUrl(), std::optional<QUrl>(before));
            QCOMPARE(h.defaults.url(QStringLiteral("serverUrl")), std::optional<QUrl>(before));
        }
        // Changing the address, or failing to, does not touch the token.
        QCOMPARE(client.token(), std::optional<QString>(QStringLiteral("kept-token")));
    }

    void setTokenStoresItInTheCredentialStore()
    {
        ClientHarness h;
        auto &client = h.make();
        client.setToken(QStringLiteral("new-token"));
        QVERIFY(client.isAuthorized());
        QCOMPARE(h.credentials.read(QStringLiteral("token")), std::optional<QString>(QStringLiteral("new-token")));
        QVERIFY(!h.defaults.contains(QStringLiteral("token")));
    }

    void logoutRemovesTheTokenAndEnds()
    {
        ClientHarness h;
        auto &client = h.make();
        client.setToken(QStringLiteral("t"));
        // Puts a token in the old place as well. Logout has to clear both places, otherwise the
        // next start would pick this one up and move it into the credential store.
        h.defaults.setString(QStringLiteral("token"), QStringLiteral("stray"));
        h.defaults.setUrl(QStringLiteral("serverUrl"), h.server.url());
        client.logout();
        // The harness's exit only records the status, so logout() returns here and the stores can
        // be looked at afterwards.
        QCOMPARE(h.exitStatus, std::optional<int>(0));
        QVERIFY(!h.credentials.read(QStringLiteral("token")));
        QVERIFY(!h.defaults.contains(QStringLiteral("token")));
        // Nothing else is cleared.
        QVERIFY(h.defaults.contains(QStringLiteral("serverUrl")));
        QVERIFY(h.defaults.contains(QStringLiteral("clientId")));

        // Without a token it still ends.
        ClientHarness signedOut;
        signedOut.make().logout();
        QCOMPARE(signedOut.exitStatus, std::optional<int>(0));
    }

    // The other logout test replaces the exit; this one lets the process really end. The child is
    // this executable with --logout-child, and it prints "logout returned" and exits with 42 if
    // logout() comes back.
    void logoutEndsTheProcessWithStatusZero()
    {
        QTemporaryDir dir;
        const QString defaultsFile = dir.filePath(QStringLiteral("child.ini"));
        {
            // The block closes this process's defaults object before the child opens the same
            // file.
            Platform::UserDefaults defaults(defaultsFile);
            defaults.setString(QStringLiteral("token"), QStringLiteral("stray"));
        }
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--logout-child"), defaultsFile});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(!child.readAllStandardOutput().contains("returned"));
        // Opened only after the child has ended, so it reads the file as the child left it.
        Platform::UserDefaults defaults(defaultsFile);
        QVERIFY(!defaults.contains(QStringLiteral("token")));
    }

    // ---- Wire conventions

    void getWithoutTokenCarriesNoAuthorizationNoBody()
    {
        ClientHarness h;
        h.server.route("GET", QStringLiteral("/ping"), FakeResponse::fixture(QStringLiteral("ping.json")));
        TestSupport::waitFor(h.make().ping());
        const auto request = h.server.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/ping"));
        QVERIFY(!request.header("Authorization"));
        QVERIFY(!request.header("Content-Type"));
        QVERIFY(request.body.isEmpty());
    }

    void postCarriesBearerJsonTypeAndPrettyBody()
    {
        ClientHarness h;
        h.server.route("POST", QStringLiteral("/login"), FakeResponse::fixture(QStringLiteral("login.json")));
        // The client already holds a token, and the login request carries it like any other.
        TestSupport::waitFor(h.make(QStringLiteral("held-token")).login(QStringLiteral("root"), QStringLiteral("pw")));
        const auto request = h.server.lastRequest();
        QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer held-token"));
        QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
        // Checks the raw bytes, since the indentation is part of the convention; the next
        // comparison parses the body and checks its content whatever the key order.
        QVERIFY2(request.body.contains("\n    \"password\": \"pw\""), request.body.constData());
        QCOMPARE(jsonBody(request), (QJsonObject{{"username", "root"}, {"password", "pw"}}));
    }

    // The address may end with a slash or not, and the join yields exactly one: "/abs" and "/abs/"
    // both lead to "/abs/ping". In the last row "%20" must stay as it is, neither decoded to a
    // space nor encoded again to "%2520".
    void serverSubPaths_data()
    {
        QTest::addColumn<QString>("serverPath");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("none") << "" << QByteArray("/ping");
        QTest::newRow("lone slash") << "/" << QByteArray("/ping");
        QTest::newRow("sub-path") << "/abs" << QByteArray("/abs/ping");
        QTest::newRow("sub-path with slash") << "/abs/" << QByteArray("/abs/ping");
        QTest::newRow("deeper") << "/a%20b/abs" << QByteArray("/a%20b/abs/ping");
    }

    void serverSubPaths()
    {
        QFETCH(QString, serverPath);
        QFETCH(QByteArray, target);
        ClientHarness h;
        // Answers any path, so a wrongly joined one shows up in the comparison of targets and not
        // as a request error.
        h.server.routeWhen([](const auto &) { return true; },
                           [](const auto &) { return FakeResponse::fixture(QStringLiteral("ping.json")); });
        auto &client = h.make();
        client.setServerUrl(h.server.url().toString() + serverPath);
        TestSupport::waitFor(client.ping());
        QCOMPARE(h.server.lastRequest().target, target);
    }

    void idsAreOnePathSegment()
    {
        ClientHarness h;
        h.server.routeWhen([](const auto &) { return true; },
                           [](const auto &) { return FakeResponse::text("OK"); });
        auto &client = h.make();
        // Each character that would end or split the segment is escaped: "/" as %2F, "?" as %3F,
        // "#" as %23, the space as %20, and "%" itself as %25, so that the server decodes back the
        // same id.
        TestSupport::waitFor(client.syncSession(QStringLiteral("a/b?c#d e%f"), 1, 2, 1));
        QCOMPARE(h.server.lastRequest().target, QByteArray("/api/session/a%2Fb%3Fc%23d%20e%25f/sync"));
        // With its slashes escaped, "../../login" is one odd name and cannot climb out of
        // /api/me/progress. The "ü" travels as its two UTF-8 bytes.
        TestSupport::waitFor(client.setFinished(QStringLiteral("../../login"), QStringLiteral("ü"), true));
        QCOMPARE(h.server.lastRequest().target, QByteArray("/api/me/progress/..%2F..%2Flogin/%C3%BC"));

        // A dot segment cannot travel as a segment of its own: nothing is sent.
        const auto sent = h.server.requestCount();
        // Escaping cannot help here: dots are unreserved, so ".." stays "..", and resolving the
        // path would turn /api/me/progress/.. into /api/me. The call therefore fails before a
        // request is made.
        QCOMPARE(errorOf(client.setFinished(QStringLiteral(".."), std::nullopt, true)), Error::invalidResponse);
        QCOMPARE(errorOf(client.syncSession(QStringLiteral("."), 1, 2, 1)), Error::invalidResponse);
        QCOMPARE(h.server.requestCount(), sent);
    }

    void queryValuesArriveAsTyped()
    {
        ClientHarness h;
        h.server.route("GET", QStringLiteral("/api/libraries/lib/search"),
                       FakeResponse::fixture(QStringLiteral("search-no-hits.json")));
        TestSupport::waitFor(h.make().search(QStringLiteral("C++ & a=b #1 ü,"), QStringLiteral("lib")));
        const auto request = h.server.lastRequest();
        // The plus must become %2B, since servers commonly read a bare plus in a query as a space
        // and "C++" would arrive as "C" and two spaces. "&", "=" and "#" would end the value
        // early; the comma may stay.
        QCOMPARE(request.rawQuery, QByteArray("q=C%2B%2B%20%26%20a%3Db%20%231%20%C3%BC,"));
        QCOMPARE(request.queryValue("q"), std::optional<QString>(QStringLiteral("C++ & a=b #1 ü,")));
    }

    // JSON has no number for infinity or not-a-number. In floating point 5 / 0 gives the first and
    // 0 / 0 the second without any exception, so a duration of 0 is caught only when the body is
    // encoded.
    void nonFiniteBodyIsNeverSent_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("progress with duration 0") << 0;
        QTest::newRow("progress 0 / 0") << 1;
        QTest::newRow("infinite time in a sync") << 2;
        QTest::newRow("not-a-number in a close") << 3;
    }

    void nonFiniteBodyIsNeverSent()
    {
        QFETCH(int, which);
        ClientHarness h;
        auto &client = h.make();
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::optional<Error> error;
        switch (which) {
        case 0: error = errorOf(client.updateProgress(QStringLiteral("i"), std::nullopt, 5, 0)); break;
        case 1: error = errorOf(client.updateProgress(QStringLiteral("i"), std::nullopt, 0, 0)); break;
        case 2: error = errorOf(client.syncSession(QStringLiteral("s"), inf, 10, 1)); break;
        case 3: error = errorOf(client.closeSession(QStringLiteral("s"), 1, 10, nan)); break;
        }
        QCOMPARE(error, Error::invalidHttpBody);
        // The failure comes before the network: no request goes out, and one line tells why.
        QCOMPARE(h.server.requestCount(), 0);
        QCOMPARE(h.lines.size(), 1);
        QVERIFY(h.lines.first().startsWith(QLatin1String("Unable to encode body ")));
    }

    // ---- Failures

    void refusedAnswersFail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<Error>>("expected");
        // Left empty: errorOf returns no value when the task threw nothing, which is how a
        // delivered report looks.
        const std::optional<Error> delivered;
        const QByteArray noHits = TestSupport::readFixture(QStringLiteral("search-no-hits.json"));
        QTest::newRow("200 OK text") << 200 << QByteArray("OK") << delivered;
        QTest::newRow("200 empty") << 200 << QByteArray() << delivered;
        QTest::newRow("204") << 204 << QByteArray() << delivered;
        QTest::newRow("404 closed session") << 404 << QByteArray("Not Found") << std::optional(Error::notFound);
        QTest::newRow("401") << 401 << QByteArray("Unauthorized") << std::optional(Error::unauthorized);
        // The status decides before the body is looked at, so "success":true under a 500 is still
        // a failure. Only 401 and 404 have errors of their own in this table; the other refusals
        // become invalidResponse.
        QTest::newRow("500 with JSON") << 500 << QByteArray(R"({"success":true})") << std::optional(Error::invalidResponse);
        QTest::newRow("500 with a decodable answer") << 500 << noHits << std::optional(Error::invalidResponse);
        QTest::newRow("302 without location") << 302 << QByteArray() << std::optional(Error::invalidResponse);
    }

    void refusedAnswersFail()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<Error>, expected);
        ClientHarness h;
        h.server.routeWhen([](const auto &) { return true; },
                           [=](const auto &) { return FakeResponse::json(body, status); });
        auto &client = h.make(QStringLiteral("t"));
        // Four reports whose answers are not read, so an "OK" that is no JSON, or an empty body,
        // counts as delivered.
        QCOMPARE(errorOf(client.syncSession(QStringLiteral("s"), 1, 2, 1)), expected);
        QCOMPARE(errorOf(client.closeSession(QStringLiteral("s"), 1, 2, 1)), expected);
        QCOMPARE(errorOf(client.updateProgress(QStringLiteral("i"), QStringLiteral("e"), 1, 2)), expected);
        QCOMPARE(errorOf(client.setFinished(QStringLiteral("i"), std::nullopt, true)), expected);
        QCOMPARE(h.server.requestCount(), 4);
        // One line per failed call. Both counts are taken before the search below, which sends a
        // further request and prints a further line.
        QCOMPARE(h.lines.size(), expected ? 4 : 0);
        // An answer that is read fails the same way, whatever its body holds: a search refused
        // with a body that decodes is not "no results".
        if (status != 200 && status != 204)
            QCOMPARE(errorOf(client.search(QStringLiteral("q"), QStringLiteral("lib"))), expected);
        // The first line comes from syncSession: address and path, then a space and the reason.
        if (expected)
            QVERIFY2(h.lines.first().startsWith(h.server.url().toString() + QStringLiteral("/api/session/s/sync ")),
                     qPrintable(h.lines.first()));
    }

    // A refused token is told once (the app says so), until the token is taken again or another
    // one is set; a refusal of a request without a token (a sign-in) is no refused token.
    void tokenRefusalIsToldOncePerRun()
    {
        ClientHarness h;
        // The handler holds this by reference, so assigning to it changes how the server answers
        // the following requests.
        int status = 401;
        h.server.routeWhen([](const auto &) { return true; },
                           [&status](const auto &) { return FakeResponse::text("Unauthorized", status); });
        int told = 0;
        QObject context;
        Platform::NotificationCenter::defaultCenter().addObserver(AudiobookshelfClient::tokenRefusedNotification(),
                                                                  std::nullopt, &context, [&told](const auto &) { ++told; });
        auto &anonymous = h.make();
        QCOMPARE(errorOf(anonymous.getLibraries()), std::optional(Error::unauthorized));
        QCOMPARE(told, 0);
        // make() replaces the harness's client and destroys the previous one, so `anonymous` must
        // not be used from here on.
        auto &client = h.make(QStringLiteral("t"));
        const auto ask = [&client] { return errorOf(client.getLibraries()); };
        QCOMPARE(ask(), std::optional(Error::unauthorized));
        QCOMPARE(ask(), std::optional(Error::unauthorized));
        QCOMPARE(told, 1);
        // A 500 is a failure, but not a refusal of the token, so it ends the run of refusals. The
        // next 401 is told again and the count goes from 1 to 2.
        status = 500;
        QCOMPARE(ask(), std::optional(Error::invalidResponse));
        status = 401;
        QCOMPARE(ask(), std::optional(Error::unauthorized));
        QCOMPARE(told, 2);
        // Setting a token starts afresh without any accepted answer in between, so the next
        // refusal brings the count to 3.
        client.setToken(QStringLiteral("u"));
        QCOMPARE(ask(), std::optional(Error::unauthorized));
        QCOMPARE(told, 3);
    }

    void transportFailuresAndBadAnswersAreInvalidResponse_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reportDelivered"); // the same answer to a report whose answer is not read
        QTest::newRow("hang up") << 0 << false;
        QTest::newRow("dropped mid-body") << 1 << false;
        QTest::newRow("connection refused") << 2 << false;
        QTest::newRow("html error page") << 3 << false;
        QTest::newRow("stall past the timeout") << 4 << false;
        // The one row where the two kinds of call part ways: ping reads its answer and cannot
        // decode an empty body, while a report only needs the status 200.
        QTest::newRow("empty 200") << 5 << true;
    }

    void transportFailuresAndBadAnswersAreInvalidResponse()
    {
        QFETCH(int, kind);
        QFETCH(bool, reportDelivered);
        ClientHarness h;
        // A short timeout, so that the stalling row ends after 300 ms and not after the harness's
        // usual 60 s.
        auto &client = h.make(std::nullopt, std::chrono::milliseconds(300));
        switch (kind) {
        case 0: h.server.setFallback(FakeResponse::hangUp()); break;
        case 1: h.server.setFallback(FakeResponse::fixture(QStringLiteral("libraries.json")).droppingAfter(50)); break;
        case 2: {
            TestSupport::FakeServer gone;
            gone.listen();
            client.setServerUrl(gone.url().toString());
            break; // closed when it goes out of scope: nothing listens on its port any more
        }
        case 3: h.server.setFallback(FakeResponse::status(502, "<html><body>Bad gateway</body></html>", "text/html")); break;
        case 4: h.server.setFallback(FakeResponse::stall()); break;
        case 5: h.server.setFallback(FakeResponse::json("")); break;
        }
        QCOMPARE(errorOf(client.ping()), Error::invalidResponse);
        // Checked before the syncSession call below, which adds a line of its own when it fails.
        QCOMPARE(h.lines.size(), 1);
        // Uses the client's address, not the harness server's, because the refused-connection row
        // has pointed the client elsewhere.
        QVERIFY2(h.lines.first().startsWith(client.serverUrl()->toString() + QStringLiteral("/ping ")),
                 qPrintable(h.lines.first()));
        // The same failures reach the reports, whose answers are not read.
        QCOMPARE(errorOf(client.syncSession(QStringLiteral("s"), 1, 2, 1)),
                 reportDelivered ? std::nullopt : std::optional<Error>(Error::invalidResponse));
    }

    void tricklingAnswerMeetsTheDeadline()
    {
        // One byte every 60 ms never lets the transfer timeout (300 ms) run out; the deadline ends
        // the request all the same, an answer and a cover alike.
        ClientHarness h;
        // Two limits work together: the transfer timeout restarts whenever data arrives, while the
        // deadline counts from the start of the request. At 60 ms a byte, about 13 bytes have come
        // when the 800 ms are over, and a longer answer is cut off.
        AudiobookshelfClient::Services services = h.services(std::chrono::milliseconds(300));
        services.requestDeadline = std::chrono::milliseconds(800);
        AudiobookshelfClient client(h.server.url(), QStringLiteral("t"), services);
        h.server.setFallback(FakeResponse::fixture(QStringLiteral("ping.json")).slowly(1, std::chrono::milliseconds(60)));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(errorOf(client.ping()), Error::invalidResponse);
        // A failed cover is an empty result, not an exception, and it prints no line; that is why
        // a single line is expected after two failed requests.
        QCOMPARE(TestSupport::waitFor(client.fetchImage(h.server.url(QStringLiteral("/api/items/i/cover")),
                                                        std::chrono::milliseconds(300))),
                 std::nullopt);
        // Two deadlines take about 1.6 s; the wide margin keeps a slow machine from failing the
        // test.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(h.lines.size(), 1);
        QVERIFY2(h.lines.first().endsWith(QLatin1String("The server did not answer in full within 0.8 s")),
                 qPrintable(h.lines.first()));
        // An answer that arrives in time is taken.
        h.server.setFallback(FakeResponse::fixture(QStringLiteral("ping.json")));
        TestSupport::waitFor(client.ping());
    }

    void untrustedCertificateIsItsOwnError()
    {
        // The test certificate, which this process does not trust: the handshake stops, nothing is
        // sent, and the cause is told apart from an unreachable server.
        ClientHarness h;
        TestSupport::FakeServer tls;
        QVERIFY(tls.listenTls());
        tls.setFallback(FakeResponse::fixture(QStringLiteral("ping.json")));
        AudiobookshelfClient client(tls.url(), QString::fromLatin1(secretToken), h.services());
        // No request has been made yet, so there is no failure to report.
        QCOMPARE(client.connectionFailure(), std::nullopt);
        QCOMPARE(errorOf(client.ping()), Error::untrustedCertificate);
        QCOMPARE(errorOf(client.syncSession(QStringLiteral("s"), 1, 2, 1)), Error::untrustedCertificate);
        QCOMPARE(client.connectionFailure(), Error::untrustedCertificate);
        // A handshake was begun and no request arrived: the connection was refused by the client
        // before the token could be sent.
        QVERIFY(tls.tlsHandshakes() > 0);
        QCOMPARE(tls.requestCount(), 0);
        QCOMPARE(h.lines.size(), 2);
        QVERIFY2(h.lines.first().contains(QLatin1String("The server's certificate is not trusted")), qPrintable(h.lines.first()));
        QVERIFY(!h.lines.first().contains(QLatin1String(secretToken)));

        // Trusted, it answers.
        const TestSupport::TrustedTestCertificates trusted;
        AudiobookshelfClient trusting(tls.url(), QString::fromLatin1(secretToken), h.services());
        TestSupport::waitFor(trusting.ping());
        QCOMPARE(tls.requestCount(), 1);
        QCOMPARE(trusting.connectionFailure(), std::nullopt);
        // A refusal is an answer; a server that is gone is no connection at all.
        tls.setFallback(FakeResponse::text("Internal Server Error", 500));
        // The 500 and the dropped connection below throw the same invalidResponse. Only
        // connectionFailure() tells them apart: it stays empty when the server answered at all,
        // and is set when no answer came.
        QCOMPARE(errorOf(trusting.ping()), Error::invalidResponse);
        QCOMPARE(trusting.connectionFailure(), std::nullopt);
        tls.setFallback(FakeResponse::hangUp());
        QCOMPARE(errorOf(trusting.ping()), Error::invalidResponse);
        QCOMPARE(trusting.connectionFailure(), Error::invalidResponse);
    }

    void withoutServerNothingIsSent()
    {
        ClientHarness h;
        AudiobookshelfClient client(std::nullopt, QStringLiteral("t"), h.services());
        QCOMPARE(errorOf(client.ping()), Error::invalidServerUrl);
        QCOMPARE(errorOf(client.syncSession(QStringLiteral("s"), 1, 2, 1)), Error::invalidServerUrl);
        // A stored address that is not http(s) is refused at the point of use too.
        AudiobookshelfClient local(QUrl(QStringLiteral("file:///etc")), QStringLiteral("t"), h.services());
        QCOMPARE(errorOf(local.ping()), Error::invalidServerUrl);
        QCOMPARE(h.server.requestCount(), 0);
    }

    void settingsAreReadWhenTheRequestIsBuilt()
    {
        ClientHarness h;
        h.server.route("GET", QStringLiteral("/ping"),
                       FakeResponse::fixture(QStringLiteral("ping.json")).withDelay(std::chrono::milliseconds(50)));
        auto &client = h.make(QStringLiteral("first"));
        // The task starts running when it is called and pauses at its first wait, so the headers
        // are already built when the token changes on the next line. A request that read the token
        // later would carry "second".
        auto pending = client.ping();
        client.setToken(QStringLiteral("second"));
        TestSupport::waitFor(std::move(pending));
        QCOMPARE(h.server.lastRequest().header("Authorization"), std::optional<QByteArray>("Bearer first"));
    }

    void redirectsStayOnTheServer_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("another port") << "port";
        QTest::newRow("another host on the same port") << "host";
        QTest::newRow("https on another port") << "https";
    }

    void redirectsStayOnTheServer()
    {
        QFETCH(QString, elsewhere);
        // Within the server a redirect is followed with the token.
        ClientHarness h;
        // A relative Location, which resolves to the server that sent it.
        h.server.route("GET", QStringLiteral("/ping"), FakeResponse::status(302).withHeader("Location", "/moved/ping"));
        h.server.route("GET", QStringLiteral("/moved/ping"), FakeResponse::fixture(QStringLiteral("ping.json")));
        auto &client = h.make(QString::fromLatin1(secretToken));
        TestSupport::waitFor(client.ping());
        QCOMPARE(h.server.lastRequest().path, QStringLiteral("/moved/ping"));
        QCOMPARE(h.server.lastRequest().header("Authorization"), std::optional<QByteArray>(QByteArray("Bearer ") + secretToken));

        // To another server it is not: the token would go along. The TLS one is trusted, so that
        // only the rule keeps the request from it.
        const TestSupport::TrustedTestCertificates trusted;
        TestSupport::FakeServer other;
        QVERIFY(other.listenAwayFrom(h.server, elsewhere));
        other.setFallback(FakeResponse::fixture(QStringLiteral("ping.json")));
        // A 307 keeps the method, so following it would repeat the syncSession POST elsewhere with
        // its body as well as its token.
        h.server.setFallback(FakeResponse::status(307).withHeader("Location", other.url(QStringLiteral("/x")).toEncoded()));
        // Removes the /ping route from above, which would otherwise still answer with the redirect
        // inside the server; now the fallback answers.
        h.server.clearRoutes();
        QCOMPARE(errorOf(client.ping()), Error::invalidResponse);
        QCOMPARE(errorOf(client.syncSession(QStringLiteral("s"), 1, 2, 1)), Error::invalidResponse);
        // A cover is not fetched from there either.
        QCOMPARE(TestSupport::waitFor(client.fetchImage(h.server.url(QStringLiteral("/api/items/i/cover")), std::chrono::seconds(5))),
                 std::nullopt);
        // Counts what reached the other server, so it also covers a request sent there without a
        // token.
        QCOMPARE(other.requestCount(), 0);
        // One line each for ping and syncSession; the cover fetch fails without printing.
        QCOMPARE(h.lines.size(), 2);
        for (const QString &line : std::as_const(h.lines))
            QVERIFY2(line.endsWith(QLatin1String("Refused a redirect to another server")), qPrintable(line));

        // The same server over TLS, trusted, answers as usual.
        if (elsewhere == QLatin1String("https")) {
            // Proves that the TLS server could be reached and was trusted, so the refusals above
            // came from the redirect rule and not from a failed handshake.
            AudiobookshelfClient overTls(other.url(), QString::fromLatin1(secretToken), h.services());
            TestSupport::waitFor(overTls.ping());
            QCOMPARE(other.lastRequest().header("Authorization"), std::optional<QByteArray>(QByteArray("Bearer ") + secretToken));
        }
    }

    // Also: asked for again while it is being made, it is still one instance.
    void sharedInstanceOutlivesTheApplicationCleanly()
    {
        QProcess child;
        // main() answers this switch with 3 or 4 when it sees a second instance. A crash while the
        // shared client is destroyed at process end would show as an abnormal exit status.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--shared-child")});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The child has no server address stored, so its ping fails with this line. It shows that
        // the shared client really was used before the process ended.
        QVERIFY(child.readAllStandardOutput().contains("No usable server URL"));
    }

    void tokenAppearsInNoOutput()
    {
        TestSupport::LogCapture log;
        log.setForwarding(false); // the test log itself may go to standard output
        StdoutCapture capture;
        {
            ClientHarness h;
            AudiobookshelfClient::Services services = h.services(std::chrono::milliseconds(200));
            // With no replacement given, the client prints as it does in the app, which is what
            // the capture is there to read.
            services.printLine = nullptr; // the real standard output
            // A login answer that carries the token but fails to decode further on.
            QByteArray login = TestSupport::readFixture(QStringLiteral("login.json"));
            login.replace("\"REDACTED-TOKEN\"", QByteArray("\"") + secretToken + '"');
            // Puts a number first in a list that should hold objects, so decoding fails after the
            // token has been read: the moment when an error message might quote the answer.
            login.replace("\"mediaProgress\":[", "\"mediaProgress\":[7,");
            h.server.route("POST", QStringLiteral("/login"), FakeResponse::json(login));
            // Never answers, so the ping ends through the 200 ms timeout set above.
            h.server.route("GET", QStringLiteral("/ping"), FakeResponse::stall());
            h.server.routePrefix("POST", QStringLiteral("/api/session/"), FakeResponse::text("Not Found", 404));
            // The whole body is the token and not JSON, so a message that quoted the unreadable
            // answer would show it.
            h.server.routePrefix("GET", QStringLiteral("/api/items/"), FakeResponse::text(secretToken));

            // The token even sits in the server address as user info and as a query item.
            QUrl url = h.server.url();
            url.setUserInfo(QStringLiteral("user:") + secretToken);
            url.setQuery(QStringLiteral("token=") + secretToken);
            AudiobookshelfClient client(url, QString::fromLatin1(secretToken), services);
            QCOMPARE(errorOf(client.login(QStringLiteral("root"), QString::fromLatin1(secretToken))), Error::invalidResponse);
            QCOMPARE(errorOf(client.ping()), Error::invalidResponse);
            QCOMPARE(errorOf(client.syncSession(QStringLiteral("s"), 1, 2, 1)), Error::notFound);
            QCOMPARE(errorOf(client.getItem(QStringLiteral("i"), std::nullopt)), Error::invalidResponse);
            QCOMPARE(errorOf(client.updateProgress(QStringLiteral("i"), std::nullopt, 1, 0)), Error::invalidHttpBody);
            // Five calls fail but four requests arrive: updateProgress with a duration of 0 stops
            // at encoding.
            QCOMPARE(h.server.requestCount(), 4);
            QCOMPARE(h.server.lastRequest().header("Authorization"), std::optional<QByteArray>(QByteArray("Bearer ") + secretToken));
        }
        // Standard output is put back before the checks, so that the test's own failure messages
        // can be seen.
        const QByteArray out = capture.restore();
        // One line for each of the five failures. Without this count, a client that printed
        // nothing would pass the search for the token.
        QCOMPARE(out.count('\n'), 5);
        QVERIFY2(!out.contains(secretToken), out.constData());
        // The query item keeps its name and loses its value, so the address in the line can still
        // be recognised.
        QVERIFY(out.contains("token=REDACTED"));
        QVERIFY(!log.contains(QString::fromLatin1(secretToken)));
    }
};

// Written out instead of a QTEST macro because the executable has three roles: two child modes
// that other tests start, and the test run itself. The switches are looked at first, so a child
// never runs the tests.
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--logout-child") == 0) {
        QCoreApplication app(argc, argv);
        Platform::UserDefaults defaults(QString::fromLocal8Bit(argv[2]));
        // A service name of its own keeps the child away from the credentials of the app and of
        // the other tests.
        Platform::CredentialStore credentials(QStringLiteral("io.qvb.hearthlark.tests.logout-child"));
        // The exit is left at its default here, so logout() ends the process for real.
        AudiobookshelfClient::Services services;
        services.defaults = &defaults;
        services.credentials = &credentials;
        AudiobookshelfClient client(std::nullopt, QStringLiteral("t"), services);
        client.logout();
        std::puts("logout returned");
        return 42;
    }
    if (argc == 2 && qstrcmp(argv[1], "--shared-child") == 0) {
        {
            QCoreApplication app(argc, argv);
            // Asked for again from the event loop that waits for the keyring: one instance.
            AudiobookshelfClient *reentered = nullptr;
            // The zero timer fires in whatever event loop runs next. If shared() runs one while it
            // builds the client, the second request comes in the middle of the first.
            QTimer::singleShot(0, &app, [&] { reentered = &AudiobookshelfClient::shared(); });
            AudiobookshelfClient &client = AudiobookshelfClient::shared();
            if (&client != &AudiobookshelfClient::shared())
                return 3;
            // If no event loop ran during the construction, the timer is still waiting and fires
            // here, so `reentered` is set either way before it is compared. Left null, it would
            // end in exit code 4.
            QCoreApplication::processEvents();
            if (reentered != &client)
                return 4;
            try {
                // The error is expected and dropped; what counts is the printed line that the
                // parent process looks for.
                TestSupport::waitFor(client.ping());
            } catch (AudiobookshelfClientError) {
            }
        }
        return 0; // the shared instance is destroyed after the application
    }
    QCoreApplication app(argc, argv);
    TestClientCore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientcore.moc"
