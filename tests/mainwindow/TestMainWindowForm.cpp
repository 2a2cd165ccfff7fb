#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

#include "SignalProbe.h"
#include "core/Paths.h"
#include "mainwindow/LineEdit.h"
#include "mainwindow/MainWindow.h"

namespace {

QStringList byNameWarnings;

void collectByNameWarnings(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("connectSlotsByName"))) {
        byNameWarnings << message;
    }
}

// A menu as text: one entry per action, "-" for a separator.
QStringList entries(const QMenu* menu)
{
    QStringList list;
    const QList<QAction*> actions = menu->actions();
    for (const QAction* action : actions) {
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return list;
}

QImage iconImage(const QIcon& icon, QIcon::State state)
{
    return icon.pixmap(QSize(16, 16), QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage resourceImage(const QString& name)
{
    // Through a pixmap like the icon's side: the premultiplied round trip rounds
    // semi-transparent pixels differently on different CPUs.
    const QImage file(QStringLiteral(":/icons/res/%1.png").arg(name));
    return QPixmap::fromImage(file).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestMainWindowForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void windowSettings();
    void actions_data();
    void actions();
    void menus();
    void byNameConnections_data();
    void byNameConnections();
    void initialStates();
    void buttonIcons_data();
    void buttonIcons();
    void views();
    void docks_data();
    void docks();
    void bottomDockToggle();
    void hiddenBottomDockSurvivesRestart();
    void altXTriggersExit();
    void recordButtonByKeyboard();

private:
    MainWindow* window();
    template<typename T> T* child(const char* name)
    {
        T* object = window()->findChild<T*>(QLatin1String(name));
        if (!object) {
            qWarning("no %s named %s", T::staticMetaObject.className(), name);
        }
        return object;
    }

    QTemporaryDir m_home;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindowForm::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The window reads and writes the data directory: keep it away from the user's.
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("HOME", m_home.path().toLocal8Bit());
    // An existing settings file means no first-run dialog; a paused start samples no desktop.
    QVERIFY(Paths::ensureDataDir());
    QSettings settings(Paths::settingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Application/Started"), false);
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

void TestMainWindowForm::cleanup()
{
    m_window.reset();
}

MainWindow* TestMainWindowForm::window()
{
    if (!m_window) {
        byNameWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectByNameWarnings);
        m_window = std::make_unique<MainWindow>();
        qInstallMessageHandler(previous);
    }
    return m_window.get();
}

void TestMainWindowForm::windowSettings()
{
    MainWindow* w = window();
    QCOMPARE(w->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Korvi Desk"));
    // The form's size, where the screen has room for it (the offscreen one is 800 x 600).
    const QSize area = w->screen()->availableGeometry().size();
    if (area.width() >= 1200 && area.height() >= 720)
        QCOMPARE(w->size(), QSize(1170, 652));
    else
        QVERIFY(w->width() < area.width() && w->height() < area.height() && w->height() <= 652);
    QCOMPARE(w->minimumSize(), QSize(300, 250));
    QCOMPARE(w->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(w->centralWidget(), child<QWidget>("mainWidget"));
    QCOMPARE(w->menuBar(), child<QMenuBar>("menuBar"));
    QCOMPARE(w->statusBar(), child<QStatusBar>("statusBar"));
}

void TestMainWindowForm::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("enabled");

    const QString none;
    QTest::newRow("Exit") << "actionExit"
                          << "E&xit"
                          << "Alt+X" << true;
    QTest::newRow("About") << "action_About_Korvi"
                           << "&About Korvi..." << none << true;
    QTest::newRow("Help Topics") << "action_Help_Topics"
                                 << "&Help Topics" << none << true;
    QTest::newRow("Excluded") << "action_Ignored_Applications"
                              << "E&xcluded Applications..." << none << true;
    QTest::newRow("Settings") << "action_Settings"
                              << "S&ettings..." << none << true;
    QTest::newRow("Timestamps") << "action_Timestamps"
                                << "&Timestamps..." << none << true;
    QTest::newRow("Log In") << "actionLogin"
                            << "Log In..." << none << true;
    QTest::newRow("Log Out") << "actionLogout"
                             << "Log Out" << none << false;
    QTest::newRow("Refresh") << "action_RefreshProjects"
                             << "&Refresh Projects" << none << true;
    QTest::newRow("Updates") << "actionCheck_for_Updates"
                             << "Check for &Updates.." << none << true;
    QTest::newRow("New Rule") << "action_Add_Rule"
                              << "&New Rule..." << none << true;
    QTest::newRow("View Rules") << "actionView_Rules"
                                << "&View Rules..." << none << true;
    QTest::newRow("Apply Rules") << "action_Apply_Rules"
                                 << "&Apply Rules" << none << true;
    QTest::newRow("Date Range") << "actionApply_Rules_For_Date_Range"
                                << "Apply Rules for &Date Range..." << none << true;
}

void TestMainWindowForm::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(bool, enabled);

    auto* action = window()->findChild<QAction*>(name);
    QVERIFY(action);
    QCOMPARE(action->parent(), window());
    QCOMPARE(action->text(), text);
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    QCOMPARE(action->shortcuts().size(), shortcut.isEmpty() ? 0 : 1);
    QCOMPARE(action->isEnabled(), enabled);
    QVERIFY(!action->isCheckable());
    QVERIFY(action->icon().isNull());
    QVERIFY(action->statusTip().isEmpty());
    QCOMPARE(action->menuRole(), QAction::TextHeuristicRole);

    // The fourteen menu actions are the window's only named actions.
    int named = 0;
    const QList<QAction*> all = window()->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QAction* a : all) {
        named += a->objectName().startsWith(QLatin1String("action")) ? 1 : 0;
    }
    QCOMPARE(named, 14);
}

void TestMainWindowForm::menus()
{
    const QList<QAction*> bar = window()->menuBar()->actions();
    QStringList titles;
    for (const QAction* action : bar) {
        titles << action->text();
    }
    QCOMPARE(titles, QStringList({"&File", "&View", "&Rules", "&Help"}));
    QCOMPARE(bar.at(0)->menu(), child<QMenu>("menu_File"));
    QCOMPARE(bar.at(1)->menu(), child<QMenu>("menu_View"));
    QCOMPARE(bar.at(2)->menu(), child<QMenu>("menu_Rules"));
    QCOMPARE(bar.at(3)->menu(), child<QMenu>("menu_Help"));

    QCOMPARE(entries(child<QMenu>("menu_File")),
        QStringList({"Log In...", "Log Out", "-", "S&ettings...", "Check for &Updates..", "-", "&Help Topics",
            "&About Korvi...", "-", "E&xit"}));
    QCOMPARE(entries(child<QMenu>("menu_View")),
        QStringList({"&Timestamps...", "E&xcluded Applications...", "-", "&Refresh Projects", "-", "Linked &Entries"}));
    QCOMPARE(entries(child<QMenu>("menu_Rules")),
        QStringList({"&New Rule...", "&View Rules...", "-", "&Apply Rules", "Apply Rules for &Date Range..."}));
    QVERIFY(child<QMenu>("menu_Help")->actions().isEmpty());

    QCOMPARE(child<QMenu>("menu_File")->actions().last(), child<QAction>("actionExit"));
}

void TestMainWindowForm::byNameConnections_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("slot");

    const QStringList actionNames
        = {"actionExit", "action_About_Korvi", "action_Help_Topics", "action_Ignored_Applications", "action_Settings",
            "action_Timestamps", "actionLogin", "actionLogout", "action_RefreshProjects", "actionCheck_for_Updates",
            "action_Add_Rule", "actionView_Rules", "action_Apply_Rules", "actionApply_Rules_For_Date_Range"};
    for (const QString& name : actionNames) {
        QTest::newRow(qPrintable(name)) << name << QByteArray("triggered(bool)")
                                        << QByteArray("on_" + name.toLatin1() + "_triggered()");
    }
    QTest::newRow("btnRecord") << "btnRecord" << QByteArray("toggled(bool)")
                               << QByteArray("on_btnRecord_toggled(bool)");
    QTest::newRow("btnSyncFilters") << "btnSyncFilters" << QByteArray("toggled(bool)")
                                    << QByteArray("on_btnSyncFilters_toggled(bool)");
    QTest::newRow("editFilter") << "editFilter" << QByteArray("textChanged(QString)")
                                << QByteArray("on_editFilter_textChanged(QString)");
    QTest::newRow("editFilterProjects") << "editFilterProjects" << QByteArray("textChanged(QString)")
                                        << QByteArray("on_editFilterProjects_textChanged(QString)");
    QTest::newRow("checkGroupByHour") << "checkGroupByHour" << QByteArray("clicked(bool)")
                                      << QByteArray("on_checkGroupByHour_clicked(bool)");
    QTest::newRow("cbHideUnder") << "cbHideUnder" << QByteArray("activated(int)")
                                 << QByteArray("on_cbHideUnder_activated(int)");
    QTest::newRow("btToday") << "btToday" << QByteArray("clicked(bool)") << QByteArray("on_btToday_clicked()");
    QTest::newRow("btnApplyRules") << "btnApplyRules" << QByteArray("clicked(bool)")
                                   << QByteArray("on_btnApplyRules_clicked()");
}

void TestMainWindowForm::byNameConnections()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, slot);

    MainWindow* w = window();
    QVERIFY2(byNameWarnings.isEmpty(), qPrintable(byNameWarnings.join(QLatin1Char('\n'))));
    QVERIFY(w->metaObject()->indexOfSlot(slot) >= 0);
    auto* sender = w->findChild<QObject*>(object);
    QVERIFY(sender);
    const int index = sender->metaObject()->indexOfSignal(signal);
    QVERIFY(index >= 0);
    QVERIFY(SignalProbe::connected(sender, sender->metaObject()->method(index)));
}

