#include "App/Components/ItemState.h"

#include <cmath>

namespace App {

ItemState::ItemState(QObject *parent) : ItemState(ItemStateSource::current(), parent) {}

ItemState::ItemState(ItemStateSource *source, QObject *parent) : QObject(parent), m_source(source)
{
    if (!m_source)
        return;
    connect(m_source, &ItemStateSource::changed, this, [this](const QStringList &ids) {
        if (m_item.isValid() && ids.contains(m_item.id()))
            refresh();
    });
}

void ItemState::setItem(const ItemHandle &item)
{
    // Handles are equal by id: the same item read again keeps its state, and its fields are new.
    const bool same = item == m_item;
    m_item = item;
    Q_EMIT itemChanged();
    if (!same)
        refresh();
}

double ItemState::duration() const
{
    const double value = m_item.duration();
    return std::isfinite(value) ? value : 0.0;
}

void ItemState::refresh()
{
    ItemLiveState next;
    if (m_source && m_item.isValid())
        next = m_source->stateOf(*m_item.item());
    if (next == m_state)
        return;
    m_state = next;
    Q_EMIT stateChanged();
}

} // namespace App
