#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "BoxAnswer.h"
#include "MessageBoxes.h"
#include "MessageCapture.h"
#include "service/ServiceBox.h"
#include "service/ServiceChange.h"

Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)

// The one way the outcome of a web call is shown: as plain text, never while
// the program ends, and closed by the end when it is still open.
class TestServiceBox : public QObject
{
    Q_OBJECT

private:
    // Stands for the window whose end is asked for; the end lasts while it lives.
    std::unique_ptr<QObject> ending;

private Q_SLOTS:
    void cleanup()
    {
        ending.reset();
        TestSupport::closeMessageBoxes();
    }

    void showsThePressedButton_data()
    {
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
        QTest::addColumn<QMessageBox::StandardButton>("press");
        using B = QMessageBox;
        QTest::newRow("OK") << B::StandardButtons(B::Ok) << B::NoButton << B::Ok;
        QTest::newRow("question, Yes") << (B::Yes | B::No) << B::Yes << B::Yes;
        QTest::newRow("question, No") << (B::Yes | B::No) << B::Yes << B::No;
        QTest::newRow("close") << B::StandardButtons(B::Close) << B::NoButton << B::Close;
    }
    void showsThePressedButton()
    {
        QFETCH(QMessageBox::StandardButtons, buttons);
        QFETCH(QMessageBox::StandardButton, defaultButton);
        QFETCH(QMessageBox::StandardButton, press);
        TestSupport::BoxAnswer seen;
        const auto answer = TestSupport::answerBox(press, &seen);
        const QMessageBox::StandardButton pressed = ServiceBox::show(nullptr, QMessageBox::Warning,
            QStringLiteral("Korvi API Error"), QStringLiteral("<b>Code</b>: 7"), buttons, defaultButton);
        QCOMPARE(pressed, press);
        QCOMPARE(seen.title, QStringLiteral("Korvi API Error"));
        QCOMPARE(seen.text, QStringLiteral("<b>Code</b>: 7"));
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.defaultButton, defaultButton);
    }

    // Nobody may be there to close a box while the program ends; the text goes to the log.
    void showsNothingWhileEnding_data()
    {
        QTest::addColumn<bool>("warn");
        QTest::newRow("show") << false;
        QTest::newRow("warn") << true;
    }
    void showsNothingWhileEnding()
    {
        QFETCH(bool, warn);
        ending = std::make_unique<QObject>();
        ServiceChange::beginEnding(ending.get());
        QVERIFY(ServiceChange::ending());
        MessageCapture log;
        bool seen = false;
        QTimer look;
        connect(&look, &QTimer::timeout, [&seen] { seen = seen || TestSupport::shownMessageBox(); });
        look.start(0);
        if (warn) {
            ServiceBox::warn(nullptr, QStringLiteral("Error"), QStringLiteral("Nothing was booked."));
        } else {
            QCOMPARE(ServiceBox::show(nullptr, QMessageBox::Question, QStringLiteral("Error"),
                         QStringLiteral("Nothing was booked."), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
                QMessageBox::NoButton);
        }
        QVERIFY(!seen);
        QVERIFY(log.contains(QStringLiteral("not shown while exiting: \"Error\" \"Nothing was booked.\"")));

        // The end belongs to the window that asked for it.
        ending.reset();
        QVERIFY(!ServiceChange::ending());
        TestSupport::BoxAnswer shown;
        const auto answer = TestSupport::answerBox(QMessageBox::Ok, &shown);
        ServiceBox::warn(nullptr, QStringLiteral("Error"), QStringLiteral("Nothing was booked."));
        QCOMPARE(shown.title, QStringLiteral("Error"));
    }

    // The end closes every open box, a box opened inside another's wait first;
    // each answers NoButton, whatever its default.
    void theEndClosesTheOpenBoxes_data()
    {
        QTest::addColumn<int>("nested");
        QTest::newRow("one box") << 1;
        QTest::newRow("a box inside a box") << 2;
        QTest::newRow("three deep") << 3;
    }
    void theEndClosesTheOpenBoxes()
    {
        QFETCH(int, nested);
        QList<QMessageBox::StandardButton> answers;
        std::function<void(int)> open = [&](int depth) {
            QTimer::singleShot(0, this, [&, depth] {
                if (depth < nested) {
                    open(depth + 1);
                } else {
                    // All are open: the end comes.
                    QTimer::singleShot(0, this, [this] {
                        ending = std::make_unique<QObject>();
                        ServiceChange::beginEnding(ending.get());
                    });
                }
                answers << ServiceBox::show(nullptr, QMessageBox::Question, QStringLiteral("Confirm unlink"),
                    QString::number(depth), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            });
        };
        open(1);
        QTRY_COMPARE(answers.size(), nested);
        QCOMPARE(answers, QList<QMessageBox::StandardButton>(nested, QMessageBox::NoButton));
        QVERIFY(!TestSupport::shownMessageBox());
    }
};

QTEST_MAIN(TestServiceBox)
#include "TestServiceBox.moc"
