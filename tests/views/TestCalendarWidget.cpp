#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QTextCharFormat>
#include <QtTest>

#include "views/CalendarWidget.h"

namespace {

// Opens the cell painter to the test. Weekends lose their red numbers, so that
// the only red is the outline.
class OpenCalendar : public CalendarWidget
{
public:
    OpenCalendar()
    {
        setWeekdayTextFormat(Qt::Saturday, QTextCharFormat());
        setWeekdayTextFormat(Qt::Sunday, QTextCharFormat());
    }
    using CalendarWidget::paintCell;
};

bool isRed(QRgb pixel)
{
    return pixel == qRgb(255, 0, 0);
}

int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += isRed(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

} // namespace

// The red outline of the remembered day.
class TestCalendarWidget : public QObject
{
    Q_OBJECT

private:
    static QImage cell(const OpenCalendar& calendar, const QDate& date)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        calendar.paintCell(&painter, QRect(0, 0, 40, 30), date);
        painter.end();
        return image;
    }

    static bool outlined(const QImage& image)
    {
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        for (int x = 0; x <= right; ++x) {
            if (!isRed(image.pixel(x, 0)) || !isRed(image.pixel(x, bottom))) {
                return false;
            }
        }
        for (int y = 0; y <= bottom; ++y) {
            if (!isRed(image.pixel(0, y)) || !isRed(image.pixel(right, y))) {
                return false;
            }
        }
        // One pixel wide, nothing filled.
        return !isRed(image.pixel(1, image.height() / 2)) && !isRed(image.pixel(image.width() / 2, 1));
    }

private Q_SLOTS:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void outlinesTheDayItWasMadeOn()
    {
        OpenCalendar calendar;
        const QDate today = QDate::currentDate();
        QCOMPARE(calendar.getCurrentDate(), today);
        QVERIFY(outlined(cell(calendar, today)));
        QCOMPARE(redPixels(cell(calendar, today.addDays(1))), 0);

        // The selection moves, the outline does not.
        calendar.setSelectedDate(today.addDays(-3));
        QVERIFY(outlined(cell(calendar, today)));
        QCOMPARE(redPixels(cell(calendar, today.addDays(-3))), 0);
    }

    void updateMovesTheOutline()
    {
        OpenCalendar calendar;
        const QDate other = QDate::currentDate().addDays(-10);
        calendar.updateCurrentDate(QDate::currentDate());
        QCOMPARE(calendar.getCurrentDate(), QDate::currentDate());
        calendar.updateCurrentDate(other);
        QCOMPARE(calendar.getCurrentDate(), other);
        QVERIFY(outlined(cell(calendar, other)));
        QCOMPARE(redPixels(cell(calendar, QDate::currentDate())), 0);
    }

    void colourIsAProperty()
    {
        OpenCalendar calendar;
        QCOMPARE(calendar.getColor(), QColor(Qt::red));
        QColor blue(Qt::blue);
        calendar.setColor(blue);
        QCOMPARE(calendar.property("color").value<QColor>(), blue);
        const QImage image = cell(calendar, calendar.getCurrentDate());
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 255));
        QVERIFY(calendar.setProperty("color", QColor(Qt::red)));
        QVERIFY(outlined(cell(calendar, calendar.getCurrentDate())));
    }

    void wholeCalendarShowsTheOutline()
    {
        OpenCalendar calendar;
        calendar.resize(300, 220);
        calendar.setSelectedDate(QDate::currentDate().addDays(1));
        QImage image = calendar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(redPixels(image) >= 4);
    }
};

QTEST_MAIN(TestCalendarWidget)
#include "TestCalendarWidget.moc"
