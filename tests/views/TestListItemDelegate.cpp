#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

#include "EntriesDatabase.h"
#include "views/ListItemDelegate.h"
#include "views/TreeModel.h"

// The share bar painted into an image: where it lies and in which colour.
class TestListItemDelegate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EntriesDatabase> db;

    // A model whose one row has the given kind and seconds, in a day of `total` seconds.
    static std::unique_ptr<TreeModel> model(const QString& type, int seconds, int total)
    {
        auto result = std::make_unique<TreeModel>(false);
        result->initTree(QDate(2024, 3, 5), 0);
        const QModelIndex row = result->appendRow(QModelIndex(), {QStringLiteral("row"), QString()});
        result->setHiddenData(row, QStringLiteral("type"), type);
        result->setHiddenData(row, QStringLiteral("time"), seconds);
        result->updateTotalTime(total);
        return result;
    }

    static QImage paint(const TreeModel& model, const QSize& size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), size);
        option.state = QStyle::State_Enabled;
        ListItemDelegate delegate(nullptr);
        delegate.paint(&painter, option, model.index(0, 2));
        painter.end();
        return image;
    }

    // The bounding box of the pixels of one colour.
    static QRect area(const QImage& image, const QColor& colour)
    {
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == colour.rgb()) {
                    box = box.united(QRect(x, y, 1, 1));
                }
            }
        }
        return box;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        db = std::make_unique<EntriesDatabase>();
        QVERIFY(db->isValid());
    }

    void bar_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("total");
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QRect>("bar");
        const QColor green(0, 168, 0);
        QTest::newRow("whole day") << "app" << 100 << 100 << QSize(100, 18) << green
                                   << QRect(QPoint(7, 7), QPoint(95, 10));
        QTest::newRow("half") << "hour" << 50 << 100 << QSize(100, 18) << green << QRect(QPoint(7, 7), QPoint(51, 10));
        QTest::newRow("odd height") << "entry" << 100 << 100 << QSize(100, 17) << QColor(207, 207, 207)
                                    << QRect(QPoint(7, 6), QPoint(95, 10));
        QTest::newRow("low row") << "task" << 100 << 100 << QSize(100, 5) << QColor(0, 94, 94)
                                 << QRect(QPoint(7, 1), QPoint(95, 3));
        QTest::newRow("task list") << "tasklist" << 100 << 100 << QSize(100, 18) << QColor(37, 133, 184)
                                   << QRect(QPoint(7, 7), QPoint(95, 10));
        QTest::newRow("project") << "project" << 100 << 100 << QSize(100, 18) << QColor(166, 55, 78)
                                 << QRect(QPoint(7, 7), QPoint(95, 10));
        QTest::newRow("unknown kind") << "Entry" << 100 << 100 << QSize(100, 18) << green
                                      << QRect(QPoint(7, 7), QPoint(95, 10));
        QTest::newRow("just over a hundredth")
            << "app" << 2 << 100 << QSize(100, 18) << green << QRect(QPoint(7, 7), QPoint(8, 10));
        QTest::newRow("a hundredth") << "app" << 1 << 100 << QSize(100, 18) << green << QRect();
        QTest::newRow("empty day") << "app" << 0 << 0 << QSize(100, 18) << green << QRect();
        QTest::newRow("more than the day")
            << "app" << 200 << 100 << QSize(100, 18) << green << QRect(QPoint(7, 7), QPoint(99, 10));
    }

    void bar()
    {
        QFETCH(QString, type);
        QFETCH(int, seconds);
        QFETCH(int, total);
        QFETCH(QSize, cell);
        QFETCH(QColor, colour);
        QFETCH(QRect, bar);
        const std::unique_ptr<TreeModel> rows = model(type, seconds, total);
        QCOMPARE(rows->getTotalTime(), total);
        QCOMPARE(area(paint(*rows, cell), colour), bar);
    }
};

QTEST_MAIN(TestListItemDelegate)
#include "TestListItemDelegate.moc"
