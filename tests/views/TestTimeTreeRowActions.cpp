#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "BoxAnswer.h"
#include "EntryViewRows.h"
#include "ModalAnswerer.h"
#include "SqlRows.h"
#include "TimeTreeFixture.h"
#include "core/Registry.h"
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

// The away dialog's preset list takes the first preset when it gets the focus;
// a late activation would move the focus there after the test typed.
bool waitUntilActive(QWidget* dialog)
{
    return QTest::qWaitForWindowActive(dialog);
}

} // namespace

class TestTimeTreeRowActions : public TimeTreeFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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
};

void TestTimeTreeRowActions::init()
{
    setUpDay();
}

void TestTimeTreeRowActions::cleanup()
{
    tearDown();
}

void TestTimeTreeRowActions::exclude()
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

void TestTimeTreeRowActions::excludeAlreadyExcluded()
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

void TestTimeTreeRowActions::copyTitle()
{
    load(true);
    selectRow(view.get(), findRow(model.get(), "entry", "notes.txt"));
    selectRow(view.get(), findRow(model.get(), "hour", "11:00 - 12:00"));
    selectRow(view.get(), findRow(model.get(), "app", "Browser"));
    selectRow(view.get(), findRow(model.get(), "entry", "Away"));
    view->onCopyTitle();
    QCOMPARE(QApplication::clipboard()->text(), QString("notes.txt\n\nBrowser\nAway"));
}

void TestTimeTreeRowActions::copyTitleOfHourRow()
{
    load(true);
    QApplication::clipboard()->setText("before");
    selectRow(view.get(), findRow(model.get(), "hour", "9:00 - 10:00"));
    view->onCopyTitle();
    QCOMPARE(QApplication::clipboard()->text(), QString());
}

void TestTimeTreeRowActions::copyTitleShortcut()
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

void TestTimeTreeRowActions::rulesFromSelection()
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

void TestTimeTreeRowActions::details_data()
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

void TestTimeTreeRowActions::details()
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

void TestTimeTreeRowActions::editAwayDescription()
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

void TestTimeTreeRowActions::editAwayDescriptionOnlyFirst()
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

void TestTimeTreeRowActions::editAwayDescriptionFailure()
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

void TestTimeTreeRowActions::rebuildDuringAwayDialog()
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

void TestTimeTreeRowActions::deleteRefusesIdsThatAreNotIds()
{
    QVERIFY(model->deleteDbEntries({"2", "5) OR (1=1"}));
    const auto left = TestSupport::sqlRows(db->fileName(), "SELECT id FROM entries ORDER BY id");
    QCOMPARE(left.size(), 4);
    QVERIFY(!model->deleteDbEntries({"1 OR 1=1"}));
    QCOMPARE(TestSupport::sqlRows(db->fileName(), "SELECT id FROM entries").size(), 4);
}

QTEST_MAIN(TestTimeTreeRowActions)
#include "TestTimeTreeRowActions.moc"
