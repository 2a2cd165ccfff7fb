#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include "MessageCapture.h"
#include "ModalAnswerer.h"
#include "service/LinkTimeDialog.h"

namespace {
// A name as the projects document holds it: its UTF-8 bytes, one character each.
QString stored(const QString& name)
{
    return QString::fromLatin1(name.toUtf8());
}

QString document(const QString& projects)
{
    return QStringLiteral("<?xml version=\"1.0\"?><rsp status=\"ok\"><projects>%1</projects></rsp>").arg(projects);
}

// Project 9 "Beta" with two lists, project 4 "Alpha" with one list of one open task.
QString sample()
{
    return document(QStringLiteral("<project id=\"9\" name=\"Beta\"><client id=\"1\" name=\"C\"/><task_lists>"
                                   "<task_list id=\"90\" name=\"Build\"><tasks>"
                                   "<task id=\"901\" name=\"Walls\" complete=\"0\"/>"
                                   "<task id=\"902\" name=\"Roof\" complete=\"1\"/>"
                                   "<task id=\"903\" name=\"Doors\" complete=\"0\"/>"
                                   "</tasks></task_list>"
                                   "<task_list id=\"91\" name=\"Paint\"><tasks>"
                                   "<task id=\"911\" name=\"Walls\" complete=\"0\"/>"
                                   "</tasks></task_list></task_lists></project>"
                                   "<project id=\"4\" name=\"Alpha\"><task_lists>"
                                   "<task_list id=\"40\" name=\"Only\"><tasks>"
                                   "<task id=\"401\" name=\"Single\" complete=\"0\"/>"
                                   "</tasks></task_list></task_lists></project>"));
}

QStringList rows(const QComboBox* box)
{
    QStringList result;
    for (int i = 0; i < box->count(); ++i)
        result << QStringLiteral("%1=%2").arg(box->itemText(i)).arg(box->itemData(i).toInt());
    return result;
}
} // namespace

// The dialog that picks project, task and notes for a booking.
class TestLinkTimeDialog : public QObject
{
    Q_OBJECT

private:
    LinkTimeDialog* dialog = nullptr;
    QComboBox* projects() const { return dialog->findChild<QComboBox*>(QStringLiteral("cbProjects")); }
    QComboBox* tasks() const { return dialog->findChild<QComboBox*>(QStringLiteral("cbTasks")); }
    QTextEdit* notesBox() const { return dialog->findChild<QTextEdit*>(QStringLiteral("textNotes")); }

private Q_SLOTS:
    void init() { dialog = new LinkTimeDialog; }
    void cleanup()
    {
        delete dialog;
        dialog = nullptr;
    }

    void startsEmpty()
    {
        QCOMPARE(dialog->projectId, 0);
        QCOMPARE(dialog->taskId, 0);
        QCOMPARE(dialog->time, 0);
        QVERIFY(dialog->notes.isEmpty());
        QCOMPARE(dialog->objectName(), QStringLiteral("LinkTimeDialog"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("labelTime"))->text(), QStringLiteral("00:00:00"));
    }

