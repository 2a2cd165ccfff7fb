#include <QDebug>
#include <QHash>
#include <QIcon>
#include <QPair>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <utility>

#include "TreeItem.h"
#include "TreeModel.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "core/WallClock.h"
#include "core/util.h"
#include "service/UnconfirmedBookings.h"

namespace {
struct EntryRow
{
    TreeItem* item;
    qint64 seconds;
    QVariantList ids;
};

// One stored period as the load uses it. Its application and title are small numbers into the
// load's own tables, so a day's rows wait in little room and are sorted into rows without hashing
// their texts again.
struct DayRow
{
    int app = -1;
    int title = -1;
    bool titleIsNull = false;
    int titleGroup = -1;
    QVariant id;
    // Never below 0: a period that ends before it starts counts as none.
    qint64 seconds = 0;
    int hour = 0;
    // Wall-clock seconds between the stored texts, as the database's own date functions count
    // them; unknown when a text is not in the program's own form.
    bool wallKnown = false;
    qint64 wallSeconds = 0;
    // Linked mode only, in the order of `LinkText`.
    QStringList link;
};

// One application of the day's rows.
struct DayApp
{
    QString appId;
    QString path;
    QString name;
    // Rows are made a path, as the finders look them up; two ids of one path share them.
    int pathIndex;
    bool ignored;
};

} // namespace

QString TreeModel::linkClause(bool linked)
{
    return linked ? QStringLiteral("AND entries.ext_task_id NOT NULL ")
                  : QStringLiteral("AND entries.ext_task_id IS NULL ");
}

QString TreeModel::filterClause(const QStringList& words, const QString& prefix)
{
    QString clause;
    for (int i = 0; i < words.size(); ++i) {
        const QString name = QStringLiteral(":%1%2").arg(prefix).arg(i);
        clause
            += QStringLiteral("AND ( filter_match( entries.title, %1a ) OR filter_match( applications.name, %1b ) ) ")
                   .arg(name);
    }
    return clause;
}

void TreeModel::bindFilter(QSqlQuery& query, const QStringList& words, const QString& prefix)
{
    for (int i = 0; i < words.size(); ++i) {
        const QString name = QStringLiteral(":%1%2").arg(prefix).arg(i);
        query.bindValue(name + QLatin1Char('a'), words.at(i));
        query.bindValue(name + QLatin1Char('b'), words.at(i));
    }
}

void TreeModel::initTree(QDate date, int hideUnderSeconds)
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
    rootItem = std::make_unique<TreeItem>(header);
    setupModelData(date, hideUnderSeconds, rootItem.get());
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

// One day's load in its steps: the day's rows are read and their title sums counted in one pass,
// then filed into the linked or the unlinked tree, and the times are settled last.
class TreeModel::DayBuilder
{
public:
    DayBuilder(TreeModel* owner, QDate date, int hideUnderSeconds, TreeItem* root);

    bool readRows();
    bool readThresholdSums();
    void fileRows();
    void settleTimes();

private:
    using Key = QPair<TreeItem*, QString>;
    using IndexKey = QPair<TreeItem*, int>;

    void failed(const QSqlQuery& failedQuery);
    void readRow(DayRow& row);
    void sumTitle(DayRow& row);
    bool reachesThreshold(const DayRow& row) const;
    void addRow(const DayRow& row);
    TreeItem* hourRow(int hour);
    TreeItem* linkedTree(const DayRow& row, TreeItem* under);
    void appAndEntryRows(const DayRow& row, TreeItem* under);
    TreeItem* makeRow(TreeItem* under, const QString& label, const QString& type);
    TreeItem* pathRow(QHash<Key, TreeItem*>& table, TreeItem* under, const QString& id, const QString& name,
        const QString& type, const QIcon& icon);

    TreeModel* model;
    const int hideUnder;
    TreeItem* const parent;
    QMap<QString, QVariant> projectNames;
    QMap<QString, QVariant> tasklistNames;
    QMap<QString, QVariant> taskNames;
    QStringList ignoredApps;
    QStringList words;
    QString dayStart;
    QString dayEnd;

    bool steadyClock = false;
    qint64 steadyFrom = 0;
    qint64 steadyTo = 0;

