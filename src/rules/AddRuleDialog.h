#pragma once

#include <QDate>
#include <QDialog>
#include <QDomDocument>
#include <QList>
#include <QString>

#include <memory>

class QListWidget;
class QListWidgetItem;
class Ui_AddRuleDialog;

// The editor of one rule, new or stored. The caller fills the public fields,
// calls putData(), runs exec() and, when accepted, calls getData() and reads them back.
class AddRuleDialog : public QDialog
{
    Q_OBJECT

public:
    AddRuleDialog(QWidget* parent, const QString& xml);
    ~AddRuleDialog() override;

    void putData();
    void getData();

    QString name;
    QString title;
    QString date_rule;
    QString title_rule;
    QDate date_to;
    QDate date_from;
    int project_id = 0;
    int task_id = 0;
    QList<int> apps;
    bool editMode = false;

public Q_SLOTS:
    void done(int result) override;

private Q_SLOTS:
    void on_listAppsSelected_itemDoubleClicked(QListWidgetItem* item);
    void on_listAppsAll_itemDoubleClicked(QListWidgetItem* item);
    void on_btnRemoveFromSelected_clicked();
    void on_btnMoveToSelected_clicked();
    void on_cbTasks_currentIndexChanged(int index);
    void on_cbProjects_activated(int index);

private:
    void populateTitleRules();
    void populateApplications();
    void moveAppItemToSelected(int appId);
    void populateData(const QString& xml);
    void populateTasks(int projectId);
    static void moveItems(QListWidget* from, QListWidget* to);

    std::unique_ptr<Ui_AddRuleDialog> ui;
    QDomDocument projects;

    // A stored target that the choosers cannot show (projects not loaded, task
    // completed or gone) is kept unless the user picks another one.
    bool targetShown = true;
    bool targetChosen = false;
    int storedProjectId = 0;
    int storedTaskId = 0;
};
