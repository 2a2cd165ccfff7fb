// test-env: desktop
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "TestSupport.h"
#include "core/Paths.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"

// The tray icon in the private desktop's tray host.
class TestTray : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;
    std::unique_ptr<MainWindow> window;
    QSystemTrayIcon* tray = nullptr;

    QAction* trayEntry(const QString& text) const
    {
        for (QAction* action : tray->contextMenu()->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    void step() { QVERIFY(QMetaObject::invokeMethod(window.get(), "updateTrayIcon")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        TestSupport::useTemporaryHome(home);
        // Paused, so that only the test moves the animation.
        QVERIFY(Paths::ensureDataDir());
        QSettings(Paths::settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("Application/Started"), false);
    }

    void init()
    {
        Registry::instance()->values.clear();
        window = std::make_unique<MainWindow>();
        tray = window->findChild<QSystemTrayIcon*>();
        QVERIFY(tray);
    }

    void cleanup() { window.reset(); }

    void iconSitsInTheTray()
    {
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(tray->isVisible());
        QCOMPARE(tray->toolTip(), QStringLiteral("KorviDesk"));
        // Shown before the window.
        QVERIFY(!window->isVisible());
    }

    void menuInOrder()
    {
        const QList<QAction*> actions = tray->contextMenu()->actions();
        const QStringList expected {QStringLiteral("&Start Recording"), QStringLiteral("&Pause Recording"), QString(),
            QStringLiteral("S&ettings..."), QString(), QStringLiteral("Sho&w KorviDesk"), QStringLiteral("E&xit")};
        QCOMPARE(actions.size(), expected.size());
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions.at(i)->isSeparator(), expected.at(i).isEmpty());
            QCOMPARE(actions.at(i)->text(), expected.at(i));
            QVERIFY(actions.at(i)->icon().isNull());
            QVERIFY(actions.at(i)->shortcut().isEmpty());
        }
        // Paused from set-up until recording first starts.
        QVERIFY(trayEntry(QStringLiteral("&Start Recording"))->isEnabled());
        QVERIFY(!trayEntry(QStringLiteral("&Pause Recording"))->isEnabled());
    }

    void animationCyclesEightFrames()
    {
        const qint64 paused = tray->icon().cacheKey();
        QList<qint64> shown;
        for (int i = 0; i < 17; ++i) {
            step();
            shown.append(tray->icon().cacheKey());
        }
        QSet<qint64> distinct;
        for (int i = 0; i < shown.size(); ++i) {
            QVERIFY2(shown.at(i) != paused, "the paused image shows while recording");
            distinct.insert(shown.at(i));
            if (i >= 8) {
                QCOMPARE(shown.at(i), shown.at(i - 8));
            }
        }
        QCOMPARE(distinct.size(), 8);
    }

    void framesAreTheResourceImages()
    {
        if (!QFile::exists(QStringLiteral(":/icons/res/frame9.png"))) {
            QSKIP("the tray images are not in this build's resources");
        }
        const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
        QCOMPARE(image(tray->icon()), image(QIcon(QStringLiteral(":/icons/res/frame9.png"))));
        // Set-up stands at frame 1, so the first step shows frame 2 and the eighth wraps to frame 1.
        for (int n = 2; n <= 9; ++n) {
            step();
            const int frame = n == 9 ? 1 : n;
            QCOMPARE(image(tray->icon()), image(QIcon(QStringLiteral(":/icons/res/frame%1.png").arg(frame))));
        }
    }

    void activation_data()
    {
        QTest::addColumn<QVariant>("singleClick");
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<bool>("opens");
        QTest::newRow("single click, set") << QVariant(true) << QSystemTrayIcon::Trigger << true;
        QTest::newRow("double click, set") << QVariant(true) << QSystemTrayIcon::DoubleClick << false;
        QTest::newRow("single click, off") << QVariant(false) << QSystemTrayIcon::Trigger << false;
        QTest::newRow("double click, off") << QVariant(false) << QSystemTrayIcon::DoubleClick << true;
        QTest::newRow("single click, missing") << QVariant() << QSystemTrayIcon::Trigger << false;
        QTest::newRow("double click, missing") << QVariant() << QSystemTrayIcon::DoubleClick << true;
        QTest::newRow("middle click") << QVariant(true) << QSystemTrayIcon::MiddleClick << false;
        QTest::newRow("context menu") << QVariant(false) << QSystemTrayIcon::Context << false;
    }

    void activation()
    {
        QFETCH(QVariant, singleClick);
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(bool, opens);
        if (singleClick.isValid()) {
            Registry::instance()->values[QStringLiteral("SingleClickTrayOpen")] = singleClick;
        } else {
            Registry::instance()->values.remove(QStringLiteral("SingleClickTrayOpen"));
        }
        QVERIFY(!window->isVisible());
        Q_EMIT tray->activated(reason);
        QCOMPARE(window->isVisible(), opens);
    }

    void showBringsBackAMinimisedWindow()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());

        trayEntry(QStringLiteral("Sho&w KorviDesk"))->trigger();
        QTRY_VERIFY(!window->isMinimized());
        QVERIFY(window->isVisible());
        QTRY_VERIFY(window->isActiveWindow());
    }

    void clickOnTheIconBringsBackAHiddenWindow()
    {
        Registry::instance()->values[QStringLiteral("SingleClickTrayOpen")] = true;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->hide();
        // As after a user's close to the tray: the window system has taken the focus away.
        QTRY_VERIFY(!QGuiApplication::focusWindow());
        // A real click in the tray host, as the window manager lets only a user's act take the focus.
        QTRY_VERIFY(tray->geometry().isValid());
        const QPoint centre = tray->geometry().center();
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY(xdotool.waitForFinished(10000));
        QCOMPARE(xdotool.exitCode(), 0);
        QTRY_VERIFY(window->isVisible());
        QTRY_VERIFY(window->isActiveWindow());
    }
};

QTEST_MAIN(TestTray)
#include "TestTray.moc"
