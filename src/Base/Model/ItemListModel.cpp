/*
 * Holds a flat list of items with a parallel list of section keys and presents both to Qt views as
 * rows. A new list given to setItems first goes to moveTowards, which turns the difference into
 * row removals, insertions and data changes; only when that is impossible is the model reset. Live
 * state is not stored with the rows: data() asks the ItemStateSource when a live role is read, and
 * the source's changed signal is translated from ids to rows through a hash that is built on first
 * use. m_items and m_sections must keep the same length, since one row number addresses both.
 */
#include "Base/Model/ItemListModel.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Not owned: nothing here deletes it. A model reads it once, in its constructor, so installing
// another source does not reach models that already exist.
ItemStateSource *installedSource = nullptr;

// Emits `emitRange(first, last)` for each run of consecutive rows in `rows`.
template <typename Fn>
void forEachRun(QList<int> rows, Fn emitRange)
{
    // Sorting must come first, because std::unique only drops equal neighbours and the run search
    // expects rising rows. Rows 5, 2, 3, 2 become 2, 3, 5 and are emitted as (2, 3) and (5, 5).
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        emitRange(rows.at(i), rows.at(j));
        i = j + 1;
    }
}

// Also fills `ids`, which moveTowards goes on to use for its comparison. The set is complete only
// when the result is false; on a duplicate the search stops halfway.
bool hasDuplicateIds(const QList<ItemPtr> &items, QSet<QString> &ids)
{
    ids.reserve(items.size());
    for (const auto &item : items) {
        if (ids.contains(item->id()))
            return true;
        ids.insert(item->id());
    }
    return false;
}

// Announced for rows that stay but take a new object. ItemIdRole is left out because rows are
// matched by id, so it cannot differ.
const QList<int> itemRoles{ItemListModel::ItemRole, ItemListModel::NameRole, ItemListModel::KindRole,
                           ItemListModel::DurationRole, ItemListModel::SectionRole};

} // namespace

ItemStateSource *ItemStateSource::current() { return installedSource; }

void ItemStateSource::setCurrent(ItemStateSource *source) { installedSource = source; }

ItemListModel::ItemListModel(QObject *parent) : ItemListModel(ItemStateSource::current(), parent) {}

ItemListModel::ItemListModel(ItemStateSource *source, QObject *parent) : QAbstractListModel(parent), m_source(source)
{
    // Without a source there is nothing to connect, and liveStateAt answers with the default
    // state.
    if (m_source)
        connect(m_source, &ItemStateSource::changed, this, &ItemListModel::liveStateChanged);
}

// Used twice: as the roles announced when live state changes, and as the filter in data(). A live
// role missing from this list would never reach the second switch there.
const QList<int> &ItemListModel::liveRoles()
{
    static const QList<int> roles{HasProgressRole,   ProgressRole,       StartedRole,    FinishedRole,
                                  RemainingTimeRole, DownloadStatusRole, IsCurrentRole,  IsPlayingRole};
    return roles;
}

void ItemListModel::setItems(QList<ItemPtr> items, QStringList sections)
{
    // Sections go with their items: drop both where an item is missing.
    if (sections.size() != items.size())
        sections = QStringList(items.size(), QString());
    // Backwards, so that a removal does not shift the rows still to be checked.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (!items.at(i)) {
            items.removeAt(i);
            sections.removeAt(i);
        }
    }
    // Taken now because moveTowards changes m_items itself.
    const qsizetype before = m_items.size();
    // A false result means that nothing has been touched yet, so the reset starts from the intact
    // old list and may still move the arguments.
    if (!moveTowards(items, sections)) {
        beginResetModel();
        m_items = std::move(items);
        m_sections = std::move(sections);
        rebuildRowIndex();
        endResetModel();
    }
    if (m_items.size() != before)
        Q_EMIT countChanged();
}

