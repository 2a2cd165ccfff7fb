#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

#include "BoxAnswer.h"
#include "DayDatabase.h"
#include "EntryViewRows.h"
#include "MessageBoxes.h"
#include "ModalAnswerer.h"
#include "SqlRows.h"
#include "core/Registry.h"
#include "service/EntryDragPayload.h"
#include "service/LinkOutcome.h"
#include "service/LinkTimeDialog.h"
#include "views/AwayEditDialog.h"
#include "views/TimeTree.h"
#include "views/TimestampsDialog.h"
#include "views/TreeModel.h"

using TestSupport::answerBox;
using TestSupport::BoxAnswer;
using TestSupport::findRow;
using TestSupport::rowLabels;
using TestSupport::selectRow;

namespace {

const QDate day(2024, 3, 5);

// Runs the drag's loop as a test says instead of the window system's.
class DragTree : public TimeTree
{
public:
    std::function<Qt::DropAction()> drop;
    QByteArray payload;
    int drags = 0;

protected:
    Qt::DropAction execDrag(QMimeData* data) override
    {
        ++drags;
        payload = data->data(QStringLiteral("application/x-korvi"));
        delete data;
        return drop ? drop() : Qt::IgnoreAction;
    }
};

// The away dialog's preset list takes the first preset when it gets the focus;
// a late activation would move the focus there after the test typed.
bool waitUntilActive(QWidget* dialog)
{
    return QTest::qWaitForWindowActive(dialog);
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

class TestTimeTree : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void actions_data();
    void actions();
    void contextMenu_data();
    void contextMenu();
    void linkFollowsSignIn_data();
    void linkFollowsSignIn();
    void keyboardMenuOpensAtFirstSelectedRow();
    void rightClickOffersTheRowsMenu();
    void extendSelection();
    void removeSelectionKeepsTotal();
    void columnLayoutWithoutSavedHeader();
    void columnLayoutFromSavedHeader();

    void payloadBytes();
    void payloadOfSelection();
    void noEntryRowsNoDrag();
    void appRowWithItsOwnEntryCarriesItOnce();
    void dragStart_data();
    void dragStart();
    void rightButtonMoveDoesNothing();
    void acceptedDropRemovesRows();
    void refusedDropChangesNothing();
    void rebuildDuringDrag();
    void periodRecordedDuringDrag();

    void link_data();
    void link();
    void linkCancelledOrWithoutTask_data();
    void linkCancelledOrWithoutTask();
    void deleteQuestion_data();
    void deleteQuestion();
    void deleteAsksAndNoKeepsAll();
    void deleteAfterSort();
    void deleteFailureKeepsRows();
    void rebuildDuringDeleteQuestion();

    void exclude();
    void excludeAlreadyExcluded();
    void copyTitle();
    void copyTitleOfHourRow();
    void copyTitleShortcut();
    void rulesFromSelection();
    void details_data();
    void details();
    void editAwayDescription();
    void editAwayDescriptionOnlyFirst();
    void editAwayDescriptionFailure();
    void rebuildDuringAwayDialog();
    void deleteRefusesIdsThatAreNotIds();

    void expandedRowsSurviveSort();
    void expandedRowsSurviveRebuild();
    void groupingChangesRememberedPaths();

private:
    void load(bool groupByHour = false);
    int dbTotal() const;

    std::unique_ptr<DayDatabase> db;
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<DragTree> view;
    int editor = 0;
    int browser = 0;
    int away = 0;
};

void TestTimeTree::init()
{
    Registry::instance()->values.clear();
    db = std::make_unique<DayDatabase>();
    QVERIFY(db->isOpen());
    editor = db->addApp("/usr/bin/editor", "Editor");
    browser = db->addApp("/usr/bin/browser", "Browser");
    away = db->addApp("korvi://idle", "Away Time");
    QCOMPARE(db->addEntry(editor, "report.txt", "2024-03-05 09:00:00", "2024-03-05 09:01:00"), 1);
    QCOMPARE(db->addEntry(editor, "notes.txt", "2024-03-05 09:05:00", "2024-03-05 09:05:45"), 2);
    QCOMPARE(db->addEntry(editor, "report.txt", "2024-03-05 10:10:00", "2024-03-05 10:10:30"), 3);
    QCOMPARE(db->addEntry(browser, "News", "2024-03-05 11:00:00", "2024-03-05 11:02:00"), 4);
    QCOMPARE(db->addEntry(away, "Away", "2024-03-05 12:00:00", "2024-03-05 12:05:00"), 5);
    load();
}

void TestTimeTree::cleanup()
{
    TestSupport::closeMessageBoxes();
    view.reset();
    model.reset();
    db.reset();
}

void TestTimeTree::load(bool groupByHour)
{
    view.reset();
    model = std::make_unique<TreeModel>(false);
    model->groupByHour = groupByHour;
    model->initTree(day, 0);
    view = std::make_unique<DragTree>();
    view->setModel(model.get());
    // As the main window wires them.
    connect(model.get(), &TreeModel::sortStarting, view.get(), &TimeTree::saveExpandedNodes);
    connect(model.get(), &TreeModel::sortDone, view.get(), &TimeTree::restoreExpandedNodes);
    connect(model.get(), &TreeModel::collapseAll, view.get(), &TimeTree::collapseAll);
    view->resize(600, 400);
    view->expandAll();
}

int TestTimeTree::dbTotal() const
{
    const auto rows = TestSupport::sqlRows(
        db->fileName(), "SELECT SUM(strftime('%s', end_time) - strftime('%s', start_time)) AS total FROM entries");
    return rows.isEmpty() ? -1 : rows.first().value("total").toInt();
}

void TestTimeTree::actions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");

