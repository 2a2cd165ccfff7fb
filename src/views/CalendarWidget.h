#pragma once

#include <QBrush>
#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QPen>

// The day chooser. It outlines one remembered day, the day it was made on,
// whatever day the user selects.
class CalendarWidget : public QCalendarWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ getColor WRITE setColor)

public:
    explicit CalendarWidget(QWidget* parent = nullptr);

    QColor getColor() const;
    void setColor(QColor& color);

    QDate getCurrentDate() const;
    void updateCurrentDate(const QDate& date);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    QDate currentDate;
    QPen outlinePen;
    QBrush outlineBrush;
};
