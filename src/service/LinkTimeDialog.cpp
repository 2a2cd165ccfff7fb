#include "LinkTimeDialog.h"

#include <QColor>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QTextDocument>

#include "core/util.h"
#include "service/ProjectChoice.h"
#include "service/ProjectsDocument.h"
#include "ui_LinkTimeDialog.h"

namespace {
int idOf(const QDomElement& element)
{
    bool ok = false;
    const int id = element.attribute(QStringLiteral("id")).toInt(&ok, 10);
    return ok ? id : 0;
}
} // namespace

LinkTimeDialog::LinkTimeDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_LinkTimeDialog)
{
    ui->setupUi(this);
}

LinkTimeDialog::~LinkTimeDialog()
{
    delete ui;
}

void LinkTimeDialog::populateData(const QString& xml)
{
    this->xml = xml;
    if (ProjectChoice::fill(ui->cbProjects, xml))
        populateTasks(ProjectChoice::currentId(ui->cbProjects));
}

void LinkTimeDialog::populateTasks(int projectId)
{
    QDomDocument doc;
    if (!ProjectsDocument::parse(xml, doc)) {
        qDebug() << "xml not good to load";
        return;
    }
    ui->cbTasks->clear();
    QDomElement project;
    for (const QDomElement& candidate : ProjectsDocument::projects(doc)) {
        if (idOf(candidate) == projectId) {
            project = candidate;
            break;
        }
    }
    const QDomElement taskLists = ProjectsDocument::first(project, QStringLiteral("task_lists"));
    for (const QDomElement& taskList : ProjectsDocument::all(taskLists, QStringLiteral("task_list"))) {
        ui->cbTasks->addItem(ProjectsDocument::decode(taskList.attribute(QStringLiteral("name"))), 0);
        ui->cbTasks->setItemData(ui->cbTasks->count() - 1, QColor(221, 221, 221, 255), Qt::BackgroundRole);
        const QDomElement tasks = ProjectsDocument::first(taskList, QStringLiteral("tasks"));
        for (const QDomElement& task : ProjectsDocument::all(tasks, QStringLiteral("task"))) {
            if (task.attribute(QStringLiteral("complete")) == QLatin1String("1"))
                continue;
            ui->cbTasks->addItem(
                QStringLiteral("  ") + ProjectsDocument::decode(task.attribute(QStringLiteral("name"))), idOf(task));
        }
    }
    if (ui->cbTasks->count() > 0)
        ui->cbTasks->setCurrentIndex(0);
}

void LinkTimeDialog::on_cbTasks_currentIndexChanged(int index)
{
    if (index < 0 || ui->cbTasks->itemData(index).toInt() != 0)
        return;
    // A task-list heading is no task: move on to the row below it, which also
    // gives a list with a single open task its task.
    ui->cbTasks->setCurrentIndex(index + 1 < ui->cbTasks->count() ? index + 1 : -1);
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
    const int projectRow = ui->cbProjects->findData(projectId);
    if (projectRow >= 0) {
        ui->cbProjects->setCurrentIndex(projectRow);
        populateTasks(projectId);
    } else {
        qDebug() << "putData error: could not find project id = " << projectId;
    }
    const int taskRow = ui->cbTasks->findData(taskId);
    if (taskRow >= 0)
        ui->cbTasks->setCurrentIndex(taskRow);
    else
        qDebug() << "putData error: could not find task id = " << taskId;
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