    QTest::newRow("link") << 0 << "&Link Time With Task..." << QKeySequence("Ctrl+L");
    QTest::newRow("exclude") << 1 << "E&xclude Application" << QKeySequence();
    QTest::newRow("delete") << 2 << "&Delete" << QKeySequence("Delete");
    QTest::newRow("expand") << 3 << "Ex&pand All" << QKeySequence(QKeySequence::ZoomIn);
    QTest::newRow("collapse") << 4 << "&Collapse All" << QKeySequence(QKeySequence::ZoomOut);
    QTest::newRow("details") << 5 << "View &details..." << QKeySequence();
    QTest::newRow("copy title") << 6 << "Copy &title" << QKeySequence("Ctrl+C");
    QTest::newRow("rule from entry") << 7 << "Create Rule from Entry..." << QKeySequence();
    QTest::newRow("rule from app") << 8 << "Create Rule from Application..." << QKeySequence();
    QTest::newRow("description") << 9 << "Edit &description" << QKeySequence();
}

void TestTimeTree::actions()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);

    const QList<QAction*> actions = view->actions();
    QCOMPARE(actions.size(), 10);
    QAction* action = actions.at(position);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->shortcutContext(), Qt::WidgetShortcut);
    QCOMPARE(action->parent(), view.get());
    QVERIFY(action->isEnabled());
    QCOMPARE(view->contextMenuPolicy(), Qt::DefaultContextMenu);
}

void TestTimeTree::contextMenu_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("expected");

    const QStringList tail {"Ex&pand All", "&Collapse All"};
    const QStringList app = QStringList {"&Link Time With Task...", "&Delete", "|", "Create Rule from Application...",
                                "E&xclude Application", "|", "View &details...", "Copy &title", "|"}
        + tail;
    const QStringList entry = QStringList {"&Link Time With Task...", "&Delete", "|", "Create Rule from Entry...", "|",
                                  "View &details...", "Copy &title", "|"}
        + tail;

    QTest::newRow("empty space") << false << QString() << QString() << tail;
    QTest::newRow("hour row") << true << "hour"
                              << "9:00 - 10:00" << tail;
    QTest::newRow("app row") << false << "app"
                             << "Editor" << app;
    QTest::newRow("entry row") << false << "entry"
                               << "report.txt" << entry;
    QTest::newRow("entry row under an hour") << true << "entry"
                                             << "notes.txt" << entry;
    QTest::newRow("away entry row") << false << "entry"
                                    << "Away" << QStringList {"Edit &description", "|"} + entry;
    QTest::newRow("away app row") << false << "app"
                                  << "Away Time" << app;
}

void TestTimeTree::contextMenu()
{
    QFETCH(bool, grouped);
    QFETCH(QString, kind);
    QFETCH(QString, label);
    QFETCH(QStringList, expected);

    if (grouped)
        load(true);
    const QModelIndex index = kind.isEmpty() ? QModelIndex() : findRow(model.get(), kind, label);
    QVERIFY(kind.isEmpty() || index.isValid());
    QMenu menu;
    view->populateContextMenu(&menu, index);
    QCOMPARE(TestSupport::menuTexts(&menu), expected);
}

void TestTimeTree::linkFollowsSignIn_data()
{
    QTest::addColumn<QVariant>("isLoggedIn");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("signed in") << QVariant(true) << true;
    QTest::newRow("signed out") << QVariant(false) << false;
    QTest::newRow("never signed in") << QVariant() << false;
}

void TestTimeTree::linkFollowsSignIn()
{
    QFETCH(QVariant, isLoggedIn);
    QFETCH(bool, enabled);

    if (isLoggedIn.isValid())
        Registry::instance()->values["isLoggedIn"] = isLoggedIn;
    for (const QModelIndex& index :
        {findRow(model.get(), "app", "Editor"), findRow(model.get(), "entry", "report.txt")}) {
        QMenu menu;
        view->populateContextMenu(&menu, index);
        QCOMPARE(menu.actions().first()->text(), QString("&Link Time With Task..."));
        QCOMPARE(menu.actions().first()->isEnabled(), enabled);
    }
    // The state stays with the action, and with it its shortcut.
    QCOMPARE(view->actions().first()->isEnabled(), enabled);
}