void TestMainWindowForm::initialStates()
{
    auto* record = child<QPushButton>("btnRecord");
    QVERIFY(record->isCheckable());
    QCOMPARE(record->text(), QStringLiteral("Paused"));
    // Reached by Tab; a click leaves the focus where it was.
    QCOMPARE(record->focusPolicy(), Qt::TabFocus);
    auto* sync = child<QPushButton>("btnSyncFilters");
    QVERIFY(sync->isCheckable());
    QVERIFY(!sync->isChecked());
    QVERIFY(sync->text().isEmpty());
    QCOMPARE(child<QPushButton>("btToday")->text(), QStringLiteral("Show Today"));
    QCOMPARE(child<QPushButton>("btToday")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(child<QPushButton>("btnApplyRules")->text(), QStringLiteral("Apply Rules"));
    QCOMPARE(child<QLabel>("labelTotalTime")->text(), QStringLiteral("0:00:00"));
    QCOMPARE(child<QLabel>("labelTotalLinkedTime")->text(), QStringLiteral("0:00:00"));
    QCOMPARE(child<QLabel>("labelTotalTime")->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(child<QLabel>("label_2")->font().pointSize(), 14);
    QCOMPARE(child<QComboBox>("cbHideUnder")->count(), 0);
    QCOMPARE(child<QComboBox>("cbHideUnder")->focusPolicy(), Qt::StrongFocus);
    QVERIFY(!child<QCheckBox>("checkGroupByHour")->isChecked());
    QCOMPARE(child<QCheckBox>("checkGroupByHour")->text(), QStringLiteral("Group By Hour"));
    // Narrow enough for the filter row to fit beside both docks on an 800 px screen.
    QCOMPARE(child<LineEdit>("editFilter")->minimumWidth(), 100);

    auto* header = child<QLabel>("headerBar");
    // The constructor has shown the day in it already.
    QCOMPARE(header->text(), QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat));
    QCOMPARE(header->maximumSize(), QSize(0, 0));
    QCOMPARE(header->buddy(), child<QWidget>("appList"));
    QCOMPARE(header->font().weight(), QFont::Normal);

    auto* calendar = child<QCalendarWidget>("calendar");
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
    QCOMPARE(calendar->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    QVERIFY(calendar->isNavigationBarVisible());
    QCOMPARE(calendar->locale(), QLocale::system());
}

void TestMainWindowForm::buttonIcons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("off");
    QTest::addColumn<QString>("on");

    QTest::newRow("record") << "btnRecord"
                            << "pause"
                            << "record";
    QTest::newRow("sync filters") << "btnSyncFilters"
                                  << "unlink"
                                  << "link";
    QTest::newRow("apply rules") << "btnApplyRules"
                                 << "execute"
                                 << "execute";
}

void TestMainWindowForm::buttonIcons()
{
    QFETCH(QString, button);
    QFETCH(QString, off);
    QFETCH(QString, on);

    const QIcon icon = window()->findChild<QPushButton*>(button)->icon();
    QCOMPARE(iconImage(icon, QIcon::Off), resourceImage(off));
    QCOMPARE(iconImage(icon, QIcon::On), resourceImage(on));
}

void TestMainWindowForm::views()
{
    const QList<QTreeView*> trees = {child<QTreeView>("appList"), child<QTreeView>("linkedEntries")};
    for (QTreeView* tree : trees) {
        QVERIFY(tree->alternatingRowColors());
        QVERIFY(tree->isSortingEnabled());
        QVERIFY(!tree->header()->isSortIndicatorShown());
        QVERIFY(tree->allColumnsShowFocus());
    }

    auto* projects = child<QTreeWidget>("projects");
    QCOMPARE(projects->columnCount(), 1);
    QCOMPARE(projects->headerItem()->text(0), QStringLiteral("1"));
    QVERIFY(projects->isHeaderHidden());
    QVERIFY(projects->acceptDrops());
    QVERIFY(projects->showDropIndicator());
    QCOMPARE(projects->dragDropMode(), QAbstractItemView::DropOnly);
    QCOMPARE(projects->autoExpandDelay(), 1000);
}

void TestMainWindowForm::docks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::DockWidgetArea>("area");
    QTest::addColumn<QString>("panel");

    QTest::newRow("Left") << "Left" << Qt::LeftDockWidgetArea << "widgetLeft";
    QTest::newRow("Right") << "Right" << Qt::RightDockWidgetArea << "widgetFilterRBox";
    QTest::newRow("Bottom") << "Bottom" << Qt::BottomDockWidgetArea << "linkedEntries";
}

