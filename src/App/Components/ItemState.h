#pragma once

#include "Base/Model/ItemListModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace App {

// The live state of one item, for what shows a single item (detail headers, toolbars, menus): the
// same names as the roles of an item list row, as properties. Only `item` is written; the rest
// follows the installed ItemStateSource, announced with stateChanged() when a value changed.
//   ItemState { id: itemState; item: page.item }   ...   itemState.progress
class ItemState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemHandle item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString itemId READ itemId NOTIFY itemChanged)
    Q_PROPERTY(QString name READ name NOTIFY itemChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY itemChanged)
    Q_PROPERTY(double duration READ duration NOTIFY itemChanged)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(bool started READ started NOTIFY stateChanged)
    Q_PROPERTY(bool finished READ finished NOTIFY stateChanged)
    Q_PROPERTY(double remainingTime READ remainingTime NOTIFY stateChanged)
    Q_PROPERTY(int downloadStatus READ downloadStatus NOTIFY stateChanged)
    Q_PROPERTY(bool isCurrent READ isCurrent NOTIFY stateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)
public:
    // Follows ItemStateSource::current().
    explicit ItemState(QObject *parent = nullptr);
    ItemState(ItemStateSource *source, QObject *parent);

    [[nodiscard]] ItemHandle item() const { return m_item; }
    void setItem(const ItemHandle &item);
    [[nodiscard]] QString itemId() const { return m_item.id(); }
    [[nodiscard]] QString name() const { return m_item.name(); }
    [[nodiscard]] QString kind() const { return m_item.kind(); }
    [[nodiscard]] double duration() const;

    [[nodiscard]] const ItemLiveState &state() const { return m_state; }
    [[nodiscard]] bool hasProgress() const { return m_state.hasProgress; }
    [[nodiscard]] double progress() const { return m_state.progress; }
    [[nodiscard]] bool started() const { return m_state.started(); }
    [[nodiscard]] bool finished() const { return m_state.finished(); }
    [[nodiscard]] double remainingTime() const { return m_state.remainingTime; }
    [[nodiscard]] int downloadStatus() const { return m_state.downloadStatus; }
    [[nodiscard]] bool isCurrent() const { return m_state.isCurrent; }
    [[nodiscard]] bool isPlaying() const { return m_state.isPlaying; }

Q_SIGNALS:
    void itemChanged();
    void stateChanged();

private:
    void refresh();

    QPointer<ItemStateSource> m_source;
    ItemHandle m_item;
    ItemLiveState m_state;
};

} // namespace App
