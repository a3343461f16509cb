#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

// The in-memory model of everything the server lists and the player plays. Objects are made once
// (from a server answer or from a stored download) and shared by pointer; nothing but a podcast's
// episode count changes afterwards. Two items are equal when their ids are equal, whatever their
// classes, and hash alike (by id alone).
//
// Record forms: Audiobook::ReducedSeries, Item::Image and Item::Image::ImageType encode to and
// decode from JSON objects (toJson / fromJson). Decoding failures throw RecordDecodingError.
// The url of an `audiobookshelf` image carries no token: it loads only with the server's
// "Authorization" header (ServerAddress::authorize), so it may be shown, cached and written
// anywhere. Items made from a server answer build that url when `image()` is first called (most
// items of a long listing never show their cover); until then they hold a share of the answer's
// ImageAddress and the id to put into it.

class Item;
class PlayableItem;
class Audiobook;
class Episode;
class Podcast;
class Author;
class Series;

using ItemPtr = std::shared_ptr<Item>;
using PlayableItemPtr = std::shared_ptr<PlayableItem>;
using AudiobookPtr = std::shared_ptr<Audiobook>;
using EpisodePtr = std::shared_ptr<Episode>;
using PodcastPtr = std::shared_ptr<Podcast>;
using AuthorPtr = std::shared_ptr<Author>;
using SeriesPtr = std::shared_ptr<Series>;

// A record form that cannot be decoded. `codingPath` holds the keys from the decoded root to the
// value that failed.
class RecordDecodingError : public std::exception {
public:
    enum class Kind {
        typeMismatch,  // a value of another JSON type, or an ImageType without exactly one case key
        keyNotFound,   // a required key is missing
        valueNotFound, // a required key holds null
        dataCorrupted, // the value has the right type but no valid content (e.g. not a URL)
    };

    RecordDecodingError(Kind kind, QStringList codingPath, QString description);

    Kind kind() const { return m_kind; }
    const QStringList &codingPath() const { return m_codingPath; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QStringList m_codingPath;
    QString m_description;
    QByteArray m_what;
};

class Item {
public:
    struct Image {
        enum class ImageType { local, audiobookshelf, remote };

        QUrl url;
        ImageType type = ImageType::remote;

        friend bool operator==(const Image &, const Image &) = default;

        // {"url": "<absolute URL>", "type": {"<case>": {}}}; both keys required when decoding.
        [[nodiscard]] QJsonObject toJson() const;
        static Image fromJson(const QJsonValue &value, const QStringList &codingPath = {});

        // {"<case>": {}} with exactly one key naming a case ("local", "audiobookshelf",
        // "remote"); other keys are not counted. No case key, or more than one, fails with
        // typeMismatch and "Invalid number of keys found, expected one.".
        [[nodiscard]] static QJsonObject typeToJson(ImageType type);
        static ImageType typeFromJson(const QJsonValue &value, const QStringList &codingPath = {});
        // "local", "audiobookshelf" or "remote".
        [[nodiscard]] static QString typeName(ImageType type);
    };

    // Builds the address of a server image (a cover, an author's image) for the id it is given;
    // none when it cannot. One is shared by the items of one answer.
    class ImageAddress {
    public:
        enum class Kind : quint8 { itemCover, authorImage };

        virtual ~ImageAddress();
        [[nodiscard]] virtual std::optional<Image> build(Kind kind, const QString &id) const = 0;
    };

    // Where an item's image comes from: an image (or none) as it is, or an address to build
    // when the image is first asked for.
    struct ImageSource {
        ImageSource() = default;
        ImageSource(std::nullopt_t) {}
        ImageSource(Image image) : image(std::move(image)) {}
        ImageSource(std::optional<Image> image) : image(std::move(image)) {}
        ImageSource(std::shared_ptr<const ImageAddress> address, ImageAddress::Kind kind, QString id)
            : address(std::move(address)), kind(kind), id(std::move(id)) {}

        std::optional<Image> image;
        std::shared_ptr<const ImageAddress> address; // when set, the image is built from it
        ImageAddress::Kind kind = ImageAddress::Kind::itemCover;
        QString id;
    };

