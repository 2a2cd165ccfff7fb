// test-env: desktop
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "mainwindow/MainWindow.h"

// With a tray in the private desktop, closing or minimising the window through
// the window manager hides the program and leaves it recording.
class TestCloseToTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void closeButtonHidesAndKeepsRecording();
    void minimiseHidesWithMinimiseToTray();

private:
    MainWindow* startWindow(const QVariantMap& settings);

    QTemporaryDir home;
    QString dataDir;
};

void TestCloseToTray::initTestCase()
{
    QVERIFY(home.isValid());
    dataDir = TestSupport::useTemporaryHome(home);
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
}

MainWindow* TestCloseToTray::startWindow(const QVariantMap& settings)
{
    QVariantMap values = settings;
    values.insert(QStringLiteral("API/Url"), QStringLiteral("http://127.0.0.1:9/"));
    values.insert(QStringLiteral("Application/IdleEnabled"), false);
    if (!TestSupport::writeSettings(dataDir, values)) {
        return nullptr;
    }
    auto* window = new MainWindow;
    window->show();
    // Managed by the window manager before it is asked to close or minimise it.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        delete window;
        return nullptr;
    }
    return window;
}

void TestCloseToTray::closeButtonHidesAndKeepsRecording()
{
    QScopedPointer<MainWindow> window(startWindow(
        {{QStringLiteral("Application/Started"), true}, {QStringLiteral("Application/CloseToTray"), true}}));
    QVERIFY(window);
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    auto* record = window->findChild<QPushButton*>(QStringLiteral("btnRecord"));
    QVERIFY(record && record->isChecked());

    // The window manager's own close key, as a person would press it.
    QProcess::execute(QStringLiteral("xdotool"),
        {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    // Still running and recording; the settings were written at the close.
    QTest::qWait(200);
    QCOMPARE(quitting.count(), 0);
    QVERIFY(record->isChecked());
    QVERIFY(TestSupport::settingsText(dataDir).contains(QStringLiteral("Started=true")));
}

void TestCloseToTray::minimiseHidesWithMinimiseToTray()
{
    QScopedPointer<MainWindow> window(startWindow(
        {{QStringLiteral("Application/Started"), false}, {QStringLiteral("Application/MinimizeToTray"), true}}));
    QVERIFY(window);
    QProcess::execute(QStringLiteral("xdotool"),
        {QStringLiteral("windowminimize"), QString::number(static_cast<quint32>(window->winId()))});
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
}

QTEST_MAIN(TestCloseToTray)
#include "TestCloseToTray.moc"
