#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "MessageCapture.h"
#include "ProjectsXml.h"
#include "service/AddTaskDialog.h"
#include "service/AddTaskListDialog.h"
#include "service/LoginDialog.h"

namespace {

QStringList boxRows(const QComboBox* box)
{
    QStringList rows;
    for (int i = 0; i < box->count(); ++i) {
        rows << box->itemText(i) + QLatin1Char('=') + QString::number(box->itemData(i).toInt());
    }
    return rows;
}

template<typename T> T* part(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QLatin1String(name));
    if (!widget) {
        qWarning("no %s", name);
    }
    return widget;
}

// Runs the dialog, lets `act` work on it while it is open, and returns exec()'s result.
template<typename Dialog> int runWith(Dialog& dialog, const std::function<void()>& act)
{
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(dialog.isVisible());
        act();
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
    return dialog.exec();
}

void pressOk(QDialog& dialog)
{
    part<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

} // namespace

class TestTaskDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addTaskForm();
    void addTaskPresets();
    void addTaskUnknownPresets();
    void addTaskProjectChoice();
    void addTaskBadDocument_data();
    void addTaskBadDocument();
    void addTaskNameCheck();
    void addTaskRoundTrip();
    void addTaskListForm();
    void addTaskListPresetsAndNameCheck();
    void addTaskListBadDocument();
    void loginForm();
    void loginErrorLine_data();
    void loginErrorLine();
    void loginRoundTrip();
};

void TestTaskDialogs::addTaskForm()
{
    AddTaskDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("AddTaskDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Task"));
    QCOMPARE(dialog.size(), QSize(432, 295));
    QCOMPARE(part<QLabel>(&dialog, "label")->text(), QStringLiteral("Project"));
    QCOMPARE(part<QLabel>(&dialog, "label_2")->text(), QStringLiteral("Task List"));
    QCOMPARE(part<QLabel>(&dialog, "label_3")->text(), QStringLiteral("Task Name"));
    QCOMPARE(part<QLabel>(&dialog, "label_4")->text(), QStringLiteral("Task Description"));
    QCOMPARE(part<QCheckBox>(&dialog, "checkBillable")->text(), QStringLiteral("Billable"));
    QCOMPARE(part<QComboBox>(&dialog, "cbProjects")->font().pointSize(), 12);
    QCOMPARE(part<QComboBox>(&dialog, "cbTaskLists")->font().pointSize(), 12);
    QCOMPARE(part<QLineEdit>(&dialog, "editTaskName")->font().pointSize(), 12);
    QVERIFY(part<QTextEdit>(&dialog, "textTaskDescription"));
}

void TestTaskDialogs::addTaskPresets()
{
    AddTaskDialog dialog;
    dialog.populateData(TestSupport::projectsDocument());
    auto* projects = part<QComboBox>(&dialog, "cbProjects");
    auto* lists = part<QComboBox>(&dialog, "cbTaskLists");
    QCOMPARE(boxRows(projects), QStringList({"Website=42", "Intern=43", "Shop=44", "Empty=45", "Done=46"}));
    QCOMPARE(projects->itemData(0).typeId(), QMetaType::Int);
    QCOMPARE(boxRows(lists), QStringList({"Design=100", "Büro=101"}));

    dialog.projectId = 46;
    dialog.taskListId = 105;
    dialog.billable = true;
    dialog.putData();
    QCOMPARE(projects->currentText(), QStringLiteral("Done"));
    QCOMPARE(boxRows(lists), QStringList({"Closed=104", "Void=105"}));
    QCOMPARE(lists->currentText(), QStringLiteral("Void"));
    QVERIFY(part<QCheckBox>(&dialog, "checkBillable")->isChecked());
}

void TestTaskDialogs::addTaskUnknownPresets()
{
    AddTaskDialog dialog;
    dialog.populateData(TestSupport::projectsDocument());
    dialog.projectId = 99;
    dialog.taskListId = 101;
    MessageCapture log;
    dialog.putData();
    QVERIFY(log.contains("putData error: could not find project id:"));
    QVERIFY(!log.contains("could not find tasklist id"));
    QCOMPARE(part<QComboBox>(&dialog, "cbProjects")->currentText(), QStringLiteral("Website"));
    QCOMPARE(part<QComboBox>(&dialog, "cbTaskLists")->currentText(), QStringLiteral("Büro"));
}

