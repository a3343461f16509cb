// The audiobook library's screens and the pages they lead to (audiobook, author, series, authors)
// in Qt Quick Test against the demo library (covers and author images drawn, no audio), with local
// progress and downloads made straight in the offline store and answers of the server swapped for
// failures, empty answers or delays. With HEARTHLARK_SCREENSHOT_DIR set (the Xvfb runs), each step
// is also saved as a PNG there. One executable per folder of tests (the library tabs, the pages).

#include "../Offline/OfflineRecords.h"
#include "App/QuickTestSetup.h"
#include "DemoLibrary.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtQuickTest>

using TestSupport::FakeResponse;

class AudiobookScreensHarness : public ScreenHarness {
    Q_OBJECT
    Q_PROPERTY(QString libraryId READ libraryId CONSTANT)
public:
    AudiobookScreensHarness()
    {
        m_server.listen();
        Demo::DemoLibrary::Options options;
        options.makeMedia = false;
        options.mediaFolder = m_media.path();
        m_library = std::make_unique<Demo::DemoLibrary>(m_server, options);
        m_library->install();
        AudiobookshelfClient::shared().setServerUrl(m_server.url().toString());
        AudiobookshelfClient::shared().setToken(QString::fromLatin1(Demo::DemoLibrary::token));
        OfflineRecords::startDownloadManager();
    }

    QString libraryId() const { return QString::fromLatin1(Demo::DemoLibrary::audiobookLibraryId); }

    // Back to the demo library as it answers, an empty store and no stored choices.
    Q_INVOKABLE void reset()
    {
        for (const auto route : std::as_const(m_overrides))
            m_server.removeRoute(route);
        m_overrides.clear();
        m_server.clearRequests();
        OfflineTest::clearStore();
        auto &defaults = Platform::UserDefaults::standard();
        for (const char *key : {"audiobooks.display", "audiobooks.filter", "audiobooks.sort", "audiobooks.sort.ascending",
                                "disableDiscoverRow", "showAuthorsRow"})
            defaults.remove(QString::fromLatin1(key));
    }

    // The answer to GET of the audiobook library's `what` ("personalized", "items", "series")
    // becomes: "fail" a server error, "empty" an empty answer, "slow" the recorded answer of a real
    // server after 600 ms; "" the demo's answer again.
    Q_INVOKABLE void answer(const QString &what, const QString &how)
    {
        if (const auto route = m_overrides.take(what))
            m_server.removeRoute(route);
        if (how.isEmpty())
            return;
        const bool home = what == QLatin1String("personalized");
        FakeResponse response = FakeResponse::text("Server Error", 500);
        if (how == QLatin1String("empty"))
            response = FakeResponse::json(home ? "[]" : R"({"results":[],"total":0})");
        if (how == QLatin1String("slow")) {
            const QString fixture = home ? QStringLiteral("audiobooks-home.json")
                                    : what == QLatin1String("items") ? QStringLiteral("items-page.json")
                                                                     : QStringLiteral("series.json");
            response = FakeResponse::fixture(fixture).withDelay(std::chrono::milliseconds(600));
        }
        m_overrides.insert(what, m_server.route("GET", QStringLiteral("/api/libraries/%1/%2").arg(libraryId(), what),
                                                response));
    }
    // Requests to GET of the audiobook library's `what` so far; for "items", the whole library's
    // (not the books of one series, which an audiobook page opened before may still be asking for).
    Q_INVOKABLE int requests(const QString &what) const
    {
        const QString path = QStringLiteral("/api/libraries/%1/%2").arg(libraryId(), what);
        int count = 0;
        for (const auto &request : m_server.requests())
            count += request.path == path
                             && !request.queryValue(QStringLiteral("filter")).value_or(QString()).startsWith(QLatin1String("series."))
                         ? 1
                         : 0;
        return count;
    }

    // The answer to GET of any `path` becomes `body` (JSON, or a plain text for a status other than
    // 200) with `status`, after `delay` milliseconds; answer(path, "") undoes it.
    Q_INVOKABLE void answerPath(const QString &path, int status, const QString &body, int delay = 0)
    {
        if (const auto route = m_overrides.take(path))
            m_server.removeRoute(route);
        if (status == 0)
            return;
        FakeResponse response = status == 200 ? FakeResponse::json(body.toUtf8()) : FakeResponse::text(body.toUtf8(), status);
        m_overrides.insert(path, m_server.route("GET", path, response.withDelay(std::chrono::milliseconds(delay))));
    }
    // Requests to GET of `path` so far.
    Q_INVOKABLE int requestsTo(const QString &path) const
    {
        int count = 0;
        for (const auto &request : m_server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    Q_INVOKABLE void setStored(const QString &key, const QVariant &value)
    {
        auto &defaults = Platform::UserDefaults::standard();
        if (value.typeId() == QMetaType::Bool)
            defaults.setBoolean(key, value.toBool());
        else
            defaults.setString(key, value.toString());
    }
    Q_INVOKABLE QString stored(const QString &key) const
    {
        return Platform::UserDefaults::standard().value(key).toString();
    }

    // A local progress record of an audiobook; `duration` 0 as made at the first playback.
    Q_INVOKABLE void storeProgress(const QString &itemId, double currentTime, double duration)
    {
        OfflineTest::makeProgress(QStringLiteral("tmp_") + itemId, itemId, std::nullopt,
                                  OfflineProgress::ProgressType::localCached, currentTime, duration);
    }
    // Moves an audiobook's record on, as the progress reporter does during playback.
    Q_INVOKABLE void moveProgress(const QString &itemId, double currentTime)
    {
        if (const auto record = OfflineManager::shared().progressEntityForItem(itemId)) {
            record->setCurrentTime(currentTime);
            record->setProgress(record->duration() > 0 ? currentTime / record->duration() : 0);
        }
    }
    // A downloaded audiobook (records only, its transfer done).
    Q_INVOKABLE void storeDownload(const QString &id, const QString &name)
    {
        OfflineRecords::storeAudiobook(id, name);
    }

private:
    QTemporaryDir m_media;
    TestSupport::FakeServer m_server;
    std::unique_ptr<Demo::DemoLibrary> m_library;
    QHash<QString, TestSupport::FakeServer::RouteId> m_overrides;
};

class Setup : public HarnessSetup<AudiobookScreensHarness> {
    Q_OBJECT
public Q_SLOTS:
    void cleanupTestCase() { releaseHarness(); }
};

QUICK_TEST_MAIN_WITH_SETUP(audiobookscreens, Setup)
#include "tst_audiobookscreens.moc"
