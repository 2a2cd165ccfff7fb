#include <QDebug>
#include <QHash>
#include <QIcon>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "TreeItem.h"
#include "TreeModel.h"
#include "core/Registry.h"
#include "core/util.h"

namespace {
QString linkClause(bool linked)
{
    return linked ? QStringLiteral("AND entries.ext_task_id NOT NULL ")
                  : QStringLiteral("AND entries.ext_task_id IS NULL ");
}

// Placeholder names are made here, never from the words: only the patterns are bound.
QString filterClause(const QStringList& words, const QString& prefix)
{
    QString clause;
    for (int i = 0; i < words.size(); ++i) {
        const QString name = QStringLiteral(":%1%2").arg(prefix).arg(i);
        clause += QStringLiteral("AND ( entries.title LIKE %1a OR applications.name LIKE %1b ) ").arg(name);
    }
    return clause;
}

void bindFilter(QSqlQuery& query, const QStringList& words, const QString& prefix)
{
    for (int i = 0; i < words.size(); ++i) {
        const QString name = QStringLiteral(":%1%2").arg(prefix).arg(i);
        const QString pattern = QLatin1Char('%') + words.at(i) + QLatin1Char('%');
        query.bindValue(name + QLatin1Char('a'), pattern);
        query.bindValue(name + QLatin1Char('b'), pattern);
    }
}

// Walks below `parent` for the first row of `type` that `matches`; rows of other kinds are searched below.
template<typename Match> TreeItem* findKind(TreeItem* parent, const QString& type, const Match& matches)
{
    const int count = parent->childCount();
    for (int i = 0; i < count; ++i) {
        TreeItem* child = parent->child(i);
        if (child->hiddenData(QStringLiteral("type")).toString() == type) {
            if (matches(child))
                return child;
            continue;
        }
        if (TreeItem* found = findKind(child, type, matches))
            return found;
    }
    return nullptr;
}

struct EntryRow
{
    TreeItem* item;
    int seconds;
    QVariantList ids;
};

// Sets "time" of every row below `item` from its entry rows, and the time texts; returns the sum.
qint64 settleTimes(TreeItem* item)
{
    qint64 sum = 0;
    const int count = item->childCount();
    for (int i = 0; i < count; ++i) {
        TreeItem* child = item->child(i);
        qint64 seconds = 0;
        if (child->hiddenData(QStringLiteral("type")).toString() == QLatin1String("entry"))
            seconds = child->hiddenData(QStringLiteral("time")).toLongLong();
        else
            seconds = settleTimes(child);
        child->setHiddenData(QStringLiteral("time"), int(seconds));
        child->setData(1, util::format_time(int(seconds)));
        sum += seconds;
    }
    return sum;
}
} // namespace

void TreeModel::initTree(QDate date, int hideUnder)
{
    const QList<QVariant> header {
        displayLinked ? QStringLiteral("Entries linked with Korvi") : QStringLiteral("Entries not linked with Korvi"),
        QStringLiteral("Time"), QStringLiteral(""), QStringLiteral("")};
    // Views hold the old rows: they must hear of their removal before the nodes go.
    if (rootItem && rootItem->childCount() > 0)
        clearAll();
    const bool first = !rootItem;
    if (first)
        beginResetModel();
    else
        emit layoutAboutToBeChanged();
    TreeItem* old = rootItem;
    rootItem = new TreeItem(header);
    delete old;
    setupModelData(date, hideUnder, rootItem);
    if (first) {
        // The columns appear with the first root: only a reset tells a header so.
        endResetModel();
        emit layoutAboutToBeChanged();
    }
    emit layoutChanged();
}

void TreeModel::refreshTree()
{
    clearAll();
    initTree(displayedDate, hideUnder);
}

void TreeModel::clearAll()
{
    if (!rootItem)
        return;
    const int count = rootItem->childCount();
    if (count > 0)
        removeRows(0, count, QModelIndex());
}

