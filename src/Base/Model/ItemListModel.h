#pragma once

#include "Base/Model/ItemHandle.h"

#include <QAbstractListModel>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

// What a screen shows beside a listed item besides the item itself: its local listening progress,
// its download status and whether the player has it. Computed by an ItemStateSource.
struct ItemLiveState {
    // A progress record with listening data exists, and its values are finite.
    bool hasProgress = false;
    // 0 to 1; 0 without progress.
    double progress = 0;
    // Seconds: the record's duration less its position, never below 0; 0 without progress.
    double remainingTime = 0;
    // -1 for items that cannot be downloaded (podcasts, authors, series), else the raw value of
    // the download status: 0 none, 1 working, 2 downloaded.
    int downloadStatus = -1;
    bool isCurrent = false;
    bool isPlaying = false;

    [[nodiscard]] bool started() const { return hasProgress && progress > 0 && progress < 1; }
    [[nodiscard]] bool finished() const { return hasProgress && progress >= 1; }

    friend bool operator==(const ItemLiveState &, const ItemLiveState &) = default;
};

// Where item lists take the live state of their rows from. The layers above Base (progress
// records, downloads, the player) provide it; the app installs one source at start as `current()`,
// which every ItemListModel and item state uses unless given another. Main thread.
class ItemStateSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The state of the item now. Never reads the store row by row: lists call it for every row.
    [[nodiscard]] virtual ItemLiveState stateOf(const Item &item) = 0;

    // None until the app installs one; lists then show no live state.
    [[nodiscard]] static ItemStateSource *current();
    static void setCurrent(ItemStateSource *source);

Q_SIGNALS:
    // The state of the items with these ids may have changed (an episode by its own id).
    void changed(const QStringList &ids);
};

// The list model every screen uses for a list or grid of items (rows, grids, search results,
// sections of a grouped list). Each row carries the item and its live state:
//   "item" (ItemHandle: everything a delegate shows, `model.item.name`), "itemId", "name", "kind",
//   "duration" (the item's own, finite or 0), "section" (the key of the row's group, "" for none),
//   and the live roles of ItemLiveState: "hasProgress", "progress", "started", "finished",
//   "remainingTime", "downloadStatus", "isCurrent", "isPlaying".
// A change of live state touches only the rows of the items it concerns (dataChanged of the live
// roles for those rows); setItems keeps the rows that stay, announcing removed and inserted rows as
// such, and resets only when the order of the remaining rows changed. Building a list reads no
// store: the source answers from its indexes. Subclasses add roles from FirstCustomRole on.
// Main thread only, like every model QML reads.
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        ItemRole = Qt::UserRole + 1,
        ItemIdRole,
        NameRole,
        KindRole,
        DurationRole,
        SectionRole,
        HasProgressRole,
        ProgressRole,
        StartedRole,
        FinishedRole,
        RemainingTimeRole,
        DownloadStatusRole,
        IsCurrentRole,
        IsPlayingRole,
        FirstCustomRole = Qt::UserRole + 64,
    };
    Q_ENUM(Role)

    // Live state from ItemStateSource::current().
    explicit ItemListModel(QObject *parent = nullptr);
    // Live state from `source` (none: no live state).
    ItemListModel(ItemStateSource *source, QObject *parent);

    // Replaces the list; `sections` is empty or holds one group key per item.
    void setItems(QList<ItemPtr> items, QStringList sections = {});
    const QList<ItemPtr> &items() const { return m_items; }

    // The handle at `row`; an empty handle outside the list.
    Q_INVOKABLE ItemHandle at(int row) const;
    // The first row of the item with `id`; -1 when it is not in the list.
    Q_INVOKABLE int indexOfId(const QString &id) const;
    // The group key of a row; "" outside the list or without groups.
    Q_INVOKABLE QString sectionAt(int row) const;

    // The roles that come from ItemLiveState.
    [[nodiscard]] static const QList<int> &liveRoles();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    // For subclasses whose rows carry more: the live state of a row's item now.
    [[nodiscard]] ItemLiveState liveStateAt(int row) const;

private:
    // Removes and inserts rows so that the list becomes `items`; false when the rows that stay
    // would have to move (the caller resets then).
    bool moveTowards(const QList<ItemPtr> &items, const QStringList &sections);
    // Marks the index of rows by id for rebuilding; rowsById() builds it when it is used.
    void rebuildRowIndex();
    [[nodiscard]] const QMultiHash<QString, int> &rowsById() const;
    void liveStateChanged(const QStringList &ids);

    QPointer<ItemStateSource> m_source;
    QList<ItemPtr> m_items;
    QStringList m_sections;
    mutable QMultiHash<QString, int> m_rowsById;
    mutable bool m_rowIndexStale = false;
};

// A list of one class of items as setItems takes it.
template <typename T>
[[nodiscard]] QList<ItemPtr> asItems(const QList<std::shared_ptr<T>> &list)
{
    return QList<ItemPtr>(list.cbegin(), list.cend());
}
