// The screens in the window as the app builds it (the root, its library screens, their tabs and
// page stacks, the message toast), against the demo library on the fake server: what the rows show
// of their items' live state, what the home tab shows as its settings change, how the screens use
// a wide window, and the window used as a person would (search, refresh keys, the library menu,
// Escape, failures). With HEARTHLARK_SCREENSHOT_DIR set (the Xvfb runs), the steps are also saved
// as PNGs there.

#include "App/Offline/OfflineRecords.h"
#include "App/QuickTestSetup.h"
#include "App/Shell/RootFlow.h"
#include "DemoLibrary.h"
#include "Playback/PlaybackFixture.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"
#include "Playback/AudioPlayer.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"
#include "Support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtQuickTest>

class WindowHarness : public ScreenHarness {
    Q_OBJECT
public:
    WindowHarness()
    {
        m_server.listen();
        Demo::DemoLibrary::Options options;
        options.mediaFolder = m_media.path();
        options.makeMedia = false;
        m_library = std::make_unique<Demo::DemoLibrary>(m_server, options);
        m_library->install();
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_closedServer = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
        OfflineRecords::startDownloadManager();
    }

    // Signed in to the demo library, as after a sign-in in an earlier run, with `libraryId` as the
    // last active library; nothing stored on the computer yet.
    Q_INVOKABLE void signIn(const QString &libraryId)
    {
        stopPlayer();
        OfflineTest::clearStore();
        AudiobookshelfClient::shared().setServerUrl(m_server.url().toString());
        AudiobookshelfClient::shared().setToken(QString::fromLatin1(Demo::DemoLibrary::token));
        auto &defaults = Platform::UserDefaults::standard();
        defaults.setString(QStringLiteral("lastActiveLibraryId"), libraryId);
        for (const char *key : {"showAuthorsRow", "disableDiscoverRow", "audiobooks.display", "audiobooks.filter"})
            defaults.remove(QString::fromLatin1(key));
        keepHomeRows({});
    }
    // A root that starts at the given step ("sessionImport", "offline", ...).
    Q_INVOKABLE App::RootFlow *makeRootFlow(const QString &step)
    {
        const auto value = QMetaEnum::fromType<App::RootFlow::Step>().keyToValue(step.toLatin1().constData());
        return new App::RootFlow(static_cast<App::RootFlow::Step>(value), this);
    }
    Q_INVOKABLE void setFlag(const QString &key, bool on) { Platform::UserDefaults::standard().setBoolean(key, on); }
    Q_INVOKABLE void setText(const QString &key, const QString &text) { Platform::UserDefaults::standard().setString(key, text); }

    // The audiobook library's home answer keeps only the rows with these ids (none: all of them).
    Q_INVOKABLE void keepHomeRows(const QStringList &ids)
    {
        const QString path = QStringLiteral("/api/libraries/%1/personalized")
                                 .arg(QLatin1String(Demo::DemoLibrary::audiobookLibraryId));
        if (m_homeRoute)
            m_server.removeRoute(*m_homeRoute);
        m_homeRoute.reset();
        if (ids.isEmpty())
            return;
        QJsonArray kept;
        for (const QJsonValue row : QJsonDocument::fromJson(demoAnswer(path)).array()) {
            if (ids.contains(row[QLatin1String("id")].toString()))
                kept.append(row);
        }
        m_homeRoute = m_server.route("GET", path, TestSupport::FakeResponse::json(QJsonDocument(kept).toJson()));
    }

    // Every local progress record goes, as a cache deleted in the account sheet.
    Q_INVOKABLE void forgetProgress() { OfflineManager::shared().deleteProgressEntities(); }
    // A local progress record of an episode, at that fraction of its length.
    Q_INVOKABLE void storeEpisodeProgress(const QString &podcastId, const QString &episodeId, double fraction)
    {
        OfflineTest::makeProgress(QStringLiteral("progress-") + episodeId, podcastId, episodeId,
                                  OfflineProgress::ProgressType::localCached, 1000 * fraction, 1000);
    }

    // Offline: the server cannot be reached; a podcast with four downloaded episodes, one of them
    // finished, one half heard, one still downloading, and one in the player, paused.
    Q_INVOKABLE void storeOfflineEpisodes()
    {
        AudiobookshelfClient::shared().setServerUrl(m_closedServer);
        const auto podcast = OfflineRecords::storePodcast(QStringLiteral("pod-offline"), QStringLiteral("Offline Radio"));
        OfflineRecords::storeEpisode(QStringLiteral("ep-finished"), QStringLiteral("A finished one"), podcast);
        OfflineRecords::storeEpisode(QStringLiteral("ep-half"), QStringLiteral("Half heard"), podcast);
        OfflineRecords::storeEpisode(QStringLiteral("ep-loading"), QStringLiteral("Still coming"), podcast, true);
        OfflineRecords::storeEpisode(QStringLiteral("ep-playing"), QStringLiteral("In the player"), podcast);
        // As the downloads announce their items.
        for (const char *id : {"ep-finished", "ep-half", "ep-loading", "ep-playing"})
            Platform::NotificationCenter::defaultCenter().post(OfflineManager::downloadUpdatedNotification(),
                                                               QString::fromLatin1(id));
        storeEpisodeProgress(QStringLiteral("pod-offline"), QStringLiteral("ep-finished"), 1);
        storeEpisodeProgress(QStringLiteral("pod-offline"), QStringLiteral("ep-half"), 0.5);
        // The episode in the player plays from its downloaded file.
        const OfflineTrackPtr track = OfflineManager::shared().getTracks(QStringLiteral("ep-playing")).first();
        const QString file = DownloadManager::shared().trackURL(*track).toLocalFile();
        const QString tone = m_media.filePath(QStringLiteral("tone.wav"));
        if (!QFileInfo::exists(tone))
            PlaybackTest::makeTone(tone, 3);
        QFile::remove(file);
        QFile::copy(tone, file);
        auto &player = AudioPlayer::shared();
        player.startPlayback(PlaybackTest::episode(QStringLiteral("ep-playing"), QStringLiteral("pod-offline"), 3),
                             {{0, 0, 3, QStringLiteral("pcm_s16le"), QStringLiteral("audio/wav"), QStringLiteral("/x/0"),
                               QStringLiteral(".wav")}},
                             {}, 0, nullptr);
        player.setPlaying(false);
    }
    // A book in the player, paused: one track of 3 s that the server streams.
    Q_INVOKABLE void startBook()
    {
        const QString track = QStringLiteral("/tracks/book-in-player.wav");
        if (!m_trackRoute) {
            const QString tone = m_media.filePath(QStringLiteral("book-in-player.wav"));
            PlaybackTest::makeTone(tone, 3);
            m_trackRoute = m_server.serveFile(track, tone, "audio/wav");
        }
        auto &player = AudioPlayer::shared();
        player.startPlayback(PlaybackTest::audiobook(QStringLiteral("book-in-player"), QStringLiteral("A Book in the Player")),
                             {{0, 0, 3, QStringLiteral("pcm_s16le"), QStringLiteral("audio/wav"), track, QStringLiteral(".wav")}},
                             {}, 0, nullptr);
        player.setPlaying(false);
    }