void TestTimeTree::keyboardMenuOpensAtFirstSelectedRow()
{
    QWidget host;
    host.resize(700, 500);
    view->setParent(&host);
    view->move(30, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const QModelIndex row = findRow(model.get(), "entry", "notes.txt");
    selectRow(view.get(), row);
    const QRect rect = view->visualRect(row);
    QVERIFY(rect.isValid());
    const QPoint expected = view->viewport()->mapToGlobal(QPoint(rect.left() + rect.height() / 2, rect.top()));

    QPoint shownAt;
    QStringList texts;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shownAt = menu->pos();
            texts = TestSupport::menuTexts(menu);
            menu->close();
        }
    });
    poll.start(10);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view.get(), &event);
    QVERIFY(!texts.isEmpty());
    QCOMPARE(shownAt, expected);
    view->setParent(nullptr);
}

void TestTimeTree::rightClickOffersTheRowsMenu()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QPoint at = view->visualRect(findRow(model.get(), "app", "Browser")).center();
    QPoint shownAt;
    QStringList texts;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shownAt = menu->pos();
            texts = TestSupport::menuTexts(menu);
            menu->close();
        }
    });
    poll.start(10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QCOMPARE(texts.value(3), QString("Create Rule from Application..."));
    QCOMPARE(shownAt, view->viewport()->mapToGlobal(at));
}

void TestTimeTree::extendSelection()
{
    load(true);
    const QModelIndex hour = findRow(model.get(), "hour", "9:00 - 10:00");
    selectRow(view.get(), hour);
    view->extendSelection(view->selectionModel()->selectedIndexes());
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);

    view->selectionModel()->clear();
    const QModelIndex app = findRow(model.get(), "app", "Editor", hour);
    selectRow(view.get(), app);
    view->extendSelection(view->selectionModel()->selectedIndexes());
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows.contains(app));
    QVERIFY(rows.contains(model->index(0, 0, app)));
    QVERIFY(rows.contains(model->index(1, 0, app)));
    QCOMPARE(view->currentIndex(), model->index(1, 0, app));
}

void TestTimeTree::removeSelectionKeepsTotal()
{
    load(true);
    const QModelIndex hour = findRow(model.get(), "hour", "11:00 - 12:00");
    const QModelIndex news = findRow(model.get(), "entry", "News", hour);
    QSignalSpy total(model.get(), &TreeModel::setTotalTimeText);
    view->removeSelection({news});
    QVERIFY(!findRow(model.get(), "app", "Browser").isValid());
    QVERIFY(!findRow(model.get(), "hour", "11:00 - 12:00").isValid());
    QCOMPARE(model->getTotalTime(), 555);
    QCOMPARE(total.count(), 0);
}

void TestTimeTree::columnLayoutWithoutSavedHeader()
{
    view->adjustColumnWidth();
    QCOMPARE(view->columnWidth(1), 80);
    QCOMPARE(view->columnWidth(2), 120);
}

void TestTimeTree::columnLayoutFromSavedHeader()
{
    view->setColumnWidth(1, 150);
    view->setColumnWidth(2, 60);
    Registry::instance()->values["UnlinkedListState"] = view->header()->saveState();
    DragTree other;
    other.setModel(model.get());
    other.adjustColumnWidth();
    QCOMPARE(other.columnWidth(1), 150);
    QCOMPARE(other.columnWidth(2), 60);
}

void TestTimeTree::payloadBytes()
{
    QCOMPARE(TimeTree::dragPayload({"12", "345"}, 75),
        hex("00 00 00 02  00 00 00 04 00 31 00 32  00 00 00 06 00 33 00 34 00 35  00 00 00 00  00 00 00 4B"));
}

void TestTimeTree::payloadOfSelection()
{
    // The application row brings both its entry rows; the lower one comes first.
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    view->startDrag();
    QCOMPARE(view->drags, 1);
    QCOMPARE(view->payload,
        hex("00 00 00 03  00 00 00 02 00 32  00 00 00 02 00 31  00 00 00 02 00 33  00 00 00 00  00 00 00 87"));
    // And the drop side reads it back whole.
    EntryDragPayload read;
    QVERIFY(read.read(view->payload));
    QCOMPARE(read.entries, QStringList({"2", "1", "3"}));
    QCOMPARE(read.notes, QString(""));
    QCOMPARE(read.seconds, 135);
}

void TestTimeTree::noEntryRowsNoDrag()
{
    view->startDrag();
    load(true);
    selectRow(view.get(), findRow(model.get(), "hour", "9:00 - 10:00"));
    view->startDrag();
    QCOMPARE(view->drags, 0);
}

void TestTimeTree::appRowWithItsOwnEntryCarriesItOnce()
{
    selectRow(view.get(), findRow(model.get(), "entry", "report.txt"));
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    view->startDrag();
    EntryDragPayload read;
    QVERIFY(read.read(view->payload));
    QCOMPARE(read.entries, QStringList({"2", "1", "3"}));
    QCOMPARE(read.seconds, 135);
}

void TestTimeTree::dragStart_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("starts");

    const int distance = QApplication::startDragDistance();
    QTest::newRow("short of the distance") << distance - 1 << 0 << false;
    QTest::newRow("the distance") << distance << 0 << true;
    QTest::newRow("the distance, both ways") << distance / 2 << distance - distance / 2 << true;
    QTest::newRow("short, both ways") << distance / 2 << distance - distance / 2 - 1 << false;
}

