#include <QHash>
#include <QMessageBox>
#include <QProgressBar>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>

#include "core/DatabaseFailure.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "core/util.h"
#include "mainwindow/MainWindow.h"
#include "rules/AddRuleDialog.h"
#include "rules/ApplyRulesForDateRangeDialog.h"
#include "rules/RulesDialog.h"
#include "service/EntryLinker.h"
#include "service/ProjectsTree.h"
#include "service/ServiceChange.h"
#include "service/UnconfirmedBookings.h"
#include "ui_MainWindow.h"
#include "views/CalendarWidget.h"
#include "views/EntriesList.h"
#include "views/TimeTree.h"
#include "views/TreeModel.h"

namespace {
// What a new rule starts with, read from the main window before the editor opens.
struct NewRule
{
    QList<int> apps;
    QString title;
    QString titleRule;
    QDate day;
    int projectId = 0;
    int taskId = 0;
};

// What a run of the rules did, for the status bar. A task counts once however many days it was booked on.
struct RulesOutcome
{
    QSet<QString> booked;
    QSet<QString> failed;
    qint64 seconds = 0;
    QString failure;

    void add(const QString& taskId, const EntryLinker::Booking& booking)
    {
        if (booking.linked()) {
            booked.insert(taskId);
            seconds += booking.seconds;
            return;
        }
        failed.insert(taskId);
        if (failure.isEmpty())
            failure = booking.outcome.text.simplified();
    }

    static QString tasks(qsizetype count)
    {
        return count == 1 ? QObject::tr("1 task") : QObject::tr("%1 tasks").arg(count);
    }

    QString text() const
    {
        if (booked.isEmpty() && failed.isEmpty())
            return QObject::tr("No unlinked time matches the active rules");
        const QString reason = failure.isEmpty() ? QObject::tr("the Korvi service did not confirm it") : failure;
        if (booked.isEmpty())
            return QObject::tr("Applying the rules booked nothing: %1").arg(reason);
        QString done = QObject::tr("Booked %1 to %2").arg(util::format_time(int(seconds)), tasks(booked.size()));
        if (failed.isEmpty())
            return done;
        return QObject::tr("%1; booking to %2 failed: %3").arg(done, tasks(failed.size()), reason);
    }
};

QString projectsXml()
{
    return Registry::instance()->values.value(RegistryKey::XmlProjectsList).toString();
}

QString defaultRuleName()
{
    int next = 1;
    QSqlQuery query;
    if (query.exec(QStringLiteral("SELECT MAX(id) AS max_id FROM rules ")) && query.next()) {
        next = query.value(0).toInt() + 1;
    }
    return QStringLiteral("Rule #") + QString::number(next);
}

// Runs the editor for a new rule and stores it; `accepted` tells a stored
// rule (whose id may still be 0 when storing failed) from a cancelled editor.
int createRule(QWidget* parent, const NewRule& rule, bool* accepted)
{
    AddRuleDialog dialog(parent, projectsXml());
    dialog.editMode = false;
    dialog.name = defaultRuleName();
    dialog.apps = rule.apps;
    dialog.title = rule.title;
    dialog.title_rule = rule.titleRule;
    dialog.date_rule = QStringLiteral("after");
    dialog.date_from = rule.day;
    dialog.date_to = rule.day;
    dialog.project_id = rule.projectId;
    dialog.task_id = rule.taskId;
    dialog.putData();
    *accepted = dialog.exec() == QDialog::Accepted;
    if (!*accepted)
        return 0;
    dialog.getData();
    return MainWindow::addDbRule(dialog.name, dialog.apps, dialog.title_rule, dialog.title, dialog.date_rule,
        dialog.date_from, dialog.date_to, dialog.project_id, dialog.task_id);
}

void refreshUnlinked(Ui_MainWindow* ui)
{
    if (auto* model = qobject_cast<TreeModel*>(ui->appList->model()))
        model->refreshTree();
    ui->appList->restoreExpandedNodes();
}

void refreshLinked(Ui_MainWindow* ui)
{
    if (auto* model = qobject_cast<TreeModel*>(ui->linkedEntries->model()))
        model->refreshTree();
    ui->linkedEntries->restoreExpandedNodes();
}

QList<int> selectedApps(Ui_MainWindow* ui)
{
    auto* model = qobject_cast<TreeModel*>(ui->appList->model());
    if (!model || !ui->appList->selectionModel())
        return QList<int>();
    return model->extractAppIdsFromSelection(ui->appList->selectionModel()->selectedIndexes());
}

// A new rule starts on the calendar's day with the task chosen in the projects tree.
NewRule newRule(Ui_MainWindow* ui, const QString& titleRule)
{
    NewRule rule;
    rule.titleRule = titleRule;
    rule.day = ui->calendar->selectedDate();
    rule.projectId = ui->projects->getSelectedProjectId();
    rule.taskId = ui->projects->getSelectedTaskId();
    return rule;
}
using Rule = QMap<QString, QVariant>;
// The entry ids to book, by task id and day.
using RuleBookings = QMap<QPair<QString, QString>, QStringList>;

// The stored rules in their order; none when no rule is active, as there is nothing to apply then.
QList<Rule> rulesToApply()
{
    QList<Rule> rules;
    bool anyActive = false;
    for (const QVariant& rule : MainWindow::readDbRules()) {
        rules << rule.toMap();
        anyActive = anyActive || rules.last().value(QStringLiteral("active")).toBool();
    }
    return anyActive ? rules : QList<Rule>();
}

// The rules that name each application, in the rules' order: a rule is asked only about groups of
// its own applications, which it alone could accept; the order among the rules of one application stays theirs.
QHash<QString, QList<qsizetype>> rulesOfApps(const QList<Rule>& rules)
{
    QHash<QString, QList<qsizetype>> rulesOfApp;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        for (const QString& app : rules.at(i).value(QStringLiteral("app_ids")).toStringList()) {
            QList<qsizetype>& list = rulesOfApp[app];
            if (list.isEmpty() || list.last() != i)
                list << i;
        }
    }
    return rulesOfApp;
}

