#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include "TreeItem.h"
#include "TreeModel.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "core/WallClock.h"
#include "core/util.h"

namespace {
const QString entriesKey = QStringLiteral("entries");
const QString timeKey = QStringLiteral("time");
const QString titleKey = QStringLiteral("title");
} // namespace

bool TreeModel::weighTitles(const QList<QPair<QString, QString>>& titles)
{
    if (!rootItem || hideUnder <= 0 || titles.isEmpty())
        return true;
    QHash<PathTitle, QList<WeighedPeriod>> periods;
    if (!weighedPeriods(titles, &periods))
        return false;
    bool exact = true;
    const QSet<PathTitle> wanted(titles.cbegin(), titles.cend());
    // Rows of other hours or tasks are never emptied by taking out this title's rows of one.
    const QHash<PathTitle, QList<TreeItem*>> shownRows = entryRowsOf(wanted);
    QSet<PathTitle> done;
    for (const PathTitle& title : titles) {
        if (done.contains(title))
            continue;
        done.insert(title);
        const QList<WeighedPeriod> stored = periods.value(title);
        QHash<QString, int> byId;
        for (int i = 0; i < stored.size(); ++i)
            byId.insert(stored.at(i).id, i);
        QSet<QString> listed;
        const QList<TreeItem*> rows = shownRows.value(title);
        for (TreeItem* row : rows)
            exact = dropUnshown(row, stored, byId, &listed) && exact;
        // The linked list only loses rows here; bookings come in through their own path.
        if (!displayLinked)
            fileUnlisted(title, stored, listed);
    }
    return exact;
}

bool TreeModel::weighedPeriods(const QList<PathTitle>& titles, QHash<PathTitle, QList<WeighedPeriod>>* periods) const
{
    QStringList paths;
    for (const PathTitle& title : titles) {
        if (!paths.contains(title.first))
            paths.append(title.first);
    }
    QStringList names;
    for (int i = 0; i < paths.size(); ++i)
        names.append(QStringLiteral(":p%1").arg(i));
    const QStringList words = filter.isEmpty() ? QStringList() : util::extractWords(filter);
    // The sums are those of the load's threshold: by application id and title, over the link state and the filter.
    QString statement = QStringLiteral(
        "SELECT entries.id, entries.application_id, applications.path, applications.name, entries.title, "
        "entries.start_time, entries.end_time, SUM( MAX( 0, strftime( '%s', entries.end_time ) - strftime( '%s', "
        "entries.start_time ) ) ) OVER ( PARTITION BY entries.application_id, entries.title ) AS duration "
        "FROM applications, entries WHERE applications.id = entries.application_id "
        "AND entries.start_time >= :day_start AND entries.start_time <= :day_end AND applications.path IN ( ");
    statement += names.join(QStringLiteral(", ")) + QStringLiteral(" ) ");
    statement += linkClause(displayLinked);
    statement += filterClause(words, QStringLiteral("w"));
    QSqlQuery query;
    query.setForwardOnly(true);
    const bool prepared = query.prepare(statement);
    const QString day = displayedDate.toString(QStringLiteral("yyyy-MM-dd"));
    query.bindValue(QStringLiteral(":day_start"), day + QStringLiteral(" 00:00:00"));
    query.bindValue(QStringLiteral(":day_end"), day + QStringLiteral(" 23:59:59"));
    for (int i = 0; i < paths.size(); ++i)
        query.bindValue(names.at(i), paths.at(i));
    bindFilter(query, words, QStringLiteral("w"));
    if (!prepared || !query.exec()) {
        qWarning() << "error" << query.lastError().text();
        return false;
    }
    const QSet<PathTitle> wanted(titles.cbegin(), titles.cend());
    const QStringList ignoredApps = Registry::instance()->values.value(RegistryKey::IgnoredApps).toStringList();
    while (query.next()) {
        const PathTitle key(query.value(2).toString(), query.value(4).toString());
        if (!wanted.contains(key))
            continue;
        const QDateTime start = util::sql_to_datetime(query.value(5).toString());
        const QDateTime end = util::sql_to_datetime(query.value(6).toString());
        WeighedPeriod period;
        period.id = query.value(0).toString();
        period.seconds = WallClock::seconds(start, end);
        period.hour = start.time().hour();
        period.appId = query.value(1).toInt();
        period.appName = query.value(3).toString();
        // A title of NULL never reaches a threshold.
        period.shown = !ignoredApps.contains(key.first, Qt::CaseInsensitive) && !query.value(4).isNull()
            && query.value(7).toLongLong() >= hideUnder;
        (*periods)[key].append(period);
    }
    return true;
}

