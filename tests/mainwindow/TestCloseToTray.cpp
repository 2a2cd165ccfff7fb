// test-env: desktop
#include <QApplication>
#include <QMap>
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
    void trayIconStaysAndBringsTheWindowBack_data();
    void trayIconStaysAndBringsTheWindowBack();

private:
    MainWindow* startWindow(const QVariantMap& settings);
    static QString trayIconWindow();
    static QMap<QString, QString> windowInfo(const QString& id);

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
    // A quit would follow the hide from the same event; this gives it time to show.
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

// The X11 id of this process's tray icon window, as the tray host embedded it.
QString TestCloseToTray::trayIconWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->inherits("QSystemTrayIconSys")) {
            return QString::number(static_cast<quint32>(window->winId()));
        }
    }
    return QString();
}

// What xwininfo reports of a window: "Map State", "Width", "Height", ...
QMap<QString, QString> TestCloseToTray::windowInfo(const QString& id)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    QMap<QString, QString> info;
    if (!xwininfo.waitForFinished(10000)) {
        return info;
    }
    for (const QString& line : QString::fromLocal8Bit(xwininfo.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0) {
            info.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
    }
    return info;
}

void TestCloseToTray::trayIconStaysAndBringsTheWindowBack_data()
{
    QTest::addColumn<bool>("byMinimise");
    // Apart on the icon, so that two rows' clicks never make one double click.
    QTest::addColumn<QString>("clickAt");
    QTest::newRow("close") << false << "4";
    QTest::newRow("minimise") << true << "16";
}

void TestCloseToTray::trayIconStaysAndBringsTheWindowBack()
{
    QFETCH(bool, byMinimise);
    QFETCH(QString, clickAt);
    QScopedPointer<MainWindow> window(startWindow({{QStringLiteral("Application/Started"), true},
        {QStringLiteral("Application/CloseToTray"), true}, {QStringLiteral("Application/MinimizeToTray"), true},
        {QStringLiteral("Application/SingleClickTrayOpen"), true}}));
    QVERIFY(window);
    const QString icon = trayIconWindow();
    QVERIFY(!icon.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(windowInfo(icon).value(QStringLiteral("Map State")), QStringLiteral("IsViewable"), 10000);
    const QMap<QString, QString> before = windowInfo(icon);
    QVERIFY(before.value(QStringLiteral("Width")).toInt() > 1);

    if (byMinimise) {
        QVERIFY(QProcess::execute(QStringLiteral("xdotool"),
                    {QStringLiteral("windowminimize"), QString::number(static_cast<quint32>(window->winId()))})
            == 0);
    } else {
        // The window manager's own close key, on the active window.
        QVERIFY(QProcess::execute(QStringLiteral("xdotool"),
                    {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")})
            == 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);

    // The icon is still there, at its size, for the user to click.
    const QMap<QString, QString> after = windowInfo(icon);
    QCOMPARE(after.value(QStringLiteral("Map State")), QStringLiteral("IsViewable"));
    QCOMPARE(after.value(QStringLiteral("Width")), before.value(QStringLiteral("Width")));
    QCOMPARE(after.value(QStringLiteral("Height")), before.value(QStringLiteral("Height")));

    // One real click of the pointer on the icon brings the window back.
    QVERIFY(QProcess::execute(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("--window"), icon, clickAt, clickAt,
                    QStringLiteral("click"), QStringLiteral("1")})
        == 0);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && !window->isMinimized(), 10000);
}

QTEST_MAIN(TestCloseToTray)
#include "TestCloseToTray.moc"
