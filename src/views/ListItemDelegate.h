#pragma once

#include <QStyledItemDelegate>

// Paints a row's share of the day's total time as a bar, coloured by the kind of row.
class ListItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ListItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
