#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "BoxRecorder.h"
#include "ModalAnswerer.h"
#include "RecordingRig.h"
#include "mainwindow/MainWindow.h"
#include "rules/AddRuleDialog.h"
#include "rules/RulesDialog.h"

// The main window's rule commands: the menu, the rules list it runs, and the
// editor it fills for a new or a stored rule.
class TestMainWindowRules : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingRig> rig;
    QTemporaryDir files;

    MainWindow* window() { return rig->window.get(); }
    void trigger(const char* action) { window()->findChild<QAction*>(QLatin1String(action))->trigger(); }
    int app(const QString& name)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QSqlQuery query;
        query.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
        query.bindValue(QStringLiteral(":path"), path);
        query.bindValue(QStringLiteral(":name"), name);
        return query.exec() ? query.lastInsertId().toInt() : 0;
    }
    static int count(const QString& statement)
    {
        QSqlQuery query(statement);
        return query.next() ? query.value(0).toInt() : -1;
    }
    template<typename T> static T* child(QWidget* dialog, const char* name)
    {
        return dialog->findChild<T*>(QLatin1String(name));
    }
    // Picks the first offered application and presses OK.
    static void acceptWithFirstApp(QWidget* editor)
    {
        auto* all = child<QListWidget>(editor, "listAppsAll");
        if (all->count() > 0) {
            all->item(0)->setSelected(true);
            QMetaObject::invokeMethod(editor, "on_btnMoveToSelected_clicked");
        }
        qobject_cast<QDialog*>(editor)->accept();
    }
    static int currentRuleOf(QWidget* list)
    {
        QListWidgetItem* item = child<QListWidget>(list, "rules")->currentItem();
        return item ? item->data(Qt::UserRole).toInt() : 0;
    }

