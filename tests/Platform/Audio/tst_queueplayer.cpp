// The queue player against the real libmpv (null audio output) on short generated files.

#include "Platform/NotificationCenter.h"
#include "Platform/QueuePlayer.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"
#include "Support/LogCapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>

using Platform::PlayerItem;
using Platform::QueuePlayer;

namespace {

// Counts "PlayerItemDidPlayToEndTime" while it lives.
struct EndCounter {
    QObject context;
    int count = 0;
    bool onMainThread = true;
    EndCounter()
    {
        Platform::NotificationCenter::defaultCenter().addObserver(
            QueuePlayer::didPlayToEndTimeNotification, std::nullopt, &context, [this](const Platform::Notification &) {
                ++count;
                onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
            });
    }
};

// While it lives, the test certificate authority is trusted by the stream look-ups and by mpv.
struct TrustedByThePlayer {
    TestSupport::TrustedTestCertificates lookUps;
    TrustedByThePlayer() { QueuePlayer::setCertificateAuthorityFile(TestSupport::testCertificateAuthorityPath()); }
    ~TrustedByThePlayer() { QueuePlayer::setCertificateAuthorityFile(QString()); }
};

} // namespace

class TestQueuePlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void audioOutputFromDefaults();
    void opensFormats_data();
    void opensFormats();
    void playsQueueAndAdvancesWithTicksOnMediaTime();
    void seeksWithCompletion();
    void endEventOnlyAtEndOfFile();
    void rateAndDefaultRate();
    void emptyQueueThatPlaysStartsAppendedItems();
    void refusesOtherSchemes();
    void streamsWithHeadersAndRedactsLogs();
    void streamsWithRangeFromFakeServer();
    void streamRedirectsStayOnTheServer_data();
    void streamRedirectsStayOnTheServer();
    void slowServerIsNotLikelyToKeepUp();
    void playsOverTlsItTrusts();
    void refusesUnverifiedTls();

private:
    QString media(const QString &name) const { return m_dir.filePath(name); }
    PlayerItem::Header header(const char *n, const char *v) { return {QByteArray(n), QByteArray(v)}; }
    void makeTone(const QString &name, double seconds, const QStringList &codec);

    QTemporaryDir m_dir;
};

void TestQueuePlayer::makeTone(const QString &name, double seconds, const QStringList &codec)
{
    QProcess ffmpeg;
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-ac"), QStringLiteral("1")};
    args << codec << media(name);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    QVERIFY2(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0, qPrintable(ffmpeg.readAllStandardError()));
}

void TestQueuePlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The tests' own defaults: no sound card wanted.
    Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
    makeTone(QStringLiteral("one.mp3"), 2, {QStringLiteral("-b:a"), QStringLiteral("64k")});
    makeTone(QStringLiteral("two.mp3"), 2, {QStringLiteral("-b:a"), QStringLiteral("64k")});
    makeTone(QStringLiteral("short.mp3"), 0.6, {QStringLiteral("-b:a"), QStringLiteral("64k")});
    makeTone(QStringLiteral("tone.m4a"), 2, {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+faststart")});
    // Its index at the end: it only plays from a server that answers Range requests.
    // Long enough that reading up to the index costs more than asking for it.
    makeTone(QStringLiteral("index-at-end.m4a"), 30, {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k")});
}

void TestQueuePlayer::cleanup()
{
    // Let stray events of a finished test drain before the next begins.
    QTest::qWait(20);
}

void TestQueuePlayer::audioOutputFromDefaults()
{
    auto &defaults = Platform::UserDefaults::standard();
    defaults.remove(QStringLiteral("audioOutput"));
    // Unset: mpv picks (and falls back to no output on a machine without a sound device; not
    // played here, so that the tests stay silent on a desktop).
    QCOMPARE(QueuePlayer().mpvProperty("ao"), QString());
    QCOMPARE(QueuePlayer().mpvProperty("audio-fallback-to-null"), QStringLiteral("yes"));
    defaults.setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
    QCOMPARE(QueuePlayer().mpvProperty("ao"), QStringLiteral("null"));
}

void TestQueuePlayer::opensFormats_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("mp3") << QStringLiteral("one.mp3");
    QTest::newRow("m4a") << QStringLiteral("tone.m4a");
}

void TestQueuePlayer::opensFormats()
{
    QFETCH(QString, file);
    QueuePlayer player;
    QVERIFY(player.isValid());
    QCOMPARE(player.mpvProperty("ao"), QStringLiteral("null"));
    QCOMPARE(player.mpvProperty("tls-verify"), QStringLiteral("yes"));
    QCOMPARE(player.mpvProperty("ytdl"), QStringLiteral("no"));

    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(media(file)));
    QVERIFY(!std::isfinite(item->duration()));
    QVERIFY(!item->isPlaybackLikelyToKeepUp());
    player.appendItem(item);
    QCOMPARE(player.currentItem(), item);
    QCOMPARE(player.currentTime(), 0.0); // opening
    QTRY_VERIFY(item->isPlaybackLikelyToKeepUp());
    QVERIFY2(std::abs(item->duration() - 2.0) < 0.1, qPrintable(QString::number(item->duration())));
    // Paused from the start: nothing moves.
    QCOMPARE(player.rate(), 0.0f);
    QTest::qWait(200);
    QCOMPARE(player.currentTime(), 0.0);
}

void TestQueuePlayer::playsQueueAndAdvancesWithTicksOnMediaTime()
{
    QueuePlayer player;
    EndCounter ends;
    QList<double> ticks;
    bool ticksOnMainThread = true;
    QObject context;
    player.addPeriodicTimeObserver(0.5, &context, [&](double t) {
        ticks.append(t);
        ticksOnMainThread = ticksOnMainThread && QThread::currentThread() == qApp->thread();
    });
    auto first = std::make_shared<PlayerItem>(QUrl::fromLocalFile(media(QStringLiteral("one.mp3"))));
    auto second = std::make_shared<PlayerItem>(QUrl::fromLocalFile(media(QStringLiteral("two.mp3"))));
    player.appendItem(first);
    player.appendItem(second);
    player.appendItem(first); // already queued
    QCOMPARE(player.items(), (QList<Platform::PlayerItemPtr>{first, second}));

    // Twice the speed: ticks follow media time, so they still come every 0.5 s of the file.
    player.setDefaultRate(2);
    player.play();
    QCOMPARE(player.rate(), 2.0f);
    QTRY_COMPARE_WITH_TIMEOUT(ends.count, 1, 5000);
    QCOMPARE(player.currentItem(), second);
    QCOMPARE(player.items().size(), 1);
    QVERIFY(ticksOnMainThread);

    // During the first file: one tick in each half second of it, in order. (mpv stops updating
    // the time for the last few tenths of a file, which it has handed to the output already.)
    QString shown;
    QList<qint64> halfSeconds;
    for (double t : ticks) {
        shown += QString::number(t) + QLatin1Char(' ');
        const auto half = qint64(std::floor(t / 0.5));
        if (halfSeconds.isEmpty() || halfSeconds.last() != half)
            halfSeconds.append(half);
    }
    QVERIFY2(halfSeconds.size() >= 3 && halfSeconds.mid(0, 3) == (QList<qint64>{0, 1, 2}), qPrintable(shown));
    const qsizetype ticksOfFirst = ticks.size();
    QVERIFY2(ticksOfFirst <= 7, qPrintable(shown));

    QTRY_COMPARE_WITH_TIMEOUT(ends.count, 2, 5000);
    QVERIFY(ends.onMainThread);
    QCOMPARE(player.currentItem(), nullptr);
    QVERIFY(player.items().isEmpty());
    QVERIFY(!std::isfinite(player.currentTime()));
    shown.clear();
    for (double t : ticks)
        shown += QString::number(t) + QLatin1Char(' ');
    QVERIFY2(ticks.size() >= ticksOfFirst + 2 && ticks.last() > 0.9, qPrintable(shown));
}

void TestQueuePlayer::seeksWithCompletion()
{
    QueuePlayer player;
    std::optional<bool> noItem;
    player.seek(1, [&](bool finished) { noItem = finished; });
    QTRY_VERIFY(noItem.has_value());
    QCOMPARE(*noItem, false);

    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(media(QStringLiteral("one.mp3"))));
    player.appendItem(item);
    // Before the file has opened: applied once it has.
    std::optional<bool> early;
    player.seek(1.5, [&](bool finished) { early = finished; });
    QCOMPARE(player.currentTime(), 1.5);
    QTRY_VERIFY(early.has_value());
    QCOMPARE(*early, true);
    QVERIFY2(std::abs(player.currentTime() - 1.5) < 0.05, qPrintable(QString::number(player.currentTime())));

    // A later seek wins; the earlier one reports it did not finish.
    std::optional<bool> superseded, last;
    player.seek(0.4, [&](bool finished) { superseded = finished; });
    player.seek(1.0, [&](bool finished) { last = finished; });
    QTRY_VERIFY(last.has_value());
    QCOMPARE(superseded, false);
    QCOMPARE(*last, true);
    QVERIFY2(std::abs(player.currentTime() - 1.0) < 0.05, qPrintable(QString::number(player.currentTime())));
    QCOMPARE(player.rate(), 0.0f); // still paused

    // Removing the items cuts a seek short.
    std::optional<bool> cut;
    player.seek(0.2, [&](bool finished) { cut = finished; });
    player.removeAllItems();
    QTRY_VERIFY(cut.has_value());
    QCOMPARE(*cut, false);
}

