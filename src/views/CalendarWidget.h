#pragma once

#include <QCalendarWidget>
#include <QDate>

// The day chooser; outlines the day on which it was created.
class CalendarWidget : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit CalendarWidget(QWidget* parent = nullptr);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    QDate m_currentDate;
};
