#pragma once

#include "App/Integration/PlayMediaIntent.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>

// A play-media request on the session bus: the app owns the name "io.qvb.hearthlark" and answers
// the resolve and handle steps at /io/qvb/hearthlark/PlayMedia, interface
// "io.qvb.hearthlark.PlayMedia".
//
//   ResolveMediaItems(a{sv} intent) -> aa{sv} results
//   HandlePlayMedia(a{sv} intent) -> i code
//
// intent: "mediaSearch" (a{sv}: "mediaName" s) for resolve; "mediaItems" (aa{sv}: "identifier" s,
// "type" i) for handle. A result: "outcome" s ("success" or "unsupported"), "reason" i (1 login
// required, 7 service unavailable; absent when nothing was found), "mediaItem" a{sv} on success
// ("identifier" s, "title" s, "type" i: 10 audiobook, 7 episode, 6 podcast, 0 other; "artist" s
// when known; "artworkUrl" s for a cover on the device or "artworkData" ay). Codes: 4 success,
// 6 failure.
//
// These are the D-Bus forms of the requests and answers, shared by the app's service and the
// command-line entry; they need Qt Core and D-Bus only.
namespace App::PlayMediaBus {

inline constexpr const char *serviceName = "io.qvb.hearthlark";
inline constexpr const char *objectPath = "/io/qvb/hearthlark/PlayMedia";
inline constexpr const char *interfaceName = "io.qvb.hearthlark.PlayMedia";

[[nodiscard]] PlayMediaIntent intentFromDBus(const QVariantMap &intent);
[[nodiscard]] QVariantMap intentToDBus(const PlayMediaIntent &intent);
[[nodiscard]] QList<QVariantMap> resolutionsToDBus(const QList<MediaItemResolution> &results);
[[nodiscard]] QVariantMap mediaItemToDBus(const MediaItem &item);
[[nodiscard]] MediaItem mediaItemFromDBus(const QVariantMap &item);

// A nested a{sv} as a map, whether it is still marshalled or not.
[[nodiscard]] QVariantMap mapFromDBus(const QVariant &value);

// Makes aa{sv} known to the D-Bus type system; once per process is enough, more is harmless.
void registerDBusTypes();

} // namespace App::PlayMediaBus
