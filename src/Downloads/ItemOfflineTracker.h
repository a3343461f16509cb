#pragma once

#include "Base/Model/Item.h"
#include "Offline/OfflineTrack.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>

// The download status of one item as a screen observes it: `none`, `working` or `downloaded`,
// from the item's track records. Idle until `status` is first read; from then on it listens for
// the download-updated notification of its item and recomputes the status, announcing each change
// with statusChanged(). Main thread. Each view makes and owns its own tracker.
class ItemOfflineTracker : public QObject {
    Q_OBJECT
    // The raw value for QML: 0 none, 1 working, 2 downloaded.
    Q_PROPERTY(int status READ statusValue NOTIFY statusChanged)
    Q_PROPERTY(QString itemId READ itemId CONSTANT)
public:
    using OfflineStatus = ::OfflineStatus;

    explicit ItemOfflineTracker(const Item &item, QObject *parent = nullptr);
    explicit ItemOfflineTracker(QString itemId, QObject *parent = nullptr);
    ~ItemOfflineTracker() override;

    [[nodiscard]] const QString &itemId() const { return m_itemId; }
    // The first read computes the status and starts listening.
    [[nodiscard]] OfflineStatus status();
    [[nodiscard]] int statusValue() { return int(status()); }

    // The status of a raw value; none outside 0 to 2.
    [[nodiscard]] static std::optional<OfflineStatus> statusFromRawValue(int value);

Q_SIGNALS:
    void statusChanged();

private:
    void recompute();

    QString m_itemId;
    std::optional<OfflineStatus> m_status;
    std::optional<QMetaObject::Connection> m_token;
};
