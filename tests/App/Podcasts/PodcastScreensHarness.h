#pragma once

// The screens' harness of the podcast and search screen tests: the demo library on the fake
// server, signed in, its listening progress imported; answers of the server made over by path.

#include "App/QuickTestSetup.h"
#include "DemoLibrary.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/OfflineManager.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"
#include "Support/TestSupport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtQuickTest>


class PodcastScreensHarness : public ScreenHarness {
    Q_OBJECT
public:
    PodcastScreensHarness()
    {
        m_server.listen();
        Demo::DemoLibrary::Options options;
        options.mediaFolder = m_media.path();
        m_library = std::make_unique<Demo::DemoLibrary>(m_server, options);
        m_library->install();
        AudiobookshelfClient::shared().setServerUrl(m_server.url().toString());
        AudiobookshelfClient::shared().setToken(QString::fromLatin1(Demo::DemoLibrary::token));
        Platform::UserDefaults::standard().setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
        importProgress();
    }

    // The server's listening progress into the store, as a start does.
    Q_INVOKABLE bool importProgress() { return TestSupport::waitFor(OfflineManager::shared().syncCachedProgress()); }

    // Forgets the episode filter and sort chosen for every podcast so far.
    Q_INVOKABLE void forgetEpisodeSettings()
    {
        auto &defaults = Platform::UserDefaults::standard();
        for (const QString &podcast : {QStringLiteral("podcast-kitchen-radio"), QStringLiteral("podcast-night-desk"),
                                       QStringLiteral("podcast-field-recordings")}) {
            defaults.remove(QStringLiteral("filter.") + podcast);
            defaults.remove(QStringLiteral("sort.") + podcast);
            defaults.remove(QStringLiteral("ascending.") + podcast);
        }
    }
    Q_INVOKABLE QString storedText(const QString &key) const
    {
        return Platform::UserDefaults::standard().string(key).value_or(QString());
    }
    // A new local progress record of an episode, as the first start of its playback makes it
    // (nothing listened yet, no duration known).
    Q_INVOKABLE void createProgress(const QString &podcastId, const QString &episodeId)
    {
        OfflineManager::shared().getOrCreateProgressEntity(podcastId, episodeId);
    }
    Q_INVOKABLE void storeText(const QString &key, const QString &text)
    {
        Platform::UserDefaults::standard().setString(key, text);
    }

    // What the server answers to GET requests of a path (under /api/) from now on: "fail" (500),
    // "empty" (an empty list of that kind), a delay in milliseconds before the demo's own answer,
    // or "" for the demo's own answers again.
    Q_INVOKABLE void answer(const QString &path, const QString &how)
    {
        const QString full = QStringLiteral("/api/") + path;
        if (const auto route = m_overrides.take(full))
            m_server.removeRoute(route);
        if (how.isEmpty())
            return;
        TestSupport::FakeResponse response = TestSupport::FakeResponse::text("Internal Server Error", 500);
        if (how == QLatin1String("empty")) {
            response = full.endsWith(QLatin1String("/personalized")) ? TestSupport::FakeResponse::json("[]")
                       : full.endsWith(QLatin1String("/recent-episodes")) ? TestSupport::FakeResponse::json(R"({"episodes":[]})")
                       : full.endsWith(QLatin1String("/search"))
                           ? TestSupport::FakeResponse::json(R"({"book":[],"podcast":[],"series":[],"authors":[],"tags":[]})")
                                                                           : TestSupport::FakeResponse::json(R"({"results":[],"total":0})");
        } else if (how != QLatin1String("fail")) {
            response = TestSupport::FakeResponse::json(demoAnswer(full)).withDelay(std::chrono::milliseconds(how.toInt()));
        }
        m_overrides.insert(full, m_server.route("GET", full, response));
    }
    // Requests of GET to a path under /api/ so far.
    Q_INVOKABLE int requestsTo(const QString &path) const
    {
        int count = 0;
        for (const auto &request : m_server.requests())
            count += request.method == "GET" && request.path == QStringLiteral("/api/") + path;
        return count;
    }

private:
    // What the demo library answers now (asked of the server over the network, the event loop
    // running meanwhile).
    QByteArray demoAnswer(const QString &path)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(m_server.url(path));
        request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + Demo::DemoLibrary::token);
        QNetworkReply *reply = network.get(request);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        delete reply;
        return body;
    }

    QTemporaryDir m_media;
    TestSupport::FakeServer m_server;
    std::unique_ptr<Demo::DemoLibrary> m_library;
    QHash<QString, TestSupport::FakeServer::RouteId> m_overrides;
};

