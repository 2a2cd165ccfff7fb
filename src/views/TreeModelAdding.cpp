#include <QDebug>
#include <QIcon>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

#include "TreeItem.h"
#include "TreeModel.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "core/TextFolding.h"
#include "core/WallClock.h"
#include "core/util.h"

namespace {
QString dayText(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

void bindTitle(QSqlQuery& query, QDate date, const QString& title, int appId)
{
    query.bindValue(QStringLiteral(":app_id"), appId);
    query.bindValue(QStringLiteral(":day_start"), dayText(date) + QStringLiteral(" 00:00:00"));
    query.bindValue(QStringLiteral(":day_end"), dayText(date) + QStringLiteral(" 23:59:59"));
    // A null text binds as NULL, which no stored title equals.
    query.bindValue(QStringLiteral(":title"), title.isNull() ? QStringLiteral("") : title);
}

// Seconds between the wall-clock texts a period is stored with, as the database's date functions count them.
qint64 wallSeconds(const QDateTime& start, const QDateTime& end)
{
    // A period that ends before it starts counts as none, as in the day's sums.
    return qMax(qint64(0), WallClock::wallSeconds(end) - WallClock::wallSeconds(start));
}
} // namespace

QString TreeModel::hourRowLabel(int hour)
{
    return QStringLiteral("%1:00 - %2:00").arg(hour).arg(hour + 1);
}

bool TreeModel::matchesFilter(const AppStruct& app) const
{
    const QStringList words = filter.isEmpty() ? QStringList() : util::extractWords(filter);
    for (const QString& word : words) {
        if (!TextFolding::matches(app.windowTitle, word) && !TextFolding::matches(app.appName, word))
            return false;
    }
    return true;
}

qint64 TreeModel::dayTotalOf(const QString& title, int appId)
{
    return titleTotalsKnown ? titleTotals.value(qMakePair(appId, title.isNull() ? QStringLiteral("") : title))
                            : getTotalTimeForTitle(displayedDate, title, appId, displayLinked);
}

void TreeModel::addTime(QDateTime start, QDateTime end, AppStruct app, int appId, int entryId)
{
    if (!rootItem)
        return;
    // The day's statements count the period when it starts on the day and passes the filter.
    const bool counted = start.date() == displayedDate && matchesFilter(app);
    countRecorded(app.windowTitle, appId, entryId, counted ? wallSeconds(start, end) : 0);
    if (counted)
        fileTime(start, end, app, appId, entryId);
}

void TreeModel::fileTime(const QDateTime& start, const QDateTime& end, const AppStruct& app, int appId, int entryId)
{
    const QStringList ignoredApps = Registry::instance()->values.value(RegistryKey::IgnoredApps).toStringList();
    if (ignoredApps.contains(app.appPath, Qt::CaseInsensitive))
        return;
    const qint64 seconds = WallClock::seconds(start, end);
    const qint64 dayTotal = dayTotalOf(app.windowTitle, appId);
    if (dayTotal < hideUnder)
        return;

    // A row that already stands for this period, here or under another hour, must not count it
    // twice: unlinking hands over entries one by one that the first of them brought in already.
    const QString id = QString::number(entryId);
    const QList<TreeItem*> shown = entryRowsOf(app.appPath, app.windowTitle);
    for (const TreeItem* row : shown) {
        if (row->hiddenData(QStringLiteral("entries")).toStringList().contains(id))
            return;
    }

    if (shown.isEmpty() && hideUnder > 0 && groupByHour) {
        // The title just reached the threshold: its periods go under their own hours, as a reload files them.
        const QList<StoredPeriod> periods = periodsWithTitle(displayedDate, app.windowTitle, appId, displayLinked);
        QList<int> hours;
        for (const StoredPeriod& period : periods) {
            if (!hours.contains(period.hour))
                hours.append(period.hour);
        }
        for (int hour : std::as_const(hours)) {
            qint64 sum = 0;
            QStringList ids;
            for (const StoredPeriod& period : periods) {
                if (period.hour == hour) {
                    sum += period.seconds;
                    ids.append(period.id);
                }
            }
            makeEntryRow(appRow(hourRow(hour), app, appId), app.windowTitle, sum, ids);
        }
        if (!periods.isEmpty())
            return;
    }

    const QModelIndex parent = groupByHour ? hourRow(start.time().hour()) : QModelIndex();
    const QModelIndex appIndex = appRow(parent, app, appId);
    const QModelIndex entry
        = findItemIndex(QStringLiteral("entry"), QStringLiteral("title"), app.windowTitle, appIndex);
    if (entry.isValid())
        addToEntryRow(entry, seconds, QStringList {id});
    else if (hideUnder <= 0 || !shown.isEmpty())
        makeEntryRow(appIndex, app.windowTitle, seconds, QStringList {id});
    else
        makeEntryRow(appIndex, app.windowTitle, dayTotal,
            getEntriesWithTitle(displayedDate, app.windowTitle, appId, displayLinked));
}

void TreeModel::changeTime(QDateTime start, QDateTime shownEnd, QDateTime end, AppStruct app, int appId, int entryId)
{
    if (!rootItem)
        return;
    const bool counted = start.date() == displayedDate && matchesFilter(app);
    const qint64 wallChange = (end.isValid() ? wallSeconds(start, end) : 0) - wallSeconds(start, shownEnd);
    // Filed again as it stands (the open period after a booking), the row was not written.
    const bool written = !end.isValid() || WallClock::text(end) != WallClock::text(shownEnd);
    countChanged(app.windowTitle, appId, counted ? wallChange : 0, written ? 1 : 0);
    const QString id = QString::number(entryId);
    QModelIndex listed;
    const QList<TreeItem*> rows = entryRowsOf(app.appPath, app.windowTitle);
    for (TreeItem* row : rows) {
        if (row->hiddenData(QStringLiteral("entries")).toStringList().contains(id)) {
            listed = indexOfItem(row);
            break;
        }
    }
    if (!listed.isValid()) {
        // Not shown yet (it may just have reached the threshold) or taken out with others: filed afresh.
        if (end.isValid() && counted)
            fileTime(start, end, app, appId, entryId);
        return;
    }
    const qint64 shown = WallClock::seconds(start, shownEnd);
    const qint64 seconds = WallClock::seconds(start, end);
    const auto takeOut = [this](const QModelIndex& row) {
        const qint64 time = hiddenData(row, QStringLiteral("time")).toLongLong();
        updateTimeInParentNodes(row, -time);
        propagateRemoveRow(row);
        updateTotalTime(-time);
    };
    QStringList ids = hiddenData(listed, QStringLiteral("entries")).toStringList();
    if (!end.isValid())
        ids.removeAll(id);
    if (ids.isEmpty()) {
        takeOut(listed);
    } else {
        if (!end.isValid())
            setHiddenData(listed, QStringLiteral("entries"), ids);
        if (seconds != shown)
            addToEntryRow(listed, seconds - shown, QStringList());
    }
    // Cut back or gone, the title may have fallen under the threshold again, and a reload would leave it out.
    if (!end.isValid() || seconds < shown)
        weighTitles({{app.appPath, app.windowTitle}});
}

QModelIndex TreeModel::appendRow(const QModelIndex& parent, const QList<QVariant>& values)
{
    const int row = rowCount(parent);
    if (!insertRows(row, 1, parent))
        return QModelIndex();
    const QModelIndex first = index(row, 0, parent);
    const int columns = columnCount();
    for (int i = 0; i < values.size() && i < columns; ++i)
        setData(index(row, i, parent), values.at(i), Qt::EditRole);
    return first;
}

qint64 TreeModel::getTotalTimeForTitle(QDate date, const QString& title, int appId, bool linked) const
{
    const QStringList words = filter.isEmpty() ? QStringList() : util::extractWords(filter);
    QString statement = QStringLiteral(
        "SELECT SUM( MAX( 0, strftime( '%s', end_time ) - strftime( '%s', start_time ) ) ) AS duration "
        "FROM entries, applications WHERE applications.id = entries.application_id "
        "AND application_id = :app_id AND start_time >= :day_start AND start_time <= :day_end "
        "AND title = :title ");
    statement += linkClause(linked);
    statement += filterClause(words, QStringLiteral("w"));
    QSqlQuery query;
    query.prepare(statement);
    bindTitle(query, date, title, appId);
    bindFilter(query, words, QStringLiteral("w"));
    if (!query.exec()) {
        qDebug() << "error" << query.lastError().text();
        return 0;
    }
    return query.next() ? query.value(0).toLongLong() : 0;
}

QPair<qint64, int> TreeModel::connectionChanges()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT total_changes(), (SELECT MAX(id) FROM applications)")) || !query.next())
        return qMakePair(qint64(-1), 0);
    return qMakePair(query.value(0).toLongLong(), query.value(1).toInt());
}

