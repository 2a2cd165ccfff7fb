#include "ListItemDelegate.h"

#include <QApplication>
#include <QPainter>

#include "views/TreeModel.h"

namespace {

QColor barColor(const QString& type)
{
    if (type == QLatin1String("entry")) {
        return QColor(207, 207, 207);
    }
    if (type == QLatin1String("task")) {
        return QColor(0, 94, 94);
    }
    if (type == QLatin1String("tasklist")) {
        return QColor(37, 133, 184);
    }
    if (type == QLatin1String("project")) {
        return QColor(166, 55, 78);
    }
    return QColor(0, 168, 0);
}

} // namespace

ListItemDelegate::ListItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void ListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    const auto* model = qobject_cast<const TreeModel*>(index.model());
    if (!model) {
        return;
    }
    const qint64 seconds = model->hiddenData(index, QStringLiteral("time")).toLongLong();
    const qint64 total = model->getTotalTime();
    const float share
        = total > 0 ? static_cast<float>(static_cast<double>(seconds) / static_cast<double>(total)) : 0.0f;
    if (static_cast<double>(share) <= 0.01) {
        return;
    }

    const QRect& r = option.rect;
    const int limit = qMin(r.height() - 2, 4);
    const int offset = (r.height() - 2 - limit) / 2;
    const int left = r.x() + 7;
    const int right = static_cast<int>(static_cast<float>(left) + share * static_cast<float>(r.width() - 12));
    const QRect bar(QPoint(left, r.y() + 1 + offset), QPoint(right, r.y() + r.height() - 2 - offset));
    painter->fillRect(bar, barColor(model->hiddenData(index, QStringLiteral("type")).toString()));
}