// Works by id: it checks that the difference can be expressed without moving a row, then removes,
// inserts and finally refreshes. From A B C D to A X C D E it removes row 1, inserts X at 1 and E
// at 4. Each `return false` comes before the first change to the model.
bool ItemListModel::moveTowards(const QList<ItemPtr> &items, const QStringList &sections)
{
    // Into an empty list (a screen's first load): every row comes at once, and nothing needs
    // comparing.
    if (m_items.isEmpty()) {
        if (!items.isEmpty()) {
            // Qt takes the last row inclusively, hence size - 1; an empty new list must not get
            // here.
            beginInsertRows({}, 0, int(items.size() - 1));
            m_items = items;
            m_sections = sections;
            rebuildRowIndex();
            endInsertRows();
        }
        return true;
    }
    // Emptied (another library): every row goes at once, and nothing needs comparing.
    if (items.isEmpty()) {
        beginRemoveRows({}, 0, int(m_items.size() - 1));
        m_items.clear();
        m_sections.clear();
        rebuildRowIndex();
        endRemoveRows();
        return true;
    }
    QSet<QString> oldIds;
    QSet<QString> newIds;
    // With a repeated id, an id no longer names one row and the comparison below would be
    // ambiguous.
    if (hasDuplicateIds(m_items, oldIds) || hasDuplicateIds(items, newIds))
        return false;
    // The rows that stay must keep their order.
    QStringList staying;
    for (const auto &item : std::as_const(m_items)) {
        if (newIds.contains(item->id()))
            staying.append(item->id());
    }
    qsizetype next = 0;
    for (const auto &item : items) {
        if (!oldIds.contains(item->id()))
            continue;
        // `staying` has the common ids in old order, and the new list must meet them in that
        // order. Old A B C with new C A gives staying A C; the first common id met is C, not A, so
        // the caller resets.
        if (next >= staying.size() || staying.at(next) != item->id())
            return false;
        ++next;
    }

    // Removals, last run first so that the rows before stay where they are.
    QList<int> removed;
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        if (!newIds.contains(m_items.at(row)->id()))
            removed.append(int(row));
    }
    std::reverse(removed.begin(), removed.end());
    // `removed` now falls, so a run's lowest row is at its end, j. Rows 1, 2, 5 are visited as 5,
    // 2, 1 and removed as 5 to 5, then 1 to 2.
    for (qsizetype i = 0; i < removed.size();) {
        qsizetype j = i;
        while (j + 1 < removed.size() && removed.at(j + 1) == removed.at(j) - 1)
            ++j;
        const int first = removed.at(j);
        const int last = removed.at(i);
        beginRemoveRows({}, first, last);
        m_items.remove(first, last - first + 1);
        m_sections.remove(first, last - first + 1);
        endRemoveRows();
        i = j + 1;
    }

    // Insertions, in runs, at the rows they take in the new list.
    for (qsizetype row = 0; row < items.size();) {
        if (oldIds.contains(items.at(row)->id())) {
            ++row;
            continue;
        }
        qsizetype end = row;
        while (end + 1 < items.size() && !oldIds.contains(items.at(end + 1)->id()))
            ++end;
        // Going upwards, the rows before `row` already match the new list, so the new index is
        // also the right place to insert.
        beginInsertRows({}, int(row), int(end));
        for (qsizetype i = row; i <= end; ++i) {
            m_items.insert(i, items.at(i));
            m_sections.insert(i, sections.at(i));
        }
        endInsertRows();
        row = end + 1;
    }

    // The rows that stayed take the new objects (an item read again may carry new values) and
    // sections.
    int firstChanged = -1;
    int lastChanged = -1;
    for (qsizetype row = 0; row < items.size(); ++row) {
        // Rows just inserted already hold the new object and section and are passed over.
        if (m_items.at(row) == items.at(row) && m_sections.at(row) == sections.at(row))
            continue;
        m_items[row] = items.at(row);
        m_sections[row] = sections.at(row);
        // One range covers the first to the last changed row, including unchanged ones between:
        // changes at 2 and 7 announce 2 to 7.
        if (firstChanged < 0)
            firstChanged = int(row);
        lastChanged = int(row);
    }
    // Before dataChanged, so that a listener calling indexOfId gets rows of the new list.
    rebuildRowIndex();
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged), index(lastChanged), itemRoles);
    return true;
}

void ItemListModel::rebuildRowIndex()
{
    // Built when first asked for: a list of tens of thousands of rows is shown sooner without it.
    m_rowsById.clear();
    m_rowIndexStale = true;
}

