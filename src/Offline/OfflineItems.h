#pragma once

#include "Offline/ModelStore.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>

// The records of downloaded items: what the device keeps of an audiobook, a podcast, an episode and
// a chapter to list and play them without the server. Every property is readable and writable
// (a write goes straight to the store) and announces its changes; the system only makes, reads and
// deletes these records.

// What every downloaded item keeps: its id, library, name, author, overview, when it was added and
// its release text. Audiobooks, podcasts and episodes add their own fields and their columns.
class OfflineItemRecord : public OfflineRecord {
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
public:
    [[nodiscard]] QString id() const { return m_id; }
    void setId(const QString &value);
    [[nodiscard]] QString libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &value);
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &value);
    [[nodiscard]] std::optional<QString> author() const { return m_author; }
    void setAuthor(const std::optional<QString> &value);
    [[nodiscard]] std::optional<QString> overview() const { return m_overview; }
    void setOverview(const std::optional<QString> &value);
    [[nodiscard]] QDateTime addedAt() const { return m_addedAt; }
    void setAddedAt(const QDateTime &value);
    [[nodiscard]] std::optional<QString> released() const { return m_released; }
    void setReleased(const std::optional<QString> &value);

Q_SIGNALS:
    void idChanged();
    void libraryIdChanged();
    void nameChanged();
    void authorChanged();
    void overviewChanged();
    void addedAtChanged();
    void releasedChanged();

protected:
    OfflineItemRecord() = default;
    OfflineItemRecord(QString id, QString libraryId, QString name, std::optional<QString> author,
                      std::optional<QString> overview, QDateTime addedAt, std::optional<QString> released);

    QString m_id;
    QString m_libraryId;
    QString m_name;
    std::optional<QString> m_author;
    std::optional<QString> m_overview;
    QDateTime m_addedAt;
    std::optional<QString> m_released;
};

// One downloaded audiobook.
class OfflineAudiobook final : public OfflineItemRecord {
    Q_OBJECT
public:
    static const RecordSchema &schema();
    static std::shared_ptr<OfflineAudiobook> fromRow(const QSqlQuery &row, int base);

    OfflineAudiobook(QString id, QString libraryId, QString name, std::optional<QString> author,
                     std::optional<QString> overview, QStringList genres, QDateTime addedAt,
                     std::optional<QString> released, qint64 size, std::optional<QString> narrator,
                     std::optional<QString> seriesName, double duration, bool explicit_, bool abridged);

    [[nodiscard]] QStringList genres() const { return m_genres; }
    void setGenres(const QStringList &value);
    [[nodiscard]] qint64 size() const { return m_size; }
    void setSize(qint64 value);
    [[nodiscard]] std::optional<QString> narrator() const { return m_narrator; }
    void setNarrator(const std::optional<QString> &value);
    [[nodiscard]] std::optional<QString> seriesName() const { return m_seriesName; }
    void setSeriesName(const std::optional<QString> &value);
    [[nodiscard]] double duration() const { return m_duration; }
    void setDuration(double value);
    [[nodiscard]] bool isExplicit() const { return m_explicit; }
    void setExplicit(bool value);
    [[nodiscard]] bool abridged() const { return m_abridged; }
    void setAbridged(bool value);

    [[nodiscard]] QVariantList storedValues() const;

Q_SIGNALS:
    void genresChanged();
    void sizeChanged();
    void narratorChanged();
    void seriesNameChanged();
    void durationChanged();
    void explicitChanged();
    void abridgedChanged();

protected:
    void assignRow(const QSqlQuery &row, int base) override;
    const RecordSchema &recordSchema() const override { return schema(); }

private:
    QStringList m_genres;
    qint64 m_size;
    std::optional<QString> m_narrator;
    std::optional<QString> m_seriesName;
    double m_duration;
    bool m_explicit;
    bool m_abridged;
};

// One chapter of a downloaded audiobook or episode. Ids repeat across items; `itemId` is the
// audiobook's or the episode's id.
class OfflineChapter final : public OfflineRecord {
    Q_OBJECT
public:
    static const RecordSchema &schema();
    static std::shared_ptr<OfflineChapter> fromRow(const QSqlQuery &row, int base);

