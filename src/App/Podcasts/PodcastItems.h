#pragma once

#include "Base/Model/Item.h"
#include "Base/Model/ItemListModel.h"

#include <QList>
#include <QMetaType>

#include <QCoro/QCoroTask>

#include <memory>

// What the podcast screens pass between each other and into item list models.

namespace App {

// A list of one class of items as the list models take it, when the list arrives.
template <typename T>
[[nodiscard]] QCoro::Task<QList<ItemPtr>> itemsOf(QCoro::Task<QList<std::shared_ptr<T>>> list)
{
    co_return asItems(co_await std::move(list));
}

// A list of episodes handed from one page to the next (the podcast page's episodes to the
// all-episodes page); QML passes it on without looking inside.
class EpisodeList {
    Q_GADGET
    Q_PROPERTY(int count READ count CONSTANT)
public:
    EpisodeList() = default;
    explicit EpisodeList(QList<EpisodePtr> episodes) : m_episodes(std::move(episodes)) {}

    [[nodiscard]] int count() const { return int(m_episodes.size()); }
    [[nodiscard]] const QList<EpisodePtr> &episodes() const { return m_episodes; }

    friend bool operator==(const EpisodeList &, const EpisodeList &) = default;

private:
    QList<EpisodePtr> m_episodes;
};

} // namespace App

Q_DECLARE_METATYPE(App::EpisodeList)
