#include "CalendarWidget.h"

#include <QPainter>

CalendarWidget::CalendarWidget(QWidget* parent)
    : QCalendarWidget(parent)
    , currentDate(QDate::currentDate())
{
    // A cosmetic pen stays one device pixel wide at any scale.
    outlinePen.setWidth(0);
    outlinePen.setColor(Qt::red);
    outlineBrush.setColor(Qt::transparent);
    // The month arrows are icons alone; assistive tools need their names.
    if (auto* previous = findChild<QWidget*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setAccessibleName(tr("Previous Month"));
    if (auto* next = findChild<QWidget*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setAccessibleName(tr("Next Month"));
    if (auto* days = findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")))
        days->setAccessibleName(tr("Days"));
    if (auto* year = findChild<QWidget*>(QStringLiteral("qt_calendar_yearedit")))
        year->setAccessibleName(tr("Year"));
}

QColor CalendarWidget::getColor() const
{
    return outlinePen.color();
}

void CalendarWidget::setColor(QColor& color)
{
    outlinePen.setColor(color);
}

QDate CalendarWidget::getCurrentDate() const
{
    return currentDate;
}

void CalendarWidget::updateCurrentDate(const QDate& date)
{
    if (date == currentDate) {
        return;
    }
    currentDate = date;
    update();
}

void CalendarWidget::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    QCalendarWidget::paintCell(painter, rect, date);
    if (date != currentDate) {
        return;
    }
    painter->setPen(outlinePen);
    painter->setBrush(outlineBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
}