    QSqlQuery query;
    int colPath = -1;
    int colName = -1;
    int colId = -1;
    int colTitle = -1;
    int colAppId = -1;
    int colStart = -1;
    int colEnd = -1;
    int colTaskId = -1;
    int colTasklistId = -1;
    int colProjectId = -1;
    int colTaskName = -1;
    int colTasklistName = -1;
    int colProjectName = -1;

    // The day's rows are all read before the first node is made, which measured faster for a day
    // grouped by hour.
    QList<DayRow> rows;
    QList<DayApp> dayApps;
    QHash<QString, int> appOf;
    QHash<QString, int> pathOf;
    QStringList titles;
    QHash<QString, int> titleOf;

    // The titles that reach the threshold are summed in the pass that reads the rows; only a
    // stored time the program did not write itself leaves the sums to the database.
    QHash<QPair<int, int>, int> titleGroups;
    QList<qint64> titleSums;
    bool summed = true;
    QSet<QPair<QString, QString>> shownTitles;
    // The same sums for every title, kept by the model for the periods recorded later.
    bool allWallKnown = true;
    int lastEntryId = 0;

    // The load only appends, so the first row made for a key under a parent is the one the
    // finders would find: these tables give the same answer without walking the siblings.
    QHash<Key, TreeItem*> projects, tasklists, tasks;
    QHash<IndexKey, TreeItem*> apps;
    QHash<IndexKey, int> entries;
    QHash<int, TreeItem*> hours;
    QList<EntryRow> entryRows;
    qint64 total = 0;

    // Rows get their time and its text once the last result row is in.
    QList<TreeItem*> pathRows;
};

TreeModel::DayBuilder::DayBuilder(TreeModel* owner, QDate date, int hideUnderSeconds, TreeItem* root)
    : model(owner)
    , hideUnder(hideUnderSeconds)
    , parent(root)
{
    Registry* registry = Registry::instance();
    projectNames = registry->values.value(RegistryKey::mapProjectNames).toMap();
    tasklistNames = registry->values.value(RegistryKey::mapTasklistNames).toMap();
    taskNames = registry->values.value(RegistryKey::mapTaskNames).toMap();
    ignoredApps = registry->values.value(RegistryKey::IgnoredApps).toStringList();

    words = owner->filter.isEmpty() ? QStringList() : util::extractWords(owner->filter);
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    dayStart = day + QStringLiteral(" 00:00:00");
    dayEnd = day + QStringLiteral(" 23:59:59");

    // The day and the next one: a row of the day ends in them.
    steadyClock = WallClock::wallSeconds(dayStart, &steadyFrom)
        && WallClock::steady(steadyFrom, steadyFrom + qint64(2) * 86400);
    steadyTo = steadyFrom + qint64(2) * 86400;
}

void TreeModel::DayBuilder::failed(const QSqlQuery& failedQuery)
{
    // An empty tree beside the previous day's total would misstate the day.
    qWarning() << "query error: " << failedQuery.lastError().text() << "\n";
    model->totalTime = 0;
    emit model->setTotalTimeText(util::format_time(0));
}

