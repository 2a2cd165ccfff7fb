#include "LinkTimeDialog.h"

#include <QColor>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QTextDocument>

#include "core/util.h"
#include "ui_LinkTimeDialog.h"

namespace {
// The document is good only when it parses whole and says so; a reply cut
// short may still carry status "ok" on a root the parser kept.
bool loadDocument(const QString& xml, QDomElement& root)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return false;
    root = document.documentElement();
    return root.attribute(QStringLiteral("status")) == QLatin1String("ok");
}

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

QString LinkTimeDialog::decodeName(const QString& stored)
{
    const QByteArray bytes = stored.toLatin1();
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

void LinkTimeDialog::populateData(const QString& xml)
{
    this->xml = xml;
    QDomElement root;
    if (!loadDocument(xml, root)) {
        qDebug() << "xml not good to load";
        return;
    }
    // Only the user's pick of a project refills the tasks, not the changes made here.
    const QSignalBlocker blocker(ui->cbProjects);
    ui->cbProjects->clear();
    const QDomNodeList containers = root.elementsByTagName(QStringLiteral("projects"));
    if (containers.isEmpty())
        return;
    const QDomNodeList projects = containers.at(0).toElement().elementsByTagName(QStringLiteral("project"));
    for (int i = 0; i < projects.size(); ++i) {
        const QDomElement project = projects.at(i).toElement();
        ui->cbProjects->addItem(decodeName(project.attribute(QStringLiteral("name"))), idOf(project));
    }
    ui->cbProjects->setCurrentIndex(ui->cbProjects->count() > 0 ? 0 : -1);
    populateTasks(ui->cbProjects->count() > 0 ? ui->cbProjects->itemData(0).toInt() : 0);
}

void LinkTimeDialog::populateTasks(int projectId)
{
    QDomElement root;
    if (!loadDocument(xml, root)) {
        qDebug() << "xml not good to load";
        return;
    }
    ui->cbTasks->clear();
    const QDomNodeList containers = root.elementsByTagName(QStringLiteral("projects"));
    QDomElement project;
    if (!containers.isEmpty()) {
        const QDomNodeList projects = containers.at(0).toElement().elementsByTagName(QStringLiteral("project"));
        for (int i = 0; i < projects.size() && project.isNull(); ++i) {
            if (idOf(projects.at(i).toElement()) == projectId)
                project = projects.at(i).toElement();
        }
    }
    const QDomNodeList taskListsContainers
        = project.isNull() ? QDomNodeList() : project.elementsByTagName(QStringLiteral("task_lists"));
    if (!taskListsContainers.isEmpty()) {
        const QDomNodeList taskLists
            = taskListsContainers.at(0).toElement().elementsByTagName(QStringLiteral("task_list"));
        for (int i = 0; i < taskLists.size(); ++i) {
            const QDomElement taskList = taskLists.at(i).toElement();
            ui->cbTasks->addItem(decodeName(taskList.attribute(QStringLiteral("name"))), 0);
            ui->cbTasks->setItemData(ui->cbTasks->count() - 1, QColor(221, 221, 221, 255), Qt::BackgroundRole);
            const QDomNodeList tasksContainers = taskList.elementsByTagName(QStringLiteral("tasks"));
            if (tasksContainers.isEmpty())
                continue;
            const QDomNodeList tasks = tasksContainers.at(0).toElement().elementsByTagName(QStringLiteral("task"));
            for (int j = 0; j < tasks.size(); ++j) {
                const QDomElement task = tasks.at(j).toElement();
                if (task.attribute(QStringLiteral("complete")) == QLatin1String("1"))
                    continue;
                ui->cbTasks->addItem(
                    QStringLiteral("  ") + decodeName(task.attribute(QStringLiteral("name"))), idOf(task));
            }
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
    projectId = ui->cbProjects->currentData().toInt();
    taskId = ui->cbTasks->currentData().toInt();
}
