#include <QApplication>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include "mainwindow/LineEdit.h"

namespace {

// Fixes the frame width so the clear button's geometry can be checked against known numbers.
class FrameStyle : public QProxyStyle
{
public:
    explicit FrameStyle(int frameWidth)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
        , m_frameWidth(frameWidth)
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_DefaultFrameWidth) {
            return m_frameWidth;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int m_frameWidth;
};

} // namespace

class TestLineEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void newFieldHidesButton();
    void buttonFollowsText_data();
    void buttonFollowsText();
    void clickClears();
    void styleAndMinimumSize();
    void buttonPlacement_data();
    void buttonPlacement();
};

void TestLineEdit::initTestCase()
{
    QApplication::setStyle(new FrameStyle(2));
}

void TestLineEdit::newFieldHidesButton()
{
    LineEdit edit;
    edit.show();
    QVERIFY(edit.text().isEmpty());
    QVERIFY(edit.clearButton->isHidden());
    QCOMPARE(edit.clearButton->parentWidget(), &edit);
    QCOMPARE(edit.clearButton->iconSize(), QSize(16, 16));
    QCOMPARE(edit.clearButton->cursor().shape(), Qt::ArrowCursor);
}

void TestLineEdit::buttonFollowsText_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("programText");
    QTest::addColumn<bool>("visible");

    QTest::newRow("first character typed") << QString() << QStringLiteral("a") << 0 << QString() << true;
    QTest::newRow("last character deleted") << QString() << QStringLiteral("ab") << 2 << QString() << false;
    QTest::newRow("one of two deleted") << QString() << QStringLiteral("ab") << 1 << QString() << true;
    QTest::newRow("text set by the program") << QString() << QString() << 0 << QStringLiteral("word") << true;
    QTest::newRow("empty text set by the program")
        << QStringLiteral("word") << QString() << 0 << QStringLiteral("") << false;
}

void TestLineEdit::buttonFollowsText()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(QString, programText);
    QFETCH(bool, visible);

    LineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setText(start);
    QTest::keyClicks(&edit, typed);
    for (int i = 0; i < backspaces; ++i) {
        QTest::keyClick(&edit, Qt::Key_Backspace);
    }
    if (!programText.isNull()) {
        edit.setText(programText);
    }
    QCOMPARE(edit.clearButton->isVisible(), visible);
}

void TestLineEdit::clickClears()
{
    LineEdit edit;
    edit.resize(200, 22);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setText(QStringLiteral("filter words"));
    QVERIFY(edit.clearButton->isVisible());

    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    QTest::mouseClick(edit.clearButton, Qt::LeftButton);

    QVERIFY(edit.text().isEmpty());
    QVERIFY(!edit.clearButton->isVisible());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QString());
}

void TestLineEdit::styleAndMinimumSize()
{
    LineEdit edit;
    // A style-sheet tool button is 3 pixels larger than its 16 x 16 icon.
    QCOMPARE(edit.clearButton->sizeHint(), QSize(19, 19));
    // button width 19 + frame 2 + 1
    QCOMPARE(edit.styleSheet(), QStringLiteral("QLineEdit { padding-right: 22px; } "));
    // button height 19 + 2 x frame 2 + 2, in both directions
    QVERIFY(edit.minimumWidth() >= 25);
    QVERIFY(edit.minimumHeight() >= 25);
    QCOMPARE(edit.minimumHeight(), qMax(edit.QLineEdit::minimumSizeHint().height(), 25));
    QCOMPARE(edit.clearButton->styleSheet(), QStringLiteral("QToolButton { border: none; padding: 0px; }"));
}

void TestLineEdit::buttonPlacement_data()
{
    QTest::addColumn<QSize>("field");
    QTest::addColumn<QPoint>("position");

    // x = width - 1 - frame 2 - 19, y = (height - 19) / 2 rounded toward zero
    QTest::newRow("200 x 22") << QSize(200, 22) << QPoint(178, 1);
    QTest::newRow("odd difference rounds down") << QSize(120, 28) << QPoint(98, 4);
    QTest::newRow("button taller than field") << QSize(200, 16) << QPoint(178, -1);
}

void TestLineEdit::buttonPlacement()
{
    QFETCH(QSize, field);
    QFETCH(QPoint, position);

    LineEdit edit;
    edit.setMinimumSize(0, 0);
    edit.setText(QStringLiteral("text"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.resize(field);
    QTRY_COMPARE(edit.size(), field);
    QCOMPARE(edit.clearButton->pos(), position);
    QCOMPARE(edit.clearButton->size(), edit.clearButton->sizeHint());
}

QTEST_MAIN(TestLineEdit)
#include "TestLineEdit.moc"