bool TreeModel::DayBuilder::readRows()
{
    // Only the columns the mode shows: the driver turns every column of every row into a value.
    QString statement = QStringLiteral("SELECT applications.path AS app_path, applications.name AS app_name, "
                                       "entries.id AS id, entries.title AS title, "
                                       "entries.application_id AS application_id, entries.start_time AS start_time, "
                                       "entries.end_time AS end_time ");
    if (model->displayLinked) {
        statement += QStringLiteral(", entries.ext_task_id AS ext_task_id, entries.ext_tasklist_id AS ext_tasklist_id, "
                                    "entries.ext_project_id AS ext_project_id, entries.ext_task_name AS ext_task_name, "
                                    "entries.ext_tasklist_name AS ext_tasklist_name, "
                                    "entries.ext_project_name AS ext_project_name ");
    }
    statement += QStringLiteral("FROM applications, entries WHERE applications.id = entries.application_id "
                                "AND entries.start_time >= :day_start AND entries.start_time <= :day_end ");
    statement += linkClause(model->displayLinked);
    statement += filterClause(words, QStringLiteral("w"));

    query.setForwardOnly(true);
    const bool prepared = query.prepare(statement);
    query.bindValue(QStringLiteral(":day_start"), dayStart);
    query.bindValue(QStringLiteral(":day_end"), dayEnd);
    bindFilter(query, words, QStringLiteral("w"));
    if (!prepared || !query.exec()) {
        failed(query);
        return false;
    }

    const QSqlRecord record = query.record();
    colPath = record.indexOf(QStringLiteral("app_path"));
    colName = record.indexOf(QStringLiteral("app_name"));
    colId = record.indexOf(QStringLiteral("id"));
    colTitle = record.indexOf(QStringLiteral("title"));
    colAppId = record.indexOf(QStringLiteral("application_id"));
    colStart = record.indexOf(QStringLiteral("start_time"));
    colEnd = record.indexOf(QStringLiteral("end_time"));
    colTaskId = record.indexOf(QStringLiteral("ext_task_id"));
    colTasklistId = record.indexOf(QStringLiteral("ext_tasklist_id"));
    colProjectId = record.indexOf(QStringLiteral("ext_project_id"));
    colTaskName = record.indexOf(QStringLiteral("ext_task_name"));
    colTasklistName = record.indexOf(QStringLiteral("ext_tasklist_name"));
    colProjectName = record.indexOf(QStringLiteral("ext_project_name"));

    while (query.next()) {
        rows.append(DayRow());
        DayRow& row = rows.last();
        readRow(row);
        sumTitle(row);
        allWallKnown = allWallKnown && row.wallKnown;
        lastEntryId = qMax(lastEntryId, row.id.toInt());
    }
    // Room for about one entry row a title (a title an hour when grouping): no rehashing while they are made.
    entries.reserve(qMin(rows.size(), titles.size() * (model->groupByHour ? 24 : 1) + 1));
    return true;
}

void TreeModel::DayBuilder::readRow(DayRow& row)
{
    const QString appId = query.value(colAppId).toString();
    auto app = appOf.constFind(appId);
    if (app == appOf.constEnd()) {
        const QString path = query.value(colPath).toString();
        auto samePath = pathOf.constFind(path);
        if (samePath == pathOf.constEnd())
            samePath = pathOf.insert(path, int(pathOf.size()));
        dayApps.append(DayApp {appId, path, query.value(colName).toString(), samePath.value(),
            ignoredApps.contains(path, Qt::CaseInsensitive)});
        app = appOf.insert(appId, int(dayApps.size()) - 1);
    }
    row.app = app.value();
    const QVariant title = query.value(colTitle);
    row.titleIsNull = title.isNull();
    const QString titleText = title.toString();
    auto known = titleOf.constFind(titleText);
    if (known == titleOf.constEnd()) {
        titles.append(titleText);
        known = titleOf.insert(titleText, int(titles.size()) - 1);
    }
    row.title = known.value();
    row.id = query.value(colId);
    const QString startText = query.value(colStart).toString();
    const QString endText = query.value(colEnd).toString();
    qint64 startWall = 0;
    qint64 endWall = 0;
    row.wallKnown = WallClock::wallSeconds(startText, &startWall) && WallClock::wallSeconds(endText, &endWall);
    row.wallSeconds = qMax(qint64(0), endWall - startWall);
    // Without a change of the clock over the day and the next one, elapsed seconds are wall-clock
    // seconds, and the zone need not be asked about each row.
    if (steadyClock && row.wallKnown && startWall >= steadyFrom && endWall <= steadyTo && startWall <= endWall) {
        row.seconds = row.wallSeconds;
        row.hour = int((startWall - steadyFrom) % 86400 / 3600);
    } else if (row.wallKnown) {
        // The texts are read once; local date-times of them would cost a zone lookup each.
        row.seconds = WallClock::seconds(startText, endText);
        row.hour = int((startWall % 86400 + 86400) % 86400 / 3600);
    } else {
        const QDateTime start = util::sql_to_datetime(startText);
        const QDateTime end = util::sql_to_datetime(endText);
        row.seconds = WallClock::seconds(start, end);
        row.hour = start.time().hour();
    }
    if (model->displayLinked) {
        row.link = QStringList {query.value(colTaskId).toString(), query.value(colTasklistId).toString(),
            query.value(colProjectId).toString(), query.value(colTaskName).toString(),
            query.value(colTasklistName).toString(), query.value(colProjectName).toString()};
    }
}