bool TreeModel::dropUnshown(
    TreeItem* row, const QList<WeighedPeriod>& periods, const QHash<QString, int>& byId, QSet<QString>* listed)
{
    const QModelIndex index = indexOfItem(row);
    const QStringList ids = row->hiddenData(entriesKey).toStringList();
    QStringList kept;
    qint64 dropped = 0;
    bool known = true;
    for (const QString& id : ids) {
        const auto found = byId.constFind(id);
        if (found != byId.constEnd() && periods.at(found.value()).shown) {
            kept.append(id);
            listed->insert(id);
        } else if (found != byId.constEnd()) {
            dropped += periods.at(found.value()).seconds;
        } else {
            known = false;
        }
    }
    if (kept.size() == ids.size())
        return true;
    if (kept.isEmpty()) {
        const qint64 time = row->hiddenData(timeKey).toLongLong();
        updateTimeInParentNodes(index, -time);
        propagateRemoveRow(index);
        updateTotalTime(-time);
        return true;
    }
    if (!known)
        return false;
    setHiddenData(index, entriesKey, kept);
    addToEntryRow(index, -dropped, QStringList());
    return true;
}

void TreeModel::fileUnlisted(const PathTitle& title, const QList<WeighedPeriod>& periods, const QSet<QString>& listed)
{
    QList<int> hours;
    QHash<int, QList<int>> byHour;
    for (int i = 0; i < periods.size(); ++i) {
        const WeighedPeriod& period = periods.at(i);
        if (!period.shown || listed.contains(period.id))
            continue;
        const int hour = groupByHour ? period.hour : 0;
        if (!byHour.contains(hour))
            hours.append(hour);
        byHour[hour].append(i);
    }
    for (const int hour : std::as_const(hours)) {
        const QList<int> group = byHour.value(hour);
        const WeighedPeriod& first = periods.at(group.first());
        AppStruct app;
        app.appPath = title.first;
        app.appName = first.appName;
        app.windowTitle = title.second;
        app.appIcon = fileIcon(title.first);
        const QModelIndex appIndex = appRow(groupByHour ? hourRow(hour) : QModelIndex(), app, first.appId);
        qint64 seconds = 0;
        QStringList ids;
        for (const int i : group) {
            seconds += periods.at(i).seconds;
            ids.append(periods.at(i).id);
        }
        const QModelIndex entry = findItemIndex(QStringLiteral("entry"), titleKey, title.second, appIndex);
        if (entry.isValid())
            addToEntryRow(entry, seconds, ids);
        else
            makeEntryRow(appIndex, title.second, seconds, ids);
    }
}

bool TreeModel::retitleEntryRow(const QModelIndex& row, const QString& title)
{
    const QModelIndex entry = row.siblingAtColumn(0);
    if (!entry.isValid() || entry.model() != this)
        return false;
    const QString old = hiddenData(entry, titleKey).toString();
    const QModelIndex app = entry.parent();
    const QString path = hiddenData(app, QStringLiteral("app_path")).toString();
    // A load files one title of one application as one row.
    const QModelIndex same = findItemIndex(QStringLiteral("entry"), titleKey, title, app);
    if (same.isValid() && same != entry) {
        const qint64 time = hiddenData(entry, timeKey).toLongLong();
        addToEntryRow(same, time, hiddenData(entry, entriesKey).toStringList());
        updateTimeInParentNodes(entry, -time);
        propagateRemoveRow(entry);
        updateTotalTime(-time);
    } else {
        setHiddenData(entry, titleKey, title);
        setData(entry, title, Qt::EditRole);
    }
    return weighTitles({{path, old}, {path, title}});
}
