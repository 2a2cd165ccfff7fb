#pragma once

#include <QIcon>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>

#include "service/ApiRequest.h"

class QAction;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

// The user's clients, projects, task lists and open tasks; entries are dropped on a task.
// Every item keeps its service id as text under Qt::UserRole + 1 and its kind
// ("client", "project", "tasklist", "task") under Qt::UserRole + 2 of column 0.
class ProjectsTree : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int TypeRole = Qt::UserRole + 2;

    explicit ProjectsTree(QWidget* parent = nullptr);

    QAction* refreshAction = nullptr;
    // The projects filter text; set by the main window's filters before they rebuild the tree.
    QString filter;

    // Rebuilds the tree from the projects document and the words of `filter`;
    // a good document also replaces the five name maps of the Registry.
    void initTree(const QString& xml);
    // The same for a document parsed already, as a reply hands it on.
    void initTree(const QDomDocument& doc);
    // The filters' way in: sets `filter`, rebuilds from the stored projects
    // document and expands everything. Signed out, or with no document yet, the
    // tree is left empty, so nobody sees the previous user's projects.
    void applyFilter(const QString& text);

    QTreeWidgetItem* addClientItem(const QString& id, const QString& name, const QIcon& icon);
    QTreeWidgetItem* addProjectItem(QTreeWidgetItem* parent, const QString& id, const QString& name, const QIcon& icon);
    QTreeWidgetItem* addTaskListItem(
        QTreeWidgetItem* parent, const QString& id, const QString& name, const QIcon& icon);
    QTreeWidgetItem* addTaskItem(QTreeWidgetItem* parent, const QString& id, const QString& name, const QIcon& icon);

    QTreeWidgetItem* locateProjectInClientSubitems(QTreeWidgetItem* client, int projectId);
    QTreeWidgetItem* locateProject(int projectId);
    QTreeWidgetItem* locateTaskList(int projectId, int taskListId);
    // The task item whose id text is exactly taskId, anywhere in the tree; null when none.
    QTreeWidgetItem* locateTask(const QString& taskId);

    int getSelectedTaskId();
    int getSelectedProjectId();

public Q_SLOTS:
    void onMenuAddTask();
    void onMenuAddTaskList();
    void onMenuComplete();

Q_SIGNALS:
    // True when the entries are booked: the connected slot runs inside the emit and
    // its answer is the emit's value; with no slot connected it is false.
    bool signalConnectEntriesWithTask(const QStringList& entries, const QString& taskId, const QString& notes);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    bool dropMimeData(QTreeWidgetItem* parent, int index, const QMimeData* mime, Qt::DropAction action) override;

private:
    static constexpr QLatin1String ClientType {"client"};
    static constexpr QLatin1String ProjectType {"project"};
    static constexpr QLatin1String TaskListType {"tasklist"};
    static constexpr QLatin1String TaskType {"task"};
    static QString itemType(const QTreeWidgetItem* item);
    static int itemId(const QTreeWidgetItem* item);
    static bool isTask(const QTreeWidgetItem* item);

    void createActions();
    QTreeWidgetItem* makeItem(const QString& type, const QString& id, const QString& name, const QIcon& icon);
    // Sends one form-encoded POST with the key and the token first; ok when
    // the reply's root status is "ok". A failure nobody has told yet is told
    // in a box of `failureText`, as a booking's is, and is told once the user saw it.
    ApiRequest::Result post(
        const QString& method, const QList<QPair<QString, QString>>& params, const QString& failureText);
    static void strikeOut(QTreeWidgetItem* item);
    // post() for a new item: the "id" of the reply's first `tag` element, or empty once
    // a failure, or an answer without a usable id (`missingText`), has been told.
    QString postForId(const QString& method, const QList<QPair<QString, QString>>& params, const QString& failureText,
        const QString& tag, const QString& missingText);
    static bool isServiceId(const QString& id);
    static void setMapEntry(const QString& map, const QString& key, const QString& value);

    QAction* addTaskAction = nullptr;
    QAction* addTaskListAction = nullptr;
    QAction* completeAction = nullptr;
    QAction* expandAllAction = nullptr;
    QAction* collapseAllAction = nullptr;

    // Tasks whose completion waits for the service; a second run on one of them does nothing.
    QSet<QString> completing;

    // Whether a drag comes from this window's own unlinked tree.
    bool fromOwnEntries(const QDropEvent* event) const;
    // The link dialog's choice during one drop with Control held, for dropMimeData.
    int overrideProjectId = 0;
    int overrideTaskId = 0;
    QString overrideNotes;
};
