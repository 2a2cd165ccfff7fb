#include <QDebug>
#include <QHash>
#include <QIcon>
#include <QSet>

#include "TreeItem.h"
#include "TreeModel.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "core/WallClock.h"
#include "core/util.h"

// Entries just booked arriving in the linked list. A booking of one application
// row can bring thousands of titles: each application's rows are looked up once
// and its new rows inserted in one step, so the work grows with the rows.

namespace {
// The linked rows already standing under one application row, by title.
struct AppRows
{
    AppRows() = default;
    explicit AppRows(TreeItem* appItem);
    // A title booked twice in one go makes one row, counting each entry once.
    void addFresh(const QString& title, const QStringList& ids, const QList<qint64>& seconds);

    TreeItem* app = nullptr;
    QHash<QString, TreeItem*> byTitle;
    QList<TreeModel::EntryRowData> fresh;
    QHash<QString, int> freshIndex;
};

AppRows::AppRows(TreeItem* appItem)
    : app(appItem)
{
    for (int i = 0; i < app->childCount(); ++i) {
        TreeItem* child = app->child(i);
        if (child->hiddenData(QStringLiteral("type")).toString() == QLatin1String("entry"))
            byTitle.insert(child->hiddenData(QStringLiteral("title")).toString(), child);
    }
}

void AppRows::addFresh(const QString& title, const QStringList& ids, const QList<qint64>& seconds)
{
    const auto pending = freshIndex.constFind(title);
    if (pending == freshIndex.constEnd()) {
        TreeModel::EntryRowData data {title, 0, ids};
        for (const qint64 part : seconds)
            data.seconds += part;
        freshIndex.insert(title, int(fresh.size()));
        fresh.append(data);
        return;
    }
    TreeModel::EntryRowData& row = fresh[*pending];
    for (int i = 0; i < ids.size(); ++i) {
        if (row.ids.contains(ids.at(i)))
            continue;
        row.ids.append(ids.at(i));
        row.seconds += seconds.at(i);
    }
}
} // namespace

void TreeModel::appendEntryRows(const QModelIndex& app, const QList<EntryRowData>& rows)
{
    if (rows.isEmpty() || !app.isValid())
        return;
    TreeItem* parentItem = getItem(app);
    const int first = parentItem->childCount();
    const int columns = columnCount();
    qint64 total = 0;
    // Filled before the insertion is announced, so the views see whole rows at once.
    beginInsertRows(app, first, first + int(rows.size()) - 1);
    parentItem->insertChildren(first, int(rows.size()), columns);
    for (int i = 0; i < rows.size(); ++i) {
        const EntryRowData& data = rows.at(i);
        TreeItem* item = parentItem->child(first + i);
        item->setData(0, data.title);
        if (columns > 1)
            item->setData(1, util::format_time(data.seconds));
        item->setHiddenData(QStringLiteral("time"), data.seconds);
        item->setHiddenData(QStringLiteral("title"), data.title);
        item->setHiddenData(QStringLiteral("type"), QStringLiteral("entry"));
        item->setHiddenData(QStringLiteral("entries"), data.ids);
        total += data.seconds;
    }
    endInsertRows();
    updateTimeInParentNodes(index(first, 0, app), total);
    updateTotalTime(total);
}

QMap<QString, QVariant> TreeModel::registryMap(QLatin1String key)
{
    return Registry::instance()->values.value(key).toMap();
}

QString TreeModel::linkName(const QMap<QString, QVariant>& names, const QString& id, const QString& stored)
{
    const auto found = names.constFind(id);
    return found != names.constEnd() ? found.value().toString() : stored;
}

QModelIndex TreeModel::linkedPathRow(
    const QModelIndex& parent, const QString& type, const QString& id, const QString& name, const char* icon)
{
    QModelIndex row = findItemIndex(type, QStringLiteral("id"), id, parent);
    if (!row.isValid()) {
        row = makeRow(parent, name, 0);
        setHiddenData(row, QStringLiteral("id"), id);
        setHiddenData(row, QStringLiteral("time"), 0);
        setHiddenData(row, QStringLiteral("type"), type);
        setHiddenData(row, QStringLiteral("icon"), QIcon(QString::fromLatin1(icon)));
    }
    emit expandNode(row);
    return row;
}

QModelIndex TreeModel::linkedTaskRow(const QString& projectId, const QString& projectName, const QString& tasklistId,
    const QString& tasklistName, const QString& taskId, const QString& taskName)
{
    const QModelIndex project
        = linkedPathRow(QModelIndex(), QStringLiteral("project"), projectId, projectName, ":/icons/res/project.png");
    const QModelIndex tasklist
        = linkedPathRow(project, QStringLiteral("tasklist"), tasklistId, tasklistName, ":/icons/res/tasklist.png");
    return linkedPathRow(tasklist, QStringLiteral("task"), taskId, taskName, ":/icons/res/task.png");
}