    void timeLabel_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0 s";
        QTest::newRow("seconds") << 59 << "59 s";
        QTest::newRow("minute") << 60 << "1 m 0 s";
        QTest::newRow("hour") << 3600 << "1 h 0 m 0 s";
        QTest::newRow("mixed") << 3725 << "1 h 2 m 5 s";
    }
    void timeLabel()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        dialog->time = seconds;
        dialog->putData();
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("labelTime"))->text(), text);
    }

    void projectsInDocumentOrder()
    {
        dialog->populateData(sample());
        QCOMPARE(rows(projects()), QStringList({"Beta=9", "Alpha=4"}));
        QCOMPARE(projects()->currentIndex(), 0);
        QCOMPARE(projects()->itemData(0).typeId(), QMetaType::Int);
        // Completed tasks are left out; headings carry 0 and a grey background.
        QCOMPARE(rows(tasks()), QStringList({"Build=0", "  Walls=901", "  Doors=903", "Paint=0", "  Walls=911"}));
        QCOMPARE(tasks()->itemData(0, Qt::BackgroundRole).value<QColor>(), QColor(221, 221, 221, 255));
        QVERIFY(!tasks()->itemData(1, Qt::BackgroundRole).isValid());
        QCOMPARE(tasks()->currentIndex(), 1);
    }

    void badDocument_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::newRow("error") << "<rsp status=\"error\"><projects><project id=\"1\" name=\"P\"/></projects></rsp>";
        QTest::newRow("capitals") << "<rsp status=\"OK\"><projects><project id=\"1\" name=\"P\"/></projects></rsp>";
        QTest::newRow("no status") << "<rsp><projects><project id=\"1\" name=\"P\"/></projects></rsp>";
        QTest::newRow("not xml") << "status=ok";
        QTest::newRow("empty") << "";
        QTest::newRow("cut short") << "<rsp status=\"ok\"><projects><project id=\"1\" name=\"P\">";
    }
    void badDocument()
    {
        QFETCH(QString, xml);
        MessageCapture capture;
        dialog->populateData(xml);
        QVERIFY(capture.contains(QStringLiteral("xml not good to load")));
        QCOMPARE(projects()->count(), 0);
        QCOMPARE(projects()->currentIndex(), -1);
        QCOMPARE(tasks()->count(), 0);
        dialog->projectId = 1;
        dialog->taskId = 1;
        dialog->putData();
        dialog->getData();
        QCOMPARE(dialog->projectId, 0);
        QCOMPARE(dialog->taskId, 0);
    }

    void onlyFirstProjectsContainer()
    {
        dialog->populateData(QStringLiteral("<rsp status=\"ok\"><projects><group><project id=\"2\" name=\"Deep\"/>"
                                            "</group></projects><projects><project id=\"3\" name=\"Other\"/>"
                                            "</projects></rsp>"));
        QCOMPARE(rows(projects()), QStringList({"Deep=2"}));
    }

    void rootNamedProjects()
    {
        dialog->populateData(QStringLiteral("<projects status=\"ok\"><project id=\"2\" name=\"P\"/></projects>"));
        QCOMPARE(projects()->count(), 0);
    }

    void taskBox_data()
    {
        QTest::addColumn<QString>("lists");
        QTest::addColumn<int>("current");
        const QString open = QStringLiteral("<task id=\"%1\" name=\"T%1\" complete=\"0\"/>");
        QTest::newRow("heading, two tasks")
            << QStringLiteral("<task_list id=\"1\" name=\"A\"><tasks>%1%2</tasks></task_list>")
                   .arg(open.arg(5), open.arg(6))
            << 1;
        QTest::newRow("two headings") << QStringLiteral(
            "<task_list id=\"1\" name=\"A\"/><task_list id=\"2\" name=\"B\"><tasks>%1%2</tasks>"
            "</task_list>")
                                             .arg(open.arg(5), open.arg(6))
                                      << 2;
        QTest::newRow("heading alone") << QStringLiteral("<task_list id=\"1\" name=\"A\"><tasks/></task_list>") << -1;
        // A list with one open task gets that task, so OK books at once.
        QTest::newRow("heading, one task")
            << QStringLiteral("<task_list id=\"1\" name=\"A\"><tasks>%1</tasks></task_list>").arg(open.arg(5)) << 1;
        QTest::newRow("no lists") << QString() << -1;
    }
    void taskBox()
    {
        QFETCH(QString, lists);
        QFETCH(int, current);
        dialog->populateData(
            document(QStringLiteral("<project id=\"1\" name=\"P\"><task_lists>%1</task_lists></project>").arg(lists)));
        QCOMPARE(tasks()->currentIndex(), current);
        dialog->getData();
        QCOMPARE(dialog->taskId, current < 0 ? 0 : tasks()->itemData(current).toInt());
    }

    void completeValues_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<bool>("listed");
        QTest::newRow("0") << "complete=\"0\"" << true;
        QTest::newRow("empty") << "complete=\"\"" << true;
        QTest::newRow("missing") << "" << true;
        QTest::newRow("padded 1") << "complete=\" 1\"" << true;
        QTest::newRow("other") << "complete=\"yes\"" << true;
        QTest::newRow("1") << "complete=\"1\"" << false;
    }
    void completeValues()
    {
        QFETCH(QString, attribute);
        QFETCH(bool, listed);
        dialog->populateData(document(QStringLiteral("<project id=\"1\" name=\"P\"><task_lists><task_list id=\"2\" "
                                                     "name=\"L\"><tasks><task id=\"3\" name=\"T\" %1/></tasks>"
                                                     "</task_list></task_lists></project>")
                                          .arg(attribute)));
        QCOMPARE(tasks()->count(), listed ? 2 : 1);
    }

    void headerSkipOnUserPick()
    {
        dialog->populateData(sample());
        // Stepping up from a list's first task onto its heading returns to that task.
        tasks()->setCurrentIndex(3);
        QCOMPARE(tasks()->currentIndex(), 4);
        tasks()->setCurrentIndex(0);
        QCOMPARE(tasks()->currentIndex(), 1);
        dialog->populateData(document(QStringLiteral(
            "<project id=\"1\" name=\"P\"><task_lists><task_list id=\"2\" name=\"A\"><tasks><task id=\"3\" name=\"T\"/>"
            "<task id=\"4\" name=\"U\"/></tasks></task_list><task_list id=\"5\" name=\"B\"/></task_lists></project>")));
        tasks()->setCurrentIndex(3);
        QCOMPARE(tasks()->currentIndex(), -1);
        dialog->getData();
        QCOMPARE(dialog->taskId, 0);
    }

    void namesDecoded()
    {
        const QString name = QStringLiteral("J\u00fcrgen \u00e9t\u00e9");
        dialog->populateData(document(QStringLiteral("<project id=\"1\" name=\"%1\"><task_lists><task_list id=\"2\" "
                                                     "name=\"%1\"><tasks><task id=\"3\" name=\"%1\"/></tasks>"
                                                     "</task_list></task_lists></project>")
                                          .arg(stored(name))));
        QCOMPARE(projects()->itemText(0), name);
        QCOMPARE(tasks()->itemText(0), name);
        QCOMPARE(tasks()->itemText(1), QStringLiteral("  ") + name);
    }

    // Names of about 280 characters: the boxes show them cut short, with the full
    // name as tooltip, and the dialog stays inside the screen.
    void longNamesFitTheScreen()
    {
        const QString project = QStringLiteral("Project ") + QString(272, QLatin1Char('p'));
        const QString task = QStringLiteral("Task ") + QString(275, QLatin1Char('t'));
        dialog->populateData(document(QStringLiteral("<project id=\"1\" name=\"%1\"><task_lists><task_list id=\"2\" "
                                                     "name=\"List\"><tasks><task id=\"3\" name=\"%2\" "
                                                     "complete=\"0\"/></tasks></task_list></task_lists></project>")
                                          .arg(project, task)));
        QCOMPARE(tasks()->currentData().toInt(), 3);
        for (QComboBox* box : {projects(), tasks()}) {
            QVERIFY(box->currentText().endsWith(QChar(0x2026)));
            QVERIFY(box->currentText().size() < 100);
        }
        QCOMPARE(projects()->itemData(0, Qt::ToolTipRole).toString(), project);
        QCOMPARE(tasks()->itemData(1, Qt::ToolTipRole).toString(), task);
        QCOMPARE(projects()->toolTip(), project);
        QCOMPARE(tasks()->toolTip(), task);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->frameGeometry().width() <= dialog->screen()->availableGeometry().width());
    }

    void presetFromDrop()
    {
        dialog->populateData(sample());
        dialog->projectId = 4;
        dialog->taskId = 401;
        dialog->putData();
        QCOMPARE(projects()->currentText(), QStringLiteral("Alpha"));
        QCOMPARE(rows(tasks()), QStringList({"Only=0", "  Single=401"}));
        QCOMPARE(tasks()->currentIndex(), 1);
        dialog->getData();
        QCOMPARE(dialog->projectId, 4);
        QCOMPARE(dialog->taskId, 401);
    }

    void presetNotFound_data()
    {
        QTest::addColumn<int>("projectId");
        QTest::addColumn<int>("taskId");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("currentTask");
        QTest::newRow("from the unlinked tree") << 0 << 0 << "could not find project id" << 1;
        QTest::newRow("task no longer open") << 9 << 902 << "could not find task id" << 1;
    }
    void presetNotFound()
    {
        QFETCH(int, projectId);
        QFETCH(int, taskId);
        QFETCH(QString, message);
        QFETCH(int, currentTask);
        dialog->populateData(sample());
        dialog->projectId = projectId;
        dialog->taskId = taskId;
        MessageCapture capture;
        dialog->putData();
        QVERIFY(capture.contains(message));
        QCOMPARE(projects()->currentText(), QStringLiteral("Beta"));
        QCOMPARE(tasks()->currentIndex(), currentTask);
    }

    void pickingAProjectRefillsTasks()
    {
        dialog->populateData(sample());
        tasks()->setCurrentIndex(2);
        MessageCapture capture;
        projects()->setCurrentIndex(1);
        QCOMPARE(rows(tasks()).size(), 5); // a change from code does not refill
        Q_EMIT projects()->activated(1);
        QVERIFY(capture.contains(QStringLiteral("on cb projects activated")));
        QCOMPARE(rows(tasks()), QStringList({"Only=0", "  Single=401"}));
        QCOMPARE(tasks()->currentIndex(), 1);
    }

    void notesArePlainText()
    {
        const QString notes = QStringLiteral("(1 m 0 s) <b>Report</b> &amp; co\n(5 s) a\u00a0b <img src=\"x\">");
        dialog->notes = notes;
        dialog->putData();
        QVERIFY(notesBox()->toPlainText().startsWith(QStringLiteral("(1 m 0 s) <b>Report</b>")));
        dialog->getData();
        QCOMPARE(dialog->notes, notes);
    }

    void cancelKeepsFields()
    {
        dialog->populateData(sample());
        dialog->notes = QStringLiteral("n");
        dialog->putData();
        ModalAnswerer answer([](QWidget* w) {
            auto* box = w->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            box->button(QDialogButtonBox::Cancel)->click();
        });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QVERIFY(answer.answered());
        QCOMPARE(dialog->taskId, 0);
        QCOMPARE(dialog->notes, QStringLiteral("n"));
    }

    void okAccepts()
    {
        dialog->populateData(sample());
        dialog->putData();
        ModalAnswerer answer([](QWidget* w) {
            w->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(dialog->exec(), int(QDialog::Accepted));
        dialog->getData();
        QCOMPARE(dialog->projectId, 9);
        QCOMPARE(dialog->taskId, 901);
    }
};

QTEST_MAIN(TestLinkTimeDialog)
#include "TestLinkTimeDialog.moc"