void TreeModel::countRecorded(const QString& title, int appId, int entryId, qint64 seconds)
{
    if (!titleTotalsKnown)
        return;
    // A recorded period is one new row, with a new row for its application at most; any other
    // change (links, deletions, edits, a row stored again) may have moved a total.
    const QPair<qint64, int> now = connectionChanges();
    const qint64 step = now.first - knownChanges.first;
    const bool newApp = now.second == appId && appId > knownChanges.second;
    if (now.first < 0 || entryId <= lastEntryId || !(step == 1 || (step == 2 && newApp))) {
        titleTotalsKnown = false;
        return;
    }
    knownChanges = now;
    lastEntryId = entryId;
    if (seconds != 0)
        titleTotals[qMakePair(appId, title.isNull() ? QStringLiteral("") : title)] += seconds;
}

void TreeModel::countChanged(const QString& title, int appId, qint64 seconds, int writes)
{
    if (!titleTotalsKnown)
        return;
    // A stored period brought up to date is one changed row, and no new application; any other
    // change meanwhile may have moved a total.
    const QPair<qint64, int> now = connectionChanges();
    if (now.first < 0 || now.first - knownChanges.first != writes || now.second != knownChanges.second) {
        titleTotalsKnown = false;
        return;
    }
    knownChanges = now;
    if (seconds != 0)
        titleTotals[qMakePair(appId, title.isNull() ? QStringLiteral("") : title)] += seconds;
}

