#pragma once

#include "Base/Model/Item.h"

#include <QList>

#include <memory>

namespace App {

// A list of one class of items as the item list models take it.
template <typename T>
[[nodiscard]] QList<ItemPtr> itemsOf(const QList<std::shared_ptr<T>> &list)
{
    return QList<ItemPtr>(list.cbegin(), list.cend());
}

} // namespace App