void TestTaskDialogs::addTaskProjectChoice()
{
    AddTaskDialog dialog;
    dialog.populateData(TestSupport::projectsDocument());
    dialog.projectId = 42;
    dialog.taskListId = 101;
    dialog.putData();
    auto* projects = part<QComboBox>(&dialog, "cbProjects");
    auto* lists = part<QComboBox>(&dialog, "cbTaskLists");
    QCOMPARE(lists->currentText(), QStringLiteral("Büro"));
    // Choosing the project that is current refills the lists all the same.
    Q_EMIT projects->activated(0);
    QCOMPARE(lists->currentText(), QStringLiteral("Design"));
    Q_EMIT projects->activated(1);
    QCOMPARE(boxRows(lists), QStringList({"Admin=102"}));
    Q_EMIT projects->activated(3);
    QCOMPARE(lists->count(), 0);
    QCOMPARE(lists->currentIndex(), -1);
}

void TestTaskDialogs::addTaskBadDocument_data()
{
    QTest::addColumn<QString>("xml");
    QTest::newRow("error") << R"(<rsp status="error"/>)";
    QTest::newRow("capitals") << R"(<rsp status="OK"><projects><project id="1" name="A"/></projects></rsp>)";
    QTest::newRow("not XML") << "nonsense";
    QTest::newRow("empty") << "";
}

void TestTaskDialogs::addTaskBadDocument()
{
    QFETCH(QString, xml);
    AddTaskDialog dialog;
    MessageCapture log;
    dialog.populateData(xml);
    QVERIFY(log.contains("xml not good to load"));
    QCOMPARE(part<QComboBox>(&dialog, "cbProjects")->count(), 0);
    QCOMPARE(part<QComboBox>(&dialog, "cbTaskLists")->count(), 0);
    dialog.projectId = 1;
    dialog.taskListId = 1;
    dialog.putData();
    dialog.getData();
    QCOMPARE(dialog.projectId, 0);
    QCOMPARE(dialog.taskListId, 0);
}

