#pragma once

#include "Offline/ModelStore.h"

#include <QDateTime>

#include <memory>
#include <optional>

// How far the user has listened to one audiobook or one podcast episode, kept on the device. One
// record per episode (found by `episodeId`) and one per audiobook (found by `itemId`; for an
// episode `itemId` is its podcast's id). Records made on the device have the id "tmp_" + the
// episode id (or the item id); records made by the import carry the server's progress id.
class OfflineProgress final : public OfflineRecord {
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(double currentTime READ currentTime WRITE setCurrentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QDateTime startedAt READ startedAt WRITE setStartedAt NOTIFY startedAtChanged)
    Q_PROPERTY(QDateTime lastUpdate READ lastUpdate WRITE setLastUpdate NOTIFY lastUpdateChanged)
public:
    // Where the values came from, kept in the store as the raw value.
    enum class ProgressType : qint64 {
        receivedFromServer = 0, // made by the import; the server owns these values
        localSynced = 1,        // written on the device and known to the server
        localCached = 2,        // written on the device; the next synchronisation pushes it
    };
    [[nodiscard]] static std::optional<ProgressType> progressTypeFromRaw(qint64 raw);

    static const RecordSchema &schema();
    static std::shared_ptr<OfflineProgress> fromRow(const QSqlQuery &row, int base);

    OfflineProgress(QString id, QString itemId, std::optional<QString> episodeId, double duration,
                    double currentTime, double progress, QDateTime startedAt, QDateTime lastUpdate,
                    ProgressType progressType);

    [[nodiscard]] QString id() const { return m_id; }
    void setId(const QString &value);
    [[nodiscard]] QString itemId() const { return m_itemId; }
    void setItemId(const QString &value);
    [[nodiscard]] std::optional<QString> episodeId() const { return m_episodeId; }
    void setEpisodeId(const std::optional<QString> &value);
    [[nodiscard]] double duration() const { return m_duration; }
    void setDuration(double value);
    [[nodiscard]] double currentTime() const { return m_currentTime; }
    void setCurrentTime(double value);
    [[nodiscard]] double progress() const { return m_progress; }
    void setProgress(double value);
    [[nodiscard]] QDateTime startedAt() const { return m_startedAt; }
    void setStartedAt(const QDateTime &value);
    [[nodiscard]] QDateTime lastUpdate() const { return m_lastUpdate; }
    void setLastUpdate(const QDateTime &value);
    [[nodiscard]] ProgressType progressType() const { return m_progressType; }
    void setProgressType(ProgressType value);

    // The listening time left, for list rows: "100%" within the last 5 seconds (or past the end),
    // else the short duration text with "time left" (`letters` picks the letter unit forms).
    [[nodiscard]] Q_INVOKABLE QString remainingTimeText(bool letters) const;

    // False for a record that tells nothing about listening yet: one without a positive, finite
    // duration (as made at the first playback, before its first report) that is not marked
    // finished. Lists that filter by progress treat such a record as no record.
    [[nodiscard]] bool hasListeningData() const;

    [[nodiscard]] QVariantList storedValues() const;

Q_SIGNALS:
    void idChanged();
    void itemIdChanged();
    void episodeIdChanged();
    void durationChanged();
    void currentTimeChanged();
    void progressChanged();
    void startedAtChanged();
    void lastUpdateChanged();
    void progressTypeChanged();

protected:
    void assignRow(const QSqlQuery &row, int base) override;
    const RecordSchema &recordSchema() const override { return schema(); }

private:
    QString m_id;
    QString m_itemId;
    std::optional<QString> m_episodeId;
    double m_duration;
    double m_currentTime;
    double m_progress;
    QDateTime m_startedAt;
    QDateTime m_lastUpdate;
    ProgressType m_progressType;
};

using OfflineProgressPtr = std::shared_ptr<OfflineProgress>;
