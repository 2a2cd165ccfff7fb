#include <QDebug>
#include <QIcon>
#include <QSqlError>
#include <QSqlQuery>

#include "TreeItem.h"
#include "TreeModel.h"
#include "core/Registry.h"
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
} // namespace

QString TreeModel::hourRowLabel(int hour)
{
    return QStringLiteral("%1:00 - %2:00").arg(hour).arg(hour + 1);
}

void TreeModel::addTime(QDateTime start, QDateTime end, AppStruct app, int appId, int entryId)
{
    if (!rootItem || start.date() != displayedDate)
        return;
    if (!filter.isEmpty()) {
        const QStringList words = util::extractWords(filter);
        for (const QString& word : words) {
            if (!app.windowTitle.contains(word, Qt::CaseInsensitive)
                && !app.appName.contains(word, Qt::CaseInsensitive))
                return;
        }
    }
    const QStringList ignoredApps = Registry::instance()->values.value(QStringLiteral("IgnoredApps")).toStringList();
    if (ignoredApps.contains(app.appPath, Qt::CaseInsensitive))
        return;
    const int seconds = int(start.secsTo(end));
    const int dayTotal = getTotalTimeForTitle(displayedDate, app.windowTitle, appId, displayLinked);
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
        for (int hour : qAsConst(hours)) {
            int sum = 0;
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

int TreeModel::getTotalTimeForTitle(QDate date, const QString& title, int appId, bool linked)
{
    const QStringList words = filter.isEmpty() ? QStringList() : util::extractWords(filter);
    QString statement
        = QStringLiteral("SELECT SUM( strftime( '%s', end_time ) - strftime( '%s', start_time ) ) AS duration "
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
    return query.next() ? query.value(0).toInt() : 0;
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
    QString statement = QStringLiteral("SELECT id, start_time, end_time FROM entries WHERE application_id = :app_id "
                                       "AND start_time >= :day_start AND start_time <= :day_end AND title = :title ")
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
        periods.append(StoredPeriod {query.value(0).toString(), int(start.secsTo(end)), start.time().hour()});
    }
    return periods;
}

QList<TreeItem*> TreeModel::entryRowsOf(const QString& appPath, const QString& title) const
{
    QList<TreeItem*> rows;
    QList<TreeItem*> pending {rootItem};
    while (!pending.isEmpty()) {
        TreeItem* item = pending.takeLast();
        const int count = item->childCount();
        for (int i = 0; i < count; ++i) {
            TreeItem* child = item->child(i);
            const QString type = child->hiddenData(QStringLiteral("type")).toString();
            if (type == QLatin1String("app")) {
                if (child->hiddenData(QStringLiteral("app_path")).toString() != appPath)
                    continue;
                const int entries = child->childCount();
                for (int j = 0; j < entries; ++j) {
                    TreeItem* entry = child->child(j);
                    if (entry->hiddenData(QStringLiteral("title")).toString() == title)
                        rows.append(entry);
                }
            } else if (type != QLatin1String("entry")) {
                pending.append(child);
            }
        }
    }
    return rows;
}

QModelIndex TreeModel::makeRow(const QModelIndex& parent, const QString& label, int seconds)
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

QModelIndex TreeModel::makeEntryRow(const QModelIndex& app, const QString& title, int seconds, const QStringList& ids)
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

void TreeModel::addToEntryRow(const QModelIndex& entry, int seconds, const QStringList& ids)
{
    setHiddenData(entry, QStringLiteral("entries"), hiddenData(entry, QStringLiteral("entries")).toStringList() + ids);
    const int time = hiddenData(entry, QStringLiteral("time")).toInt() + seconds;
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
