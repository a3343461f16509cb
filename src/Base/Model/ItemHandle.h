#pragma once

#include "Base/Model/Item.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <type_traits>

// How QML sees the domain model; every screen follows this.
//
// - One item is an `ItemHandle`: a value type (Q_GADGET) that holds the shared `ItemPtr` and
//   offers a read-only property for every field and every computed text a screen shows. C++ view
//   models hand handles to QML (as a property of type ItemHandle, a QVariant, or the "item" role
//   of an ItemListModel); QML reads `item.name`, `item.formattedReleaseDate`, ... and passes the
//   handle back to C++ unchanged (`player.play(item)`), where `item()` gives the ItemPtr again.
// - Properties that a class does not have read as empty: "" for texts, 0 / false for numbers and
//   flags, an invalid QDateTime (undefined in QML) for dates, an empty list. Absent optional texts
//   read as "" too; `has...` properties tell absence apart where screens need it.
// - `kind` is a text ("audiobook", "episode", "podcast", "author", "series"; "" for an empty
//   handle) and the `is...` flags mirror it, so QML needs no enum registration.
// - Handles are values: QML bindings re-read them when the handle is assigned again. The only
//   field that changes after construction is a podcast's `episodeCount`; screens re-read it when
//   the notification that announces the change arrives.
// - Two handles are equal when their items are (by id); an empty handle equals only an empty one.
// - Images are `ImageValue`s, which QML hands to the cover view (ItemImage) as they are: they show
//   no address, since a server cover loads only with the token, which the app's cover pipeline
//   adds. Tracks and chapters are `AudioTrackValue` and `ChapterValue`.
// - Lists of items are ItemListModel (ItemListModel.h): the roles "item" (the handle), "itemId",
//   "name", "kind", "duration", "section" and the item's live state (progress, download status,
//   the player); delegates read `model.item.<property>` and `model.progress`. One item's live state
//   is the app's ItemState.
// - The four duration formatters are the QML singleton of DurationFormatter
//   (DurationFormatting.h), registered by the app.
// - Base stays free of Qt QML: the app registers what QML must name (singletons) at start after
//   calling registerModelMetaTypes().

class ImageValue {
    Q_GADGET
    Q_PROPERTY(bool valid READ isValid CONSTANT)
    // "local", "audiobookshelf", "remote"; "" when there is no image.
    Q_PROPERTY(QString type READ type CONSTANT)
public:
    ImageValue() = default;
    explicit ImageValue(std::optional<Item::Image> image) : m_image(std::move(image)) {}

    bool isValid() const { return m_image.has_value(); }
    QUrl url() const { return m_image ? m_image->url : QUrl(); }
    QString type() const { return m_image ? Item::Image::typeName(m_image->type) : QString(); }
    const std::optional<Item::Image> &image() const { return m_image; }

    friend bool operator==(const ImageValue &, const ImageValue &) = default;

private:
    std::optional<Item::Image> m_image;
};

class AudioTrackValue {
    Q_GADGET
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(double offset READ offset CONSTANT)
    Q_PROPERTY(double duration READ duration CONSTANT)
    Q_PROPERTY(QString codec READ codec CONSTANT)
    Q_PROPERTY(QString mimeType READ mimeType CONSTANT)
    Q_PROPERTY(QString contentUrl READ contentUrl CONSTANT)
    Q_PROPERTY(QString fileExtension READ fileExtension CONSTANT)
public:
    AudioTrackValue() = default;
    explicit AudioTrackValue(PlayableItem::AudioTrack track) : m_track(std::move(track)) {}

    int index() const { return m_track.index; }
    double offset() const { return m_track.offset; }
    double duration() const { return m_track.duration; }
    QString codec() const { return m_track.codec; }
    QString mimeType() const { return m_track.mimeType; }
    QString contentUrl() const { return m_track.contentUrl; }
    QString fileExtension() const { return m_track.fileExtension; }
    const PlayableItem::AudioTrack &track() const { return m_track; }

    friend bool operator==(const AudioTrackValue &, const AudioTrackValue &) = default;

private:
    PlayableItem::AudioTrack m_track;
};

class ChapterValue {
    Q_GADGET
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(double start READ start CONSTANT)
    Q_PROPERTY(double end READ end CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    ChapterValue() = default;
    explicit ChapterValue(PlayableItem::Chapter chapter) : m_chapter(std::move(chapter)) {}

    int id() const { return m_chapter.id; }
    double start() const { return m_chapter.start; }
    double end() const { return m_chapter.end; }
    QString title() const { return m_chapter.title; }
    const PlayableItem::Chapter &chapter() const { return m_chapter; }

    friend bool operator==(const ChapterValue &, const ChapterValue &) = default;

private:
    PlayableItem::Chapter m_chapter;
};

class ItemHandle {
    Q_GADGET
    Q_PROPERTY(bool valid READ isValid CONSTANT)
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(bool isAudiobook READ isAudiobook CONSTANT)
    Q_PROPERTY(bool isEpisode READ isEpisode CONSTANT)
    Q_PROPERTY(bool isPlayable READ isPlayable CONSTANT)
    Q_PROPERTY(bool isPodcast READ isPodcast CONSTANT)
    Q_PROPERTY(bool isAuthor READ isAuthor CONSTANT)
    Q_PROPERTY(bool isSeries READ isSeries CONSTANT)

