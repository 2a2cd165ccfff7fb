#include "ProjectsDocument.h"

#include <QDomNodeList>
#include <QPair>

#include "service/ApiRequest.h"

namespace {

// The service's text ends at the first zero byte, as the reply itself does.
QByteArray upToZero(QByteArray bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) {
        bytes.truncate(zero);
    }
    return bytes;
}

// The first "task_lists" of each project whose id reads as projectId.
QList<QDomElement> containersOfProject(const QDomDocument& doc, int projectId)
{
    QList<QDomElement> containers;
    const QList<QDomElement> projects = ProjectsDocument::projects(doc);
    for (const QDomElement& project : projects) {
        if (project.attribute(QStringLiteral("id")).toInt() != projectId) {
            continue;
        }
        const QDomElement taskLists = ProjectsDocument::first(project, QStringLiteral("task_lists"));
        if (!taskLists.isNull()) {
            containers << taskLists;
        }
    }
    return containers;
}

QString writeOut(const QDomDocument& doc)
{
    return doc.toString(1);
}

} // namespace

bool ProjectsDocument::parse(const QString& xml, QDomDocument& doc)
{
    return ApiRequest::parseReply(xml, doc)
        && doc.documentElement().attribute(QStringLiteral("status")) == QLatin1String("ok");
}

QString ProjectsDocument::decode(const QString& stored)
{
    return QString::fromUtf8(upToZero(stored.toLatin1()));
}

QString ProjectsDocument::encode(const QString& text)
{
    return QString::fromLatin1(upToZero(text.toUtf8()));
}

QDomElement ProjectsDocument::first(const QDomElement& parent, const QString& tag)
{
    return find(parent, tag, [](const QDomElement&) { return true; });
}

QDomElement ProjectsDocument::find(
    const QDomElement& parent, const QString& tag, const std::function<bool(const QDomElement&)>& matches)
{
    // A walk that stops at the match: a node list is made of the whole subtree first.
    QDomNode node = parent.firstChild();
    while (!node.isNull()) {
        if (node.isElement() && node.nodeName() == tag && matches(node.toElement())) {
            return node.toElement();
        }
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        while (node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node == parent) {
                return QDomElement();
            }
        }
        node = node.nextSibling();
    }
    return QDomElement();
}

QList<QDomElement> ProjectsDocument::all(const QDomElement& parent, const QString& tag)
{
    QList<QDomElement> elements;
    if (parent.isNull()) {
        return elements;
    }
    const QDomNodeList found = parent.elementsByTagName(tag);
    for (int i = 0; i < found.count(); ++i) {
        elements << found.at(i).toElement();
    }
    return elements;
}

QList<QDomElement> ProjectsDocument::projects(const QDomDocument& doc)
{
    return all(first(doc.documentElement(), QStringLiteral("projects")), QStringLiteral("project"));
}

QDomElement ProjectsDocument::project(const QDomDocument& doc, int projectId)
{
    return find(first(doc.documentElement(), QStringLiteral("projects")), QStringLiteral("project"),
        [projectId](
            const QDomElement& project) { return project.attribute(QStringLiteral("id")).toInt() == projectId; });
}

QDomElement ProjectsDocument::child(const QDomElement& parent, const QString& tag)
{
    return parent.isNull() ? QDomElement() : parent.firstChildElement(tag);
}

QList<QDomElement> ProjectsDocument::children(const QDomElement& parent, const QString& tag)
{
    QList<QDomElement> elements;
    for (QDomElement element = child(parent, tag); !element.isNull(); element = element.nextSiblingElement(tag)) {
        elements << element;
    }
    return elements;
}

QString ProjectsDocument::addTaskToXml(
    const QString& xml, int projectId, int taskListId, const QMap<QString, QVariant>& fields)
{
    QDomDocument doc;
    doc.setContent(xml, false);
    const QList<QDomElement> containers = containersOfProject(doc, projectId);
    for (const QDomElement& taskLists : containers) {
        const QList<QDomElement> lists = ProjectsDocument::all(taskLists, QStringLiteral("task_list"));
        for (const QDomElement& list : lists) {
            if (list.attribute(QStringLiteral("id")).toInt() != taskListId) {
                continue;
            }
            QDomElement tasks = ProjectsDocument::first(list, QStringLiteral("tasks"));
            if (tasks.isNull()) {
                continue;
            }
            QDomElement task = doc.createElement(QStringLiteral("task"));
            task.setAttribute(QStringLiteral("id"), fields.value(QStringLiteral("id")).toInt());
            task.setAttribute(
                QStringLiteral("name"), ProjectsDocument::encode(fields.value(QStringLiteral("name")).toString()));
            task.setAttribute(QStringLiteral("tasklist_id"), taskListId);
            task.setAttribute(QStringLiteral("complete"), fields.value(QStringLiteral("complete")).toInt());
            task.setAttribute(QStringLiteral("billable"), fields.value(QStringLiteral("billable")).toInt());
            const QList<QPair<QString, QString>> children = {
                {QStringLiteral("description"),
                    ProjectsDocument::encode(fields.value(QStringLiteral("description")).toString())},
                {QStringLiteral("price_per_hour"),
                    QString::number(fields.value(QStringLiteral("price_per_hour")).toInt())},
                {QStringLiteral("due_date"), fields.value(QStringLiteral("due_date")).toString()},
            };
            for (const auto& child : children) {
                QDomElement element = doc.createElement(child.first);
                element.appendChild(doc.createTextNode(child.second));
                task.appendChild(element);
            }
            tasks.appendChild(task);
        }
    }
    return writeOut(doc);
}

QString ProjectsDocument::addTaskListToXml(const QString& xml, int projectId, const QMap<QString, QVariant>& fields)
{
    QDomDocument doc;
    doc.setContent(xml, false);
    const QList<QDomElement> containers = containersOfProject(doc, projectId);
    for (QDomElement taskLists : containers) {
        QDomElement list = doc.createElement(QStringLiteral("task_list"));
        list.setAttribute(QStringLiteral("id"), fields.value(QStringLiteral("id")).toInt());
        list.setAttribute(
            QStringLiteral("name"), ProjectsDocument::encode(fields.value(QStringLiteral("name")).toString()));
        list.appendChild(doc.createElement(QStringLiteral("tasks")));
        taskLists.appendChild(list);
    }
    return writeOut(doc);
}

QString ProjectsDocument::completeTaskInXml(const QString& xml, const QString& taskId)
{
    QDomDocument doc;
    doc.setContent(xml, false);
    const QList<QDomElement> projects = ProjectsDocument::projects(doc);
    for (const QDomElement& project : projects) {
        const QList<QDomElement> tasks = ProjectsDocument::all(project, QStringLiteral("task"));
        for (QDomElement task : tasks) {
            if (task.attribute(QStringLiteral("id")) == taskId) {
                task.setAttribute(QStringLiteral("complete"), 1);
            }
        }
    }
    return writeOut(doc);
}
