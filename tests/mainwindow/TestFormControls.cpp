#include <QApplication>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

#include "RulesDatabase.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/SettingsDialog.h"
#include "rules/AddRuleDialog.h"
#include "rules/ApplyRulesForDateRangeDialog.h"
#include "rules/RulesDialog.h"
#include "service/AddTaskDialog.h"
#include "service/AddTaskListDialog.h"
#include "service/LinkTimeDialog.h"
#include "service/LoginDialog.h"
#include "views/AwayEditDialog.h"
#include "views/IgnoredAppsDialog.h"
#include "views/TimestampsDialog.h"

using Factory = std::function<QDialog*()>;
Q_DECLARE_METATYPE(Factory)

namespace {
void addDialogRows()
{
    QTest::addColumn<Factory>("make");
    QTest::newRow("About") << Factory([] { return new AboutDialog; });
    QTest::newRow("Settings") << Factory([] { return new SettingsDialog; });
    QTest::newRow("Login") << Factory([] { return new LoginDialog; });
    QTest::newRow("Add Task") << Factory([] { return new AddTaskDialog; });
    QTest::newRow("Add Task List") << Factory([] { return new AddTaskListDialog; });
    QTest::newRow("Link Time") << Factory([] { return new LinkTimeDialog; });
    QTest::newRow("Away Time") << Factory([] { return new AwayEditDialog; });
    QTest::newRow("Excluded Applications") << Factory([] { return new IgnoredAppsDialog; });
    QTest::newRow("Timestamps") << Factory([] { return new TimestampsDialog; });
    QTest::newRow("Rules") << Factory([] { return new RulesDialog; });
    QTest::newRow("Rule") << Factory([] { return new AddRuleDialog(nullptr, QString()); });
    QTest::newRow("Date Range") << Factory([] { return new ApplyRulesForDateRangeDialog; });
}
} // namespace

// The controls of the dialogs as keyboard users reach them.
class TestFormControls : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RulesDatabase> db;

private Q_SLOTS:
    // The dialogs that read the database find the tables they read.
    void init()
    {
        db = std::make_unique<RulesDatabase>();
        QVERIFY(db->isOpen());
    }
    void cleanup() { db.reset(); }

    void tabLeavesAMultiLineField_data() { addDialogRows(); }

    // Tab moves on as everywhere else in the form; the text keeps no tab character.
    void tabLeavesAMultiLineField()
    {
        QFETCH(Factory, make);
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QList<QWidget*> fields;
        for (QTextEdit* edit : dialog->findChildren<QTextEdit*>()) {
            if (!edit->isReadOnly())
                fields << edit;
        }
        for (QPlainTextEdit* edit : dialog->findChildren<QPlainTextEdit*>()) {
            if (!edit->isReadOnly())
                fields << edit;
        }
        for (QWidget* field : qAsConst(fields)) {
            field->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QTest::keyClicks(field, QStringLiteral("first draft"));
            QTest::keyClick(field, Qt::Key_Tab);
            const QString text = field->property("plainText").toString();
            QCOMPARE(text, QStringLiteral("first draft"));
            QVERIFY2(QApplication::focusWidget() != field, qPrintable(field->objectName()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), field);
            QCOMPARE(field->property("plainText").toString(), QStringLiteral("first draft"));
        }
    }
};

QTEST_MAIN(TestFormControls)
#include "TestFormControls.moc"