private Q_SLOTS:
    void init()
    {
        rig = std::make_unique<RecordingRig>();
        QVERIFY(rig->isValid());
        rig->openWindow();
        QVERIFY(window());
        QApplication::processEvents();
    }
    void cleanup() { rig.reset(); }

    void viewRulesOpensTheList()
    {
        QVERIFY(MainWindow::addDbRule(QStringLiteral("A"), {1}, QStringLiteral("and"), QString(),
            QStringLiteral("always"), QDate(), QDate(), 0, 0));
        QString seen;
        ModalAnswerer answer([&seen](QWidget* modal) {
            auto* list = qobject_cast<RulesDialog*>(modal);
            QVERIFY(list);
            seen = list->windowTitle() + QLatin1Char(':') + QString::number(currentRuleOf(list));
            list->reject();
        });
        trigger("actionView_Rules");
        QCOMPARE(seen, QStringLiteral("Rules:1"));
    }

    void newRuleFromTheMenu()
    {
        const int mail = app(QStringLiteral("Mail"));
        MainWindow::addDbRule(QStringLiteral("old"), {mail}, QStringLiteral("and"), QString(), QStringLiteral("always"),
            QDate(), QDate(), 0, 0);
        const QDate day = window()->findChild<QCalendarWidget*>(QStringLiteral("calendar"))->selectedDate();
        QString name;
        QString titleRule;
        bool fromChecked = false;
        ModalAnswerer answer([&](QWidget* modal) {
            QVERIFY(qobject_cast<AddRuleDialog*>(modal));
            name = child<QLineEdit>(modal, "editName")->text();
            titleRule = child<QComboBox>(modal, "cbTitleRule")->currentData().toString();
            fromChecked = child<QRadioButton>(modal, "radioFromDate")->isChecked();
            acceptWithFirstApp(modal);
        });
        trigger("action_Add_Rule");
        QVERIFY(answer.answered());
        QCOMPARE(name, QStringLiteral("Rule #2"));
        QCOMPARE(titleRule, QStringLiteral("and"));
        QVERIFY(fromChecked);
        const QMap<QString, QVariant> rule = MainWindow::readDbRule(2);
        QCOMPARE(rule.value(QStringLiteral("name")).toString(), QStringLiteral("Rule #2"));
        QCOMPARE(rule.value(QStringLiteral("date_rule")).toString(), QStringLiteral("after"));
        QCOMPARE(rule.value(QStringLiteral("date_from")).toDate(), day);
        QCOMPARE(rule.value(QStringLiteral("date_to")).toDate(), day);
        QCOMPARE(rule.value(QStringLiteral("app_ids")).toStringList(), QStringList({QString::number(mail)}));
        // No rules list follows a rule made from the menu.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void ruleFromEntryOpensTheListOnIt()
    {
        const int mail = app(QStringLiteral("Mail"));
        QString title;
        int listed = -1;
        ModalAnswerer answer([&](QWidget* modal) {
            title = child<QLineEdit>(modal, "editTitle")->text() + QLatin1Char('|')
                + child<QComboBox>(modal, "cbTitleRule")->currentData().toString();
            QCOMPARE(child<QListWidget>(modal, "listAppsSelected")->count(), 1);
            // The rules list opens once the editor is accepted.
            auto* next = new ModalAnswerer([&listed](QWidget* list) {
                listed = currentRuleOf(list);
                qobject_cast<QDialog*>(list)->reject();
            });
            next->setParent(modal->parent());
            qobject_cast<QDialog*>(modal)->accept();
        });
        QMetaObject::invokeMethod(
            window(), "onCreateRuleFromEntry", Q_ARG(int, mail), Q_ARG(QString, QStringLiteral("Inbox - Mail")));
        QCOMPARE(title, QStringLiteral("Inbox - Mail|exact"));
        QCOMPARE(listed, 1);
        QCOMPARE(MainWindow::readDbRule(1).value(QStringLiteral("title")).toString(), QStringLiteral("Inbox - Mail"));
    }

    void cancelledEditorStoresNothing()
    {
        const int mail = app(QStringLiteral("Mail"));
        ModalAnswerer answer([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QMetaObject::invokeMethod(window(), "onCreateRuleFromApp", Q_ARG(int, mail));
        QVERIFY(answer.answered());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM rules")), 0);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void editKeepsPlaceAndState()
    {
        const int mail = app(QStringLiteral("Mail"));
        const int preview = app(QStringLiteral("Preview"));
        MainWindow::addDbRule(QStringLiteral("first"), {mail}, QStringLiteral("or"), QString(),
            QStringLiteral("always"), QDate(), QDate(), 0, 0);
        const int id = MainWindow::addDbRule(QStringLiteral("second"), {mail, preview}, QStringLiteral("regexp"),
            QStringLiteral("^In"), QStringLiteral("before"), QDate(2012, 3, 5), QDate(2012, 3, 9), 42, 500);
        MainWindow::activateDbRule(id, false);
        QString shown;
        ModalAnswerer answer([&shown](QWidget* modal) {
            shown = modal->windowTitle() + QLatin1Char('|') + child<QLineEdit>(modal, "editName")->text()
                + QLatin1Char('|') + QString::number(child<QListWidget>(modal, "listAppsSelected")->count());
            child<QLineEdit>(modal, "editName")->setText(QStringLiteral("renamed"));
            qobject_cast<QDialog*>(modal)->accept();
        });
        QMetaObject::invokeMethod(window(), "onEditRuleDialog", Q_ARG(int, id));
        QCOMPARE(shown, QStringLiteral("Update Rule|second|2"));
        const QMap<QString, QVariant> rule = MainWindow::readDbRule(id);
        QCOMPARE(rule.value(QStringLiteral("name")).toString(), QStringLiteral("renamed"));
        QCOMPARE(rule.value(QStringLiteral("seq")).toInt(), 2);
        QCOMPARE(rule.value(QStringLiteral("active")).toInt(), 0);
        QCOMPARE(rule.value(QStringLiteral("date_to")).toDate(), QDate(2012, 3, 9));
        // The projects are not loaded: the stored target stays.
        QCOMPARE(rule.value(QStringLiteral("project_id")).toInt(), 42);
        QCOMPARE(rule.value(QStringLiteral("task_id")).toInt(), 500);
    }

    void editOfAMissingRuleOpensNothing()
    {
        bool opened = false;
        ModalAnswerer answer([&opened](QWidget* modal) {
            opened = true;
            qobject_cast<QDialog*>(modal)->reject();
        });
        QMetaObject::invokeMethod(window(), "onEditRuleDialog", Q_ARG(int, 5));
        QApplication::processEvents();
        QVERIFY(!opened);
    }

    void noRulesToApply()
    {
        MainWindow::addDbRule(QStringLiteral("off"), {1}, QStringLiteral("and"), QString(), QStringLiteral("always"),
            QDate(), QDate(), 0, 0);
        MainWindow::activateDbRule(1, false);
        BoxRecorder boxes;
        auto* bar = window()->findChild<QProgressBar*>();
        QSignalSpy progress(bar, &QProgressBar::valueChanged);
        trigger("action_Apply_Rules");
        QCOMPARE(boxes.titles(), QStringList({"Information"}));
        QCOMPARE(boxes.boxes().value(0).text, QStringLiteral("No rules to apply"));
        QCOMPARE(progress.count(), 0);
        QVERIFY(bar->isHidden());
    }
};

QTEST_MAIN(TestMainWindowRules)
#include "TestMainWindowRules.moc"
