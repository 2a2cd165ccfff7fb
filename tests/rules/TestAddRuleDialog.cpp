#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

#include "BoxAnswer.h"
#include "RulesDatabase.h"
#include "rules/AddRuleDialog.h"

namespace {
// A projects document as the service sends it: UTF-8 bytes, one character each.
QString projectsDocument(const QString& body, const QString& status = QStringLiteral("ok"))
{
    return QString::fromLatin1((QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><response status=\"") + status
        + QStringLiteral("\"><projects>") + body + QStringLiteral("</projects></response>"))
                                   .toUtf8());
}

const QString twoProjects = QStringLiteral(
    "<project id=\"4\" name=\"Büro\"><client id=\"1\" name=\"C\"/><task_lists>"
    "<task_list id=\"40\" name=\"Done list\"><tasks><task id=\"401\" name=\"old\" complete=\"1\"/></tasks></task_list>"
    "<task_list id=\"41\" name=\"Open list\"><tasks><task id=\"411\" name=\"Bookkeeping\" complete=\"0\"/>"
    "<task id=\"412\" name=\"Filing\" complete=\" 1\"/></tasks></task_list>"
    "</task_lists></project>"
    "<project id=\"7\" name=\"Web\"><task_lists><task_list id=\"70\" name=\"Build\"><tasks>"
    "<task id=\"701\" name=\"Pages\"/><task id=\"702\" name=\"Shop\" complete=\"yes\"/></tasks></task_list>"
    "<task_list id=\"71\" name=\"Empty\"/></task_lists></project>");

QStringList texts(const QComboBox* combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i) {
        result << combo->itemText(i);
    }
    return result;
}

QStringList texts(const QListWidget* list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i) {
        result << list->item(i)->text();
    }
    return result;
}
} // namespace