void TestQueuePlayer::endEventOnlyAtEndOfFile()
{
    QueuePlayer player;
    EndCounter ends;
    // A file that cannot be opened is skipped silently; the next plays to its end.
    auto missing = std::make_shared<PlayerItem>(QUrl::fromLocalFile(media(QStringLiteral("missing.mp3"))));
    auto shortItem = std::make_shared<PlayerItem>(QUrl::fromLocalFile(media(QStringLiteral("short.mp3"))));
    player.appendItem(missing);
    player.appendItem(shortItem);
    player.play();
    QTRY_COMPARE(player.currentItem(), shortItem);
    QCOMPARE(ends.count, 0);
    QTRY_COMPARE_WITH_TIMEOUT(ends.count, 1, 5000);

    // Removing a playing item ends it without an end event.
    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(media(QStringLiteral("one.mp3"))));
    player.appendItem(item);
    QTRY_VERIFY(player.currentTime() > 0.2);
    player.removeAllItems();
    QCOMPARE(player.currentItem(), nullptr);
    QVERIFY(!item->isPlaybackLikelyToKeepUp());
    QTest::qWait(300);
    QCOMPARE(ends.count, 1);
    // A seek past the end finishes the file: that is an end.
    player.appendItem(item);
    // Seek once the file plays: a seek asked for while it still opens may start it past its end,
    // which mpv reports as a file that played nothing.
    QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 0.1, 10000);
    player.seek(5);
    QTRY_COMPARE_WITH_TIMEOUT(ends.count, 2, 10000);
}

void TestQueuePlayer::rateAndDefaultRate()
{
    QueuePlayer player;
    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(media(QStringLiteral("one.mp3"))));
    player.appendItem(item);
    QCOMPARE(player.defaultRate(), 1.0f);

    // A default rate set while paused applies at the next play.
    player.setDefaultRate(1.5f);
    QCOMPARE(player.rate(), 0.0f);
    QCOMPARE(player.mpvProperty("pause"), QStringLiteral("yes"));
    player.play();
    QCOMPARE(player.rate(), 1.5f);
    QCOMPARE(player.mpvProperty("pause"), QStringLiteral("no"));
    QCOMPARE(player.mpvProperty("speed").value().toDouble(), 1.5);

    // Twice the speed keeps the pitch.
    player.setRate(2);
    QCOMPARE(player.mpvProperty("speed").value().toDouble(), 2.0);
    QCOMPARE(player.mpvProperty("audio-pitch-correction"), QStringLiteral("yes"));
    QCOMPARE(player.defaultRate(), 1.5f);

    player.pause();
    QCOMPARE(player.rate(), 0.0f);
    QCOMPARE(player.mpvProperty("pause"), QStringLiteral("yes"));
    player.setRate(-1);
    QCOMPARE(player.rate(), 0.0f);
    player.setDefaultRate(0); // ignored
    QCOMPARE(player.defaultRate(), 1.5f);
}

void TestQueuePlayer::emptyQueueThatPlaysStartsAppendedItems()
{
    QueuePlayer player;
    player.play();
    QVERIFY(player.rate() > 0);
    QCOMPARE(player.currentItem(), nullptr);
    auto item = std::make_shared<PlayerItem>(QUrl::fromLocalFile(media(QStringLiteral("one.mp3"))));
    player.appendItem(item);
    QTRY_VERIFY(player.currentTime() > 0.2);
}

void TestQueuePlayer::refusesOtherSchemes()
{
    QueuePlayer player;
    for (const char *url : {"fd://0", "av://lavfi:sine", "memory://abc", "http:///nohost"}) {
        player.appendItem(std::make_shared<PlayerItem>(QUrl(QString::fromLatin1(url))));
        QVERIFY2(player.items().isEmpty(), url);
    }
    // A header that would smuggle another header in is refused with its item.
    player.appendItem(std::make_shared<PlayerItem>(QUrl(QStringLiteral("http://127.0.0.1:9/a.mp3")),
                                                   QList<PlayerItem::Header>{header("X-A", "1\r\nX-B: 2")}));
    QVERIFY(player.items().isEmpty());
}

