#include "TimeTreeFixture.h"

#include <QTest>

#include "MessageBoxes.h"
#include "SqlRows.h"
#include "core/Registry.h"

const QDate TimeTreeFixture::day(2024, 3, 5);

void TimeTreeFixture::setUpDay()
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

void TimeTreeFixture::tearDown()
{
    TestSupport::closeMessageBoxes();
    view.reset();
    model.reset();
    db.reset();
}

void TimeTreeFixture::load(bool groupByHour)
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

int TimeTreeFixture::dbTotal() const
{
    const auto rows = TestSupport::sqlRows(
        db->fileName(), "SELECT SUM(strftime('%s', end_time) - strftime('%s', start_time)) AS total FROM entries");
    return rows.isEmpty() ? -1 : rows.first().value("total").toInt();
}