void TreeModel::DayBuilder::sumTitle(DayRow& row)
{
    // A title of NULL is shown without a threshold and never reaches one.
    if (hideUnder <= 0 || row.titleIsNull)
        return;
    auto group = titleGroups.constFind(qMakePair(row.app, row.title));
    if (group == titleGroups.constEnd()) {
        group = titleGroups.insert(qMakePair(row.app, row.title), int(titleSums.size()));
        titleSums.append(0);
    }
    row.titleGroup = group.value();
    if (row.wallKnown)
        titleSums[row.titleGroup] += row.wallSeconds;
    else
        summed = false;
}

bool TreeModel::DayBuilder::readThresholdSums()
{
    if (hideUnder <= 0 || summed)
        return true;
    // The database's own sums of the titles that reach the threshold.
    QString grouping = QStringLiteral("SELECT entries.application_id AS app_id, entries.title AS title "
                                      "FROM applications, entries WHERE applications.id = entries.application_id "
                                      "AND entries.start_time >= :day_start0 AND entries.start_time <= :day_end0 ");
    grouping += filterClause(words, QStringLiteral("h"));
    grouping += linkClause(model->displayLinked);
    grouping += QStringLiteral("GROUP BY entries.application_id, entries.title "
                               "HAVING SUM( MAX( 0, strftime( '%s', entries.end_time ) - strftime( '%s', "
                               "entries.start_time ) ) ) >= :hideUnder");
    QSqlQuery groups;
    groups.setForwardOnly(true);
    const bool groupsPrepared = groups.prepare(grouping);
    groups.bindValue(QStringLiteral(":day_start0"), dayStart);
    groups.bindValue(QStringLiteral(":day_end0"), dayEnd);
    groups.bindValue(QStringLiteral(":hideUnder"), hideUnder);
    bindFilter(groups, words, QStringLiteral("h"));
    if (!groupsPrepared || !groups.exec()) {
        failed(groups);
        return false;
    }
    while (groups.next()) {
        if (!groups.value(1).isNull())
            shownTitles.insert(qMakePair(groups.value(0).toString(), groups.value(1).toString()));
    }
    return true;
}

bool TreeModel::DayBuilder::reachesThreshold(const DayRow& row) const
{
    if (hideUnder <= 0)
        return true;
    if (row.titleIsNull)
        return false;
    return summed ? titleSums.at(row.titleGroup) >= hideUnder
                  : shownTitles.contains(qMakePair(dayApps.at(row.app).appId, titles.at(row.title)));
}

void TreeModel::DayBuilder::fileRows()
{
    for (const DayRow& row : std::as_const(rows)) {
        if (reachesThreshold(row))
            addRow(row);
    }
}

TreeItem* TreeModel::DayBuilder::makeRow(TreeItem* under, const QString& label, const QString& type)
{
    auto* item = new TreeItem(QList<QVariant> {label, QVariant()}, under);
    item->setHiddenData(QStringLiteral("type"), type);
    if (type != QLatin1String("entry"))
        pathRows.append(item);
    under->appendChild(item);
    return item;
}

TreeItem* TreeModel::DayBuilder::pathRow(QHash<Key, TreeItem*>& table, TreeItem* under, const QString& id,
    const QString& name, const QString& type, const QIcon& icon)
{
    TreeItem*& item = table[Key(under, id)];
    if (!item) {
        item = makeRow(under, name, type);
        item->setHiddenData(QStringLiteral("id"), id);
        item->setHiddenData(QStringLiteral("icon"), icon);
    }
    return item;
}

TreeItem* TreeModel::DayBuilder::hourRow(int hour)
{
    static const QIcon hourIcon(QStringLiteral(":/icons/res/hour.png"));
    TreeItem*& item = hours[hour];
    if (!item) {
        item = makeRow(parent, hourRowLabel(hour), QStringLiteral("hour"));
        item->setHiddenData(QStringLiteral("hour"), hour);
        item->setHiddenData(QStringLiteral("icon"), hourIcon);
    }
    return item;
}

void TreeModel::DayBuilder::addRow(const DayRow& row)
{
    if (dayApps.at(row.app).ignored)
        return;
    TreeItem* under = model->groupByHour ? hourRow(row.hour) : parent;
    if (model->displayLinked)
        under = linkedTree(row, under);
    appAndEntryRows(row, under);
}