QStringList TreeModel::getEntriesWithTitle(QDate date, const QString& title, int appId, bool linked)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id FROM entries WHERE application_id = :app_id AND start_time >= :day_start "
                                 "AND start_time <= :day_end AND title = :title ")
        + linkClause(linked));
    bindTitle(query, date, title, appId);
    QStringList ids;
    if (!query.exec())
        return ids;
    while (query.next())
        ids.append(query.value(0).toString());
    return ids;
}

QList<TreeModel::StoredPeriod> TreeModel::periodsWithTitle(
    QDate date, const QString& title, int appId, bool linked, const QString& taskId)
{
    QString statement = QStringLiteral("SELECT id, start_time, end_time, ext_task_id, ext_tasklist_id, ext_project_id, "
                                       "ext_task_name, ext_tasklist_name, ext_project_name FROM entries "
                                       "WHERE application_id = :app_id AND start_time >= :day_start "
                                       "AND start_time <= :day_end AND title = :title ")
        + linkClause(linked);
    if (!taskId.isNull())
        statement += QStringLiteral("AND ext_task_id = :task_id ");
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(statement);
    bindTitle(query, date, title, appId);
    if (!taskId.isNull())
        query.bindValue(QStringLiteral(":task_id"), taskId);
    QList<StoredPeriod> periods;
    if (!query.exec()) {
        qWarning() << "error" << query.lastError().text();
        return periods;
    }
    while (query.next()) {
        const QDateTime start = util::sql_to_datetime(query.value(1).toString());
        const QDateTime end = util::sql_to_datetime(query.value(2).toString());
        QStringList link;
        if (linked) {
            for (int column = 3; column < 9; ++column)
                link.append(query.value(column).toString());
        }
        periods.append(
            StoredPeriod {query.value(0).toString(), WallClock::seconds(start, end), start.time().hour(), link});
    }
    return periods;
}

QList<TreeItem*> TreeModel::entryRowsOf(const QString& appPath, const QString& title) const
{
    const PathTitle key(appPath, title);
    return entryRowsOf(QSet<PathTitle> {key}).value(key);
}