    // GET requests of a path under /api/ so far (whatever their query).
    Q_INVOKABLE int requestsTo(const QString &path) const
    {
        int count = 0;
        for (const auto &request : m_server.requests())
            count += request.method == "GET" && request.path == QStringLiteral("/api/") + path;
        return count;
    }
    // The server goes away (true: every request is dropped unanswered) or comes back.
    Q_INVOKABLE void serverDown(bool down)
    {
        overrideAll(m_downRoute, down, [](const auto &) { return TestSupport::FakeResponse::hangUp(); });
    }
    // The server refuses the token from now on (true), or takes it again.
    Q_INVOKABLE void refuseToken(bool refuse)
    {
        overrideAll(m_refusedRoute, refuse,
                    [](const auto &) { return TestSupport::FakeResponse::text("Unauthorized", 401); });
    }
    // A third library, of audiobooks and still empty, beside the demo's two (true), or not.
    Q_INVOKABLE void addEmptyLibrary(bool add)
    {
        if (m_shelfRoutes.empty() == !add)
            return;
        for (const auto route : m_shelfRoutes)
            m_server.removeRoute(route);
        m_shelfRoutes.clear();
        if (!add)
            return;
        using TestSupport::FakeResponse;
        m_shelfRoutes.push_back(m_server.route("GET", QStringLiteral("/api/libraries"), FakeResponse::json(R"({"libraries":[
            {"id":"lib-audiobooks","name":"Audiobooks","mediaType":"book","displayOrder":1,"icon":"audiobookshelf"},
            {"id":"lib-podcasts","name":"Podcasts","mediaType":"podcast","displayOrder":2,"icon":"podcast"},
            {"id":"lib-shelf","name":"Empty Shelf","mediaType":"book","displayOrder":3,"icon":"books"}]})")));
        m_shelfRoutes.push_back(m_server.routePrefix("GET", QStringLiteral("/api/libraries/lib-shelf/"), [](const auto &request) {
            if (request.path.endsWith(QLatin1String("/personalized")))
                return FakeResponse::json("[]");
            if (request.path.endsWith(QLatin1String("/search")))
                return FakeResponse::json(R"({"book":[],"podcast":[],"series":[],"authors":[],"tags":[]})");
            if (request.path.endsWith(QLatin1String("/authors")))
                return FakeResponse::json(R"({"authors":[]})");
            return FakeResponse::json(R"({"results":[],"total":0})");
        }));
    }

    Q_INVOKABLE bool playerHolds(const QString &id) const
    {
        return AudioPlayer::shared().item() && AudioPlayer::shared().item()->id() == id;
    }
    Q_INVOKABLE void stopPlayer()
    {
        if (AudioPlayer::shared().item())
            AudioPlayer::shared().stopPlayback();
    }

private:
    // Over every route while on.
    void overrideAll(std::optional<TestSupport::FakeServer::RouteId> &route, bool on,
                     TestSupport::FakeServer::Handler handler)
    {
        if (route)
            m_server.removeRoute(*route);
        route.reset();
        if (on)
            route = m_server.routeWhen([](const auto &) { return true; }, std::move(handler));
    }

    // What the demo library answers now, asked over the network.
    QByteArray demoAnswer(const QString &path)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(m_server.url(path));
        request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + Demo::DemoLibrary::token);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QEventLoop loop;
        connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        return reply->readAll();
    }

    QTemporaryDir m_media;
    TestSupport::FakeServer m_server;
    std::unique_ptr<Demo::DemoLibrary> m_library;
    QString m_closedServer;
    std::optional<TestSupport::FakeServer::RouteId> m_homeRoute;
    std::optional<TestSupport::FakeServer::RouteId> m_trackRoute;
    std::optional<TestSupport::FakeServer::RouteId> m_downRoute;
    std::optional<TestSupport::FakeServer::RouteId> m_refusedRoute;
    std::vector<TestSupport::FakeServer::RouteId> m_shelfRoutes;
};

class Setup : public HarnessSetup<WindowHarness> {
    Q_OBJECT
public Q_SLOTS:
    void cleanupTestCase()
    {
        AudioPlayer::shared().stopPlayback();
        releaseHarness();
    }
};

QUICK_TEST_MAIN_WITH_SETUP(window, Setup)
#include "tst_window.moc"