void TreeModel::setupModelData(QDate date, int hideUnder, TreeItem* parent)
{
    Registry* registry = Registry::instance();
    const QMap<QString, QVariant> projectNames = registry->values.value(QStringLiteral("mapProjectNames")).toMap();
    const QMap<QString, QVariant> tasklistNames = registry->values.value(QStringLiteral("mapTasklistNames")).toMap();
    const QMap<QString, QVariant> taskNames = registry->values.value(QStringLiteral("mapTaskNames")).toMap();
    const QStringList ignoredApps = registry->values.value(QStringLiteral("IgnoredApps")).toStringList();

    displayedDate = date;
    this->hideUnder = hideUnder;

    const QStringList words = filter.isEmpty() ? QStringList() : util::extractWords(filter);
    QString statement;
    if (hideUnder > 0) {
        statement = QStringLiteral("SELECT applications.path AS app_path, applications.name AS app_name, entries.*"
                                   "\tFROM entries, applications\tWHERE applications.id = entries.application_id"
                                   "\tAND entries.start_time >= :day_start\tAND entries.start_time <= :day_end\t");
    } else {
        statement = QStringLiteral("SELECT applications.path AS app_path, applications.name AS app_name, entries.* "
                                   "FROM applications, entries WHERE applications.id = entries.application_id "
                                   "AND entries.start_time >= :day_start AND entries.start_time <= :day_end ");
    }
    statement += linkClause(displayLinked);
    statement += filterClause(words, QStringLiteral("w"));
    if (hideUnder > 0) {
        statement
            += QStringLiteral("AND entries.application_id || ',' || entries.title IN (\n"
                              "\tSELECT app_id_title\tFROM (\n"
                              "\t\tSELECT entries.application_id || ',' || entries.title AS app_id_title,\n"
                              "\t\tSUM( strftime( '%s', entries.end_time ) - strftime( '%s', entries.start_time ) )"
                              " AS duration\n"
                              "\t\tFROM applications, entries\tWHERE applications.id = entries.application_id\n"
                              "\t\tAND entries.start_time >= :day_start0\tAND entries.start_time <= :day_end0\n\t\t");
        statement += filterClause(words, QStringLiteral("h"));
        statement += linkClause(displayLinked);
        statement += QStringLiteral("\n\t\tGROUP BY entries.application_id, entries.title"
                                    "\tHAVING duration >= :hideUnder\n\t)\n)");
    }

    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString dayStart = day + QStringLiteral(" 00:00:00");
    const QString dayEnd = day + QStringLiteral(" 23:59:59");
    QSqlQuery query;
    query.setForwardOnly(true);
    const bool prepared = query.prepare(statement);
    query.bindValue(QStringLiteral(":day_start"), dayStart);
    query.bindValue(QStringLiteral(":day_end"), dayEnd);
    bindFilter(query, words, QStringLiteral("w"));
    if (hideUnder > 0) {
        query.bindValue(QStringLiteral(":day_start0"), dayStart);
        query.bindValue(QStringLiteral(":day_end0"), dayEnd);
        query.bindValue(QStringLiteral(":hideUnder"), hideUnder);
        bindFilter(query, words, QStringLiteral("h"));
    }
    if (!prepared || !query.exec()) {
        // An empty tree beside the previous day's total would misstate the day.
        qWarning() << "query error: " << query.lastError().text() << "\n";
        totalTime = 0;
        emit setTotalTimeText(util::format_time(0));
        return;
    }

    const QSqlRecord record = query.record();
    const int colPath = record.indexOf(QStringLiteral("app_path"));
    const int colName = record.indexOf(QStringLiteral("app_name"));
    const int colId = record.indexOf(QStringLiteral("id"));
    const int colTitle = record.indexOf(QStringLiteral("title"));
    const int colAppId = record.indexOf(QStringLiteral("application_id"));
    const int colStart = record.indexOf(QStringLiteral("start_time"));
    const int colEnd = record.indexOf(QStringLiteral("end_time"));
    const int colTaskId = record.indexOf(QStringLiteral("ext_task_id"));
    const int colTasklistId = record.indexOf(QStringLiteral("ext_tasklist_id"));
    const int colProjectId = record.indexOf(QStringLiteral("ext_project_id"));
    const int colTaskName = record.indexOf(QStringLiteral("ext_task_name"));
    const int colTasklistName = record.indexOf(QStringLiteral("ext_tasklist_name"));
    const int colProjectName = record.indexOf(QStringLiteral("ext_project_name"));

    static const QIcon hourIcon(QStringLiteral(":/icons/res/hour.png"));
    static const QIcon projectIcon(QStringLiteral(":/icons/res/project.png"));
    static const QIcon tasklistIcon(QStringLiteral(":/icons/res/tasklist.png"));
    static const QIcon taskIcon(QStringLiteral(":/icons/res/task.png"));

    // The load only appends, so the first row made for a key under a parent is the one the
    // finders would find: these tables give the same answer without walking the siblings.
    using Key = QPair<TreeItem*, QString>;
    QHash<Key, TreeItem*> projects, tasklists, tasks, apps;
    QHash<Key, int> entries;
    QHash<int, TreeItem*> hours;
    QHash<QString, bool> ignored;
    QHash<QString, QIcon> icons;
    QList<EntryRow> entryRows;
    qint64 total = 0;

    const auto makeRow = [](TreeItem* under, const QString& label, const QString& type) {
        TreeItem* item = new TreeItem(QList<QVariant> {label, util::format_time(0)}, under);
        item->setHiddenData(QStringLiteral("time"), 0);
        item->setHiddenData(QStringLiteral("type"), type);
        under->appendChild(item);
        return item;
    };
    const auto pathRow = [&](QHash<Key, TreeItem*>& table, TreeItem* under, const QString& id, const QString& name,
                             const QString& type, const QIcon& icon) {
        TreeItem*& item = table[Key(under, id)];
        if (!item) {
            item = makeRow(under, name, type);
            item->setHiddenData(QStringLiteral("id"), id);
            item->setHiddenData(QStringLiteral("icon"), icon);
        }
        return item;
    };
    // A completed task leaves the name maps; its entries keep the name stored when they were booked.
    const auto nameOf = [](const QMap<QString, QVariant>& names, const QString& id, const QString& stored) {
        const auto found = names.constFind(id);
        return found != names.constEnd() ? found.value().toString() : stored;
    };

    while (query.next()) {
        const QString path = query.value(colPath).toString();
        auto skip = ignored.constFind(path);
        if (skip == ignored.constEnd())
            skip = ignored.insert(path, ignoredApps.contains(path, Qt::CaseInsensitive));
        if (skip.value())
            continue;
        const QDateTime start = util::sql_to_datetime(query.value(colStart).toString());
        const QDateTime end = util::sql_to_datetime(query.value(colEnd).toString());

        TreeItem* under = parent;
        if (groupByHour) {
            const int hour = start.time().hour();
            TreeItem*& item = hours[hour];
            if (!item) {
                item = makeRow(parent, hourRowLabel(hour), QStringLiteral("hour"));
                item->setHiddenData(QStringLiteral("hour"), hour);
                item->setHiddenData(QStringLiteral("icon"), hourIcon);
            }
            under = item;
        }
        if (displayLinked) {
            const QString taskId = query.value(colTaskId).toString();
            const QString tasklistId = query.value(colTasklistId).toString();
            const QString projectId = query.value(colProjectId).toString();
            const QString projectName = nameOf(projectNames, projectId, query.value(colProjectName).toString());
            const QString tasklistName = nameOf(tasklistNames, tasklistId, query.value(colTasklistName).toString());
            const QString taskName = nameOf(taskNames, taskId, query.value(colTaskName).toString());
            TreeItem* project
                = pathRow(projects, under, projectId, projectName, QStringLiteral("project"), projectIcon);
            TreeItem* tasklist
                = pathRow(tasklists, project, tasklistId, tasklistName, QStringLiteral("tasklist"), tasklistIcon);
            under = pathRow(tasks, tasklist, taskId, taskName, QStringLiteral("task"), taskIcon);
        }

        TreeItem*& app = apps[Key(under, path)];
        if (!app) {
            app = makeRow(under, query.value(colName).toString(), QStringLiteral("app"));
            app->setHiddenData(QStringLiteral("app_path"), path);
            app->setHiddenData(QStringLiteral("app_id"), query.value(colAppId).toString());
            auto icon = icons.constFind(path);
            if (icon == icons.constEnd())
                icon = icons.insert(path, util::get_file_icon(path));
            app->setHiddenData(QStringLiteral("icon"), icon.value());
        }

        // No check: an end before the start gives negative seconds, added like any other.
        const int seconds = int(start.secsTo(end));
        total += seconds;
        const QString title = query.value(colTitle).toString();
        const QVariant id = query.value(colId);
        const Key entryKey(app, title);
        const auto found = entries.constFind(entryKey);
        if (found == entries.constEnd()) {
            TreeItem* entry = makeRow(app, title, QStringLiteral("entry"));
            entry->setHiddenData(QStringLiteral("title"), title);
            entries.insert(entryKey, int(entryRows.size()));
            entryRows.append(EntryRow {entry, seconds, QVariantList {id}});
        } else {
            EntryRow& row = entryRows[found.value()];
            row.seconds += seconds;
            row.ids.append(id);
        }
    }

    // Times are settled once at the end; nothing watches the nodes while they are built.
    for (const EntryRow& row : qAsConst(entryRows)) {
        row.item->setHiddenData(QStringLiteral("time"), row.seconds);
        row.item->setHiddenData(QStringLiteral("entries"), row.ids);
    }
    settleTimes(parent);
    totalTime = int(total);
    emit setTotalTimeText(util::format_time(totalTime));
}