const QMultiHash<QString, int> &ItemListModel::rowsById() const
{
    // Filled from const methods, hence the mutable members. It is a multi-hash because a list may
    // hold the same id in several rows.
    if (m_rowIndexStale) {
        m_rowIndexStale = false;
        m_rowsById.reserve(m_items.size());
        for (qsizetype row = 0; row < m_items.size(); ++row)
            m_rowsById.insert(m_items.at(row)->id(), int(row));
    }
    return m_rowsById;
}

void ItemListModel::liveStateChanged(const QStringList &ids)
{
    if (m_items.isEmpty())
        return;
    QList<int> rows;
    const QMultiHash<QString, int> &rowsOf = rowsById();
    for (const QString &id : ids) {
        // Equal keys lie next to each other in the hash, so the walk ends at the first different
        // key. Ids that are not in the list add no rows.
        for (auto it = rowsOf.constFind(id); it != rowsOf.cend() && it.key() == id; ++it)
            rows.append(it.value());
    }
    forEachRun(std::move(rows), [this](int first, int last) {
        Q_EMIT dataChanged(index(first), index(last), liveRoles());
    });
}

ItemHandle ItemListModel::at(int row) const
{
    if (row < 0 || row >= m_items.size())
        return {};
    return ItemHandle(m_items.at(row));
}

int ItemListModel::indexOfId(const QString &id) const
{
    int first = -1;
    const QMultiHash<QString, int> &rowsOf = rowsById();
    for (auto it = rowsOf.constFind(id); it != rowsOf.cend() && it.key() == id; ++it) {
        // The hash gives the rows of one id in no useful order, so the smallest is searched for.
        if (first < 0 || it.value() < first)
            first = it.value();
    }
    return first;
}

QString ItemListModel::sectionAt(int row) const
{
    return row >= 0 && row < m_sections.size() ? m_sections.at(row) : QString();
}

ItemLiveState ItemListModel::liveStateAt(int row) const
{
    // m_source is a QPointer and turns null when the source is destroyed, so this test also covers
    // a source that is gone.
    if (!m_source || row < 0 || row >= m_items.size())
        return {};
    return m_source->stateOf(*m_items.at(row));
}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    // Also checks the row against rowCount, which is why m_items.at(row) needs no range test
    // below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const ItemHandle handle(m_items.at(row));
    switch (role) {
    case ItemRole: return QVariant::fromValue(handle);
    case ItemIdRole: return handle.id();
    case Qt::DisplayRole:
    case NameRole: return handle.name();
    case KindRole: return handle.kind();
    case DurationRole: {
        const double duration = handle.duration();
        // NaN and infinity become 0, so delegates can calculate with the value.
        return std::isfinite(duration) ? duration : 0.0;
    }
    case SectionRole: return m_sections.at(row);
    default: break;
    }
    // Keeps unknown roles from costing a question to the source. The state is fetched anew for
    // each live role that is read.
    if (!liveRoles().contains(role))
        return {};
    const ItemLiveState state = liveStateAt(row);
    switch (role) {
    case HasProgressRole: return state.hasProgress;
    case ProgressRole: return state.progress;
    case StartedRole: return state.started();
    case FinishedRole: return state.finished();
    case RemainingTimeRole: return state.remainingTime;
    case DownloadStatusRole: return state.downloadStatus;
    case IsCurrentRole: return state.isCurrent;
    case IsPlayingRole: return state.isPlaying;
    default: return {};
    }
}

QHash<int, QByteArray> ItemListModel::roleNames() const
{
    return {{ItemRole, "item"},
            {ItemIdRole, "itemId"},
            {NameRole, "name"},
            {KindRole, "kind"},
            {DurationRole, "duration"},
            {SectionRole, "section"},
            {HasProgressRole, "hasProgress"},
            {ProgressRole, "progress"},
            {StartedRole, "started"},
            {FinishedRole, "finished"},
            {RemainingTimeRole, "remainingTime"},
            {DownloadStatusRole, "downloadStatus"},
            {IsCurrentRole, "isCurrent"},
            {IsPlayingRole, "isPlaying"}};
}