void TestTaskDialogs::addTaskNameCheck()
{
    AddTaskDialog dialog;
    dialog.populateData(TestSupport::projectsDocument());
    auto* name = part<QLineEdit>(&dialog, "editTaskName");
    const int result = runWith(dialog, [&] {
        QCOMPARE(name->text(), QStringLiteral("Task Name"));
        QCOMPARE(name->selectedText(), QStringLiteral("Task Name"));
        name->setText(QStringLiteral("   "));
        pressOk(dialog);
        QVERIFY(dialog.isVisible());
        QCOMPARE(name->styleSheet(), QStringLiteral("background-color: #F5BACE;"));
        name->setText(QStringLiteral("  "));
        QCOMPARE(name->styleSheet(), QStringLiteral("background-color: #F5BACE;"));
        name->setText(QStringLiteral("  x  "));
        QCOMPARE(name->styleSheet(), QStringLiteral("background-color:;"));
        pressOk(dialog);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    dialog.getData();
    QCOMPARE(dialog.name, QStringLiteral("  x  "));
}

void TestTaskDialogs::addTaskRoundTrip()
{
    AddTaskDialog dialog;
    dialog.populateData(TestSupport::projectsDocument());
    dialog.projectId = 43;
    dialog.taskListId = 102;
    dialog.billable = true;
    dialog.putData();
    const int result = runWith(dialog, [&] {
        part<QTextEdit>(&dialog, "textTaskDescription")->setPlainText(QStringLiteral("line 1\nline 2"));
        part<QCheckBox>(&dialog, "checkBillable")->setChecked(false);
        pressOk(dialog);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    dialog.getData();
    QCOMPARE(dialog.name, QStringLiteral("Task Name"));
    QCOMPARE(dialog.description, QStringLiteral("line 1\nline 2"));
    QCOMPARE(dialog.billable, false);
    QCOMPARE(dialog.projectId, 43);
    QCOMPARE(dialog.taskListId, 102);
}

void TestTaskDialogs::addTaskListForm()
{
    AddTaskListDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("AddTaskListDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Task List"));
    QCOMPARE(dialog.size(), QSize(400, 141));
    QCOMPARE(dialog.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(part<QLabel>(&dialog, "label")->text(), QStringLiteral("Project"));
    QCOMPARE(part<QLabel>(&dialog, "label_2")->text(), QStringLiteral("Task List Name"));
    QCOMPARE(part<QLineEdit>(&dialog, "editTaskListName")->font().pointSize(), 12);
    QCOMPARE(part<QComboBox>(&dialog, "cbProjects")->font().pointSize(), 12);
    QCOMPARE(
        part<QLineEdit>(&dialog, "editTaskListName")->nextInFocusChain(), part<QDialogButtonBox>(&dialog, "buttonBox"));
}

void TestTaskDialogs::addTaskListPresetsAndNameCheck()
{
    AddTaskListDialog dialog;
    dialog.populateData(TestSupport::projectsDocument());
    auto* projects = part<QComboBox>(&dialog, "cbProjects");
    QCOMPARE(boxRows(projects), QStringList({"Website=42", "Intern=43", "Shop=44", "Empty=45", "Done=46"}));
    dialog.projectId = 44;
    dialog.putData();
    QCOMPARE(projects->currentText(), QStringLiteral("Shop"));

    auto* name = part<QLineEdit>(&dialog, "editTaskListName");
    const int result = runWith(dialog, [&] {
        QCOMPARE(name->selectedText(), QStringLiteral("Task List Name"));
        QCOMPARE(dialog.focusWidget(), name);
        name->clear();
        pressOk(dialog);
        QVERIFY(dialog.isVisible());
        QCOMPARE(name->styleSheet(), QStringLiteral("background-color: #F5BACE;"));
        name->setText(QStringLiteral(" Ö "));
        projects->setCurrentIndex(1);
        pressOk(dialog);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    dialog.getData();
    QCOMPARE(dialog.name, QStringLiteral(" Ö "));
    QCOMPARE(dialog.projectId, 43);
}

void TestTaskDialogs::addTaskListBadDocument()
{
    AddTaskListDialog dialog;
    MessageCapture log;
    dialog.populateData(QStringLiteral("<rsp status=\"error\"/>"));
    QVERIFY(log.contains("xml not good to load"));
    dialog.projectId = 42;
    dialog.putData();
    QVERIFY(log.contains("putdata error: could not find project id:"));
    dialog.getData();
    QCOMPARE(dialog.projectId, 0);
}

void TestTaskDialogs::loginForm()
{
    LoginDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("LoginDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Login"));
    QCOMPARE(dialog.size(), QSize(379, 307));
    QCOMPARE(part<QLabel>(&dialog, "label")->text(), QStringLiteral("Username"));
    QCOMPARE(part<QLabel>(&dialog, "label_2")->text(), QStringLiteral("Password"));
    QVERIFY(part<QLabel>(&dialog, "label_3")->text().startsWith("This application does not support 3rd party"));
    QVERIFY(part<QLabel>(&dialog, "label_3")->wordWrap());
    QCOMPARE(part<QCheckBox>(&dialog, "checkRemember")->text(), QStringLiteral("Remember my password"));
    QCOMPARE(part<QLineEdit>(&dialog, "editPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(part<QLabel>(&dialog, "labelError")->palette().color(QPalette::Active, QPalette::WindowText),
        QColor(255, 0, 0));
    dialog.putData();
    QVERIFY(part<QLabel>(&dialog, "labelError")->isHidden());
    QVERIFY(!part<QCheckBox>(&dialog, "checkRemember")->isChecked());
}

void TestTaskDialogs::loginErrorLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shown");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << " " << true;
    QTest::newRow("markup stays text") << "<b>Invalid</b> e-mail" << true;
}

void TestTaskDialogs::loginErrorLine()
{
    QFETCH(QString, message);
    QFETCH(bool, shown);
    LoginDialog dialog;
    dialog.errorMessage = message;
    dialog.putData();
    auto* label = part<QLabel>(&dialog, "labelError");
    QCOMPARE(!label->isHidden(), shown);
    QCOMPARE(label->text(), message);
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestTaskDialogs::loginRoundTrip()
{
    LoginDialog dialog;
    dialog.username = QStringLiteral("me@example.org");
    dialog.password = QStringLiteral("secret");
    dialog.putData();
    const int result = runWith(dialog, [&] {
        part<QLineEdit>(&dialog, "editUsername")->setText(QStringLiteral(" you@example.org "));
        part<QLineEdit>(&dialog, "editPassword")->clear();
        part<QCheckBox>(&dialog, "checkRemember")->setChecked(true);
        pressOk(dialog);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    dialog.getData();
    QCOMPARE(dialog.username, QStringLiteral(" you@example.org "));
    QCOMPARE(dialog.password, QString());
    QVERIFY(dialog.remember);

    LoginDialog cancelled;
    cancelled.username = QStringLiteral("kept");
    cancelled.putData();
    QCOMPARE(runWith(cancelled, [] {}), int(QDialog::Rejected));
    QCOMPARE(cancelled.username, QStringLiteral("kept"));
}

QTEST_MAIN(TestTaskDialogs)
#include "TestTaskDialogs.moc"
