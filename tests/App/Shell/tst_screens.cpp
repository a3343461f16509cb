// The screens in Qt Quick Test, against the demo library on the fake server: sign-in, import,
// library and switching. With HEARTHLARK_SCREENSHOT_DIR set (the Xvfb run), each step is also
// saved as a PNG there for a person to look at.

#include "App/Shell/LibraryListModel.h"
#include "App/Shell/RootFlow.h"
#include "DemoLibrary.h"
#include "App/QuickTestSetup.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Base/Model/Library.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"

#include <QGuiApplication>
#include <QTcpServer>
#include <QtQuickTest>

using TestSupport::FakeResponse;

class ScreensHarness : public ScreenHarness {
    Q_OBJECT
    Q_PROPERTY(QString serverUrl READ serverUrl CONSTANT)
    Q_PROPERTY(QString closedServerUrl READ closedServerUrl CONSTANT)
    // The demo library's answers behind a certificate this system does not trust.
    Q_PROPERTY(QString untrustedServerUrl READ untrustedServerUrl CONSTANT)
public:
    ScreensHarness()
    {
        m_server.listen();
        m_untrusted.listenTls();
        m_untrusted.setFallback(FakeResponse::text("Not Found", 404));
        Demo::DemoLibrary::Options options;
        options.makeMedia = false;
        m_library = std::make_unique<Demo::DemoLibrary>(m_server, options);
        m_library->install();
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    }

    QString serverUrl() const { return m_server.url().toString(); }
    QString closedServerUrl() const { return m_closed; }
    QString untrustedServerUrl() const { return m_untrusted.url().toString(); }

    // A root that starts at the given step ("login", "sessionImport", ...).
    Q_INVOKABLE App::RootFlow *makeRootFlow(const QString &step)
    {
        const auto value = QMetaEnum::fromType<App::RootFlow::Step>().keyToValue(step.toLatin1().constData());
        return new App::RootFlow(static_cast<App::RootFlow::Step>(value), this);
    }
    // Signed in to the demo library, as after a sign-in in an earlier run.
    Q_INVOKABLE void signIn() { signInAt(serverUrl()); }
    Q_INVOKABLE void signInAt(const QString &url)
    {
        AudiobookshelfClient::shared().setServerUrl(url);
        AudiobookshelfClient::shared().setToken(QString::fromLatin1(Demo::DemoLibrary::token));
    }
    // Requests the server with that certificate has had (none while it is not trusted).
    Q_INVOKABLE int untrustedRequests() const { return int(m_untrusted.requestCount()); }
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

    TestSupport::FakeServer m_server;
    TestSupport::FakeServer m_untrusted;
    std::unique_ptr<Demo::DemoLibrary> m_library;
    QString m_closed;
    std::optional<TestSupport::FakeServer::RouteId> m_librariesRoute;
    std::optional<TestSupport::FakeServer::RouteId> m_importRoute;
};

using Setup = HarnessSetup<ScreensHarness>;

QUICK_TEST_MAIN_WITH_SETUP(screens, Setup)
#include "tst_screens.moc"
