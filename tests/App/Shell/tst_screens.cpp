// The screens in Qt Quick Test, against the demo library on the fake server: sign-in, import,
// library and switching, and the window as the app builds it (the root, its tabs and stacks, the
// message toast) tried as a user would. With HEARTHLARK_SCREENSHOT_DIR set (the Xvfb run), each
// step is also saved as a PNG there for a person to look at.

#include "App/Shell/LibraryListModel.h"
#include "App/Shell/RootFlow.h"
#include "DemoLibrary.h"
#include "App/QuickTestSetup.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Base/Model/Library.h"
#include "Playback/AudioPlayer.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"

#include <QGuiApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtQuickTest>

using TestSupport::FakeResponse;

class ScreensHarness : public ScreenHarness {
    Q_OBJECT
    Q_PROPERTY(QString serverUrl READ serverUrl CONSTANT)
    Q_PROPERTY(QString closedServerUrl READ closedServerUrl CONSTANT)
public:
    ScreensHarness()
    {
        m_server.listen();
        Demo::DemoLibrary::Options options;
        options.mediaFolder = m_media.path();
        m_library = std::make_unique<Demo::DemoLibrary>(m_server, options);
        m_library->install();
        Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    }

    QString serverUrl() const { return m_server.url().toString(); }
    QString closedServerUrl() const { return m_closed; }

    // A root that starts at the given step ("login", "sessionImport", ...).
    Q_INVOKABLE App::RootFlow *makeRootFlow(const QString &step)
    {
        const auto value = QMetaEnum::fromType<App::RootFlow::Step>().keyToValue(step.toLatin1().constData());
        return new App::RootFlow(static_cast<App::RootFlow::Step>(value), this);
    }
    // Signed in to the demo library, as after a sign-in in an earlier run.
    Q_INVOKABLE void signIn()
    {
        AudiobookshelfClient::shared().setServerUrl(serverUrl());
        AudiobookshelfClient::shared().setToken(QString::fromLatin1(Demo::DemoLibrary::token));
    }
    // A list of that many audiobook libraries, for the library menu.
    Q_INVOKABLE App::LibraryListModel *makeLibraryList(int count)
    {
        QList<Library> libraries;
        for (int i = 0; i < count; ++i)
            libraries.append({QStringLiteral("lib-%1").arg(i), QStringLiteral("Library %1").arg(i),
                              Library::MediaType::audiobooks, i});
        auto *list = new App::LibraryListModel(this);
        list->setLibraries(libraries);
        return list;
    }
    Q_INVOKABLE QString lastActiveLibraryId() const { return Library::getLastActiveLibraryId().value_or(QString()); }
    Q_INVOKABLE void forgetLastActiveLibrary() { Platform::UserDefaults::standard().remove(QStringLiteral("lastActiveLibraryId")); }
    Q_INVOKABLE void setLastActiveLibrary(const QString &id)
    {
        Platform::UserDefaults::standard().setString(QStringLiteral("lastActiveLibraryId"), id);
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
        override(m_downRoute, down, [](const auto &) { return FakeResponse::hangUp(); });
    }
    // The server refuses the token from now on (true), or takes it again.
    Q_INVOKABLE void refuseToken(bool refuse)
    {
        override(m_refusedRoute, refuse, [](const auto &) { return FakeResponse::text("Unauthorized", 401); });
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
    Q_INVOKABLE void stopPlayback()
    {
        if (AudioPlayer::shared().item())
            AudioPlayer::shared().stopPlayback();
    }

    // The libraries answer fails (true) or comes back (false).
    Q_INVOKABLE void failLibraries(bool fail) { override(m_librariesRoute, fail, "GET", QStringLiteral("/api/libraries"), FakeResponse::text("Server Error", 500)); }
    // The progress import is refused (true) or comes back (false).
    Q_INVOKABLE void failImport(bool fail) { override(m_importRoute, fail, "POST", QStringLiteral("/api/authorize"), FakeResponse::text("Unauthorized", 401)); }
    // The progress import answers after a while (0: at once).
    Q_INVOKABLE void delayImport(int milliseconds)
    {
        override(m_importRoute, milliseconds > 0, "POST", QStringLiteral("/api/authorize"),
                 FakeResponse::json(R"({"user":{"id":"user-demo","username":"demo","token":"t","mediaProgress":[]}})")
                     .withDelay(std::chrono::milliseconds(milliseconds)));
    }

private:
    void override(std::optional<TestSupport::FakeServer::RouteId> &route, bool on, const QByteArray &method,
                  const QString &path, FakeResponse response)
    {
        if (route)
            m_server.removeRoute(*route);
        route.reset();
        if (on)
            route = m_server.route(method, path, std::move(response));
    }
    // Over every route while on.
    void override(std::optional<TestSupport::FakeServer::RouteId> &route, bool on, TestSupport::FakeServer::Handler handler)
    {
        if (route)
            m_server.removeRoute(*route);
        route.reset();
        if (on)
            route = m_server.routeWhen([](const auto &) { return true; }, std::move(handler));
    }

    QTemporaryDir m_media;
    TestSupport::FakeServer m_server;
    std::unique_ptr<Demo::DemoLibrary> m_library;
    QString m_closed;
    std::optional<TestSupport::FakeServer::RouteId> m_librariesRoute;
    std::optional<TestSupport::FakeServer::RouteId> m_importRoute;
    std::optional<TestSupport::FakeServer::RouteId> m_downRoute;
    std::optional<TestSupport::FakeServer::RouteId> m_refusedRoute;
    std::vector<TestSupport::FakeServer::RouteId> m_shelfRoutes;
};

using Setup = HarnessSetup<ScreensHarness>;

QUICK_TEST_MAIN_WITH_SETUP(screens, Setup)
#include "tst_screens.moc"