    // The concrete class, for code (and QML) that must tell items apart without casting.
    enum class Kind { audiobook, episode, podcast, author, series };

    Item(QString id, QString libraryId, QString name, std::optional<QString> author,
         std::optional<QString> description, ImageSource image, QStringList genres,
         QDateTime addedAt, std::optional<QString> released);
    virtual ~Item();

    Item(const Item &other);
    Item &operator=(const Item &) = delete;

    [[nodiscard]] virtual Kind kind() const = 0;

    const QString &id() const { return m_id; }
    const QString &libraryId() const { return m_libraryId; }
    const QString &name() const { return m_name; }
    const std::optional<QString> &author() const { return m_author; }
    const std::optional<QString> &description() const { return m_description; }
    // Safe from any thread; a deferred image is built once, on the first call.
    const std::optional<Image> &image() const
    {
        if (!m_imageReady.load(std::memory_order_acquire))
            buildImage();
        return m_image.image;
    }
    const QStringList &genres() const { return m_genres; }
    const QDateTime &addedAt() const { return m_addedAt; }
    const std::optional<QString> &released() const { return m_released; }

    // The key audiobooks are sorted by: the name lower-cased, without a leading "a " and then
    // a leading "the ".
    [[nodiscard]] QString sortName() const;

    friend bool operator==(const Item &a, const Item &b) { return a.m_id == b.m_id; }

private:
    void buildImage() const;

    QString m_id;
    QString m_libraryId;
    QString m_name;
    std::optional<QString> m_author;
    std::optional<QString> m_description;
    mutable ImageSource m_image;
    mutable std::atomic<bool> m_imageReady;
    QStringList m_genres;
    QDateTime m_addedAt;
    std::optional<QString> m_released;
};

inline size_t qHash(const Item &item, size_t seed = 0) { return qHash(item.id(), seed); }

class PlayableItem : public Item {
public:
    struct AudioTrack {
        int index = 0;
        double offset = 0;
        double duration = 0;
        QString codec;
        QString mimeType;
        QString contentUrl;
        QString fileExtension;

        friend bool operator==(const AudioTrack &, const AudioTrack &) = default;
        // Tracks are ordered by index alone.
        friend bool operator<(const AudioTrack &a, const AudioTrack &b) { return a.index < b.index; }
    };

    struct Chapter {
        int id = 0;
        double start = 0;
        double end = 0;
        QString title;

        friend bool operator==(const Chapter &, const Chapter &) = default;
        // Chapters are ordered by start alone.
        friend bool operator<(const Chapter &a, const Chapter &b) { return a.start < b.start; }
    };

    PlayableItem(QString id, QString libraryId, QString name, std::optional<QString> author,
                 std::optional<QString> description, ImageSource image, QStringList genres,
                 QDateTime addedAt, std::optional<QString> released, qint64 size, double duration);

    qint64 size() const { return m_size; }
    double duration() const { return m_duration; }

private:
    qint64 m_size;
    double m_duration;
};

class Audiobook final : public PlayableItem {
public:
    struct ReducedSeries {
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<QString> audiobookSeriesName;

        friend bool operator==(const ReducedSeries &, const ReducedSeries &) = default;

        // Keys "id", "name", "audiobookSeriesName", each written only when present; when
        // decoding an absent or null key leaves the field absent, other keys are ignored.
        [[nodiscard]] QJsonObject toJson() const;
        static ReducedSeries fromJson(const QJsonValue &value, const QStringList &codingPath = {});
    };

    Audiobook(QString id, QString libraryId, QString name, std::optional<QString> author,
              std::optional<QString> description, ImageSource image, QStringList genres,
              QDateTime addedAt, std::optional<QString> released, qint64 size, double duration,
              std::optional<QString> narrator, ReducedSeries series, bool explicit_, bool abridged);

    Kind kind() const override { return Kind::audiobook; }

    const std::optional<QString> &narrator() const { return m_narrator; }
    const ReducedSeries &series() const { return m_series; }
    bool isExplicit() const { return m_explicit; }
    bool abridged() const { return m_abridged; }

