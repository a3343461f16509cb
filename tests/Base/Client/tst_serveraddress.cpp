// Every address of the server from the one builder, the one redirect rule, and image fetches with
// the token in the header.

#include "ClientHarness.h"

#include "Base/Client/ServerAddress.h"
#include "Platform/SafeRedirects.h"

#include <QNetworkRequest>
#include <QTest>

using TestSupport::FakeResponse;

// Table cells and QFETCH go through the metatype system, so the optional has to be known to it
// before the tables below use it as a column type.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The characters + / & = all have a meaning in a query, so a token put into an address without
// encoding would change it. The leading "tok" survives percent-encoding, which lets the tests
// search addresses for that piece in either form.
constexpr auto secretToken = "tok+en/4711&SECRET=x";

// An empty cell means that no server is set (nullopt), which is a different input from an empty
// QUrl.
std::optional<QUrl> serverOf(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(text));
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without that ending, which then runs once per row, so the two must be
// renamed together.
class TestServerAddress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What is built: `what` is "request" (the path joined with "|" as its segments, one query
    // item x=<query>), "cover", "author" (the path is the id) or "track" (the path is the content
    // path).
    void addresses_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("expected");
        // Cells must have exactly the type of their column, which is checked when they are
        // streamed in. That is why both token states are named optionals here and not a bare
        // QString or std::nullopt.
        const std::optional<QString> token(QString::fromLatin1(secretToken));
        const std::optional<QString> none;

        QTest::newRow("request") << "https://abs.example:8443" << "request" << "api|libraries" << "" << token
                                 << "https://abs.example:8443/api/libraries?x=";
        QTest::newRow("request below a sub-path") << "https://example.org/abs" << "request" << "ping" << "" << token
                                                  << "https://example.org/abs/ping?x=";
        // A trailing slash on the server makes no difference: "/abs" and "/abs/" both give
        // "/abs/ping", never "/abs//ping".
        QTest::newRow("request below a sub-path with slash") << "https://example.org/abs/" << "request" << "ping" << ""
                                                             << token << "https://example.org/abs/ping?x=";
        // The segment "a/b?c#d e%f" must remain one segment, so / ? # space and % become %2F %3F
        // %23 %20 and %25. In the query + & = are encoded too, as they would otherwise read as a
        // space or split the item; ü becomes its UTF-8 bytes C3 BC, and the comma stays.
        QTest::newRow("request, ids need encoding") << "http://h" << "request" << "api|items|a/b?c#d e%f|cover"
                                                    << "C++ & a=b #1 ü," << token
                                                    << "http://h/api/items/a%2Fb%3Fc%23d%20e%25f/cover"
                                                       "?x=C%2B%2B%20%26%20a%3Db%20%231%20%C3%BC,";
        // Resolved, "/api/../login" would leave the API path, so a ".." segment yields no address
        // at all. An empty expected cell stands for that refusal.
        QTest::newRow("request, dot segment") << "http://h" << "request" << "api|..|login" << "" << token << "";
        QTest::newRow("request, no server") << "" << "request" << "ping" << "" << token << "";
        QTest::newRow("request, not http") << "file:///etc" << "request" << "ping" << "" << token << "";

        QTest::newRow("cover") << "https://abs.example" << "cover" << "li_1" << "" << token
                               << "https://abs.example/api/items/li_1/cover?width=1000";
        QTest::newRow("cover below a sub-path") << "http://h:13378/abs/" << "cover" << "li_1" << "" << none
                                                << "http://h:13378/abs/api/items/li_1/cover?width=1000";
        // Here the slashes are encoded, so the dots are only part of a longer segment and do no
        // harm. In the row with the bare id ".." the dots are the whole segment, and no image
        // address is built.
        QTest::newRow("cover, id needs encoding") << "http://h" << "cover" << "a/../b ü" << "" << token
                                                  << "http://h/api/items/a%2F..%2Fb%20%C3%BC/cover?width=1000";
        QTest::newRow("cover, dot id") << "http://h" << "cover" << ".." << "" << token << "";
        QTest::newRow("author image") << "http://h/abs" << "author" << "au 1" << "" << token
                                      << "http://h/abs/api/authors/au%201/image?width=1000";

        // The player address takes the token as a query item, with + / & = written as %2B %2F %26
        // %3D so that it reads back as one value.
        QTest::newRow("track") << "https://abs.example:8443" << "track" << "/api/items/li_1/file/42" << "" << token
                               << "https://abs.example:8443/api/items/li_1/file/42"
                                  "?token=tok%2Ben%2F4711%26SECRET%3Dx";
        QTest::newRow("track below a sub-path") << "https://example.org/abs/" << "track" << "/api/items/x/file/1" << ""
                                                << std::optional<QString>("t")
                                                << "https://example.org/abs/api/items/x/file/1?token=t";
        // The content path arrives already encoded. Encoding it again without decoding first would
        // turn %20 into %2520, while leaving %3F decoded would start the query at ".mp3".
        QTest::newRow("track, escapes decoded and made again") << "http://127.0.0.1:1" << "track" << "/s/a%20b%3Fc.mp3"
                                                               << "" << std::optional<QString>("t")
                                                               << "http://127.0.0.1:1/s/a%20b%3Fc.mp3?token=t";
        QTest::newRow("track without token") << "http://h" << "track" << "/f" << "" << none << "http://h/f?token";
        // The bytes FF FE are not valid UTF-8. The expected address then has no path, just the
        // server and the token.
        QTest::newRow("track path that does not decode") << "http://127.0.0.1:1" << "track" << "/api/%FF%FE" << ""
                                                         << std::optional<QString>("t") << "http://127.0.0.1:1?token=t";
        QTest::newRow("track, no server") << "" << "track" << "/f" << "" << token << "";
    }

    void addresses()
    {
        QFETCH(QString, server);
        QFETCH(QString, what);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, expected);
        const ServerAddress address(serverOf(server), token);
        QUrl built;
        if (what == QLatin1String("request")) {
            // A path without "|" splits into a single segment. A refusal comes back as nullopt and
            // is turned into an empty QUrl, whose text is the empty string the table expects.
            built = address.requestUrl(path.split(QLatin1Char('|')), ServerAddress::QueryItems{{QStringLiteral("x"), query}})
                        .value_or(QUrl());
        } else if (what == QLatin1String("track")) {
            built = address.trackUrl(path);
        } else {
            // Anything other than "request", "track" and "cover" ends up as an author image, so a
            // mistyped cell would be tested as one.
            const auto kind = what == QLatin1String("cover") ? Item::ImageAddress::Kind::itemCover
                                                             : Item::ImageAddress::Kind::authorImage;
            const auto image = address.build(kind, path);
            // Presence is compared before the content: a refused id must give no image, and then
            // `built` stays empty and still matches the empty cell.
            QCOMPARE(image.has_value(), !expected.isEmpty());
            if (image) {
                QCOMPARE(image->type, Item::Image::ImageType::audiobookshelf);
                built = image->url;
            }
        }
        // The default text form of a QUrl decodes some escapes, such as %20, for display. The
        // fully encoded form is what is compared, so a wrong escape cannot hide.
        QCOMPARE(built.toString(QUrl::FullyEncoded), expected);
        // Only track addresses carry the token.
        if (what != QLatin1String("track") && token)
            QVERIFY(!built.toString(QUrl::FullyEncoded).contains(QStringLiteral("tok")));
    }

    // Two addresses count as the same server when scheme, host and port agree. The one change
    // allowed is from http to https on the same host, either on an unchanged port or from 80 to
    // 443. So 13378 to 13378 passes, while 13378 to 443 does not.
    void redirectRule_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("safe");
        QTest::newRow("same server") << "https://h/a" << "https://h/b?c" << true;
        QTest::newRow("same server, default port written out") << "https://h/a" << "https://h:443/b" << true;
        QTest::newRow("host in other letter case") << "http://Host:8080/a" << "http://host:8080/b" << true;
        QTest::newRow("http to https, default ports") << "http://h/a" << "https://h/a" << true;
        QTest::newRow("http to https, ports 80 to 443 written out") << "http://h:80/a" << "https://h:443/a" << true;
        QTest::newRow("http to https on the same port") << "http://h:13378/a" << "https://h:13378/a" << true;
        QTest::newRow("http to https on another port") << "http://h:13378/a" << "https://h:8443/a" << false;
        QTest::newRow("http to https, own port to 443") << "http://h:13378/a" << "https://h/a" << false;
        QTest::newRow("http to https, 80 to another port") << "http://h/a" << "https://h:8443/a" << false;
        QTest::newRow("http to https on another host") << "http://h/a" << "https://cdn.example/a" << false;
        QTest::newRow("https to http") << "https://h/a" << "http://h/a" << false;
        QTest::newRow("https to http on the same port") << "https://h:8443/a" << "http://h:8443/a" << false;
        QTest::newRow("other port") << "http://h:1/a" << "http://h:2/a" << false;
        QTest::newRow("other host") << "https://h/a" << "https://cdn.example/a" << false;
        QTest::newRow("sub-domain") << "https://h/a" << "https://x.h/a" << false;
    }

    void redirectRule()
    {
        QFETCH(QString, origin);
        QFETCH(QString, target);
        QFETCH(bool, safe);
        // The order of the arguments matters: http to https may keep the credentials, the same
        // pair the other way round may not.
        QCOMPARE(Platform::keepsCredentialsSafe(QUrl(origin), QUrl(target)), safe);
    }

    void authorizeSendsTheTokenToTheServerOnly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("authorized");
        QTest::newRow("the server") << "https://abs.example/abs/api/items/x/cover" << true;
        // The path /x lies outside the server's /abs and is still authorized: scheme, host and
        // port decide, not the path.
        QTest::newRow("the server, port written out") << "https://abs.example:443/x" << true;
        QTest::newRow("another host") << "https://images.example/x.jpg" << false;
        QTest::newRow("another port") << "https://abs.example:8443/x" << false;
        QTest::newRow("plain http") << "http://abs.example/x" << false;
        // The port matches the server's 443 here, but the scheme does not, and the token would
        // travel unencrypted.
        QTest::newRow("plain http to the TLS port") << "http://abs.example:443/x" << false;
        QTest::newRow("a file") << "file:///tmp/x.png" << false;
    }

    void authorizeSendsTheTokenToTheServerOnly()
    {
        QFETCH(QString, url);
        QFETCH(bool, authorized);
        const ServerAddress address(QUrl(QStringLiteral("https://abs.example/abs")), QString::fromLatin1(secretToken));
        // The braces are needed: with parentheses, `request(QUrl(url))` would declare a function.
        QNetworkRequest request{QUrl(url)};
        QCOMPARE(address.authorize(request), authorized);
        // The return value and the header are checked separately, so a call that reports false but
        // has set the header still fails.
        QCOMPARE(request.hasRawHeader("Authorization"), authorized);
        if (authorized)
            QCOMPARE(request.rawHeader("Authorization"), QByteArray("Bearer ") + secretToken);
        // Every such request stops at redirects, for the rule to decide.
        QCOMPARE(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
                 int(QNetworkRequest::UserVerifiedRedirectPolicy));

        // A new request is used because the first may already carry the header. Without a token
        // none is added, whatever the address.
        QNetworkRequest signedOut{QUrl(url)};
        QVERIFY(!ServerAddress(QUrl(QStringLiteral("https://abs.example")), std::nullopt).authorize(signedOut));
        QVERIFY(!signedOut.hasRawHeader("Authorization"));
    }

    void clientAddressFollowsItsSettings()
    {
        ClientHarness h;
        auto &client = h.make();
        // This snapshot is held across both setters. If the client changed its address object in
        // place instead of replacing it, the last two checks would fail.
        const auto before = client.address();
        QVERIFY(!before->hasToken());
        client.setToken(QStringLiteral("t"));
        QVERIFY(client.address()->hasToken());
        client.setServerUrl(QStringLiteral("https://other.example/abs"));
        QCOMPARE(client.address()->serverUrl(), std::optional<QUrl>(QUrl(QStringLiteral("https://other.example/abs"))));
        // A snapshot handed out earlier stays as it was.
        QVERIFY(!before->hasToken());
        QCOMPARE(before->serverUrl(), std::optional<QUrl>(h.server.url()));
    }

    // ---- Image fetches

    void fetchImageCarriesTheTokenInTheHeader()
    {
        ClientHarness h;
        const QString token = QString::fromLatin1(secretToken);
        // This route gives the picture only to a request with the token, so receiving "PNG!"
        // already shows that the token arrived.
        h.server.routeRequiringToken("GET", QStringLiteral("/api/items/li_1/cover"), token,
                                     FakeResponse::status(200, "PNG!", "image/png"));
        auto &client = h.make(token);
        const auto image = client.address()->build(Item::ImageAddress::Kind::itemCover, QStringLiteral("li_1"));
        QVERIFY(image);
        QCOMPARE(TestSupport::waitFor(client.fetchImage(image->url, std::chrono::seconds(5))),
                 std::optional<QByteArray>("PNG!"));
        // Taken before the next fetch, because the server's last request changes with it.
        const auto request = h.server.lastRequest();
        QCOMPARE(request.header("Authorization"), std::optional<QByteArray>(QByteArray("Bearer ") + secretToken));
        QVERIFY(!request.target.contains("tok"));

        // Without the token the server refuses the cover: no image, and nothing printed.
        auto &signedOut = h.make();
        QCOMPARE(TestSupport::waitFor(signedOut.fetchImage(image->url, std::chrono::seconds(5))), std::nullopt);
        // If the second fetch had not reached the server, the last request would still be the
        // first one, with its header. A missing header therefore proves that the request was sent
        // and refused there.
        QCOMPARE(h.server.lastRequest().header("Authorization"), std::nullopt);
        QVERIFY(h.lines.isEmpty());
    }

    void fetchImageKeepsTheTokenOffOtherServers()
    {
        ClientHarness h;
        TestSupport::FakeServer elsewhere;
        QVERIFY(elsewhere.listen());
        // Any path on this server answers with a picture, so a redirect followed to it by mistake
        // would show up as "GIF!" instead of no image.
        elsewhere.setFallback(FakeResponse::status(200, "GIF!", "image/gif"));
        auto &client = h.make(QString::fromLatin1(secretToken));

        // An image of another server is fetched without the token.
        QCOMPARE(TestSupport::waitFor(client.fetchImage(elsewhere.url(QStringLiteral("/remote.gif")), std::chrono::seconds(5))),
                 std::optional<QByteArray>("GIF!"));
        QCOMPARE(elsewhere.lastRequest().header("Authorization"), std::nullopt);

        // A redirect within the server is followed; one to another server is refused.
        h.server.route("GET", QStringLiteral("/api/items/a/cover"), FakeResponse::status(302).withHeader("Location", "/moved"));
        // The relative Location "/moved" is resolved against the address asked for, so this
        // redirect stays on the same server.
        h.server.route("GET", QStringLiteral("/moved"), FakeResponse::status(200, "PNG!", "image/png"));
        h.server.route("GET", QStringLiteral("/api/items/b/cover"),
                       FakeResponse::status(307).withHeader("Location", elsewhere.url(QStringLiteral("/stolen")).toEncoded()));
        QCOMPARE(TestSupport::waitFor(client.fetchImage(h.server.url(QStringLiteral("/api/items/a/cover")), std::chrono::seconds(5))),
                 std::optional<QByteArray>("PNG!"));
        // The last request is the one for /moved, so this checks that the token is still sent
        // after the redirect.
        QCOMPARE(h.server.lastRequest().header("Authorization"), std::optional<QByteArray>(QByteArray("Bearer ") + secretToken));
        // The GIF fetch above has been counted already, so the comparison is with the count at
        // this point. An unchanged count means the redirect target was never asked, not even
        // without the token.
        const auto before = elsewhere.requestCount();
        QCOMPARE(TestSupport::waitFor(client.fetchImage(h.server.url(QStringLiteral("/api/items/b/cover")), std::chrono::seconds(5))),
                 std::nullopt);
        QCOMPARE(elsewhere.requestCount(), before);

        // Error pages are no image; neither are addresses that are not http or https.
        h.server.route("GET", QStringLiteral("/api/items/c/cover"), FakeResponse::text("Not Found", 404));
        QCOMPARE(TestSupport::waitFor(client.fetchImage(h.server.url(QStringLiteral("/api/items/c/cover")), std::chrono::seconds(5))),
                 std::nullopt);
        QCOMPARE(TestSupport::waitFor(client.fetchImage(QUrl(QStringLiteral("file:///etc/passwd")), std::chrono::seconds(5))),
                 std::nullopt);
    }
};

// Creates a QCoreApplication, whose event loop the network code needs, but no GUI, so the test
// runs without a display. The moc file is included below because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
