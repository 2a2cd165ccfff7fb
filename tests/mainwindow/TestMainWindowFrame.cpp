#include <QApplication>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "TestSupport.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"

class TestMainWindowFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void statusTipsKeepTheMessage();
    void closeWithoutTrayEndsTheProgram();

private:
    QTemporaryDir home;
};

void TestMainWindowFrame::initTestCase()
{
    QVERIFY(home.isValid());
    const QString dataDir = TestSupport::useTemporaryHome(home);
    QVERIFY(TestSupport::writeSettings(
        dataDir, {{QStringLiteral("Application/Started"), false}, {QStringLiteral("Application/CloseToTray"), true}}));
}

void TestMainWindowFrame::statusTipsKeepTheMessage()
{
    MainWindow window;
    window.statusBar()->showMessage(QStringLiteral("kept"));
    QStatusTipEvent tip(QStringLiteral("hovered entry"));
    QApplication::sendEvent(&window, &tip);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("kept"));
}

void TestMainWindowFrame::closeWithoutTrayEndsTheProgram()
{
    // The offscreen platform has no tray: with close-to-tray on, a close must
    // still end the program instead of leaving it running unseen.
    MainWindow window;
    Registry::instance()->values[QStringLiteral("CloseToTray")] = true;
    QApplication::setQuitOnLastWindowClosed(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestMainWindowFrame)
#include "TestMainWindowFrame.moc"
