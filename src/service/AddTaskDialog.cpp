#include "AddTaskDialog.h"

#include <QDebug>

#include "service/ProjectChoice.h"
#include "service/ProjectsDocument.h"
#include "ui_AddTaskDialog.h"

AddTaskDialog::AddTaskDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_AddTaskDialog)
{
    ui->setupUi(this);
}

AddTaskDialog::~AddTaskDialog() = default;

void AddTaskDialog::populateData(const QString& projectsXml)
{
    projects = ProjectChoice::parse(projectsXml);
    if (ProjectChoice::fill(ui->cbProjects, projects)) {
        populateTaskLists(ProjectChoice::currentId(ui->cbProjects));
    }
}

void AddTaskDialog::populateTaskLists(int chosenProjectId)
{
    if (projects.isNull()) {
        qDebug("xml not good to load");
        return;
    }
    QComboBox* box = ui->cbTaskLists;
    box->clear();
    const QList<QDomElement> lists = ProjectsDocument::all(
        ProjectsDocument::first(ProjectsDocument::project(projects, chosenProjectId), QStringLiteral("task_lists")),
        QStringLiteral("task_list"));
    for (const QDomElement& taskList : lists) {
        box->insertItem(box->count(), ProjectsDocument::decode(taskList.attribute(QStringLiteral("name"))),
            taskList.attribute(QStringLiteral("id")).toInt());
    }
    if (box->count() > 0) {
        box->setCurrentIndex(0);
    }
    ProjectChoice::showFullNames(box);
}

void AddTaskDialog::putData()
{
    ui->editTaskName->setText(name);
    ui->textTaskDescription->setText(description);
    ui->checkBillable->setChecked(billable);

    if (ProjectChoice::select(ui->cbProjects, projectId, "putData error: could not find project id: ")) {
        populateTaskLists(projectId);
    }
    ProjectChoice::select(ui->cbTaskLists, taskListId, "putData error: could not find tasklist id: ");
}

void AddTaskDialog::getData()
{
    name = ui->editTaskName->text();
    description = ui->textTaskDescription->toPlainText();
    billable = ui->checkBillable->isChecked();
    projectId = ProjectChoice::currentId(ui->cbProjects);
    taskListId = ProjectChoice::currentId(ui->cbTaskLists);
}

void AddTaskDialog::showEvent(QShowEvent* event)
{
    ProjectChoice::prefill(ui->editTaskName, QStringLiteral("Task Name"));
    QDialog::showEvent(event);
}

void AddTaskDialog::on_editTaskName_textChanged(const QString& text)
{
    ProjectChoice::untint(ui->editTaskName, text);
}

void AddTaskDialog::on_cbProjects_activated(int index)
{
    populateTaskLists(ui->cbProjects->itemData(index, Qt::UserRole).toInt());
}

void AddTaskDialog::done(int result)
{
    if (result == QDialog::Accepted && !ProjectChoice::checkName(ui->editTaskName)) {
        return;
    }
    QDialog::done(result);
}