void TestTimeTree::dragStart()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, starts);

    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QPoint press = view->visualRect(findRow(model.get(), "entry", "News")).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, press);
    QMouseEvent move(QEvent::MouseMove, press + QPoint(dx, dy), view->viewport()->mapToGlobal(press + QPoint(dx, dy)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    // A button left down would reach the next test's widgets.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, press + QPoint(dx, dy));
    QCOMPARE(view->drags, starts ? 1 : 0);
}

void TestTimeTree::rightButtonMoveDoesNothing()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QModelIndex news = findRow(model.get(), "entry", "News");
    selectRow(view.get(), news);
    const QPoint from = view->visualRect(findRow(model.get(), "entry", "report.txt")).center();
    QMouseEvent move(QEvent::MouseMove, from + QPoint(0, 40), view->viewport()->mapToGlobal(from + QPoint(0, 40)),
        Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QCOMPARE(view->drags, 0);
    QCOMPARE(view->selectionModel()->selectedRows(), QModelIndexList {news});
}

void TestTimeTree::acceptedDropRemovesRows()
{
    view->drop = [] { return Qt::MoveAction; };
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    QSignalSpy total(model.get(), &TreeModel::setTotalTimeText);
    view->startDrag();
    QCOMPARE(rowLabels(model.get()),
        QStringList({"app:Browser:120", "  entry:News:120", "app:Away Time:300", "  entry:Away:300"}));
    QCOMPARE(model->getTotalTime(), 420);
    QCOMPARE(total.last().first().toString(), QString("7 m 0 s"));
}

void TestTimeTree::refusedDropChangesNothing()
{
    const QStringList before = rowLabels(model.get());
    const QModelIndex app = findRow(model.get(), "app", "Editor");
    selectRow(view.get(), app);
    view->startDrag();
    QCOMPARE(view->drags, 1);
    QCOMPARE(rowLabels(model.get()), before);
    QCOMPARE(model->getTotalTime(), 555);
    // The rows the application brought stay selected.
    QCOMPARE(view->selectionModel()->selectedRows().size(), 3);
}

void TestTimeTree::rebuildDuringDrag()
{
    view->drop = [this] {
        // A filter applied by its timer inside the drag's loop.
        model->refreshTree();
        return Qt::MoveAction;
    };
    selectRow(view.get(), findRow(model.get(), "entry", "News"));
    view->startDrag();
    // Nothing was booked meanwhile, so the day stands as stored.
    QCOMPARE(rowLabels(model.get()),
        QStringList({"app:Editor:135", "  entry:report.txt:90", "  entry:notes.txt:45", "app:Browser:120",
            "  entry:News:120", "app:Away Time:300", "  entry:Away:300"}));
    QCOMPARE(model->getTotalTime(), 555);
}

void TestTimeTree::periodRecordedDuringDrag()
{
    view->drop = [this] {
        const int id = db->addEntry(editor, "report.txt", "2024-03-05 13:00:00", "2024-03-05 13:00:20");
        model->addTime(QDateTime(day, QTime(13, 0, 0)), QDateTime(day, QTime(13, 0, 20)),
            AppStruct {"/usr/bin/editor", "Editor", "report.txt", QIcon()}, editor, id);
        return Qt::MoveAction;
    };
    selectRow(view.get(), findRow(model.get(), "entry", "report.txt"));
    view->startDrag();
    // The 20 s came in after the drag began: they stay, and only what was dragged leaves.
    const QModelIndex report = findRow(model.get(), "entry", "report.txt");
    QVERIFY(report.isValid());
    QCOMPARE(model->hiddenData(report, "entries").toStringList(), QStringList {"6"});
    QCOMPARE(model->hiddenData(report, "time").toInt(), 20);
    QCOMPARE(report.siblingAtColumn(1).data().toString(), QString("20 s"));
    QCOMPARE(model->hiddenData(report.parent(), "time").toInt(), 65);
    QCOMPARE(model->getTotalTime(), 555 + 20 - 90);
}

namespace {

const char* const projects = "<response status=\"ok\"><projects>"
                             "<project id=\"5\" name=\"Web site\"><task_lists>"
                             "<task_list id=\"31\" name=\"Design\"><tasks>"
                             "<task id=\"420\" name=\"Logo\" complete=\"0\"/>"
                             "</tasks></task_list></task_lists></project></projects></response>";

QTextEdit* notesOf(QWidget* dialog)
{
    return dialog->findChild<QTextEdit*>("textNotes");
}

} // namespace

void TestTimeTree::link_data()
{
    QTest::addColumn<bool>("booked");

    QTest::newRow("booked") << true;
    QTest::newRow("booking failed") << false;
}

void TestTimeTree::link()
{
    QFETCH(bool, booked);

    Registry::instance()->values["XmlProjectsList"] = QString(projects);
    QSignalSpy linkSpy(view.get(), &TimeTree::signalConnectEntriesWithTask);
    connect(view.get(), &TimeTree::signalConnectEntriesWithTask, this,
        [this, booked] { LinkOutcome::reportLinked(view.get(), booked); });
    const QStringList before = rowLabels(model.get());
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    QString shownNotes;
    ModalAnswerer answer([&](QWidget* widget) {
        QVERIFY(qobject_cast<LinkTimeDialog*>(widget));
        shownNotes = notesOf(widget)->toPlainText();
        auto* tasks = widget->findChild<QComboBox*>("cbTasks");
        tasks->setCurrentIndex(tasks->findData(420));
        notesOf(widget)->setPlainText("Logo work");
        static_cast<QDialog*>(widget)->accept();
    });
    view->onMenuLink();
    QVERIFY(answer.answered());
    QCOMPARE(shownNotes, QString("(45 s) notes.txt\n(1 m 30 s) report.txt"));
    QCOMPARE(linkSpy.count(), 1);
    QCOMPARE(linkSpy.first(), QVariantList({QStringList {"2", "1", "3"}, QString("420"), QString("Logo work")}));
    if (booked) {
        QVERIFY(!findRow(model.get(), "app", "Editor").isValid());
        QCOMPARE(model->getTotalTime(), 420);
    } else {
        QCOMPARE(rowLabels(model.get()), before);
        QCOMPARE(model->getTotalTime(), 555);
    }
}

void TestTimeTree::linkCancelledOrWithoutTask_data()
{
    QTest::addColumn<QString>("projectsDocument");
    QTest::addColumn<bool>("accept");

    QTest::newRow("cancelled") << QString(projects) << false;
    QTest::newRow("no projects document") << QString() << true;
}

void TestTimeTree::linkCancelledOrWithoutTask()
{
    QFETCH(QString, projectsDocument);
    QFETCH(bool, accept);

    Registry::instance()->values["XmlProjectsList"] = projectsDocument;
    QSignalSpy linkSpy(view.get(), &TimeTree::signalConnectEntriesWithTask);
    const QStringList before = rowLabels(model.get());
    selectRow(view.get(), findRow(model.get(), "entry", "News"));
    ModalAnswerer answer([&](QWidget* widget) {
        if (accept)
            static_cast<QDialog*>(widget)->accept();
        else
            static_cast<QDialog*>(widget)->reject();
    });
    view->onMenuLink();
    QVERIFY(answer.answered());
    QCOMPARE(linkSpy.count(), 0);
    QCOMPARE(rowLabels(model.get()), before);
}

void TestTimeTree::deleteQuestion_data()
{
    QTest::addColumn<int>("entryRows");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QStringList>("apps");
    QTest::addColumn<QString>("expected");

    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten.append(QString("App %1").arg(i));
    const QString tenLines = ten.join("\n    ");

    QTest::newRow("one entry") << 1 << 90 << QStringList {"Editor"}
                               << "Are you sure you want to delete selected entry?\n\nTime: 1 m 30 s\n\n"
                                  "Entry is from this application:\n    Editor";
    QTest::newRow("entries of one application")
        << 2 << 135 << QStringList {"Editor"}
        << "Are you sure you want to delete these 2 entries?\n\nCumulated time: 2 m 15 s\n\n"
           "Entries are from this application:\n    Editor";
    QTest::newRow("two applications")
        << 2 << 3725 << QStringList {"Editor", "editor"}
        << "Are you sure you want to delete these 2 entries?\n\nCumulated time: 1 h 2 m 5 s"
           "\n\nEntries are from these applications:\n    Editor\n    editor";
    QTest::newRow("ten applications") << 10 << 10 << ten
                                      << "Are you sure you want to delete these 10 entries?\n\nCumulated time: 10 s\n\n"
                                         "Entries are from these applications:\n    "
            + tenLines;
    QTest::newRow("eleven applications")
        << 12 << 0 << ten + QStringList {"App 11"}
        << "Are you sure you want to delete these 12 entries?\n\nCumulated time: 0 s\n\n"
           "Entries are from these applications:\n    "
            + tenLines + "\n    (1 more)";
}

void TestTimeTree::deleteQuestion()
{
    QFETCH(int, entryRows);
    QFETCH(int, seconds);
    QFETCH(QStringList, apps);
    QFETCH(QString, expected);
    QCOMPARE(TimeTree::deleteQuestion(entryRows, seconds, apps), expected);
}

void TestTimeTree::deleteAsksAndNoKeepsAll()
{
    const QStringList before = rowLabels(model.get());
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::No, &seen);
    view->onMenuDelete();
    QVERIFY(answer->answered());
    QCOMPARE(seen.title, QString("Confirm delete"));
    QCOMPARE(seen.text, TimeTree::deleteQuestion(2, 135, {"Editor"}));
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.defaultButton, QMessageBox::Yes);
    QCOMPARE(rowLabels(model.get()), before);
    QCOMPARE(dbTotal(), 555);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 3);
}

