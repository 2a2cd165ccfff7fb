#include "TreeModel.h"

TreeModel::TreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void TreeModel::addTime(QDateTime start, QDateTime end, AppStruct app, int appId, int entryId)
{
    Q_UNUSED(start)
    Q_UNUSED(end)
    Q_UNUSED(app)
    Q_UNUSED(appId)
    Q_UNUSED(entryId)
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const
{
    Q_UNUSED(row)
    Q_UNUSED(column)
    Q_UNUSED(parent)
    return QModelIndex();
}

QModelIndex TreeModel::parent(const QModelIndex& child) const
{
    Q_UNUSED(child)
    return QModelIndex();
}

int TreeModel::rowCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return 0;
}

int TreeModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return 4;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const
{
    Q_UNUSED(index)
    Q_UNUSED(role)
    return QVariant();
}