    OfflineChapter(qint64 id, QString itemId, double start, double end, QString title);

    [[nodiscard]] qint64 id() const { return m_id; }
    void setId(qint64 value);
    [[nodiscard]] QString itemId() const { return m_itemId; }
    void setItemId(const QString &value);
    [[nodiscard]] double start() const { return m_start; }
    void setStart(double value);
    [[nodiscard]] double end() const { return m_end; }
    void setEnd(double value);
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &value);

    [[nodiscard]] QVariantList storedValues() const;

Q_SIGNALS:
    void idChanged();
    void itemIdChanged();
    void startChanged();
    void endChanged();
    void titleChanged();

protected:
    void assignRow(const QSqlQuery &row, int base) override;
    const RecordSchema &recordSchema() const override { return schema(); }

private:
    qint64 m_id;
    QString m_itemId;
    double m_start;
    double m_end;
    QString m_title;
};

// The podcast of one or more downloaded episodes; made with its first episode and kept when its
// episodes are removed. `episodeCount` is the count when the record was made.
class OfflinePodcast final : public OfflineItemRecord {
    Q_OBJECT
public:
    static const RecordSchema &schema();
    static std::shared_ptr<OfflinePodcast> fromRow(const QSqlQuery &row, int base);

    OfflinePodcast(QString id, QString libraryId, QString name, std::optional<QString> author,
                   std::optional<QString> overview, QStringList genres, QDateTime addedAt,
                   std::optional<QString> released, bool explicit_, qint64 episodeCount);

    [[nodiscard]] QStringList genres() const { return m_genres; }
    void setGenres(const QStringList &value);
    [[nodiscard]] bool isExplicit() const { return m_explicit; }
    void setExplicit(bool value);
    [[nodiscard]] qint64 episodeCount() const { return m_episodeCount; }
    void setEpisodeCount(qint64 value);

    [[nodiscard]] QVariantList storedValues() const;

Q_SIGNALS:
    void genresChanged();
    void explicitChanged();
    void episodeCountChanged();

protected:
    void assignRow(const QSqlQuery &row, int base) override;
    const RecordSchema &recordSchema() const override { return schema(); }

private:
    QStringList m_genres;
    bool m_explicit;
    qint64 m_episodeCount;
};

using OfflineAudiobookPtr = std::shared_ptr<OfflineAudiobook>;
using OfflineChapterPtr = std::shared_ptr<OfflineChapter>;
using OfflinePodcastPtr = std::shared_ptr<OfflinePodcast>;

// One downloaded podcast episode. It refers to exactly one podcast record, kept in the store as the
// podcast's id under "podcast"; deleting the episode leaves the podcast record alone.
class OfflineEpisode final : public OfflineItemRecord {
    Q_OBJECT
public:
    static const RecordSchema &schema();
    static std::shared_ptr<OfflineEpisode> fromRow(const QSqlQuery &row, int base);

    // `podcast` must not be null.
    OfflineEpisode(QString id, QString libraryId, QString name, std::optional<QString> author,
                   std::optional<QString> overview, QDateTime addedAt, std::optional<QString> released,
                   OfflinePodcastPtr podcast, qint64 index, double duration);

    // The podcast record itself (the same object every fetch of it gives); null only when that
    // record has been deleted from the store.
    [[nodiscard]] OfflinePodcastPtr podcast() const;
    void setPodcast(const OfflinePodcastPtr &value);
    // The id of the podcast record, without reading it.
    [[nodiscard]] QString podcastId() const { return m_podcastId; }
    [[nodiscard]] qint64 index() const { return m_index; }
    void setIndex(qint64 value);
    [[nodiscard]] double duration() const { return m_duration; }
    void setDuration(double value);

    [[nodiscard]] QVariantList storedValues() const;

Q_SIGNALS:
    void podcastChanged();
    void indexChanged();
    void durationChanged();

protected:
    void assignRow(const QSqlQuery &row, int base) override;
    const RecordSchema &recordSchema() const override { return schema(); }

private:
    OfflineEpisode() = default;

    QString m_podcastId;
    mutable OfflinePodcastPtr m_podcast;
    qint64 m_index = 0;
    double m_duration = 0;
};

using OfflineEpisodePtr = std::shared_ptr<OfflineEpisode>;