void TestTimeTree::deleteAfterSort()
{
    model->sort(0, Qt::AscendingOrder);
    QCOMPARE(model->index(0, 0).data().toString(), QString("Away Time"));
    selectRow(view.get(), findRow(model.get(), "entry", "News"));
    model->sort(0, Qt::DescendingOrder);
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::Yes, &seen);
    view->onMenuDelete();
    QVERIFY(answer->answered());
    QCOMPARE(seen.text, TimeTree::deleteQuestion(1, 120, {"Browser"}));
    const auto left = TestSupport::sqlRows(db->fileName(), "SELECT id FROM entries ORDER BY id");
    QCOMPARE(left.size(), 4);
    QCOMPARE(left.at(3).value("id").toInt(), 5);
    QVERIFY(!findRow(model.get(), "app", "Browser").isValid());
    QVERIFY(findRow(model.get(), "entry", "report.txt").isValid());
    QVERIFY(findRow(model.get(), "entry", "Away").isValid());
    QCOMPARE(model->getTotalTime(), 435);
}

void TestTimeTree::deleteFailureKeepsRows()
{
    const QStringList before = rowLabels(model.get());
    QVERIFY(
        db->exec("CREATE TRIGGER keep BEFORE DELETE ON entries BEGIN SELECT RAISE(ABORT, 'entries are locked'); END"));
    selectRow(view.get(), findRow(model.get(), "entry", "News"));
    BoxAnswer question;
    BoxAnswer error;
    std::unique_ptr<ModalAnswerer> second;
    auto first = answerBox(QMessageBox::Yes, &question, [&] { second = answerBox(QMessageBox::Ok, &error); });
    view->onMenuDelete();
    QVERIFY(first->answered());
    QVERIFY(second && second->answered());
    QCOMPARE(error.title, QString("Database error"));
    QVERIFY2(error.text.contains("entries are locked"), qPrintable(error.text));
    QCOMPARE(rowLabels(model.get()), before);
    QCOMPARE(model->getTotalTime(), 555);
}

