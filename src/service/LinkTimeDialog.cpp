#include "LinkTimeDialog.h"

#include <QDebug>
#include <QTextDocument>

#include "core/util.h"
#include "service/ProjectChoice.h"
#include "ui_LinkTimeDialog.h"

LinkTimeDialog::LinkTimeDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_LinkTimeDialog)
{
    ui->setupUi(this);
}

LinkTimeDialog::~LinkTimeDialog() = default;

void LinkTimeDialog::populateData(const QString& projectsXml)
{
    projects = ProjectChoice::parse(projectsXml);
    if (ProjectChoice::fill(ui->cbProjects, projects))
        populateTasks(ProjectChoice::currentId(ui->cbProjects));
}

void LinkTimeDialog::populateTasks(int chosenProjectId)
{
    ProjectChoice::fillTasks(ui->cbTasks, projects, chosenProjectId);
}

void LinkTimeDialog::on_cbTasks_currentIndexChanged(int index)
{
    // Moving on from a heading also gives a list with a single open task its task.
    ProjectChoice::skipHeading(ui->cbTasks, index);
}

void LinkTimeDialog::on_cbProjects_activated(int index)
{
    const int id = ui->cbProjects->itemData(index).toInt();
    qDebug() << "on cb projects activated (" << ui->cbProjects->itemText(index) << "), id = " << id;
    populateTasks(id);
}

void LinkTimeDialog::putData()
{
    ui->labelTime->setText(util::format_time(time));
    // The notes are window titles of other programs: text, never markup.
    ui->textNotes->setPlainText(notes);
    if (ProjectChoice::select(ui->cbProjects, projectId, "putData error: could not find project id = ")) {
        populateTasks(projectId);
    }
    ProjectChoice::select(ui->cbTasks, taskId, "putData error: could not find task id = ");
}

void LinkTimeDialog::getData()
{
    // toPlainText() would turn no-break spaces into blanks; titles keep theirs.
    notes = ui->textNotes->document()->toRawText();
    notes.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    notes.replace(QChar::LineSeparator, QLatin1Char('\n'));
    projectId = ProjectChoice::currentId(ui->cbProjects);
    taskId = ProjectChoice::currentId(ui->cbTasks);
}
