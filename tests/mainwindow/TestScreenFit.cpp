#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include "mainwindow/ScreenFit.h"

// No dialog opens larger than its screen's available area, nor outside it.
class TestScreenFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qApp->installEventFilter(new ScreenFit(qApp)); }

    void dialogStaysOnTheScreen_data()
    {
        QTest::addColumn<QSize>("contents"); // in screen sizes, per mille
        QTest::addColumn<QPoint>("place"); // likewise
        QTest::newRow("too wide") << QSize(1500, 100) << QPoint(0, 0);
        QTest::newRow("too tall") << QSize(100, 1800) << QPoint(0, 0);
        QTest::newRow("both") << QSize(2500, 2500) << QPoint(100, 100);
        QTest::newRow("off the corner") << QSize(300, 300) << QPoint(900, 900);
        QTest::newRow("small stays") << QSize(200, 200) << QPoint(-1, -1);
    }

    void dialogStaysOnTheScreen()
    {
        QFETCH(QSize, contents);
        QFETCH(QPoint, place);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* label = new QLabel(QStringLiteral("contents"));
        label->setMinimumSize(area.width() * contents.width() / 1000, area.height() * contents.height() / 1000);
        layout->addWidget(label);
        if (place.x() >= 0)
            dialog.move(area.x() + area.width() * place.x() / 1000, area.y() + area.height() * place.y() / 1000);
        const QSize wanted = dialog.sizeHint();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(area.contains(dialog.frameGeometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                           .arg(dialog.frameGeometry().x())
                           .arg(dialog.frameGeometry().y())
                           .arg(dialog.frameGeometry().width())
                           .arg(dialog.frameGeometry().height())
                           .arg(area.width())
                           .arg(area.height())));
        if (wanted.width() < area.width() / 2 && wanted.height() < area.height() / 2)
            QCOMPARE(dialog.size(), wanted);
    }
};

QTEST_MAIN(TestScreenFit)
#include "TestScreenFit.moc"