void TestMainWindowForm::docks()
{
    QFETCH(QString, name);
    QFETCH(Qt::DockWidgetArea, area);
    QFETCH(QString, panel);

    MainWindow* w = window();
    QCOMPARE(w->findChildren<QDockWidget*>().size(), 3);
    auto* dock = w->findChild<QDockWidget*>(name);
    QVERIFY(dock);
    QCOMPARE(dock->windowTitle(), name);
    QCOMPARE(dock->parent(), w);
    QCOMPARE(dock->allowedAreas(), area);
    QCOMPARE(dock->features(), QDockWidget::DockWidgetClosable);
    QVERIFY(dock->titleBarWidget());
    QVERIFY(dock->titleBarWidget()->children().isEmpty());
    QCOMPARE(dock->widget(), w->findChild<QWidget*>(panel));
    QCOMPARE(w->dockWidgetArea(dock), area);
}

void TestMainWindowForm::bottomDockToggle()
{
    MainWindow* w = window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* bottom = w->findChild<QDockWidget*>(QStringLiteral("Bottom"));
    auto* left = w->findChild<QDockWidget*>(QStringLiteral("Left"));
    auto* right = w->findChild<QDockWidget*>(QStringLiteral("Right"));
    QAction* toggle = child<QMenu>("menu_View")->actions().last();
    QCOMPARE(toggle, bottom->toggleViewAction());
    QVERIFY(toggle->isCheckable());
    QVERIFY(toggle->isChecked());

    // The side docks own the bottom corners, so the linked list is only as wide as the centre.
    QTRY_VERIFY(bottom->geometry().left() >= left->geometry().right());
    QVERIFY(bottom->geometry().right() <= right->geometry().left());
    QVERIFY(left->geometry().bottom() > bottom->geometry().top());

    toggle->trigger();
    QVERIFY(bottom->isHidden());
    QVERIFY(!toggle->isChecked());
    toggle->trigger();
    QVERIFY(!bottom->isHidden());
    QVERIFY(toggle->isChecked());
}