void TestTimeTree::rebuildDuringDeleteQuestion()
{
    selectRow(view.get(), findRow(model.get(), "entry", "notes.txt"));
    BoxAnswer seen;
    auto answer = answerBox(QMessageBox::Yes, &seen, [this] { model->refreshTree(); });
    view->onMenuDelete();
    QVERIFY(answer->answered());
    QCOMPARE(TestSupport::sqlRows(db->fileName(), "SELECT id FROM entries WHERE id = 2").size(), 0);
    QCOMPARE(rowLabels(model.get()),
        QStringList({"app:Editor:90", "  entry:report.txt:90", "app:Browser:120", "  entry:News:120",
            "app:Away Time:300", "  entry:Away:300"}));
    QCOMPARE(model->getTotalTime(), 510);
}

void TestTimeTree::exclude()
{
    Registry::instance()->values["IgnoredApps"] = QStringList {"/opt/other"};
    load(true);
    QSignalSpy reloadMarks(view.get(), &TimeTree::datesWithZeroTimeChanged);
    // The same application under two hours, and its entry row: the path goes in once.
    selectRow(view.get(), findRow(model.get(), "app", "Editor", findRow(model.get(), "hour", "9:00 - 10:00")));
    selectRow(view.get(), findRow(model.get(), "app", "Editor", findRow(model.get(), "hour", "10:00 - 11:00")));
    selectRow(view.get(), findRow(model.get(), "entry", "News"));
    view->expand(findRow(model.get(), "hour", "11:00 - 12:00"));
    view->onMenuExclude();
    QCOMPARE(Registry::instance()->values.value("IgnoredApps").toStringList(),
        QStringList({"/opt/other", "/usr/bin/editor"}));
    QVERIFY(!findRow(model.get(), "app", "Editor").isValid());
    QCOMPARE(model->getTotalTime(), 420);
    QCOMPARE(reloadMarks.count(), 1);
    QVERIFY(view->isExpanded(findRow(model.get(), "hour", "11:00 - 12:00")));
}

void TestTimeTree::excludeAlreadyExcluded()
{
    Registry::instance()->values["IgnoredApps"] = QStringList {"/USR/BIN/EDITOR"};
    QSignalSpy marks(view.get(), &TimeTree::datesWithZeroTimeChanged);
    QSignalSpy reset(model.get(), &TreeModel::rowsRemoved);
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    view->onMenuExclude();
    QCOMPARE(Registry::instance()->values.value("IgnoredApps").toStringList(), QStringList {"/USR/BIN/EDITOR"});
    QCOMPARE(marks.count(), 0);
    QCOMPARE(reset.count(), 0);
}

void TestTimeTree::copyTitle()
{
    load(true);
    selectRow(view.get(), findRow(model.get(), "entry", "notes.txt"));
    selectRow(view.get(), findRow(model.get(), "hour", "11:00 - 12:00"));
    selectRow(view.get(), findRow(model.get(), "app", "Browser"));
    selectRow(view.get(), findRow(model.get(), "entry", "Away"));
    view->onCopyTitle();
    QCOMPARE(QApplication::clipboard()->text(), QString("notes.txt\n\nBrowser\nAway"));
}

void TestTimeTree::copyTitleOfHourRow()
{
    load(true);
    QApplication::clipboard()->setText("before");
    selectRow(view.get(), findRow(model.get(), "hour", "9:00 - 10:00"));
    view->onCopyTitle();
    QCOMPARE(QApplication::clipboard()->text(), QString());
}

void TestTimeTree::copyTitleShortcut()
{
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    view->setFocus();
    selectRow(view.get(), findRow(model.get(), "entry", "report.txt"));
    QApplication::clipboard()->setText("before");
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("report.txt"));
}

