#include <QDebug>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "TreeItem.h"
#include "TreeModel.h"
#include "core/SqlIds.h"
#include "core/util.h"

namespace {
bool isKind(const TreeModel* model, const QModelIndex& index, const char* type)
{
    return model->hiddenData(index, QStringLiteral("type")).toString() == QLatin1String(type);
}

} // namespace

QList<QModelIndex> TreeModel::distinctColumn0(const QList<QModelIndex>& list) const
{
    // A row given twice would be removed twice and its time taken off twice.
    QList<QModelIndex> rows;
    QSet<const void*> seen;
    for (const QModelIndex& index : list) {
        if (!index.isValid() || index.column() != 0 || index.model() != this)
            continue;
        if (seen.contains(index.internalPointer()))
            continue;
        seen.insert(index.internalPointer());
        rows.append(index);
    }
    return rows;
}

int TreeModel::countItemsInSelectionMatching(const QList<QModelIndex>& list, const QString& key, const QString& value)
{
    int count = 0;
    for (const QModelIndex& index : distinctColumn0(list)) {
        if (hiddenData(index, key).toString() == value)
            ++count;
    }
    return count;
}

bool TreeModel::modelIndexGreaterThan(const QModelIndex& a, const QModelIndex& b)
{
    const QModelIndex parentA = a.parent();
    const QModelIndex parentB = b.parent();
    if (parentA == parentB)
        return a.row() > b.row();
    if (parentA.isValid() && parentB.isValid())
        return modelIndexGreaterThan(parentA, parentB);
    return a.row() > b.row();
}

qint64 TreeModel::getTimeForSelection(const QList<QModelIndex>& list)
{
    qint64 seconds = 0;
    for (const QModelIndex& index : extractEntriesFromSelection(list))
        seconds += hiddenData(index, QStringLiteral("time")).toLongLong();
    return seconds;
}

QList<int> TreeModel::extractAllAppIds() const
{
    QList<int> ids;
    const int count = rowCount();
    for (int row = 0; row < count; ++row) {
        const QModelIndex app = index(row, 0);
        if (!isKind(this, app, "app"))
            continue;
        qDebug() << hiddenData(app, QStringLiteral("type")).toString() << ", "
                 << hiddenData(app, QStringLiteral("app_name")).toString();
        ids.append(hiddenData(app, QStringLiteral("app_id")).toInt());
    }
    return ids;
}

QList<int> TreeModel::extractAppIdsFromSelection(const QList<QModelIndex>& list)
{
    QList<int> ids;
    for (const QModelIndex& index : distinctColumn0(list)) {
        int id = 0;
        if (isKind(this, index, "app"))
            id = hiddenData(index, QStringLiteral("app_id")).toInt();
        else if (isKind(this, index, "entry"))
            id = hiddenData(index.parent(), QStringLiteral("app_id")).toInt();
        else
            continue;
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QList<QModelIndex> TreeModel::extractEntriesFromSelection(const QList<QModelIndex>& list)
{
    QList<QModelIndex> entries;
    for (const QModelIndex& index : distinctColumn0(list)) {
        if (isKind(this, index, "entry"))
            entries.append(index);
    }
    return entries;
}

QStringList TreeModel::extractAppNamesFromSelection(const QList<QModelIndex>& list)
{
    QStringList names;
    for (const QModelIndex& index : extractEntriesFromSelection(list)) {
        const QString name = index.parent().data(Qt::DisplayRole).toString();
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QStringList TreeModel::getEntriesIdsForSelection(const QList<QModelIndex>& list)
{
    QStringList ids;
    for (const QModelIndex& index : extractEntriesFromSelection(list))
        ids += hiddenData(index, QStringLiteral("entries")).toStringList();
    return ids;
}

QString TreeModel::getDescriptionForSelection(const QList<QModelIndex>& list)
{
    QString text;
    for (const QModelIndex& index : extractEntriesFromSelection(list)) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QStringLiteral("(") + util::format_time(hiddenData(index, QStringLiteral("time")).toLongLong())
            + QStringLiteral(") ") + index.data(Qt::DisplayRole).toString();
    }
    return text;
}

QString TreeModel::entryIdList(const QStringList& ids)
{
    dbError = DatabaseFailure();
    QString list = SqlIds::inList(ids);
    if (list.isEmpty())
        dbError = DatabaseFailure(tr("No valid entry id."));
    return list;
}

bool TreeModel::deleteDbEntries(const QStringList& ids)
{
    if (ids.isEmpty())
        return false;
    QStringList quoted;
    for (const QString& id : ids)
        quoted.append(QLatin1Char('"') + id + QLatin1Char('"'));
    qDebug().noquote() << "deleting db entries: "
                       << QStringLiteral("(") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString list = entryIdList(ids);
    if (list.isEmpty())
        return false;
    QSqlQuery query;
    if (!query.exec(QStringLiteral("DELETE FROM entries WHERE id IN (") + list + QStringLiteral(")"))) {
        dbError = DatabaseFailure(query.lastError());
        qWarning() << "could not delete entries:" << dbError.text();
        return false;
    }
    return true;
}

bool TreeModel::updateDbEntriesTitle(const QStringList& ids, const QString& title)
{
    if (ids.isEmpty())
        return false;
    const QString list = entryIdList(ids);
    if (list.isEmpty())
        return false;
    QSqlQuery query;
    const bool prepared
        = query.prepare(QStringLiteral("UPDATE entries SET title = :title WHERE id IN (") + list + QStringLiteral(")"));
    query.bindValue(QStringLiteral(":title"), title.isNull() ? QStringLiteral("") : title);
    if (!prepared || !query.exec()) {
        dbError = DatabaseFailure(query.lastError());
        qWarning() << "could not retitle entries:" << dbError.text();
        return false;
    }
    return true;
}