QHash<TreeModel::PathTitle, QList<TreeItem*>> TreeModel::entryRowsOf(const QSet<PathTitle>& titles) const
{
    QSet<QString> paths;
    for (const PathTitle& title : titles)
        paths.insert(title.first);
    // One walk for all titles: a selection of thousands of titles would walk the tree as often.
    QHash<PathTitle, QList<TreeItem*>> rows;
    QList<TreeItem*> pending {rootItem.get()};
    while (!pending.isEmpty()) {
        TreeItem* item = pending.takeLast();
        const int count = item->childCount();
        for (int i = 0; i < count; ++i) {
            TreeItem* child = item->child(i);
            const QString type = child->hiddenData(QStringLiteral("type")).toString();
            if (type == QLatin1String("app")) {
                const QString path = child->hiddenData(QStringLiteral("app_path")).toString();
                if (!paths.contains(path))
                    continue;
                const int entries = child->childCount();
                for (int j = 0; j < entries; ++j) {
                    TreeItem* entry = child->child(j);
                    const PathTitle key(path, entry->hiddenData(QStringLiteral("title")).toString());
                    if (titles.contains(key))
                        rows[key].append(entry);
                }
            } else if (type != QLatin1String("entry")) {
                pending.append(child);
            }
        }
    }
    return rows;
}

QModelIndex TreeModel::makeRow(const QModelIndex& parent, const QString& label, qint64 seconds)
{
    return appendRow(parent, QList<QVariant> {label, util::format_time(seconds)});
}

QModelIndex TreeModel::hourRow(int hour)
{
    QModelIndex row = findItemIndex(QStringLiteral("hour"), QStringLiteral("hour"), QString::number(hour));
    if (row.isValid())
        return row;
    row = makeRow(QModelIndex(), hourRowLabel(hour), 0);
    setHiddenData(row, QStringLiteral("type"), QStringLiteral("hour"));
    setHiddenData(row, QStringLiteral("hour"), hour);
    setHiddenData(row, QStringLiteral("icon"), QIcon(QStringLiteral(":/icons/res/hour.png")));
    setHiddenData(row, QStringLiteral("time"), 0);
    emit expandNode(row);
    return row;
}

QModelIndex TreeModel::appRow(const QModelIndex& parent, const AppStruct& app, int appId)
{
    QModelIndex row = findItemIndex(QStringLiteral("app"), QStringLiteral("app_path"), app.appPath, parent);
    if (row.isValid())
        return row;
    row = makeAppRow(parent, app, appId);
    emit expandNode(row);
    return row;
}

QModelIndex TreeModel::makeAppRow(const QModelIndex& parent, const AppStruct& app, int appId)
{
    const QModelIndex row = makeRow(parent, app.appName, 0);
    setHiddenData(row, QStringLiteral("app_path"), app.appPath);
    setHiddenData(row, QStringLiteral("app_id"), appId);
    setHiddenData(row, QStringLiteral("icon"), app.appIcon);
    setHiddenData(row, QStringLiteral("time"), 0);
    setHiddenData(row, QStringLiteral("type"), QStringLiteral("app"));
    return row;
}

QModelIndex TreeModel::makeEntryRow(
    const QModelIndex& app, const QString& title, qint64 seconds, const QStringList& ids)
{
    const QModelIndex row = makeRow(app, title, seconds);
    setHiddenData(row, QStringLiteral("time"), seconds);
    setHiddenData(row, QStringLiteral("title"), title);
    setHiddenData(row, QStringLiteral("type"), QStringLiteral("entry"));
    setHiddenData(row, QStringLiteral("entries"), ids);
    updateTimeInParentNodes(row, seconds);
    updateTotalTime(seconds);
    return row;
}

void TreeModel::addToEntryRow(const QModelIndex& entry, qint64 seconds, const QStringList& ids)
{
    setHiddenData(entry, QStringLiteral("entries"), hiddenData(entry, QStringLiteral("entries")).toStringList() + ids);
    const qint64 time = hiddenData(entry, QStringLiteral("time")).toLongLong() + seconds;
    setHiddenData(entry, QStringLiteral("time"), time);
    setData(entry.siblingAtColumn(1), util::format_time(time), Qt::EditRole);
    updateTimeInParentNodes(entry, seconds);
    updateTotalTime(seconds);
}

bool TreeModel::addLinkedTimeBatch(const QList<QMap<QString, QString>>& entries, const QString& taskId)
{
    if (entries.isEmpty()) {
        qDebug() << "no entries in addLinkedTimeBatch";
        return false;
    }
    return addLinkedTimeGroups({entries}, taskId);
}

