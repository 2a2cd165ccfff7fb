// test-env: desktop
// test-screens: 1024x600x24 800x600x24 1920x1080x24@2
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include "RulesDatabase.h"
#include "TestSupport.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ScreenFit.h"
#include "rules/AddRuleDialog.h"

namespace {

// Saved by the program at 1900 x 1000 on a 1920 x 1080 screen.
const char* const savedOnLargeScreen
    = "AdnQywADAAAAAAASAAAANwAAB38AAAQ3AAAAEwAAAEsAAAd+AAAEMgAAAAAAAAAAB4AAAAATAAAASwAAB34AAAQy";

QRect available(const QWidget* window)
{
    return window->screen()->availableGeometry();
}

QString describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The frame as the window manager drew it; the widget's own copy of it can lag behind.
QRect frameOf(const QWidget* window)
{
    return window->windowHandle() ? window->windowHandle()->frameGeometry() : QRect();
}

// The window manager has put its frame around the window.
bool framed(const QWidget* window)
{
    return window->windowHandle() && !window->windowHandle()->frameMargins().isNull();
}

// No parent cuts the widget off, nor the screen's edge.
bool wholeInView(const QWidget* widget)
{
    if (!widget->isVisible())
        return false;
    const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (!QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()).contains(global))
            return false;
    }
    return available(widget->window()).contains(global);
}

} // namespace

// The main window and its dialogs on small screens and at a scale of two: one
// run per screen, each in a private desktop of that size.
class TestMainWindowScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void maximisedKeepsTheTimeColumn();
    void ruleEditorListsShowFourRows();
    void longWordMessageBoxFitsTheScreen();

private:
    // Today holds a day's worth of one title: a long name, long totals.
    void recordLongDay();

    QTemporaryDir home;
    QString dataDir;
};

void TestMainWindowScreens::initTestCase()
{
    QVERIFY(home.isValid());
    // As the program's application object does.
    qApp->installEventFilter(new ScreenFit(qApp));
    dataDir = TestSupport::useTemporaryHome(home);
    qInfo() << "screen" << QGuiApplication::primaryScreen()->geometry() << "available"
            << QGuiApplication::primaryScreen()->availableGeometry() << "scale"
            << QGuiApplication::primaryScreen()->devicePixelRatio();
    init();
    recordLongDay();
}

void TestMainWindowScreens::init()
{
    QFile::remove(dataDir + QStringLiteral("/korvidesk.ini"));
    QVERIFY(TestSupport::writeOfflineSettings(dataDir));
    QVERIFY(TestSupport::writeSettings(dataDir, {{QStringLiteral("Application/Started"), false}}));
}

void TestMainWindowScreens::recordLongDay()
{
    {
        // The window makes the database on its first start.
        MainWindow window;
    }
    const QString connection = QStringLiteral("long day");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dataDir + QStringLiteral("/korvidesk.sqlite"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(
            query.exec(QStringLiteral("INSERT INTO applications (path, name) VALUES ('/usr/bin/editor', 'Editor')")));
        const QString day = QDate::currentDate().toString(Qt::ISODate);
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) "
                                             "VALUES (:title, 1, :start, :end)")));
        query.bindValue(
            QStringLiteral(":title"), QStringLiteral("quarterly-review-of-all-customer-accounts.txt - Editor"));
        query.bindValue(QStringLiteral(":start"), day + QStringLiteral(" 00:00:01"));
        query.bindValue(QStringLiteral(":end"), day + QStringLiteral(" 12:37:36"));
        QVERIFY(query.exec());
    }
    QSqlDatabase::removeDatabase(connection);
}

void TestMainWindowScreens::windowFitsTheScreen_data()
{
    QTest::addColumn<QByteArray>("geometry");
    QTest::newRow("first start") << QByteArray();
    QTest::newRow("saved on 1920x1080") << QByteArray::fromBase64(savedOnLargeScreen);
}

