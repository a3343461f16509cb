// The shared components in Qt Quick Test, each with plain values for its live state, and their
// actions through ItemActions against the fake server. With HEARTHLARK_SCREENSHOT_DIR set (the
// Xvfb runs), a gallery of every component is saved there, light and dark.

#include "App/QuickTestSetup.h"
#include "Base/Model/ItemHandle.h"
#include "Offline/OfflineManager.h"
#include "Offline/OfflineTestSupport.h"
#include "Playback/AudioPlayer.h"
#include "Playback/PlaybackFixture.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QImage>
#include <QtQuickTest>

class ComponentsHarness : public ScreenHarness {
    Q_OBJECT
public:
    ComponentsHarness()
    {
        m_server.listen();
        PlaybackTest::signIn(m_server);
        Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
        QImage image(240, 240, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y, QColor::fromHsvF(0.58f, 0.55f, 0.35f + 0.4f * float(y) / 240));
        QBuffer buffer(&m_cover);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        reset();
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "recordLink");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "recordLink");
    }
    ~ComponentsHarness() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // An audiobook or an episode with a cover served by the fake server.
    Q_INVOKABLE QVariant audiobook(const QString &id, const QString &name) const
    {
        return QVariant::fromValue(ItemHandle(PlaybackTest::audiobook(id, name, QStringLiteral("Ann Author"), cover(id), 3600)));
    }
    Q_INVOKABLE QVariant episode(const QString &id, const QString &podcastId) const
    {
        return QVariant::fromValue(ItemHandle(PlaybackTest::episode(id, podcastId, 3600)));
    }
    Q_INVOKABLE QVariant podcast(const QString &id) const
    {
        return QVariant::fromValue(ItemHandle(std::make_shared<Podcast>(
            id, QStringLiteral("lib"), QStringLiteral("The Podcast"), std::nullopt, std::nullopt, cover(id), QStringList(),
            QDateTime(), std::nullopt, false, 3, Podcast::PodcastType::episodic)));
    }

    // Back to a server that takes every mark and fails every item fetch (so no download starts
    // for real), with an empty store.
    Q_INVOKABLE void reset()
    {
        OfflineTest::clearStore();
        m_server.clearRoutes();
        m_server.clearRequests();
        m_server.routePrefix("GET", QStringLiteral("/api/items/"), [this](const TestSupport::RecordedRequest &request) {
            if (request.path.endsWith(QLatin1String("/cover")))
                return TestSupport::FakeResponse::status(200, m_cover, "image/png");
            return TestSupport::FakeResponse::text("Internal Server Error", 500);
        });
        m_server.routePrefix("PATCH", QStringLiteral("/api/me/progress/"), TestSupport::FakeResponse::text("OK"));
        m_server.routePrefix("POST", QStringLiteral("/api/items/"), TestSupport::FakeResponse::text("Not Found", 404));
        m_links.clear();
    }
    // Requests of one method whose path starts with the prefix.
    Q_INVOKABLE int requests(const QString &method, const QString &prefix) const
    {
        return int(PlaybackTest::requestsTo(m_server, method.toLatin1(), prefix).size());
    }
    // The local progress fraction of an audiobook; -1 without a record.
    Q_INVOKABLE double progressOf(const QString &itemId) const
    {
        const auto record = OfflineManager::shared().progressEntityForItem(itemId);
        return record ? record->progress() : -1;
    }
    Q_INVOKABLE QStringList openedLinks() const { return m_links; }
    Q_INVOKABLE QString token() const { return PlaybackTest::token; }

public Q_SLOTS:
    void recordLink(const QUrl &url) { m_links.append(url.toString()); }

private:
    std::optional<Item::Image> cover(const QString &id) const
    {
        QUrl url = m_server.url();
        url.setPath(QStringLiteral("/api/items/%1/cover").arg(id));
        url.setQuery(QStringLiteral("token=") + PlaybackTest::token);
        return Item::Image{url, Item::Image::ImageType::audiobookshelf};
    }

    TestSupport::FakeServer m_server;
    QByteArray m_cover;
    QStringList m_links;
};

class Setup : public HarnessSetup<ComponentsHarness> {
    Q_OBJECT
public Q_SLOTS:
    void cleanupTestCase() { releaseHarness(); }
};

QUICK_TEST_MAIN_WITH_SETUP(componentscreens, Setup)
#include "tst_componentscreens.moc"
