#include "AddTaskListDialog.h"

#include <QDebug>

#include "service/ProjectChoice.h"
#include "ui_AddTaskListDialog.h"

AddTaskListDialog::AddTaskListDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_AddTaskListDialog)
{
    ui->setupUi(this);
}

AddTaskListDialog::~AddTaskListDialog() = default;

void AddTaskListDialog::populateData(const QString& projectsXml)
{
    xml = projectsXml;
    ProjectChoice::fill(ui->cbProjects, ProjectChoice::parse(xml));
}

void AddTaskListDialog::putData()
{
    ui->editTaskListName->setText(name);
    ProjectChoice::select(ui->cbProjects, projectId, "putdata error: could not find project id: ");
}

void AddTaskListDialog::getData()
{
    name = ui->editTaskListName->text();
    projectId = ProjectChoice::currentId(ui->cbProjects);
}

void AddTaskListDialog::showEvent(QShowEvent* event)
{
    ProjectChoice::prefill(ui->editTaskListName, QStringLiteral("Task List Name"));
    QDialog::showEvent(event);
}

void AddTaskListDialog::on_editTaskListName_textChanged(const QString& text)
{
    ProjectChoice::untint(ui->editTaskListName, text);
}

void AddTaskListDialog::done(int result)
{
    if (result == QDialog::Accepted && !ProjectChoice::checkName(ui->editTaskListName)) {
        return;
    }
    QDialog::done(result);
}
