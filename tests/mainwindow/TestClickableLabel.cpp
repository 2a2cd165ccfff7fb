#include <QSignalSpy>
#include <QTest>

#include "mainwindow/ClickableLabel.h"

class TestClickableLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTextAndParent();
    void clicks_data();
    void clicks();
};

void TestClickableLabel::keepsTextAndParent()
{
    QWidget parent;
    ClickableLabel label(QStringLiteral("Not signed in"), &parent);
    QCOMPARE(label.text(), QStringLiteral("Not signed in"));
    QCOMPARE(label.parentWidget(), &parent);
}

void TestClickableLabel::clicks_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("doubleClicks");

    QTest::newRow("left click") << false << Qt::LeftButton << QPoint(5, 5) << 1 << 0;
    QTest::newRow("right click counts too") << false << Qt::RightButton << QPoint(30, 8) << 1 << 0;
    QTest::newRow("left double click") << true << Qt::LeftButton << QPoint(5, 5) << 1 << 1;
    QTest::newRow("middle double click") << true << Qt::MiddleButton << QPoint(40, 2) << 1 << 1;
}

void TestClickableLabel::clicks()
{
    QFETCH(bool, doubleClick);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, position);
    QFETCH(int, presses);
    QFETCH(int, doubleClicks);

    ClickableLabel label(QStringLiteral("Signed in as someone"));
    label.resize(200, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    QSignalSpy doubleClicked(&label, &ClickableLabel::doubleClicked);

    if (doubleClick) {
        QTest::mouseDClick(&label, button, Qt::NoModifier, position);
    } else {
        QTest::mouseClick(&label, button, Qt::NoModifier, position);
    }
    // The presses of a double click are presses too; how many reach the label depends on the platform.
    if (doubleClick) {
        QVERIFY(clicked.count() >= presses);
    } else {
        QCOMPARE(clicked.count(), presses);
    }
    QCOMPARE(doubleClicked.count(), doubleClicks);
}

QTEST_MAIN(TestClickableLabel)
#include "TestClickableLabel.moc"