// The project, task list and task rows of a booked period.
TreeItem* TreeModel::DayBuilder::linkedTree(const DayRow& row, TreeItem* under)
{
    static const QIcon projectIcon(QStringLiteral(":/icons/res/project.png"));
    static const QIcon tasklistIcon(QStringLiteral(":/icons/res/tasklist.png"));
    static const QIcon taskIcon(QStringLiteral(":/icons/res/task.png"));
    const QString& projectId = row.link.at(ProjectId);
    const QString& tasklistId = row.link.at(TasklistId);
    const QString& taskId = row.link.at(TaskId);
    const QString projectName = linkName(projectNames, projectId, row.link.at(ProjectName));
    const QString tasklistName = linkName(tasklistNames, tasklistId, row.link.at(TasklistName));
    const QString taskName = linkName(taskNames, taskId, row.link.at(TaskName));
    TreeItem* project = pathRow(projects, under, projectId, projectName, QStringLiteral("project"), projectIcon);
    TreeItem* tasklist
        = pathRow(tasklists, project, tasklistId, tasklistName, QStringLiteral("tasklist"), tasklistIcon);
    return pathRow(tasks, tasklist, taskId, taskName, QStringLiteral("task"), taskIcon);
}

// The application and entry rows every period ends in, under an hour, a task or the root.
void TreeModel::DayBuilder::appAndEntryRows(const DayRow& row, TreeItem* under)
{
    const DayApp& dayApp = dayApps.at(row.app);
    TreeItem*& app = apps[IndexKey(under, dayApp.pathIndex)];
    if (!app) {
        app = makeRow(under, dayApp.name, QStringLiteral("app"));
        app->setHiddenData(QStringLiteral("app_path"), dayApp.path);
        app->setHiddenData(QStringLiteral("app_id"), dayApp.appId);
        app->setHiddenData(QStringLiteral("icon"), model->fileIcon(dayApp.path));
    }

    total += row.seconds;
    const IndexKey entryKey(app, row.title);
    const auto found = entries.constFind(entryKey);
    if (found == entries.constEnd()) {
        const QString& title = titles.at(row.title);
        TreeItem* entry = makeRow(app, title, QStringLiteral("entry"));
        entry->setHiddenData(QStringLiteral("title"), title);
        entries.insert(entryKey, int(entryRows.size()));
        entryRows.append(EntryRow {entry, row.seconds, QVariantList {row.id}});
        return;
    }
    EntryRow& entryRow = entryRows[found.value()];
    entryRow.seconds += row.seconds;
    entryRow.ids.append(row.id);
}

// Times are settled once at the end; nothing watches the nodes while they are built.
void TreeModel::DayBuilder::settleTimes()
{
    QHash<TreeItem*, qint64> sums;
    sums.reserve(pathRows.size());
    for (const EntryRow& row : std::as_const(entryRows)) {
        row.item->setHiddenData(QStringLiteral("time"), row.seconds);
        row.item->setHiddenData(QStringLiteral("entries"), row.ids);
        row.item->setData(1, util::format_time(row.seconds));
        for (TreeItem* above = row.item->parent(); above && above != parent; above = above->parent())
            sums[above] += row.seconds;
    }
    for (TreeItem* row : std::as_const(pathRows)) {
        const qint64 seconds = sums.value(row);
        row->setHiddenData(QStringLiteral("time"), seconds);
        row->setData(1, util::format_time(seconds));
    }
    model->totalTime = total;
    emit model->setTotalTimeText(util::format_time(model->totalTime));

    model->titleTotals.clear();
    model->titleTotalsKnown = allWallKnown;
    if (!allWallKnown)
        return;
    model->knownChanges = connectionChanges();
    model->lastEntryId = lastEntryId;
    for (const DayRow& row : std::as_const(rows)) {
        // A NULL title equals no title in the database's sums.
        if (!row.titleIsNull)
            model->titleTotals[qMakePair(dayApps.at(row.app).appId.toInt(), titles.at(row.title))] += row.wallSeconds;
    }
}

void TreeModel::setupModelData(QDate date, int hideUnderSeconds, TreeItem* parent)
{
    titleTotalsKnown = false;
    unconfirmed = displayLinked ? QSet<qint64>() : UnconfirmedBookings::all();
    displayedDate = date;
    hideUnder = hideUnderSeconds;
    DayBuilder builder(this, date, hideUnderSeconds, parent);
    if (!builder.readRows() || !builder.readThresholdSums())
        return;
    builder.fileRows();
    builder.settleTimes();
}
