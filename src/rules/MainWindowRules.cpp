#include "mainwindow/MainWindow.h"

// Rule operations; the rules subsystem fills these in.

void MainWindow::on_btnApplyRules_clicked()
{
    on_action_Apply_Rules_triggered();
}

void MainWindow::on_action_Apply_Rules_triggered()
{
    onApplyRules();
}

void MainWindow::on_actionApply_Rules_For_Date_Range_triggered()
{
}

void MainWindow::on_actionView_Rules_triggered()
{
}

void MainWindow::on_action_Add_Rule_triggered()
{
    onAddRuleDialog();
}

void MainWindow::onAddRuleDialog()
{
}

void MainWindow::onEditRuleDialog(int ruleId)
{
    Q_UNUSED(ruleId)
}

void MainWindow::onRemoveRule(int ruleId)
{
    Q_UNUSED(ruleId)
}

void MainWindow::onActivateRule(int ruleId, bool active)
{
    Q_UNUSED(ruleId)
    Q_UNUSED(active)
}

void MainWindow::onMoveRule(int ruleId, int step)
{
    Q_UNUSED(ruleId)
    Q_UNUSED(step)
}

void MainWindow::onDuplicateRule(int ruleId)
{
    Q_UNUSED(ruleId)
}

void MainWindow::onApplyRules()
{
}

void MainWindow::onCreateRuleFromEntry(int appId, const QString& title)
{
    Q_UNUSED(appId)
    Q_UNUSED(title)
}

void MainWindow::onCreateRuleFromApp(int appId)
{
    Q_UNUSED(appId)
}
