#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

#include "DaysWindow.h"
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
// The controls a user works with, each with what assistive tools announce for it.
QStringList unnamedControls(QWidget* top)
{
    QStringList unnamed;
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)
            || qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)
            || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)
            || qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QCalendarWidget*>(widget);
        // Parts of another control (a combo box's line edit, a spin box's text) are named by it; a
        // button that the form shows is a control of its own wherever it stands.
        const bool part = widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_"));
        if (!control || (part && !(qobject_cast<QAbstractButton*>(widget) && widget->isVisibleTo(top))))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << (widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className())
                                                       : widget->objectName());
    }
    unnamed.sort();
    return unnamed;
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
        for (QWidget* field : std::as_const(fields)) {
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

    void everyControlHasAName_data() { addDialogRows(); }

    void everyControlHasAName()
    {
        QFETCH(Factory, make);
        std::unique_ptr<QDialog> dialog(make());
        const QStringList unnamed = unnamedControls(dialog.get());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
    }

    void everyControlOfTheMainWindowHasAName()
    {
        db.reset();
        DaysWindow rig;
        QVERIFY(rig.isValid());
        QVERIFY(rig.open());
        const QStringList unnamed = unnamedControls(rig.window.get());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
    }

    void theFiltersAreNamedByTheirLabels_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("entry filter") << "editFilter"
                                      << "Filter Time Entries";
        QTest::newRow("projects filter") << "editFilterProjects"
                                         << "Filter Projects and Tasks";
        QTest::newRow("calendar days") << "qt_calendar_calendarview"
                                       << "Days";
        QTest::newRow("coupling toggle") << "btnSyncFilters"
                                         << "Link Filters";
    }

    void theFiltersAreNamedByTheirLabels()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        db.reset();
        DaysWindow rig;
        QVERIFY(rig.isValid());
        QVERIFY(rig.open());
        auto* widget = rig.window->findChild<QWidget*>(control);
        QVERIFY(widget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }
};

QTEST_MAIN(TestFormControls)
#include "TestFormControls.moc"
