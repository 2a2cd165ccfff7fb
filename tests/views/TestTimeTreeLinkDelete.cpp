#include <QComboBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "BoxAnswer.h"
#include "EntryViewRows.h"
#include "ModalAnswerer.h"
#include "SqlRows.h"
#include "TimeTreeFixture.h"
#include "core/Registry.h"
#include "service/LinkTimeDialog.h"
#include "views/TimeTree.h"
#include "views/TreeModel.h"

using TestSupport::answerBox;
using TestSupport::BoxAnswer;
using TestSupport::findRow;
using TestSupport::rowLabels;
using TestSupport::selectRow;

class TestTimeTreeLinkDelete : public TimeTreeFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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
};

void TestTimeTreeLinkDelete::init()
{
    setUpDay();
    // Linking asks for a signed-in user.
    Registry::instance()->values["isLoggedIn"] = true;
}

void TestTimeTreeLinkDelete::cleanup()
{
    tearDown();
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

void TestTimeTreeLinkDelete::link_data()
{
    QTest::addColumn<bool>("booked");

    QTest::newRow("booked") << true;
    QTest::newRow("booking failed") << false;
}

void TestTimeTreeLinkDelete::link()
{
    QFETCH(bool, booked);

    Registry::instance()->values["XmlProjectsList"] = QString(projects);
    QSignalSpy linkSpy(view.get(), &TimeTree::signalConnectEntriesWithTask);
    connect(view.get(), &TimeTree::signalConnectEntriesWithTask, this, [booked] { return booked; });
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

void TestTimeTreeLinkDelete::linkCancelledOrWithoutTask_data()
{
    QTest::addColumn<QString>("projectsDocument");
    QTest::addColumn<bool>("accept");

    QTest::newRow("cancelled") << QString(projects) << false;
    QTest::newRow("no projects document") << QString() << true;
}

void TestTimeTreeLinkDelete::linkCancelledOrWithoutTask()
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

void TestTimeTreeLinkDelete::deleteQuestion_data()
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

void TestTimeTreeLinkDelete::deleteQuestion()
{
    QFETCH(int, entryRows);
    QFETCH(int, seconds);
    QFETCH(QStringList, apps);
    QFETCH(QString, expected);
    QCOMPARE(TimeTree::deleteQuestion(entryRows, seconds, apps), expected);
}

void TestTimeTreeLinkDelete::deleteAsksAndNoKeepsAll()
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

void TestTimeTreeLinkDelete::deleteAfterSort()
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

void TestTimeTreeLinkDelete::deleteFailureKeepsRows()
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

void TestTimeTreeLinkDelete::rebuildDuringDeleteQuestion()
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

QTEST_MAIN(TestTimeTreeLinkDelete)
#include "TestTimeTreeLinkDelete.moc"
