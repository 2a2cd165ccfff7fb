#include "ProjectChoice.h"

#include <QColor>
#include <QComboBox>
#include <QDebug>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "service/ProjectsDocument.h"

namespace {
int idOf(const QDomElement& element)
{
    bool ok = false;
    const int id = element.attribute(QStringLiteral("id")).toInt(&ok, 10);
    return ok ? id : 0;
}
} // namespace

QDomDocument ProjectChoice::parse(const QString& xml)
{
    QDomDocument doc;
    // A document whose status is not "ok" parses, yet is not good.
    return ProjectsDocument::parse(xml, doc) ? doc : QDomDocument();
}

bool ProjectChoice::fill(QComboBox* box, const QDomDocument& doc)
{
    if (doc.isNull()) {
        qDebug("xml not good to load");
        return false;
    }
    // Rows added here must not count as the user's choice of a project.
    const QSignalBlocker blocker(box);
    box->clear();
    if (ProjectsDocument::first(doc.documentElement(), QStringLiteral("projects")).isNull()) {
        return false;
    }
    const QList<QDomElement> projects = ProjectsDocument::projects(doc);
    for (const QDomElement& project : projects) {
        box->insertItem(box->count(), ProjectsDocument::decode(project.attribute(QStringLiteral("name"))),
            project.attribute(QStringLiteral("id")).toInt());
    }
    box->setCurrentIndex(0);
    showFullNames(box);
    return true;
}

void ProjectChoice::fillTasks(QComboBox* box, const QDomDocument& doc, int projectId)
{
    if (doc.isNull()) {
        qDebug() << "xml not good to load";
        return;
    }
    box->clear();
    const QDomElement project = ProjectsDocument::project(doc, projectId);
    const QDomElement taskLists = ProjectsDocument::first(project, QStringLiteral("task_lists"));
    for (const QDomElement& taskList : ProjectsDocument::all(taskLists, QStringLiteral("task_list"))) {
        box->addItem(ProjectsDocument::decode(taskList.attribute(QStringLiteral("name"))), 0);
        box->setItemData(box->count() - 1, QColor(221, 221, 221, 255), Qt::BackgroundRole);
        const QDomElement tasks = ProjectsDocument::first(taskList, QStringLiteral("tasks"));
        for (const QDomElement& task : ProjectsDocument::all(tasks, QStringLiteral("task"))) {
            if (task.attribute(QStringLiteral("complete")) == QLatin1String("1"))
                continue;
            box->addItem(
                QStringLiteral("  ") + ProjectsDocument::decode(task.attribute(QStringLiteral("name"))), idOf(task));
        }
    }
    if (box->count() > 0)
        box->setCurrentIndex(0);
    showFullNames(box);
}

void ProjectChoice::showFullNames(QComboBox* box)
{
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    int width = box->fontMetrics().averageCharWidth() * 50;
    if (screen)
        width = qMin(width, screen->availableGeometry().width() / 3);
    for (int i = 0; i < box->count(); ++i) {
        QString name = box->itemData(i, Qt::ToolTipRole).toString();
        if (name.isEmpty()) {
            name = box->itemText(i);
            box->setItemData(i, name.trimmed(), Qt::ToolTipRole);
        }
        const QString shown = box->fontMetrics().elidedText(name, Qt::ElideRight, width);
        if (shown != box->itemText(i))
            box->setItemText(i, shown);
    }
    const auto tip = [box] { box->setToolTip(box->currentData(Qt::ToolTipRole).toString()); };
    tip();
    if (!box->property("fullNameTip").toBool()) {
        box->setProperty("fullNameTip", true);
        QObject::connect(box, &QComboBox::currentIndexChanged, box, tip);
    }
}

void ProjectChoice::skipHeading(QComboBox* box, int index)
{
    if (index < 0 || box->itemData(index).toInt() != 0)
        return;
    box->setCurrentIndex(index + 1 < box->count() ? index + 1 : -1);
}

bool ProjectChoice::select(QComboBox* box, int id, const char* missing)
{
    const int row = box->findData(id);
    if (row < 0) {
        qDebug() << missing << id;
        return false;
    }
    box->setCurrentIndex(row);
    return true;
}

int ProjectChoice::currentId(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData(Qt::UserRole).toInt();
}

void ProjectChoice::prefill(QLineEdit* edit, const QString& hint)
{
    if (!edit->text().isEmpty()) {
        return;
    }
    edit->setText(hint);
    edit->setSelection(0, int(hint.length()));
    edit->setFocus(Qt::OtherFocusReason);
}

bool ProjectChoice::checkName(QLineEdit* edit)
{
    if (!edit->text().trimmed().isEmpty()) {
        return true;
    }
    edit->setStyleSheet(QStringLiteral("background-color: #F5BACE;"));
    edit->setFocus(Qt::OtherFocusReason);
    return false;
}

void ProjectChoice::untint(QLineEdit* edit, const QString& text)
{
    if (!text.trimmed().isEmpty()) {
        edit->setStyleSheet(QStringLiteral("background-color:;"));
    }
}