    // A fixed sample for design-time previews; the same object on every call.
    static AudiobookPtr preview();

private:
    std::optional<QString> m_narrator;
    ReducedSeries m_series;
    bool m_explicit;
    bool m_abridged;
};

class Episode final : public PlayableItem {
public:
    Episode(QString id, QString libraryId, QString name, std::optional<QString> author,
            std::optional<QString> description, ImageSource image, QStringList genres,
            QDateTime addedAt, std::optional<QString> released, qint64 size, double duration,
            QString podcastId, QString podcastName, int index);

    Kind kind() const override { return Kind::episode; }

    const QString &podcastId() const { return m_podcastId; }
    const QString &podcastName() const { return m_podcastName; }
    int index() const { return m_index; }

    // `released` read as milliseconds since 1970 (the whole text as a C double: sign, decimal
    // with fraction and exponent, hexadecimal; no blank before or after); none when it is absent,
    // not such a number, or not a representable point in time (infinite, not a number, beyond
    // the calendar's range).
    [[nodiscard]] std::optional<QDateTime> releaseDate() const;
    // The release date as day.month.year in local time, e.g. "21.5.2023".
    [[nodiscard]] std::optional<QString> formattedReleaseDate() const;
    // The description as plain text with whitespace normalised (htmlToPlainText); none without
    // a description. Computed on every call.
    [[nodiscard]] std::optional<QString> descriptionText() const;

    static EpisodePtr preview();

private:
    QString m_podcastId;
    QString m_podcastName;
    int m_index;
};

class Podcast final : public Item {
public:
    enum class PodcastType { episodic, serial };

    Podcast(QString id, QString libraryId, QString name, std::optional<QString> author,
            std::optional<QString> description, ImageSource image, QStringList genres,
            QDateTime addedAt, std::optional<QString> released, bool explicit_, int episodeCount,
            std::optional<PodcastType> type);

    Kind kind() const override { return Kind::podcast; }

    bool isExplicit() const { return m_explicit; }
    int episodeCount() const { return m_episodeCount; }
    // The one field of the tree that changes after construction. Main thread only.
    void setEpisodeCount(int count) { m_episodeCount = count; }
    const std::optional<PodcastType> &type() const { return m_type; }

    // `released` read as an ISO 8601 date, "T", time and time-zone designator
    // ("2023-05-21T18:00:00Z", "...+02:00", optional fraction of a second); none when absent or
    // of another form.
    [[nodiscard]] std::optional<QDateTime> releaseDate() const;

    static PodcastPtr preview();

private:
    bool m_explicit;
    int m_episodeCount;
    std::optional<PodcastType> m_type;
};

class Author final : public Item {
public:
    using Item::Item;

    Kind kind() const override { return Kind::author; }

    static AuthorPtr preview();
};

class Series final : public Item {
public:
    Series(QString id, QString libraryId, QString name, std::optional<QString> author,
           std::optional<QString> description, ImageSource image, QStringList genres,
           QDateTime addedAt, std::optional<QString> released, QList<Image> images);

    Kind kind() const override { return Kind::series; }

    const QList<Image> &images() const { return m_images; }

    static SeriesPtr preview();

private:
    QList<Image> m_images;
};

// Downcasts for shared items; empty when the item is of another class.
template <typename T>
std::shared_ptr<T> itemAs(const ItemPtr &item) { return std::dynamic_pointer_cast<T>(item); }

template <>
struct std::hash<Item> {
    size_t operator()(const Item &item) const noexcept { return qHash(item.id()); }
};

// Shared pointers compare and hash by address. To key a container by item identity, use these
// (std::unordered_map<PodcastPtr, V, ItemPtrHash, ItemPtrEqual>) or key by `id()`.
// A null pointer equals only a null pointer.
struct ItemPtrHash {
    template <typename T>
    size_t operator()(const std::shared_ptr<T> &item) const noexcept
    {
        return item ? qHash(item->id()) : 0;
    }
};
struct ItemPtrEqual {
    template <typename A, typename B>
    bool operator()(const std::shared_ptr<A> &a, const std::shared_ptr<B> &b) const noexcept
    {
        return a && b ? a->id() == b->id() : !a && !b;
    }
};
