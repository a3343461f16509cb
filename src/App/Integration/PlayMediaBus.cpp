/*
 * Converts between the play-media structs and the string-keyed maps that travel over D-Bus, in
 * both directions. Reading is lenient: an item's key that is absent or of an unusable type leaves
 * the field empty, or the type unknown, instead of failing the request. Writing leaves out the
 * keys of empty optional fields, so absence means the same on both sides. The aa{sv} lists can be
 * sent and read only after registerDBusTypes has run.
 */
#include "App/Integration/PlayMediaBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace App::PlayMediaBus {

namespace {

// The same list comes in three forms: still marshalled from the bus, as the registered list type
// from this process, or as a generic list whose entries are unpacked one by one. A null value
// gives an empty list.
QList<QVariantMap> toMapList(const QVariant &value)
{
    if (value.typeId() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QList<QVariantMap>>(value.value<QDBusArgument>());
    if (value.typeId() == qMetaTypeId<QList<QVariantMap>>())
        return value.value<QList<QVariantMap>>();
    QList<QVariantMap> maps;
    for (const QVariant &entry : value.toList())
        maps.append(mapFromDBus(entry));
    return maps;
}

} // namespace

QVariantMap mapFromDBus(const QVariant &value)
{
    // A nested a{sv} arrives still marshalled from the bus, or as a map from this process.
    if (value.typeId() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

void registerDBusTypes()
{
    // A static local is initialised once, even when several threads get here together; later calls
    // only pass the check.
    static const bool registered = [] {
        qDBusRegisterMetaType<QList<QVariantMap>>();
        return true;
    }();
    Q_UNUSED(registered);
}

PlayMediaIntent intentFromDBus(const QVariantMap &intent)
{
    PlayMediaIntent result;
    // The key alone sets mediaSearch. If its map has no string under mediaName, the search is
    // there without a name, which the handler treats differently from no search at all.
    if (const auto search = intent.constFind(QStringLiteral("mediaSearch")); search != intent.constEnd()) {
        const QVariantMap map = mapFromDBus(*search);
        PlayMediaIntent::MediaSearch mediaSearch;
        if (const auto name = map.constFind(QStringLiteral("mediaName"));
            name != map.constEnd() && name->typeId() == QMetaType::QString)
            mediaSearch.mediaName = name->toString();
        result.mediaSearch = mediaSearch;
    }
    // An empty list under the key gives a set but empty mediaItems; only a missing key leaves it
    // unset.
    if (const auto items = intent.constFind(QStringLiteral("mediaItems")); items != intent.constEnd()) {
        QList<MediaItem> mediaItems;
        for (const QVariantMap &item : toMapList(*items))
            mediaItems.append(mediaItemFromDBus(item));
        result.mediaItems = mediaItems;
    }
    return result;
}

QVariantMap intentToDBus(const PlayMediaIntent &intent)
{
    QVariantMap result;
    if (intent.mediaSearch) {
        QVariantMap search;
        if (intent.mediaSearch->mediaName)
            search.insert(QStringLiteral("mediaName"), *intent.mediaSearch->mediaName);
        result.insert(QStringLiteral("mediaSearch"), search);
    }
    if (intent.mediaItems) {
        QList<QVariantMap> items;
        for (const MediaItem &item : *intent.mediaItems)
            items.append(mediaItemToDBus(item));
        // fromValue keeps the list's own type, so it goes out as aa{sv}; a QVariantList would go
        // out as av.
        result.insert(QStringLiteral("mediaItems"), QVariant::fromValue(items));
    }
    return result;
}

QVariantMap mediaItemToDBus(const MediaItem &item)
{
    QVariantMap map;
    if (item.identifier)
        map.insert(QStringLiteral("identifier"), *item.identifier);
    if (item.title)
        map.insert(QStringLiteral("title"), *item.title);
    map.insert(QStringLiteral("type"), item.type);
    if (item.artist)
        map.insert(QStringLiteral("artist"), *item.artist);
    // Each alternative of the variant has its own key, so at most one of the two is written and
    // the reader can tell an address from bytes.
    if (item.artwork) {
        if (const auto *url = std::get_if<QUrl>(&*item.artwork))
            map.insert(QStringLiteral("artworkUrl"), url->toString());
        else
            map.insert(QStringLiteral("artworkData"), std::get<QByteArray>(*item.artwork));
    }
    return map;
}

MediaItem mediaItemFromDBus(const QVariantMap &map)
{
    MediaItem item;
    if (const auto id = map.value(QStringLiteral("identifier")); id.typeId() == QMetaType::QString)
        item.identifier = id.toString();
    if (const auto title = map.value(QStringLiteral("title")); title.typeId() == QMetaType::QString)
        item.title = title.toString();
    if (const auto artist = map.value(QStringLiteral("artist")); artist.typeId() == QMetaType::QString)
        item.artist = artist.toString();
    // Unlike the text fields, the type is converted: the number 10 and the text "10" both give 10,
    // while a missing key or "abc" gives unknown, 0. Numbers outside MediaItemType are kept as
    // they are.
    bool ok = false;
    const int type = map.value(QStringLiteral("type")).toInt(&ok);
    item.type = ok ? type : static_cast<int>(MediaItemType::unknown);
    // The address wins when both keys are present; the bytes are looked at only when there is no
    // string under artworkUrl.
    if (const auto url = map.value(QStringLiteral("artworkUrl")); url.typeId() == QMetaType::QString)
        item.artwork = QUrl(url.toString());
    else if (const auto data = map.value(QStringLiteral("artworkData")); data.typeId() == QMetaType::QByteArray)
        item.artwork = data.toByteArray();
    return item;
}

QList<QVariantMap> resolutionsToDBus(const QList<MediaItemResolution> &results)
{
    QList<QVariantMap> maps;
    for (const MediaItemResolution &result : results) {
        QVariantMap map;
        map.insert(QStringLiteral("outcome"), result.outcome == MediaItemResolution::Outcome::success
                                                  ? QStringLiteral("success")
                                                  : QStringLiteral("unsupported"));
        // The key is left out rather than set to 0, so that "nothing found" (no key) stays
        // distinct from a reason such as 1, loginRequired.
        if (result.reason)
            map.insert(QStringLiteral("reason"), static_cast<int>(*result.reason));
        if (result.item)
            map.insert(QStringLiteral("mediaItem"), mediaItemToDBus(*result.item));
        maps.append(map);
    }
    return maps;
}

} // namespace App::PlayMediaBus
