#include "Base/Model/Item.h"

#include <utility>

Item::Item(QString id, QString libraryId, QString name, std::optional<QString> author,
           std::optional<QString> description, std::optional<Image> image, QStringList genres,
           QDateTime addedAt, std::optional<QString> released)
    : m_id(std::move(id)), m_libraryId(std::move(libraryId)), m_name(std::move(name)),
      m_author(std::move(author)), m_description(std::move(description)), m_image(std::move(image)),
      m_genres(std::move(genres)), m_addedAt(std::move(addedAt)), m_released(std::move(released))
{
}

Item::~Item() = default;

QString Item::sortName() const
{
    QString key = m_name.toLower();
    if (key.startsWith(QLatin1String("a ")))
        key.remove(0, 2);
    if (key.startsWith(QLatin1String("the ")))
        key.remove(0, 4);
    return key;
}

PlayableItem::PlayableItem(QString id, QString libraryId, QString name, std::optional<QString> author,
                           std::optional<QString> description, std::optional<Image> image,
                           QStringList genres, QDateTime addedAt, std::optional<QString> released,
                           qint64 size, double duration)
    : Item(std::move(id), std::move(libraryId), std::move(name), std::move(author),
           std::move(description), std::move(image), std::move(genres), std::move(addedAt),
           std::move(released)),
      m_size(size), m_duration(duration)
{
}

Audiobook::Audiobook(QString id, QString libraryId, QString name, std::optional<QString> author,
                     std::optional<QString> description, std::optional<Image> image, QStringList genres,
                     QDateTime addedAt, std::optional<QString> released, qint64 size, double duration,
                     std::optional<QString> narrator, ReducedSeries series, bool explicit_, bool abridged)
    : PlayableItem(std::move(id), std::move(libraryId), std::move(name), std::move(author),
                   std::move(description), std::move(image), std::move(genres), std::move(addedAt),
                   std::move(released), size, duration),
      m_narrator(std::move(narrator)), m_series(std::move(series)), m_explicit(explicit_),
      m_abridged(abridged)
{
}

Episode::Episode(QString id, QString libraryId, QString name, std::optional<QString> author,
                 std::optional<QString> description, std::optional<Image> image, QStringList genres,
                 QDateTime addedAt, std::optional<QString> released, qint64 size, double duration,
                 QString podcastId, QString podcastName, int index)
    : PlayableItem(std::move(id), std::move(libraryId), std::move(name), std::move(author),
                   std::move(description), std::move(image), std::move(genres), std::move(addedAt),
                   std::move(released), size, duration),
      m_podcastId(std::move(podcastId)), m_podcastName(std::move(podcastName)), m_index(index)
{
}

std::optional<QDateTime> Episode::releaseDate() const
{
    return std::nullopt; // TODO
}

std::optional<QString> Episode::formattedReleaseDate() const
{
    return std::nullopt; // TODO
}

std::optional<QString> Episode::descriptionText() const
{
    return std::nullopt; // TODO
}

Podcast::Podcast(QString id, QString libraryId, QString name, std::optional<QString> author,
                 std::optional<QString> description, std::optional<Image> image, QStringList genres,
                 QDateTime addedAt, std::optional<QString> released, bool explicit_, int episodeCount,
                 std::optional<PodcastType> type)
    : Item(std::move(id), std::move(libraryId), std::move(name), std::move(author),
           std::move(description), std::move(image), std::move(genres), std::move(addedAt),
           std::move(released)),
      m_explicit(explicit_), m_episodeCount(episodeCount), m_type(type)
{
}

std::optional<QDateTime> Podcast::releaseDate() const
{
    if (!released())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(*released(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

Series::Series(QString id, QString libraryId, QString name, std::optional<QString> author,
               std::optional<QString> description, std::optional<Image> image, QStringList genres,
               QDateTime addedAt, std::optional<QString> released, QList<Image> images)
    : Item(std::move(id), std::move(libraryId), std::move(name), std::move(author),
           std::move(description), std::move(image), std::move(genres), std::move(addedAt),
           std::move(released)),
      m_images(std::move(images))
{
}

AudiobookPtr Audiobook::preview() { return nullptr; }
EpisodePtr Episode::preview() { return nullptr; }
PodcastPtr Podcast::preview() { return nullptr; }
AuthorPtr Author::preview() { return nullptr; }
SeriesPtr Series::preview() { return nullptr; }
