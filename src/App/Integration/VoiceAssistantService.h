#pragma once

#include "App/Integration/PlayMediaIntentHandler.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace App {

// The voice assistant's entry on the session bus: the app owns the name "io.qvb.hearthlark" and
// answers the resolve and handle steps of a play-media request at
// /io/qvb/hearthlark/PlayMedia, interface "io.qvb.hearthlark.PlayMedia".
//
//   ResolveMediaItems(a{sv} intent) -> aa{sv} results
//   HandlePlayMedia(a{sv} intent) -> i code
//
// intent: "mediaSearch" (a{sv}: "mediaName" s) for resolve; "mediaItems" (aa{sv}: "identifier" s,
// "type" i) for handle. A result: "outcome" s ("success" or "unsupported"), "reason" i (1 login
// required, 7 service unavailable; absent when nothing was found), "mediaItem" a{sv} on success
// ("identifier" s, "title" s, "type" i: 10 audiobook, 7 episode, 6 podcast, 0 other; "artist" s
// when known; "artworkUrl" s for a cover on the device or "artworkData" ay). Codes: 4 success,
// 6 failure. A new handler answers each call.
class VoiceAssistantService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *serviceName = "io.qvb.hearthlark";
    static constexpr const char *objectPath = "/io/qvb/hearthlark/PlayMedia";
    static constexpr const char *interfaceName = "io.qvb.hearthlark.PlayMedia";

    using HandlerFactory = std::function<std::unique_ptr<PlayMediaIntentHandler>()>;

    explicit VoiceAssistantService(HandlerFactory factory, QObject *parent = nullptr);
    ~VoiceAssistantService() override;

    // Exports the object and takes the name. False (with the reason in errorString()) when the
    // bus is not there or another process holds the name.
    bool registerOn(QDBusConnection connection);
    void unregister();
    [[nodiscard]] QString errorString() const { return m_error; }

    // The D-Bus forms of the requests and answers (shared with the command-line entry).
    [[nodiscard]] static PlayMediaIntent intentFromDBus(const QVariantMap &intent);
    [[nodiscard]] static QVariantMap intentToDBus(const PlayMediaIntent &intent);
    [[nodiscard]] static QList<QVariantMap> resolutionsToDBus(const QList<MediaItemResolution> &results);
    [[nodiscard]] static QVariantMap mediaItemToDBus(const MediaItem &item);
    [[nodiscard]] static MediaItem mediaItemFromDBus(const QVariantMap &item);

    // A nested a{sv} as a map, whether it is still marshalled or not.
    [[nodiscard]] static QVariantMap mapFromDBus(const QVariant &value);

    static void registerDBusTypes();

private:
    friend class VoiceAssistantAdaptor;
    void resolve(const QVariantMap &intent, const QDBusMessage &message);
    void handle(const QVariantMap &intent, const QDBusMessage &message);

    HandlerFactory m_factory;
    std::optional<QDBusConnection> m_connection;
    QString m_error;
};

class VoiceAssistantAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.qvb.hearthlark.PlayMedia")
public:
    explicit VoiceAssistantAdaptor(VoiceAssistantService *service);

public Q_SLOTS:
    QList<QVariantMap> ResolveMediaItems(const QVariantMap &intent, const QDBusMessage &message);
    int HandlePlayMedia(const QVariantMap &intent, const QDBusMessage &message);

private:
    VoiceAssistantService *m_service;
};

} // namespace App