// The unlinked entries from `from` to `to` that the first rule to accept them books, into `tasks`;
// what went wrong, empty when they were read. One booking per task and day: a service entry is
// dated on one day and must hold only that day's time.
QString matchRules(const QDate& from, const QDate& to, const QList<Rule>& rules, RuleBookings& tasks)
{
    const QHash<QString, QList<qsizetype>> rulesOfApp = rulesOfApps(rules);
    // Local times are costly to make, and a range holds few days.
    QHash<QString, QDateTime> days;
    QSqlQuery query;
    // Time whose earlier booking got no readable answer may be at Korvi: only the user books it again.
    query.prepare(QStringLiteral(
        "SELECT title, application_id, DATE(start_time) AS start_day, GROUP_CONCAT(id) AS entries_ids FROM entries "
        "WHERE start_time >= :lo AND start_time <= :hi AND ext_entry_id IS NULL AND %1 GROUP BY start_day, "
        "application_id, title ")
                      .arg(UnconfirmedBookings::notMarked(QStringLiteral("id"))));
    query.bindValue(QStringLiteral(":lo"), from.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    query.bindValue(QStringLiteral(":hi"), to.toString(QStringLiteral("yyyy-MM-dd 23:59:59")));
    if (!query.exec()) {
        qDebug() << "rules grouping err: " << query.lastError().databaseText();
        return DatabaseFailure::errorText(query.lastError());
    }
    while (query.next()) {
        const QString title = query.value(QStringLiteral("title")).toString();
        const QString appId = query.value(QStringLiteral("application_id")).toString();
        const QString ids = query.value(QStringLiteral("entries_ids")).toString();
        const QString startDay = query.value(QStringLiteral("start_day")).toString();
        auto known = days.constFind(startDay);
        if (known == days.constEnd())
            known = days.insert(startDay, QDateTime(util::sql_to_date(startDay), QTime(0, 0, 0, 0)));
        const QDateTime& day = known.value();
        for (qsizetype i : rulesOfApp.value(appId)) {
            const Rule& rule = rules.at(i);
            if (MainWindow::ruleApplies(rule, title, appId, day)) {
                tasks[{rule.value(QStringLiteral("task_id")).toString(), startDay}]
                    << ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
                break;
            }
        }
    }
    return QString();
}

// What starts a run of the rules, off while one runs.
void enableRuleRuns(Ui_MainWindow* ui, bool enabled)
{
    for (QAction* action : {ui->action_Apply_Rules, ui->actionApply_Rules_For_Date_Range})
        action->setEnabled(enabled);
    ui->btnApplyRules->setEnabled(enabled);
}
} // namespace

void MainWindow::on_btnApplyRules_clicked()
{
    onApplyRules();
}

void MainWindow::on_action_Apply_Rules_triggered()
{
    onApplyRules();
}

void MainWindow::onApplyRules()
{
    const QDate day = ui->calendar->selectedDate();
    applyRules(day, day);
}

void MainWindow::on_actionApply_Rules_For_Date_Range_triggered()
{
    ApplyRulesForDateRangeDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.getData();
    applyRules(dialog.date_from, dialog.date_to);
}