// The rule editor: its defaults, the applications it offers, the project and
// task choosers, and the fields it hands back.
class TestAddRuleDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RulesDatabase> db;
    QTemporaryDir files;
    QMap<QString, int> appIds;

    int app(const QString& name, bool onDisk = true)
    {
        const QString path = files.filePath(name + QStringLiteral(".app"));
        if (onDisk) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
        }
        const int id = db->addApp(path, name);
        appIds.insert(name, id);
        return id;
    }
    template<typename T> static T* child(QWidget* dialog, const char* name)
    {
        return dialog->findChild<T*>(QLatin1String(name));
    }

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<RulesDatabase>();
        QVERIFY(db->isOpen());
        appIds.clear();
    }
    void cleanup() { db.reset(); }

    void defaults()
    {
        AddRuleDialog dialog(nullptr, QString());
        QCOMPARE(dialog.title_rule, QStringLiteral("or"));
        QCOMPARE(dialog.date_rule, QStringLiteral("always"));
        QCOMPARE(dialog.date_from, QDate::currentDate());
        QCOMPARE(dialog.date_to, QDate::currentDate());
        QVERIFY(dialog.apps.isEmpty());
        QVERIFY(!dialog.editMode);
        QCOMPARE(dialog.objectName(), QStringLiteral("AddRuleDialog"));
        QCOMPARE(dialog.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
        auto* rules = child<QComboBox>(&dialog, "cbTitleRule");
        QCOMPARE(
            texts(rules), QStringList({"match all words", "match any word", "match exact phrase", "match regexp"}));
        QStringList values;
        for (int i = 0; i < rules->count(); ++i) {
            values << rules->itemData(i).toString();
        }
        QCOMPARE(values, QStringList({"and", "or", "exact", "regexp"}));
        QCOMPARE(child<QDateEdit>(&dialog, "dateTo")->calendarWidget()->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(child<QLineEdit>(&dialog, "editName")->font().weight(), QFont::Normal);
    }

    void offersApplicationsOnDisk()
    {
        app(QStringLiteral("Zebra"));
        app(QStringLiteral("Gone"), false);
        db->addApp(QStringLiteral("korvi://idle"), QStringLiteral("Away Time"));
        const int beta = app(QStringLiteral("beta"));
        AddRuleDialog dialog(nullptr, QString());
        auto* all = child<QListWidget>(&dialog, "listAppsAll");
        // The database lists by bytes: upper case first.
        QCOMPARE(texts(all), QStringList({"Zebra", "beta"}));
        QCOMPARE(all->item(1)->data(Qt::UserRole).typeId(), QMetaType::Int);
        QCOMPARE(all->item(1)->data(Qt::UserRole).toInt(), beta);
        QCOMPARE(all->item(1)->toolTip(), files.filePath(QStringLiteral("beta.app")));
        QVERIFY(!all->item(1)->icon().isNull());
    }

    void movesSortByLocale()
    {
        for (const char* name : {"Zebra", "apple", "beta", "Éclair"}) {
            app(QString::fromUtf8(name));
        }
        AddRuleDialog dialog(nullptr, QString());
        auto* all = child<QListWidget>(&dialog, "listAppsAll");
        auto* selected = child<QListWidget>(&dialog, "listAppsSelected");
        for (int i = 0; i < all->count(); ++i) {
            all->item(i)->setSelected(true);
        }
        QMetaObject::invokeMethod(&dialog, "on_btnMoveToSelected_clicked");
        QVERIFY(all->count() == 0);
        QCOMPARE(texts(selected), QStringList({"apple", "beta", QStringLiteral("Éclair"), "Zebra"}));
        selected->item(3)->setSelected(true);
        selected->item(0)->setSelected(true);
        QMetaObject::invokeMethod(&dialog, "on_btnRemoveFromSelected_clicked");
        QCOMPARE(texts(all), QStringList({"apple", "Zebra"}));
        QCOMPARE(texts(selected), QStringList({"beta", QStringLiteral("Éclair")}));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("dateRule");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("after") << "after" << QDate(2012, 3, 5) << QDate(2011, 1, 1);
        QTest::newRow("before") << "before" << QDate(2011, 1, 1) << QDate(2012, 3, 9);
        QTest::newRow("between, reversed") << "between" << QDate(2012, 3, 9) << QDate(2012, 3, 5);
        QTest::newRow("always") << "always" << QDate(2010, 1, 1) << QDate(2010, 2, 1);
    }

    void roundTrip()
    {
        QFETCH(QString, dateRule);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const int mail = app(QStringLiteral("Mail"));
        const int preview = app(QStringLiteral("Preview"));
        app(QStringLiteral("Other"));
        AddRuleDialog dialog(nullptr, projectsDocument(twoProjects));
        dialog.editMode = true;
        dialog.name = QStringLiteral("Invoices");
        dialog.title = QStringLiteral("invoice \"March 2012\"");
        dialog.title_rule = QStringLiteral("regexp");
        dialog.date_rule = dateRule;
        dialog.date_from = from;
        dialog.date_to = to;
        dialog.project_id = 7;
        dialog.task_id = 701;
        dialog.apps = {preview, mail, preview, 999};
        dialog.putData();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Update Rule"));
        QVERIFY(!child<QLineEdit>(&dialog, "editName")->hasSelectedText());
        dialog.getData();
        QCOMPARE(dialog.name, QStringLiteral("Invoices"));
        QCOMPARE(dialog.title, QStringLiteral("invoice \"March 2012\""));
        QCOMPARE(dialog.title_rule, QStringLiteral("regexp"));
        QCOMPARE(dialog.date_rule, dateRule);
        QCOMPARE(dialog.date_from, from);
        QCOMPARE(dialog.date_to, to);
        QCOMPARE(dialog.project_id, 7);
        QCOMPARE(dialog.task_id, 701);
        QCOMPARE(dialog.apps, QList<int>({mail, preview}));
    }

    void newRuleSelectsName()
    {
        AddRuleDialog dialog(nullptr, QString());
        dialog.name = QStringLiteral("Rule #3");
        dialog.putData();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Rule"));
        QCOMPARE(child<QLineEdit>(&dialog, "editName")->selectedText(), QStringLiteral("Rule #3"));
    }

    void datesTheOptionDoesNotUseStay()
    {
        AddRuleDialog dialog(nullptr, QString());
        dialog.date_rule = QStringLiteral("after");
        dialog.date_from = QDate(2012, 3, 5);
        dialog.date_to = QDate(2012, 3, 9);
        dialog.putData();
        QCOMPARE(child<QDateEdit>(&dialog, "dateTo")->date(), QDate::currentDate());
        child<QRadioButton>(&dialog, "radioUntilDate")->setChecked(true);
        child<QDateEdit>(&dialog, "dateTo")->setDate(QDate(2013, 1, 1));
        dialog.getData();
        QCOMPARE(dialog.date_rule, QStringLiteral("before"));
        QCOMPARE(dialog.date_from, QDate(2012, 3, 5));
        QCOMPARE(dialog.date_to, QDate(2013, 1, 1));
    }

    void unknownModesLeaveFields()
    {
        AddRuleDialog dialog(nullptr, QString());
        dialog.title_rule = QStringLiteral("AND");
        dialog.date_rule = QStringLiteral("sometimes");
        dialog.putData();
        QCOMPARE(child<QComboBox>(&dialog, "cbTitleRule")->currentIndex(), -1);
        dialog.getData();
        QCOMPARE(dialog.title_rule, QString());
        QCOMPARE(dialog.date_rule, QStringLiteral("sometimes"));
    }

    void refusesRuleWithoutApplications()
    {
        app(QStringLiteral("Mail"));
        AddRuleDialog dialog(nullptr, QString());
        dialog.putData();
        QString seen;
        // The editor stays open; with an application OK closes it.
        QCOMPARE(TestSupport::execRefusedOnce(dialog, &seen,
                     [&dialog] {
                         dialog.findChild<QListWidget*>(QStringLiteral("listAppsAll"))->item(0)->setSelected(true);
                         QMetaObject::invokeMethod(&dialog, "on_btnMoveToSelected_clicked");
                     }),
            int(QDialog::Accepted));
        QCOMPARE(seen, QStringLiteral("Validation Error/Select at least one application."));
    }

    void okRefusesAnInvalidPattern_data()
    {
        QTest::addColumn<QString>("titleRule");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unclosed group") << "regexp"
                                        << "Ticket (["
                                        << QStringLiteral("Validation Error/The regular expression is not valid: %1 "
                                                          "(at character %2).")
                                               .arg(QRegularExpression("Ticket ([").errorString())
                                               .arg(QRegularExpression("Ticket ([").patternErrorOffset() + 1);
        QTest::newRow("valid pattern") << "regexp"
                                       << "Ticket \\d+" << QString();
        QTest::newRow("empty pattern") << "regexp"
                                       << "" << QString();
        QTest::newRow("words are no pattern") << "and"
                                              << "Ticket ([" << QString();
    }

    // A refused pattern leaves the editor open with the title field in focus; set right, OK closes it.
    void okRefusesAnInvalidPattern()
    {
        QFETCH(QString, titleRule);
        QFETCH(QString, pattern);
        QFETCH(QString, refusal);
        app(QStringLiteral("Mail"));
        AddRuleDialog dialog(nullptr, QString());
        dialog.apps = {appIds.value(QStringLiteral("Mail"))};
        dialog.title = pattern;
        dialog.title_rule = titleRule;
        dialog.putData();
        QString seen;
        auto* title = child<QLineEdit>(&dialog, "editTitle");
        QCOMPARE(TestSupport::execRefusedOnce(dialog, &seen,
                     [&dialog, title] {
                         QCOMPARE(dialog.focusWidget(), title);
                         title->setText(QStringLiteral("Ticket \\(\\["));
                     }),
            int(QDialog::Accepted));
        QCOMPARE(seen, refusal);
        dialog.getData();
        QVERIFY(dialog.title_rule != QLatin1String("regexp") || QRegularExpression(dialog.title).isValid());
    }

    void cancelNeedsNoApplication()
    {
        AddRuleDialog dialog(nullptr, QString());
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }

    void choosers_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("projects");
        QTest::addColumn<QStringList>("tasks");
        QTest::addColumn<int>("taskId");

        QTest::newRow("status error") << projectsDocument(twoProjects, QStringLiteral("error")) << QStringList()
                                      << QStringList() << 0;
        QTest::newRow("empty text") << QString() << QStringList() << QStringList() << 0;
        QTest::newRow("not xml") << QStringLiteral("<<nope") << QStringList() << QStringList() << 0;
        QTest::newRow("no project") << projectsDocument(QString()) << QStringList() << QStringList() << 0;
        QTest::newRow("first list done") << projectsDocument(twoProjects)
                                         << QStringList({QStringLiteral("Büro"), "Web"})
                                         << QStringList({"Done list", "Open list", "  Bookkeeping", "  Filing"}) << 411;
        QTest::newRow("no open task") << projectsDocument(QStringLiteral(
            "<project id=\"5\" name=\"P\"><task_lists><task_list name=\"A\"><tasks><task id=\"1\" complete=\"1\"/>"
            "</tasks></task_list><task_list name=\"B\"/></task_lists></project>"))
                                      << QStringList({"P"}) << QStringList({"A", "B"}) << 0;
        QTest::newRow("same id twice") << projectsDocument(QStringLiteral(
            "<project id=\"5\" name=\"One\"><task_lists><task_list name=\"A\"><tasks><task id=\"9\" name=\"t\"/>"
            "</tasks></task_list></task_lists></project><project id=\"5\" name=\"Two\"/>"))
                                       << QStringList({"One", "Two"}) << QStringList({"A", "  t"}) << 9;
    }

    void choosers()
    {
        QFETCH(QString, document);
        QFETCH(QStringList, projects);
        QFETCH(QStringList, tasks);
        QFETCH(int, taskId);
        AddRuleDialog dialog(nullptr, document);
        auto* projectCombo = child<QComboBox>(&dialog, "cbProjects");
        auto* taskCombo = child<QComboBox>(&dialog, "cbTasks");
        QCOMPARE(texts(projectCombo), projects);
        QCOMPARE(texts(taskCombo), tasks);
        for (int i = 0; i < taskCombo->count(); ++i) {
            const bool header = !taskCombo->itemText(i).startsWith(QLatin1String("  "));
            QCOMPARE(taskCombo->itemData(i, Qt::BackgroundRole).isValid(), header);
            if (header) {
                QCOMPARE(taskCombo->itemData(i, Qt::BackgroundRole).value<QColor>(), QColor(221, 221, 221));
                QCOMPARE(taskCombo->itemData(i).toInt(), 0);
            }
        }
        dialog.getData();
        QCOMPARE(dialog.task_id, taskId);
    }

    void choosingRows()
    {
        AddRuleDialog dialog(nullptr, projectsDocument(twoProjects));
        auto* projectCombo = child<QComboBox>(&dialog, "cbProjects");
        auto* taskCombo = child<QComboBox>(&dialog, "cbTasks");
        projectCombo->setCurrentIndex(1);
        QMetaObject::invokeMethod(&dialog, "on_cbProjects_activated", Q_ARG(int, 1));
        QCOMPARE(texts(taskCombo), QStringList({"Build", "  Pages", "  Shop", "Empty"}));
        QCOMPARE(taskCombo->currentText(), QStringLiteral("  Pages"));
        // A header passes the choice on; the last one, without tasks, leaves none.
        taskCombo->setCurrentIndex(0);
        QCOMPARE(taskCombo->currentIndex(), 1);
        taskCombo->setCurrentIndex(3);
        QCOMPARE(taskCombo->currentIndex(), -1);
        dialog.getData();
        QCOMPARE(dialog.project_id, 7);
        QCOMPARE(dialog.task_id, 0);
    }

    void taskZeroShowsFirstTask()
    {
        AddRuleDialog dialog(nullptr, projectsDocument(twoProjects));
        dialog.project_id = 7;
        dialog.task_id = 0;
        dialog.putData();
        QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("cbTasks"))->currentText(), QStringLiteral("  Pages"));
        dialog.getData();
        QCOMPARE(dialog.task_id, 701);
    }

    // Editing keeps a target that the choosers cannot show, until the user picks another.
    void editKeepsStoredTarget_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("project");
        QTest::addColumn<int>("task");
        QTest::newRow("projects not loaded") << QString() << 4 << 411;
        QTest::newRow("task completed") << projectsDocument(twoProjects) << 4 << 401;
        QTest::newRow("project gone") << projectsDocument(twoProjects) << 12 << 120;
        QTest::newRow("no task stored") << projectsDocument(twoProjects) << 7 << 0;
    }

    void editKeepsStoredTarget()
    {
        QFETCH(QString, document);
        QFETCH(int, project);
        QFETCH(int, task);
        AddRuleDialog dialog(nullptr, document);
        dialog.editMode = true;
        dialog.project_id = project;
        dialog.task_id = task;
        dialog.putData();
        dialog.getData();
        QCOMPARE(dialog.project_id, project);
        QCOMPARE(dialog.task_id, task);
    }

    void editTakesTheUsersChoice()
    {
        AddRuleDialog dialog(nullptr, projectsDocument(twoProjects));
        dialog.editMode = true;
        dialog.project_id = 12;
        dialog.task_id = 120;
        dialog.putData();
        auto* projectCombo = dialog.findChild<QComboBox*>(QStringLiteral("cbProjects"));
        projectCombo->setCurrentIndex(1);
        QMetaObject::invokeMethod(&dialog, "on_cbProjects_activated", Q_ARG(int, 1));
        dialog.getData();
        QCOMPARE(dialog.project_id, 7);
        QCOMPARE(dialog.task_id, 701);
    }
};

int main(int argc, char** argv)
{
    // Sorting of names follows the locale; these tests read them in one.
    qputenv("LC_ALL", "en_US.UTF-8");
    QApplication app(argc, argv);
    TestAddRuleDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestAddRuleDialog.moc"
