#include "CalendarWidget.h"

#include <QPainter>

CalendarWidget::CalendarWidget(QWidget* parent)
    : QCalendarWidget(parent)
    , m_currentDate(QDate::currentDate())
{
}

void CalendarWidget::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    QCalendarWidget::paintCell(painter, rect, date);
    if (date == m_currentDate) {
        painter->save();
        painter->setPen(Qt::red);
        painter->setBrush(Qt::transparent);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}