    // Every item.
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString libraryId READ libraryId CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString sortName READ sortName CONSTANT)
    Q_PROPERTY(QString author READ author CONSTANT)
    Q_PROPERTY(bool hasAuthor READ hasAuthor CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(bool hasDescription READ hasDescription CONSTANT)
    Q_PROPERTY(ImageValue image READ image CONSTANT)
    Q_PROPERTY(QString imageType READ imageType CONSTANT)
    Q_PROPERTY(QStringList genres READ genres CONSTANT)
    Q_PROPERTY(QDateTime addedAt READ addedAt CONSTANT)
    Q_PROPERTY(QString released READ released CONSTANT)

    // Audiobooks and episodes.
    Q_PROPERTY(qint64 size READ size CONSTANT)
    Q_PROPERTY(double duration READ duration CONSTANT)

    // Audiobooks.
    Q_PROPERTY(QString narrator READ narrator CONSTANT)
    Q_PROPERTY(bool hasNarrator READ hasNarrator CONSTANT)
    Q_PROPERTY(QString seriesId READ seriesId CONSTANT)
    Q_PROPERTY(QString seriesName READ seriesName CONSTANT)
    Q_PROPERTY(QString audiobookSeriesName READ audiobookSeriesName CONSTANT)
    // Audiobooks and podcasts.
    Q_PROPERTY(bool explicit READ isExplicit CONSTANT)
    Q_PROPERTY(bool abridged READ abridged CONSTANT)

    // Episodes.
    Q_PROPERTY(QString podcastId READ podcastId CONSTANT)
    Q_PROPERTY(QString podcastName READ podcastName CONSTANT)
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(QDateTime releaseDate READ releaseDate CONSTANT)
    Q_PROPERTY(QString formattedReleaseDate READ formattedReleaseDate CONSTANT)
    Q_PROPERTY(bool hasReleaseDate READ hasReleaseDate CONSTANT)
    Q_PROPERTY(QString descriptionText READ descriptionText CONSTANT)
    Q_PROPERTY(bool hasDescriptionText READ hasDescriptionText CONSTANT)

    // Podcasts ("episodic", "serial" or "" for podcastType; releaseDate as above).
    Q_PROPERTY(int episodeCount READ episodeCount CONSTANT)
    Q_PROPERTY(QString podcastType READ podcastType CONSTANT)

    // Series: the covers of its books, a list of ImageValue.
    Q_PROPERTY(QVariantList images READ images CONSTANT)

public:
    ItemHandle() = default;
    // Implicit on purpose: any shared item (ItemPtr, AudiobookPtr, ...) converts to a handle.
    template <typename T>
        requires std::is_base_of_v<Item, T>
    ItemHandle(std::shared_ptr<T> item) : m_item(std::move(item)) {}

    const ItemPtr &item() const { return m_item; }
    template <typename T>
    std::shared_ptr<T> as() const { return itemAs<T>(m_item); }

    bool isValid() const { return m_item != nullptr; }
    QString kind() const;
    bool isAudiobook() const { return m_item && m_item->kind() == Item::Kind::audiobook; }
    bool isEpisode() const { return m_item && m_item->kind() == Item::Kind::episode; }
    bool isPlayable() const { return isAudiobook() || isEpisode(); }
    bool isPodcast() const { return m_item && m_item->kind() == Item::Kind::podcast; }
    bool isAuthor() const { return m_item && m_item->kind() == Item::Kind::author; }
    bool isSeries() const { return m_item && m_item->kind() == Item::Kind::series; }

    QString id() const;
    QString libraryId() const;
    QString name() const;
    QString sortName() const;
    QString author() const;
    bool hasAuthor() const;
    QString description() const;
    bool hasDescription() const;
    ImageValue image() const;
    QString imageType() const;
    QStringList genres() const;
    QDateTime addedAt() const;
    QString released() const;

    qint64 size() const;
    double duration() const;

    QString narrator() const;
    bool hasNarrator() const;
    QString seriesId() const;
    QString seriesName() const;
    QString audiobookSeriesName() const;
    bool isExplicit() const;
    bool abridged() const;

    QString podcastId() const;
    QString podcastName() const;
    int index() const;
    QDateTime releaseDate() const;
    QString formattedReleaseDate() const;
    bool hasReleaseDate() const;
    QString descriptionText() const;
    bool hasDescriptionText() const;

    int episodeCount() const;
    QString podcastType() const;

    QVariantList images() const;

    friend bool operator==(const ItemHandle &a, const ItemHandle &b) { return ItemPtrEqual()(a.m_item, b.m_item); }

private:
    ItemPtr m_item;
};

// Registers the gadgets above (and their lists) with the meta-type system; call once at start,
// before QML sees any of them.
void registerModelMetaTypes();

Q_DECLARE_METATYPE(ImageValue)
Q_DECLARE_METATYPE(AudioTrackValue)
Q_DECLARE_METATYPE(ChapterValue)
Q_DECLARE_METATYPE(ItemHandle)