void TestQueuePlayer::streamsWithHeadersAndRedactsLogs()
{
    // A loopback server that refuses every request and keeps what it was sent.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            request += socket->readAll();
            if (request.contains("\r\n\r\n")) {
                socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            }
        });
    });

    TestSupport::LogCapture log;
    QueuePlayer player;
    EndCounter ends;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/items/li_1/file/2?token=secret-token-value").arg(server.serverPort()));
    auto item = std::make_shared<PlayerItem>(url, QList<PlayerItem::Header>{header("Authorization", "Bearer secret-bearer, with comma")});
    player.appendItem(item);
    player.play();
    QTRY_VERIFY(player.items().isEmpty());
    QCOMPARE(ends.count, 0);

    QVERIFY2(request.contains("GET /api/items/li_1/file/2?token=secret-token-value "), request.constData());
    QVERIFY2(request.contains("\r\nAuthorization: Bearer secret-bearer, with comma\r\n"), request.constData());
    QVERIFY(!log.lines(QStringLiteral("io.qvb.hearthlark.AudioEngine")).isEmpty());
    QVERIFY(!log.contains(QStringLiteral("secret")));
    // mpv took every option it was given (the mixer's name for the app's audio among them).
    QVERIFY(!log.contains(QStringLiteral("mpv refused the option")));
    QVERIFY(log.contains(QStringLiteral("io.qvb.hearthlark.AudioPlayer"), QtWarningMsg,
                         QStringLiteral("Could not play http://127.0.0.1:%1/api/items/li_1/file/2?token=REDACTED").arg(server.serverPort())));
    // mpv's own lines name the URL too, redacted.
    QVERIFY(log.contains(QStringLiteral("io.qvb.hearthlark.AudioEngine"), QtWarningMsg, QStringLiteral("mpv stream: Failed to open http://127.0.0.1")));
}

void TestQueuePlayer::streamsWithRangeFromFakeServer()
{
    TestSupport::LogCapture log;
    TestSupport::FakeServer server;
    QVERIFY(server.listen());
    server.serveFile(QStringLiteral("/api/items/li_1/file/7"), media(QStringLiteral("index-at-end.m4a")), "audio/mp4");
    QUrl url = server.url(QStringLiteral("/api/items/li_1/file/7"));
    url.setQuery(QStringLiteral("token=secret-stream-token"));

    QueuePlayer player;
    EndCounter ends;
    auto item = std::make_shared<PlayerItem>(url);
    player.appendItem(item);
    QTRY_VERIFY_WITH_TIMEOUT(item->isPlaybackLikelyToKeepUp(), 5000);
    QVERIFY2(std::abs(item->duration() - 30.0) < 0.5, qPrintable(QString::number(item->duration())));

    // mpv fetched the index from the end of the file with a range request.
    bool rangeFromEnd = false;
    QByteArray ranges;
    for (const auto &request : server.requests()) {
        ranges += request.header("Range").value_or("none") + ' ';
        QCOMPARE(request.queryValue(QStringLiteral("token")), QStringLiteral("secret-stream-token"));
        const QByteArray range = request.header("Range").value_or(QByteArray());
        rangeFromEnd = rangeFromEnd || (range.startsWith("bytes=") && !range.startsWith("bytes=0-"));
    }
    QVERIFY2(rangeFromEnd, ranges.constData());

    // It plays from a position near the end to its end.
    player.seek(29.6);
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(ends.count, 1, 5000);
    QVERIFY(!log.contains(QStringLiteral("secret")));
}

void TestQueuePlayer::streamRedirectsStayOnTheServer_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::newRow("another port") << "port";
    QTest::newRow("another host on the same port") << "host";
    QTest::newRow("https on another port") << "https";
}