void TestTimeTree::rulesFromSelection()
{
    load(true);
    QSignalSpy fromEntry(view.get(), &TimeTree::signalCreateRuleFromEntry);
    QSignalSpy fromApp(view.get(), &TimeTree::signalCreateRuleFromApp);
    // Each emission opens a modal editor, where the tree may be rebuilt.
    connect(view.get(), &TimeTree::signalCreateRuleFromEntry, model.get(), &TreeModel::refreshTree);
    connect(view.get(), &TimeTree::signalCreateRuleFromApp, model.get(), &TreeModel::refreshTree);
    selectRow(view.get(), findRow(model.get(), "entry", "News"));
    selectRow(view.get(), findRow(model.get(), "entry", "notes.txt"));
    selectRow(view.get(), findRow(model.get(), "hour", "12:00 - 13:00"));
    view->onCreateRuleFromEntry();
    QCOMPARE(fromEntry.count(), 2);
    QCOMPARE(fromEntry.at(0), QVariantList({browser, QString("News")}));
    QCOMPARE(fromEntry.at(1), QVariantList({editor, QString("notes.txt")}));

    view->selectionModel()->clear();
    selectRow(view.get(), findRow(model.get(), "app", "Editor", findRow(model.get(), "hour", "10:00 - 11:00")));
    selectRow(view.get(), findRow(model.get(), "app", "Editor", findRow(model.get(), "hour", "9:00 - 10:00")));
    view->onCreateRuleFromApp();
    QCOMPARE(fromApp.count(), 2);
    QCOMPARE(fromApp.at(0).first().toInt(), editor);
    QCOMPARE(fromApp.at(1).first().toInt(), editor);
}

void TestTimeTree::details_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("appPath");
    QTest::addColumn<QString>("appTitle");

    QTest::newRow("entry row") << "entry"
                               << "report.txt"
                               << "/usr/bin/editor"
                               << "report.txt";
    QTest::newRow("app row") << "app"
                             << "Browser"
                             << "/usr/bin/browser" << QString();
}

void TestTimeTree::details()
{
    QFETCH(QString, kind);
    QFETCH(QString, label);
    QFETCH(QString, appPath);
    QFETCH(QString, appTitle);

    selectRow(view.get(), findRow(model.get(), kind, label));
    selectRow(view.get(), findRow(model.get(), "entry", "Away"));
    TimestampsDialog* shown = nullptr;
    QString path;
    QString title;
    QDate date;
    ModalAnswerer answer([&](QWidget* widget) {
        shown = qobject_cast<TimestampsDialog*>(widget);
        if (shown) {
            path = shown->appPath;
            title = shown->appTitle;
            date = shown->date;
        }
        widget->close();
    });
    view->onTimestamps();
    QVERIFY(answer.answered());
    QVERIFY(shown);
    QCOMPARE(path, appPath);
    QCOMPARE(title, appTitle);
    QCOMPARE(date, day);
}

void TestTimeTree::editAwayDescription()
{
    QVERIFY(db->addEntry(away, "Away", "2024-03-05 15:00:00", "2024-03-05 15:01:00"));
    model->refreshTree();
    selectRow(view.get(), findRow(model.get(), "entry", "Away"));
    ModalAnswerer answer([](QWidget* widget) {
        auto* dialog = qobject_cast<AwayEditDialog*>(widget);
        QVERIFY(dialog);
        QVERIFY(waitUntilActive(dialog));
        dialog->findChild<QLineEdit*>("editDescription")->setText("Lunch with 'the team'");
        dialog->accept();
    });
    view->onEditAwayEntry();
    QVERIFY(answer.answered());
    const auto rows = TestSupport::sqlRows(db->fileName(), "SELECT DISTINCT title FROM entries WHERE id IN (5, 6)");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("title").toString(), QString("Lunch with 'the team'"));
    const QModelIndex row = findRow(model.get(), "entry", "Lunch with 'the team'");
    QVERIFY(row.isValid());
    QCOMPARE(model->hiddenData(row, "title").toString(), QString("Lunch with 'the team'"));
    QCOMPARE(model->hiddenData(row, "time").toInt(), 360);
}

void TestTimeTree::editAwayDescriptionOnlyFirst()
{
    QVERIFY(db->addEntry(away, "Phone", "2024-03-05 15:00:00", "2024-03-05 15:01:00"));
    model->refreshTree();
    selectRow(view.get(), findRow(model.get(), "entry", "News"));
    selectRow(view.get(), findRow(model.get(), "entry", "Phone"));
    selectRow(view.get(), findRow(model.get(), "entry", "Away"));
    QStringList ids;
    ModalAnswerer answer([&](QWidget* widget) {
        auto* dialog = qobject_cast<AwayEditDialog*>(widget);
        QVERIFY(dialog);
        ids = dialog->entryIds;
        QVERIFY(waitUntilActive(dialog));
        dialog->findChild<QLineEdit*>("editDescription")->setText("Meeting");
        dialog->accept();
    });
    view->onEditAwayEntry();
    QVERIFY(answer.answered());
    QCOMPARE(ids, QStringList {"6"});
    QVERIFY(findRow(model.get(), "entry", "Away").isValid());
    QVERIFY(findRow(model.get(), "entry", "Meeting").isValid());
}