void TestMainWindowScreens::windowFitsTheScreen()
{
    QFETCH(QByteArray, geometry);
    if (!geometry.isEmpty())
        QVERIFY(TestSupport::writeSettings(dataDir, {{QStringLiteral("Window/Geometry"), geometry}}));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(framed(&window));
    QTRY_VERIFY2(available(&window).contains(frameOf(&window)),
        qPrintable(describe(frameOf(&window)) + QStringLiteral(" outside ") + describe(available(&window))));
    // Nothing the user needs is cut off by its dock or the screen.
    for (const char* name : {"btnRecord", "calendar", "labelTotalTime", "labelTotalLinkedTime", "btnApplyRules"}) {
        const auto* widget = window.findChild<QWidget*>(QLatin1String(name));
        QVERIFY(widget);
        QTRY_VERIFY2(wholeInView(widget), name);
    }
    QTRY_VERIFY(wholeInView(window.statusBar()));
    // The day's totals are shown, and no panel is squeezed below what its contents need.
    QTRY_COMPARE(window.findChild<QLabel*>(QStringLiteral("labelTotalTime"))->text(), QStringLiteral("12 h 37 m 35 s"));
    for (const char* name : {"mainWidget", "widgetLeft", "widgetFilterRBox", "linkedEntries"}) {
        const auto* panel = window.findChild<QWidget*>(QLatin1String(name));
        QVERIFY(panel);
        QTRY_VERIFY2(
            panel->width() >= panel->minimumSizeHint().width() && panel->height() >= panel->minimumSizeHint().height(),
            qPrintable(QStringLiteral("%1: %2x%3, needs %4x%5")
                           .arg(QLatin1String(name))
                           .arg(panel->width())
                           .arg(panel->height())
                           .arg(panel->minimumSizeHint().width())
                           .arg(panel->minimumSizeHint().height())));
    }
}

void TestMainWindowScreens::maximisedKeepsTheTimeColumn()
{
    MainWindow window;
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.isMaximized());
    for (const char* name : {"appList", "linkedEntries"}) {
        auto* view = window.findChild<QTreeView*>(QLatin1String(name));
        QVERIFY(view);
        // The start-up lays out the columns once the day is loaded.
        QTRY_VERIFY(view->model());
        const QHeaderView* header = view->header();
        const auto timeInView = [view, header] {
            return header->sectionViewportPosition(0) >= 0
                && header->sectionViewportPosition(1) + header->sectionSize(1) <= view->viewport()->width();
        };
        QTRY_VERIFY2(timeInView(),
            qPrintable(QStringLiteral("%1: name %2, time %3 at %4, view %5")
                           .arg(QLatin1String(name))
                           .arg(header->sectionSize(0))
                           .arg(header->sectionSize(1))
                           .arg(header->sectionViewportPosition(1))
                           .arg(view->viewport()->width())));
    }
}

void TestMainWindowScreens::ruleEditorListsShowFourRows()
{
    RulesDatabase db;
    QVERIFY(db.isOpen());
    QTemporaryDir files;
    for (const QString& name : {QStringLiteral("Editor"), QStringLiteral("Browser"), QStringLiteral("Mail"),
             QStringLiteral("Terminal"), QStringLiteral("Viewer")}) {
        const QString path = files.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        db.addApp(path, name);
    }
    AddRuleDialog dialog(nullptr, QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY(framed(&dialog));
    QTRY_VERIFY2(available(&dialog).contains(frameOf(&dialog)),
        qPrintable(describe(frameOf(&dialog)) + QStringLiteral(" outside ") + describe(available(&dialog))));
    for (const char* name : {"listAppsAll", "listAppsSelected"}) {
        const auto* list = dialog.findChild<QListWidget*>(QLatin1String(name));
        QVERIFY(list);
        const int row = dialog.findChild<QListWidget*>(QStringLiteral("listAppsAll"))->sizeHintForRow(0);
        QVERIFY(row > 0);
        QVERIFY2(wholeInView(list), name);
        QVERIFY2(list->viewport()->height() >= 4 * row,
            qPrintable(QStringLiteral("%1: %2 px for rows of %3")
                           .arg(QLatin1String(name))
                           .arg(list->viewport()->height())
                           .arg(row)));
    }
}

void TestMainWindowScreens::longWordMessageBoxFitsTheScreen()
{
    const QString word(390, QLatin1Char('w'));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Could not read ") + word);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTRY_VERIFY(framed(&box));
    QTRY_VERIFY2(available(&box).contains(frameOf(&box)),
        qPrintable(describe(frameOf(&box)) + QStringLiteral(" outside ") + describe(available(&box))));
    // The word is wrapped or shortened, not cut off at the box's edge.
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    QCOMPARE(label->text().remove(QChar(0x200B)), QStringLiteral("Could not read ") + word);
    QVERIFY(wholeInView(label));
    QVERIFY2(label->minimumSizeHint().width() <= label->width(),
        qPrintable(
            QStringLiteral("text needs %1 px, has %2").arg(label->minimumSizeHint().width()).arg(label->width())));
}

QTEST_MAIN(TestMainWindowScreens)
#include "TestMainWindowScreens.moc"