void TreeModel::addOtherTasksRows(const BookedGroup& group, const QString& taskId)
{
    const QMap<QString, QVariant> projectNames = registryMap(RegistryKey::mapProjectNames);
    const QMap<QString, QVariant> tasklistNames = registryMap(RegistryKey::mapTasklistNames);
    const QMap<QString, QVariant> taskNames = registryMap(RegistryKey::mapTaskNames);
    const QList<StoredPeriod> periods = periodsWithTitle(displayedDate, group.title, group.appId, true);
    QStringList otherTasks;
    for (const StoredPeriod& period : periods) {
        if (period.link.at(TaskId) != taskId && !otherTasks.contains(period.link.at(TaskId)))
            otherTasks.append(period.link.at(TaskId));
    }
    for (const QString& other : std::as_const(otherTasks)) {
        qint64 sum = 0;
        QStringList otherIds;
        QStringList link;
        for (const StoredPeriod& period : periods) {
            if (period.link.at(TaskId) != other)
                continue;
            sum += period.seconds;
            otherIds.append(period.id);
            link = period.link;
        }
        const QModelIndex task
            = linkedTaskRow(link.at(ProjectId), linkName(projectNames, link.at(ProjectId), link.at(ProjectName)),
                link.at(TasklistId), linkName(tasklistNames, link.at(TasklistId), link.at(TasklistName)), other,
                linkName(taskNames, other, link.at(TaskName)));
        makeEntryRow(linkedAppRow(task, group.app, group.appId), group.title, sum, otherIds);
    }
}

bool TreeModel::addLinkedGroup(const BookedGroup& group, const QString& taskId)
{
    const qint64 total = getTotalTimeForTitle(displayedDate, group.title, group.appId, true);
    if (total < hideUnder) {
        qDebug() << "existing time: " << total << " is still under limit: " << hideUnder;
        return false;
    }
    // A title the limit hid comes in with all of its booked time of the day, as a reload shows it.
    const bool reachedThreshold = hideUnder > 0 && entryRowsOf(group.app.appPath, group.title).isEmpty();
    if (reachedThreshold)
        addOtherTasksRows(group, taskId);

    const QModelIndex appIndex = linkedAppRow(linkedTaskRow(taskId), group.app, group.appId);
    const QModelIndex entry = findItemIndex(QStringLiteral("entry"), QStringLiteral("title"), group.title, appIndex);
    if (entry.isValid()) {
        mergeIntoEntryRow(entry, group.ids, group.seconds);
    } else if (hideUnder <= 0) {
        qint64 sum = 0;
        for (const qint64 s : group.seconds)
            sum += s;
        makeEntryRow(appIndex, group.title, sum, group.ids);
    } else {
        // Only this task's entries: the same title booked to another task stands under that task.
        qint64 sum = 0;
        QStringList taskIds;
        const QList<StoredPeriod> periods = periodsWithTitle(displayedDate, group.title, group.appId, true, taskId);
        for (const StoredPeriod& period : periods) {
            sum += period.seconds;
            taskIds.append(period.id);
        }
        makeEntryRow(appIndex, group.title, sum, taskIds);
    }
    return true;
}

bool TreeModel::addLinkedTime(const QString& entryId, const QString& taskId)
{
    if (!displayLinked) {
        qDebug() << "add linked time disabled for Unlinked Entries List";
        return false;
    }
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT entries.*, applications.path AS app_path, applications.name AS app_name "
                                 "FROM entries, applications WHERE entries.application_id = applications.id "
                                 "AND entries.id = :entry_id "));
    query.bindValue(QStringLiteral(":entry_id"), entryId);
    if (!query.exec() || !query.next())
        return true;
    QMap<QString, QString> entry;
    for (const char* key : {"id", "start_time", "end_time", "application_id", "title", "app_path", "app_name"})
        entry.insert(QString::fromLatin1(key), query.value(QString::fromLatin1(key)).toString());
    if (util::sql_to_datetime(entry.value(QStringLiteral("start_time"))).date() != displayedDate)
        return false;
    return addLinkedTimeBatch(QList<QMap<QString, QString>> {entry}, taskId);
}