void TestTimeTree::editAwayDescriptionFailure()
{
    selectRow(view.get(), findRow(model.get(), "entry", "Away"));
    BoxAnswer error;
    std::unique_ptr<ModalAnswerer> second;
    ModalAnswerer answer([&](QWidget* widget) {
        QVERIFY(waitUntilActive(widget));
        QVERIFY(db->exec(
            "CREATE TRIGGER keep BEFORE UPDATE ON entries BEGIN SELECT RAISE(ABORT, 'entries are locked'); END"));
        widget->findChild<QLineEdit*>("editDescription")->setText("Meeting");
        second = answerBox(QMessageBox::Ok, &error);
        static_cast<QDialog*>(widget)->accept();
    });
    view->onEditAwayEntry();
    QVERIFY(answer.answered());
    QVERIFY(second && second->answered());
    QCOMPARE(error.title, QString("Database error"));
    QVERIFY2(error.text.contains("entries are locked"), qPrintable(error.text));
    // The row keeps the title that is still stored.
    QVERIFY(findRow(model.get(), "entry", "Away").isValid());
    QVERIFY(!findRow(model.get(), "entry", "Meeting").isValid());
}

void TestTimeTree::rebuildDuringAwayDialog()
{
    selectRow(view.get(), findRow(model.get(), "entry", "Away"));
    ModalAnswerer answer([this](QWidget* widget) {
        model->refreshTree();
        QVERIFY(waitUntilActive(widget));
        widget->findChild<QLineEdit*>("editDescription")->setText("Meeting");
        static_cast<QDialog*>(widget)->accept();
    });
    view->onEditAwayEntry();
    QVERIFY(answer.answered());
    QCOMPARE(rowLabels(model.get()),
        QStringList({"app:Editor:135", "  entry:report.txt:90", "  entry:notes.txt:45", "app:Browser:120",
            "  entry:News:120", "app:Away Time:300", "  entry:Meeting:300"}));
}

void TestTimeTree::deleteRefusesIdsThatAreNotIds()
{
    QVERIFY(model->deleteDbEntries({"2", "5) OR (1=1"}));
    const auto left = TestSupport::sqlRows(db->fileName(), "SELECT id FROM entries ORDER BY id");
    QCOMPARE(left.size(), 4);
    QVERIFY(!model->deleteDbEntries({"1 OR 1=1"}));
    QCOMPARE(TestSupport::sqlRows(db->fileName(), "SELECT id FROM entries").size(), 4);
}

void TestTimeTree::expandedRowsSurviveSort()
{
    view->collapseAll();
    view->expand(findRow(model.get(), "app", "Editor"));
    view->expand(findRow(model.get(), "app", "Away Time"));
    model->sort(1, Qt::AscendingOrder);
    QCOMPARE(model->index(0, 0).data().toString(), QString("Browser"));
    QVERIFY(view->isExpanded(findRow(model.get(), "app", "Editor")));
    QVERIFY(view->isExpanded(findRow(model.get(), "app", "Away Time")));
    QVERIFY(!view->isExpanded(findRow(model.get(), "app", "Browser")));
}

void TestTimeTree::expandedRowsSurviveRebuild()
{
    load(true);
    view->collapseAll();
    const QModelIndex nine = findRow(model.get(), "hour", "9:00 - 10:00");
    view->expand(nine);
    view->expand(findRow(model.get(), "app", "Editor", nine));
    // Open below a closed row: not remembered.
    view->expand(findRow(model.get(), "app", "Browser"));
    view->saveExpandedNodes();
    model->refreshTree();
    view->restoreExpandedNodes();
    const QModelIndex newNine = findRow(model.get(), "hour", "9:00 - 10:00");
    QVERIFY(view->isExpanded(newNine));
    QVERIFY(view->isExpanded(findRow(model.get(), "app", "Editor", newNine)));
    QVERIFY(!view->isExpanded(findRow(model.get(), "hour", "10:00 - 11:00")));
    QVERIFY(!view->isExpanded(findRow(model.get(), "app", "Browser")));
}

void TestTimeTree::groupingChangesRememberedPaths()
{
    view->collapseAll();
    view->expand(findRow(model.get(), "app", "Editor"));
    view->saveExpandedNodes();
    model->groupByHour = true;
    model->refreshTree();
    view->restoreExpandedNodes();
    const QModelIndex nine = findRow(model.get(), "hour", "9:00 - 10:00");
    QVERIFY(!view->isExpanded(nine));
    QVERIFY(!view->isExpanded(findRow(model.get(), "app", "Editor", nine)));
    model->groupByHour = false;
    model->refreshTree();
    view->restoreExpandedNodes();
    QVERIFY(view->isExpanded(findRow(model.get(), "app", "Editor")));
    QVERIFY(!view->isExpanded(findRow(model.get(), "app", "Browser")));
}

QTEST_MAIN(TestTimeTree)
#include "TestTimeTree.moc"