void TestQueuePlayer::streamRedirectsStayOnTheServer()
{
    QFETCH(QString, elsewhere);
    TestSupport::LogCapture log;
    // The TLS server is trusted, by the look-up and by mpv, so that only the rule keeps the
    // stream from it.
    const TrustedByThePlayer trusted;
    TestSupport::FakeServer server;
    TestSupport::FakeServer other;
    QVERIFY(server.listen());
    QVERIFY(other.listenAwayFrom(server, elsewhere));
    server.serveFile(QStringLiteral("/moved/one.mp3"), media(QStringLiteral("one.mp3")), "audio/mpeg");
    server.route("GET", QStringLiteral("/a"), TestSupport::FakeResponse::status(302).withHeader("Location", "/moved/one.mp3"));
    other.serveFile(QStringLiteral("/two.mp3"), media(QStringLiteral("two.mp3")), "audio/mpeg");
    server.route("GET", QStringLiteral("/b"),
                 TestSupport::FakeResponse::status(307).withHeader("Location", other.url(QStringLiteral("/two.mp3")).toEncoded()));
    const QList<PlayerItem::Header> credentials{header("Authorization", "Bearer secret-bearer")};

    // Within the server the stream plays from where it was sent, with its headers.
    {
        QueuePlayer player;
        EndCounter ends;
        player.appendItem(std::make_shared<PlayerItem>(server.url(QStringLiteral("/a")), credentials));
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(ends.count, 1, 10000);
        bool fetched = false;
        for (const auto &request : server.requests()) {
            if (request.method == "GET" && request.path == QStringLiteral("/moved/one.mp3")) {
                fetched = true;
                QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer secret-bearer"));
            }
        }
        QVERIFY(fetched);
    }

    // To another server it is refused: the item fails, and that server never hears of it.
    QueuePlayer player;
    EndCounter ends;
    auto item = std::make_shared<PlayerItem>(server.url(QStringLiteral("/b")), credentials);
    player.appendItem(item);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(player.items().isEmpty(), 10000);
    QCOMPARE(ends.count, 0);
    QCOMPARE(other.requestCount(), 0);
    QVERIFY(log.contains(QStringLiteral("io.qvb.hearthlark.AudioPlayer"), QtWarningMsg,
                         QStringLiteral("Refused a redirect of ") + server.url(QStringLiteral("/b")).toString()));
    QVERIFY(!log.contains(QStringLiteral("secret")));
}

void TestQueuePlayer::slowServerIsNotLikelyToKeepUp()
{
    // 64 kbit/s audio trickling at 2 KiB per 500 ms: playback soon waits for the network.
    TestSupport::FakeServer server;
    QVERIFY(server.listen());
    QFile file(media(QStringLiteral("one.mp3")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    server.route("GET", QStringLiteral("/slow.mp3"),
                 TestSupport::FakeResponse::status(200, file.readAll(), "audio/mpeg").slowly(2048, std::chrono::milliseconds(500)));

    QueuePlayer player;
    auto item = std::make_shared<PlayerItem>(server.url(QStringLiteral("/slow.mp3")));
    player.appendItem(item);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!item->isPlaybackLikelyToKeepUp(), 5000);
    QCOMPARE(player.currentItem(), item);
    player.removeAllItems();
}

void TestQueuePlayer::playsOverTlsItTrusts()
{
    // Verified against the test authority, given as mpv's file: the stream plays with its headers.
    const TrustedByThePlayer trusted;
    TestSupport::FakeServer server;
    QVERIFY(server.listenTls());
    server.serveFile(QStringLiteral("/one.mp3"), media(QStringLiteral("one.mp3")), "audio/mpeg");
    QueuePlayer player;
    QCOMPARE(player.mpvProperty("tls-verify"), QStringLiteral("yes"));
    EndCounter ends;
    player.appendItem(std::make_shared<PlayerItem>(server.url(QStringLiteral("/one.mp3")),
                                                   QList<PlayerItem::Header>{header("Authorization", "Bearer b")}));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(ends.count, 1, 10000);
    bool streamed = false;
    for (const auto &request : server.requests())
        streamed = streamed || (request.method == "GET" && request.header("Authorization") == QByteArray("Bearer b"));
    QVERIFY(streamed);
}

void TestQueuePlayer::refusesUnverifiedTls()
{
    // The test certificate, which nobody here vouches for: the look-up and mpv both stop at the
    // handshake, and no request is sent.
    TestSupport::FakeServer server;
    QVERIFY(server.listenTls());
    server.serveFile(QStringLiteral("/a.mp3"), media(QStringLiteral("one.mp3")), "audio/mpeg");

    QueuePlayer player;
    EndCounter ends;
    auto item = std::make_shared<PlayerItem>(server.url(QStringLiteral("/a.mp3")));
    player.appendItem(item);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(player.items().isEmpty(), 5000);
    QVERIFY(server.tlsHandshakes() > 0);
    QCOMPARE(server.requestCount(), 0);
    QCOMPARE(ends.count, 0);
}

QTEST_GUILESS_MAIN(TestQueuePlayer)
#include "tst_queueplayer.moc"