QModelIndex TreeModel::linkedTaskRow(const QString& taskId)
{
    const QString projectId = registryMap(RegistryKey::mapTaskParentProjects).value(taskId).toString();
    const QString tasklistId = registryMap(RegistryKey::mapTaskParentTasklists).value(taskId).toString();
    return linkedTaskRow(projectId, registryMap(RegistryKey::mapProjectNames).value(projectId).toString(), tasklistId,
        registryMap(RegistryKey::mapTasklistNames).value(tasklistId).toString(), taskId,
        registryMap(RegistryKey::mapTaskNames).value(taskId).toString());
}

QModelIndex TreeModel::linkedAppRow(const QModelIndex& task, const AppStruct& app, int appId)
{
    QModelIndex row = findItemIndex(QStringLiteral("app"), QStringLiteral("app_id"), QString::number(appId), task);
    if (!row.isValid()) {
        AppStruct shown = app;
        shown.appIcon = fileIcon(app.appPath);
        row = makeAppRow(task, shown, appId);
    }
    emit expandNode(row);
    return row;
}

void TreeModel::mergeIntoEntryRow(const QModelIndex& entry, const QStringList& ids, const QList<qint64>& seconds)
{
    // An entry the row already stands for is not counted again.
    const QStringList present = hiddenData(entry, QStringLiteral("entries")).toStringList();
    QSet<QString> seen(present.cbegin(), present.cend());
    QStringList newIds;
    qint64 sum = 0;
    for (int i = 0; i < ids.size(); ++i) {
        if (seen.contains(ids.at(i)))
            continue;
        seen.insert(ids.at(i));
        newIds.append(ids.at(i));
        sum += seconds.at(i);
    }
    if (!newIds.isEmpty())
        addToEntryRow(entry, sum, newIds);
}

bool TreeModel::addLinkedTimeGroups(const QList<QList<QMap<QString, QString>>>& groups, const QString& taskId)
{
    if (!displayLinked) {
        qDebug() << "add linked time disabled for Unlinked Entries List";
        return false;
    }
    if (!rootItem)
        return false;

    const QList<BookedGroup> booked = bookedOfDay(groups);
    if (booked.isEmpty()) {
        qDebug() << "no entries of the displayed day to add to the linked list";
        return false;
    }
    if (hideUnder > 0) {
        // A title under the limit shows only once its day's total reaches it, perhaps with other
        // tasks' periods: that is decided title by title against the database.
        bool added = false;
        for (const BookedGroup& group : booked)
            added = addLinkedGroup(group, taskId) || added;
        return added;
    }
    addBookedGroups(booked, taskId);
    return true;
}

QList<TreeModel::BookedGroup> TreeModel::bookedOfDay(const QList<QList<QMap<QString, QString>>>& groups) const
{
    QList<BookedGroup> booked;
    for (const QList<QMap<QString, QString>>& entries : groups) {
        if (entries.isEmpty())
            continue;
        const QMap<QString, QString>& first = entries.first();
        BookedGroup group;
        group.app.appPath = first.value(QStringLiteral("app_path"));
        group.app.appName = first.value(QStringLiteral("app_name"));
        group.title = first.value(QStringLiteral("title"));
        group.appId = first.value(QStringLiteral("application_id")).toInt();
        for (const auto& entry : entries) {
            const QDateTime start = util::sql_to_datetime(entry.value(QStringLiteral("start_time")));
            const QDateTime end = util::sql_to_datetime(entry.value(QStringLiteral("end_time")));
            if (start.date() != displayedDate)
                continue;
            group.ids.append(entry.value(QStringLiteral("id")));
            group.seconds.append(WallClock::seconds(start, end));
        }
        // Rules book whole date ranges: a group of other days has nothing to show here.
        if (!group.ids.isEmpty())
            booked.append(group);
    }
    return booked;
}

void TreeModel::addBookedGroups(const QList<BookedGroup>& booked, const QString& taskId)
{
    const QModelIndex task = linkedTaskRow(taskId);
    QList<int> appOrder;
    QHash<int, AppRows> apps;
    for (const BookedGroup& group : booked) {
        auto found = apps.find(group.appId);
        if (found == apps.end()) {
            found = apps.insert(group.appId, AppRows(getItem(linkedAppRow(task, group.app, group.appId))));
            appOrder.append(group.appId);
        }
        AppRows& rows = *found;
        if (TreeItem* entry = rows.byTitle.value(group.title))
            mergeIntoEntryRow(indexOfItem(entry), group.ids, group.seconds);
        else
            rows.addFresh(group.title, group.ids, group.seconds);
    }
    for (const int appId : std::as_const(appOrder)) {
        const AppRows& rows = apps.value(appId);
        appendEntryRows(indexOfItem(rows.app), rows.fresh);
    }
}