void MainWindow::applyRules(const QDate& from, const QDate& to)
{
    if (applyingRules) {
        qDebug() << "rules are being applied already";
        return;
    }
    // Bookings started now could outlive the program, which waits to end.
    if (ServiceChange::ending()) {
        qDebug("rules refused while exiting");
        statusBar()->showMessage(ServiceChange::waitingText(), 0);
        return;
    }
    ui->appList->saveExpandedNodes();
    ui->linkedEntries->saveExpandedNodes();
    const QList<Rule> rules = rulesToApply();
    if (rules.isEmpty()) {
        QMessageBox::information(this, tr("Information"), tr("No rules to apply"), QMessageBox::Ok);
        return;
    }
    if (!EntryLinker::signedInOrWarn(this))
        return;

    applyingRules = true;
    enableRuleRuns(ui.get(), false);
    RuleBookings tasks;
    const QString failure = matchRules(from, to, rules, tasks);
    progressBar->setRange(0, int(tasks.size()) + 2);
    progressBar->setValue(0);
    progressBar->show();

    // The linking refuses a task that is not open and books only entries still
    // unlinked, so what changed while an earlier key waited on the service is left alone.
    const ServiceChange change;
    RulesOutcome outcome;
    for (auto it = tasks.cbegin(); it != tasks.cend(); ++it) {
        // The program is ending: what is not booked yet stays unlinked.
        if (ServiceChange::ending())
            break;
        if (const auto booking = bookEntries(it.value(), it.key().first, QString()))
            outcome.add(it.key().first, *booking);
        progressBar->setValue(progressBar->value() + 1);
    }

    refreshUnlinked(ui.get());
    progressBar->setValue(progressBar->value() + 1);
    refreshLinked(ui.get());
    progressBar->setValue(progressBar->value() + 1);
    progressBar->hide();
    enableRuleRuns(ui.get(), true);
    applyingRules = false;
    // A run that booked nothing must not look like one that did: the status bar says which.
    statusBar()->showMessage(failure.isEmpty() ? outcome.text() : tr("Applying the rules failed: %1").arg(failure));
}

void MainWindow::showRulesDialog(int rule_id)
{
    RulesDialog dialog(this);
    connect(&dialog, &RulesDialog::signalAddRuleDialog, this, &MainWindow::onAddRuleDialog);
    connect(&dialog, &RulesDialog::signalEditRuleDialog, this, &MainWindow::onEditRuleDialog);
    connect(&dialog, &RulesDialog::signalRemoveRule, this, &MainWindow::onRemoveRule);
    connect(&dialog, &RulesDialog::signalActivateRule, this, &MainWindow::onActivateRule);
    connect(&dialog, &RulesDialog::signalMoveRule, this, &MainWindow::onMoveRule);
    connect(&dialog, &RulesDialog::signalApplyRules, this, &MainWindow::onApplyRules);
    connect(&dialog, &RulesDialog::signalDuplicateRule, this, &MainWindow::onDuplicateRule);
    if (rule_id != 0)
        dialog.selectRule(rule_id);
    dialog.exec();
}

void MainWindow::on_actionView_Rules_triggered()
{
    showRulesDialog(0);
}

void MainWindow::onRemoveRule(int ruleId)
{
    removeDbRule(ruleId);
}

void MainWindow::onActivateRule(int ruleId, bool active)
{
    activateDbRule(ruleId, active);
}

void MainWindow::onMoveRule(int ruleId, int step)
{
    moveDbRule(ruleId, step);
}

void MainWindow::onDuplicateRule(int ruleId)
{
    duplicateDbRule(ruleId);
}

void MainWindow::on_action_Add_Rule_triggered()
{
    onAddRuleDialog();
}

void MainWindow::onAddRuleDialog()
{
    NewRule rule = newRule(ui.get(), QStringLiteral("and"));
    rule.apps = selectedApps(ui.get());
    rule.title = ui->editFilter->text();
    bool accepted = false;
    createRule(this, rule, &accepted);
}

void MainWindow::onCreateRuleFromEntry(int appId, const QString& title)
{
    NewRule rule = newRule(ui.get(), QStringLiteral("exact"));
    rule.apps << appId;
    rule.title = title;
    bool accepted = false;
    const int id = createRule(this, rule, &accepted);
    if (accepted)
        showRulesDialog(id);
}

void MainWindow::onCreateRuleFromApp(int appId)
{
    NewRule rule = newRule(ui.get(), QStringLiteral("or"));
    rule.apps << appId;
    bool accepted = false;
    const int id = createRule(this, rule, &accepted);
    if (accepted)
        showRulesDialog(id);
}

void MainWindow::onEditRuleDialog(int ruleId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT * FROM rules WHERE id = :id "));
    query.bindValue(QStringLiteral(":id"), ruleId);
    if (!query.exec() || !query.next())
        return;

    AddRuleDialog dialog(this, projectsXml());
    dialog.editMode = true;
    dialog.name = query.value(QStringLiteral("name")).toString();
    dialog.title_rule = query.value(QStringLiteral("title_rule")).toString();
    dialog.title = query.value(QStringLiteral("title")).toString();
    dialog.date_rule = query.value(QStringLiteral("date_rule")).toString();
    dialog.date_from = util::sql_to_date(query.value(QStringLiteral("date_from")).toString());
    dialog.date_to = util::sql_to_date(query.value(QStringLiteral("date_to")).toString());
    dialog.project_id = query.value(QStringLiteral("project_id")).toInt();
    dialog.task_id = query.value(QStringLiteral("task_id")).toInt();

    QSqlQuery apps;
    apps.prepare(QStringLiteral("SELECT app_id FROM rules_apps WHERE rule_id = :id "));
    apps.bindValue(QStringLiteral(":id"), ruleId);
    if (apps.exec()) {
        while (apps.next()) {
            dialog.apps << apps.value(0).toInt();
        }
    }

    dialog.putData();
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.getData();
    updateDbRule(ruleId, dialog.name, dialog.apps, dialog.title_rule, dialog.title, dialog.date_rule, dialog.date_from,
        dialog.date_to, dialog.project_id, dialog.task_id);
}
