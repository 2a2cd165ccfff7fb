#pragma once

#include <QAbstractItemModel>
#include <QDateTime>

#include "core/AppStruct.h"

// Item model of one calendar day of entries. Until the day views are built it
// holds no rows, and a recorded period is only offered to it.
class TreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TreeModel(QObject* parent = nullptr);

    void addTime(QDateTime start, QDateTime end, AppStruct app, int appId, int entryId);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
