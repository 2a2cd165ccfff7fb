#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "EntryViewRows.h"
#include "TimeTreeFixture.h"
#include "service/EntryDragPayload.h"
#include "views/TimeTree.h"
#include "views/TreeModel.h"

using TestSupport::findRow;
using TestSupport::rowLabels;
using TestSupport::selectRow;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

class TestTimeTreeDrag : public TimeTreeFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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
};

void TestTimeTreeDrag::init()
{
    setUpDay();
}

void TestTimeTreeDrag::cleanup()
{
    tearDown();
}

void TestTimeTreeDrag::payloadBytes()
{
    QCOMPARE(TimeTree::dragPayload({"12", "345"}, 75),
        hex("00 00 00 02  00 00 00 04 00 31 00 32  00 00 00 06 00 33 00 34 00 35  00 00 00 00  00 00 00 4B"));
}

void TestTimeTreeDrag::payloadOfSelection()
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

void TestTimeTreeDrag::noEntryRowsNoDrag()
{
    view->startDrag();
    load(true);
    selectRow(view.get(), findRow(model.get(), "hour", "9:00 - 10:00"));
    view->startDrag();
    QCOMPARE(view->drags, 0);
}

void TestTimeTreeDrag::appRowWithItsOwnEntryCarriesItOnce()
{
    selectRow(view.get(), findRow(model.get(), "entry", "report.txt"));
    selectRow(view.get(), findRow(model.get(), "app", "Editor"));
    view->startDrag();
    EntryDragPayload read;
    QVERIFY(read.read(view->payload));
    QCOMPARE(read.entries, QStringList({"2", "1", "3"}));
    QCOMPARE(read.seconds, 135);
}

void TestTimeTreeDrag::dragStart_data()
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

void TestTimeTreeDrag::dragStart()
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

void TestTimeTreeDrag::rightButtonMoveDoesNothing()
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

void TestTimeTreeDrag::acceptedDropRemovesRows()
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

void TestTimeTreeDrag::refusedDropChangesNothing()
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

void TestTimeTreeDrag::rebuildDuringDrag()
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

void TestTimeTreeDrag::periodRecordedDuringDrag()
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

QTEST_MAIN(TestTimeTreeDrag)
#include "TestTimeTreeDrag.moc"