TreeItem* TreeModel::findProjectItem(const QString& id, TreeItem* parent)
{
    return findItem(QStringLiteral("project"), QStringLiteral("id"), id, parent);
}

TreeItem* TreeModel::findTasklistItem(const QString& id, TreeItem* parent)
{
    return findItem(QStringLiteral("tasklist"), QStringLiteral("id"), id, parent);
}

TreeItem* TreeModel::findTaskItem(const QString& id, TreeItem* parent)
{
    return findItem(QStringLiteral("task"), QStringLiteral("id"), id, parent);
}

TreeItem* TreeModel::findAppItem(const QString& path, TreeItem* parent)
{
    return findItem(QStringLiteral("app"), QStringLiteral("app_path"), path, parent);
}

TreeItem* TreeModel::findEntryItem(const QString& title, TreeItem* parent)
{
    if (!parent)
        parent = rootItem;
    if (!parent)
        return nullptr;
    return findKind(
        parent, QStringLiteral("entry"), [&title](const TreeItem* item) { return item->data(0).toString() == title; });
}

TreeItem* TreeModel::findHourItem(int hour, TreeItem* parent)
{
    if (!parent)
        parent = rootItem;
    if (!parent)
        return nullptr;
    return findKind(parent, QStringLiteral("hour"),
        [hour](const TreeItem* item) { return item->hiddenData(QStringLiteral("hour")).toInt() == hour; });
}

void TreeModel::updateTimeInParentTreeItems(TreeItem* item, int seconds)
{
    for (TreeItem* parent = item ? item->parent() : nullptr; parent && parent->parent(); parent = parent->parent()) {
        const int time = parent->hiddenData(QStringLiteral("time")).toInt() + seconds;
        parent->setHiddenData(QStringLiteral("time"), time);
        parent->setData(1, util::format_time(time));
    }
}