void TestMainWindowForm::hiddenBottomDockSurvivesRestart()
{
    QByteArray state;
    {
        MainWindow* first = window();
        first->show();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        child<QMenu>("menu_View")->actions().last()->trigger();
        state = first->saveState(0);
        m_window.reset();
    }

    MainWindow* second = window();
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(second));
    QVERIFY(second->restoreState(state, 0));
    auto* bottom = second->findChild<QDockWidget*>(QStringLiteral("Bottom"));
    QVERIFY(bottom->isHidden());
    QVERIFY(!bottom->toggleViewAction()->isChecked());
    QVERIFY(!second->findChild<QDockWidget*>(QStringLiteral("Left"))->isHidden());
    QVERIFY(!second->findChild<QDockWidget*>(QStringLiteral("Right"))->isHidden());

    bottom->toggleViewAction()->trigger();
    QVERIFY(!bottom->isHidden());
    QVERIFY(bottom->toggleViewAction()->isChecked());
}

void TestMainWindowForm::altXTriggersExit()
{
    MainWindow* w = window();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QSignalSpy exit(child<QAction>("actionExit"), &QAction::triggered);
    QTest::keyClick(w, Qt::Key_X, Qt::AltModifier);
    QCOMPARE(exit.count(), 1);
    QTRY_VERIFY(!w->isVisible());
}

QTEST_MAIN(TestMainWindowForm)
#include "TestMainWindowForm.moc"

void TestMainWindowForm::recordButtonByKeyboard()
{
    // This window runs its start-up: it finds nobody on a closed loopback port and gives up at once.
    qputenv("KORVI_TEST_NETWORK_WAITS", "1,1");
    {
        QSettings settings(Paths::settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("API/Url"), QStringLiteral("http://127.0.0.1:9/"));
        settings.setValue(QStringLiteral("API/SslEnabled"), false);
    }
    MainWindow* w = window();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* record = child<QPushButton>("btnRecord");
    child<QWidget>("appList")->setFocus();
    QTRY_VERIFY(child<QWidget>("appList")->hasFocus());
    bool reached = false;
    for (int i = 0; i < 40 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = record->hasFocus();
    }
    QVERIFY(reached);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(record);
    QVERIFY(button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Paused"));
    QTest::keyClick(record, Qt::Key_Space);
    QVERIFY(record->isChecked());
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Recording"));
    QTest::keyClick(record, Qt::Key_Space);
    QVERIFY(!record->isChecked());
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Paused"));
}
