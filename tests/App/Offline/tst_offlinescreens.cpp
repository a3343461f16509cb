// Offline mode and the account sheet in Qt Quick Test, over downloads made straight in the
// offline store and a fake server for the user name. With HEARTHLARK_SCREENSHOT_DIR set (the Xvfb
// run), each step is also saved as a PNG there.

#include "App/Offline/OfflineMode.h"
#include "OfflineRecords.h"
#include "App/QuickTestSetup.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"

#include <QGuiApplication>
#include <QImage>
#include <QtQuickTest>

using TestSupport::FakeResponse;
using namespace OfflineRecords;

// Backs the QML tests of the offline screens, which call its invokable methods to fill the offline
// store, read settings back and build an App::OfflineMode. The constructor points the shared
// client at a fake server before the download manager starts. No playback runs: the id of each
// item the offline mode would start is appended to started, and the list only grows, so ids from
// earlier tests stay in it. The store, the client and the defaults are singletons shared with the
// screens, so what one test stores is there for the next until clearStore() or storeDownloads()
// runs.
class OfflineHarness : public ScreenHarness {
    Q_OBJECT
    Q_PROPERTY(QString serverUrl READ serverUrl CONSTANT)
    Q_PROPERTY(QStringList started READ started NOTIFY startedChanged)
public:
    OfflineHarness()
    {
        // Listening comes before serverUrl() is read for the client, because that method asks
        // m_server at the moment of the call.
        m_server.listen();
        m_server.route("POST", QStringLiteral("/api/authorize"), FakeResponse::fixture(QStringLiteral("authorize.json")));
        AudiobookshelfClient::shared().setServerUrl(serverUrl());
        AudiobookshelfClient::shared().setToken(QStringLiteral("offline-screens-token"));
        startDownloadManager();
    }

    // Exposed as a CONSTANT property, so QML reads it once and is never told of a change; the
    // server must keep its address for the life of the harness.
    QString serverUrl() const { return m_server.url().toString(); }
    QStringList started() const { return m_started; }

    Q_INVOKABLE void clearStore() { OfflineTest::clearStore(); }
    // Two audiobooks, one of them still downloading, and podcasts named beta, Alpha and Zeta.
    Q_INVOKABLE void storeDownloads()
    {
        // Starting from an empty store lets a test call this again without meeting the same ids
        // from the last call.
        OfflineTest::clearStore();
        storeAudiobook(QStringLiteral("book-engine"), QStringLiteral("The First Engine"), {false, false});
        storeAudiobook(QStringLiteral("book-lamp"), QStringLiteral("Lamplight"), {true}, std::nullopt);
        // Podcasts go in before their episodes, since storeEpisode() takes the stored podcast. The
        // names tell orders apart: ignoring case gives Alpha, beta, Zeta, comparing characters
        // gives Alpha, Zeta, beta, and neither is the order of storing.
        const auto beta = storePodcast(QStringLiteral("pod-b"), QStringLiteral("beta"));
        const auto alpha = storePodcast(QStringLiteral("pod-a"), QStringLiteral("Alpha"));
        const auto zeta = storePodcast(QStringLiteral("pod-z"), QStringLiteral("Zeta"));
        storeEpisode(QStringLiteral("ep-b1"), QStringLiteral("Beta's only episode"), beta);
        storeEpisode(QStringLiteral("ep-a1"), QStringLiteral("Alpha, part one"), alpha);
        storeEpisode(QStringLiteral("ep-a2"), QStringLiteral("Alpha, part two"), alpha, true);
        storeEpisode(QStringLiteral("ep-z1"), QStringLiteral("Zeta at the zoo"), zeta);
        const QList<std::pair<QString, QColor>> covers{{QStringLiteral("book-engine"), QColor(0x2a6f97)},
                                                      {QStringLiteral("book-lamp"), QColor(0xe09f3e)},
                                                      {QStringLiteral("pod-a"), QColor(0x9e2a2b)},
                                                      {QStringLiteral("pod-b"), QColor(0x335c67)},
                                                      {QStringLiteral("pod-z"), QColor(0x540b0e)}};
        // Each cover is written to the very path the download manager gives for the id, in a flat
        // colour of its own, so a cover shown for the wrong item can be seen.
        for (const auto &[id, color] : covers) {
            QImage cover(120, 120, QImage::Format_RGB32);
            cover.fill(color);
            cover.save(DownloadManager::shared().coverURL(id).toLocalFile(), "PNG");
        }
    }
    Q_INVOKABLE int downloadedAudiobooks() const { return OfflineManager::shared().getAudiobooks().size(); }
    Q_INVOKABLE bool flag(const QString &key) const { return Platform::UserDefaults::standard().boolean(key); }

    // An offline mode whose play controls only record what they would start.
    Q_INVOKABLE App::OfflineMode *makeOfflineMode()
    {
        App::OfflineMode::Services services;
        services.startPlayback = [this](const PlayableItemPtr &item) {
            // Appended before the signal, so a handler that reads started already finds the new
            // id.
            m_started.append(item->id());
            Q_EMIT startedChanged();
        };
        // The parent keeps the object under C++ ownership; without one, the QML engine could
        // collect what an invokable returns. Each call makes another one, which lives as long as
        // the harness.
        return new App::OfflineMode(services, this);
    }

Q_SIGNALS:
    void startedChanged();

private:
    TestSupport::FakeServer m_server;
    QStringList m_started;
};

using Setup = HarnessSetup<OfflineHarness>;

QUICK_TEST_MAIN_WITH_SETUP(offlinescreens, Setup)
#include "tst_offlinescreens.moc"
