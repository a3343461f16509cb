#pragma once

#include "Base/Model/ItemListModel.h"

#include <QStringList>

// The item ids of a list model's rows, in order.
template <typename Model>
QStringList idsOf(const Model &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), ItemListModel::ItemIdRole).toString());
    return ids;
}
