#pragma once

#include "Offline/ModelStore.h"

#include <QJsonObject>

#include <memory>
#include <optional>

// The download status of one item, from its track records: `none` without records, `working`
// while one still carries a download reference, `downloaded` when none does.
enum class OfflineStatus { none, working, downloaded };

// One audio file of a downloaded audiobook or episode. `downloadReference` holds the identifier of
// the background transfer while the file is on its way and is absent once the file is in place.
class OfflineTrack final : public OfflineRecord {
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString parentId READ parentId WRITE setParentId NOTIFY parentIdChanged)
    Q_PROPERTY(qint64 index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(QString fileExtension READ fileExtension WRITE setFileExtension NOTIFY fileExtensionChanged)
    Q_PROPERTY(double offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(bool downloading READ isDownloading NOTIFY downloadReferenceChanged)
public:
    // Whether the parent is an episode or an audiobook. Kept in the store as its case name.
    enum class ParentType { episode, audiobook };

    static const RecordSchema &schema();
    static std::shared_ptr<OfflineTrack> fromRow(const QSqlQuery &row, int base);

    // A new record without a download reference.
    OfflineTrack(QString id, QString parentId, qint64 index, QString fileExtension, double offset,
                 double duration, ParentType type);

    [[nodiscard]] QString id() const { return m_id; }
    void setId(const QString &value);
    [[nodiscard]] QString parentId() const { return m_parentId; }
    void setParentId(const QString &value);
    [[nodiscard]] qint64 index() const { return m_index; }
    void setIndex(qint64 value);
    [[nodiscard]] QString fileExtension() const { return m_fileExtension; }
    void setFileExtension(const QString &value);
    [[nodiscard]] double offset() const { return m_offset; }
    void setOffset(double value);
    [[nodiscard]] double duration() const { return m_duration; }
    void setDuration(double value);
    [[nodiscard]] ParentType type() const { return m_type; }
    void setType(ParentType value);
    [[nodiscard]] std::optional<qint64> downloadReference() const { return m_downloadReference; }
    void setDownloadReference(const std::optional<qint64> &value);
    [[nodiscard]] bool isDownloading() const { return m_downloadReference.has_value(); }

    [[nodiscard]] QVariantList storedValues() const;

    // The coded form of a parent type: {"episode": {}} or {"audiobook": {}}.
    [[nodiscard]] static QJsonObject encodeParentType(ParentType type);
    // Reads the coded form: exactly one of the two case names must be present (other members are
    // ignored) with an object as its value. Throws std::invalid_argument with
    // "Invalid number of keys found, expected one." for none or both.
    [[nodiscard]] static ParentType decodeParentType(const QJsonObject &coded);

Q_SIGNALS:
    void idChanged();
    void parentIdChanged();
    void indexChanged();
    void fileExtensionChanged();
    void offsetChanged();
    void durationChanged();
    void typeChanged();
    void downloadReferenceChanged();

protected:
    void assignRow(const QSqlQuery &row, int base) override;
    const RecordSchema &recordSchema() const override { return schema(); }

private:
    QString m_id;
    QString m_parentId;
    qint64 m_index;
    QString m_fileExtension;
    double m_offset;
    double m_duration;
    ParentType m_type;
    std::optional<qint64> m_downloadReference;
};

using OfflineTrackPtr = std::shared_ptr<OfflineTrack>;
