#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

// The projects document as the service sends it: XML whose text holds the
// service's UTF-8 bytes one character per byte. Every reader parses it afresh.
class ProjectsDocument
{
public:
    // Parses the text into doc; true only for a whole document whose root status is exactly "ok".
    // A text that does not parse is refused even when Qt kept a partial tree of it.
    static bool parse(const QString& xml, QDomDocument& doc);

    // A name as the document holds it, read back as the text it stands for.
    static QString decode(const QString& stored);
    // A text in the form the document holds names: its UTF-8 bytes, one per character.
    static QString encode(const QString& text);

    // The first element of that name anywhere below parent, in document order; null when none.
    static QDomElement first(const QDomElement& parent, const QString& tag);
    // The same, of those that `matches` takes.
    static QDomElement find(
        const QDomElement& parent, const QString& tag, const std::function<bool(const QDomElement&)>& matches);
    // Every element of that name anywhere below parent, in document order; none below a null element.
    static QList<QDomElement> all(const QDomElement& parent, const QString& tag);
    // The "project" elements of the document's first "projects" element.
    static QList<QDomElement> projects(const QDomDocument& doc);
    // The first of them whose id reads as projectId (a missing or unreadable id as 0); null when none.
    static QDomElement project(const QDomDocument& doc, int projectId);
    // The first child element of that name, and every one, in document order; null or none below a
    // null element. A walk of the children the format puts there visits each element once, where a
    // search of all descendants visits a project nested in tasks once per ancestor.
    static QDomElement child(const QDomElement& parent, const QString& tag);
    static QList<QDomElement> children(const QDomElement& parent, const QString& tag);

    // The document with a new task or task list added under every project of that id.
    static QString addTaskToXml(
        const QString& xml, int projectId, int taskListId, const QMap<QString, QVariant>& fields);
    static QString addTaskListToXml(const QString& xml, int projectId, const QMap<QString, QVariant>& fields);
    // The document with every task of that id marked complete, as a load after the completion would give it.
    static QString completeTaskInXml(const QString& xml, const QString& taskId);
};
