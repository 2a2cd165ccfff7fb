#pragma once

#include <QDialog>
#include <QDomDocument>
#include <QString>

#include <memory>

class Ui_AddTaskDialog;

// Describes a new task: its project and task list, name, description and billable flag.
class AddTaskDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddTaskDialog(QWidget* parent = nullptr);
    ~AddTaskDialog() override;

    QString name;
    QString description;
    int projectId = 0;
    int taskListId = 0;
    bool billable = true;

    void populateData(const QString& projectsXml);
    // Refills the task-list box with the task lists of that project.
    void populateTaskLists(int chosenProjectId);
    void putData();
    void getData();

protected:
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void on_editTaskName_textChanged(const QString& text);
    void on_cbProjects_activated(int index);
    void done(int result) override;

private:
    std::unique_ptr<Ui_AddTaskDialog> ui;
    QDomDocument projects;
};
