#pragma once

#include "Base/Client/AudiobookshelfClient.h"
#include "Platform/CredentialStore.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeServer.h"
#include "Support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <optional>

// A client of its own for one test: private defaults and credential store, a fake server, the
// failure lines collected instead of printed, and an exit that only records its status.
struct ClientHarness {
    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    Platform::CredentialStore credentials{QStringLiteral("io.qvb.hearthlark.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    TestSupport::FakeServer server;
    QStringList lines;
    std::optional<int> exitStatus;
    std::unique_ptr<AudiobookshelfClient> client;

    ClientHarness() { server.listen(); }
    ~ClientHarness() { credentials.remove(QStringLiteral("token")); }

    AudiobookshelfClient::Services services(std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        AudiobookshelfClient::Services s;
        s.defaults = &defaults;
        s.credentials = &credentials;
        s.exit = [this](int status) { exitStatus = status; };
        s.printLine = [this](const QString &line) { lines.append(line); };
        s.transferTimeout = timeout;
        return s;
    }

    // A client of the fake server, holding `token` when given.
    AudiobookshelfClient &make(std::optional<QString> token = std::nullopt,
                               std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        client = std::make_unique<AudiobookshelfClient>(server.url(), std::move(token), services(timeout));
        return *client;
    }
};

// Runs the task and returns the error it threw; fails the test when it threw nothing.
template <typename T>
std::optional<AudiobookshelfClientError> errorOf(QCoro::Task<T> task)
{
    try {
        TestSupport::waitFor(std::move(task));
    } catch (AudiobookshelfClientError error) {
        return error;
    }
    return std::nullopt;
}

inline QJsonObject jsonBody(const TestSupport::RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Names the case in QCOMPARE failures.
inline char *toString(AudiobookshelfClientError error)
{
    return qstrdup(audiobookshelfClientErrorName(error).toUtf8().constData());
}
