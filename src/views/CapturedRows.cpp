#include "CapturedRows.h"

#include <QHash>
#include <QSet>

#include "core/util.h"
#include "views/TreeModel.h"

namespace {

const QString timeKey = QStringLiteral("time");
const QString entriesKey = QStringLiteral("entries");

} // namespace

CapturedRows::CapturedRows(TreeModel* source, const QList<QModelIndex>& picked)
    : model(source)
{
    if (!source)
        return;
    totalSeconds = source->getTimeForSelection(picked);
    entryIds = source->getEntriesIdsForSelection(picked);
    QSet<QModelIndex> seen;
    QSet<QPair<QString, QString>> seenTitles;
    for (const QModelIndex& index : picked) {
        // A row taken out twice would be freed twice.
        if (seen.contains(index))
            continue;
        seen.insert(index);
        Row row;
        row.index = QPersistentModelIndex(index);
        row.time = source->hiddenData(index, timeKey).toLongLong();
        row.ids = source->hiddenData(index, entriesKey).toStringList();
        rows.append(row);
        const QPair<QString, QString> title(source->hiddenData(index.parent(), QStringLiteral("app_path")).toString(),
            source->hiddenData(index, QStringLiteral("title")).toString());
        if (!seenTitles.contains(title)) {
            seenTitles.insert(title);
            cutTitles.append(title);
        }
    }
}

void CapturedRows::restrictTo(const QStringList& ids)
{
    const QSet<QString> kept(ids.cbegin(), ids.cend());
    QList<Row> left;
    for (const Row& row : std::as_const(rows)) {
        int inside = 0;
        for (const QString& id : row.ids)
            inside += kept.contains(id) ? 1 : 0;
        if (inside == row.ids.size())
            left.append(row);
        else if (inside > 0)
            lost = true;
    }
    rows = left;
}

qint64 CapturedRows::remove()
{
    qint64 removed = 0;
    // Rows handed over whole, by parent: they go in runs of neighbours, one removal
    // a run, so a view and assistive tools hear of a thousand rows once.
    QList<QPersistentModelIndex> parents;
    QHash<QPersistentModelIndex, QList<QPersistentModelIndex>> whole;
    for (const Row& row : std::as_const(rows)) {
        if (!row.index.isValid()) {
            lost = true;
            continue;
        }
        const QModelIndex index = row.index;
        // Periods recorded into the row while we waited were not handed over.
        const QVariant stored = model->hiddenData(index, entriesKey);
        QVariantList left = stored.toList();
        QStringList handed = row.ids;
        for (auto it = left.begin(); it != left.end();) {
            if (handed.removeOne(it->toString()))
                it = left.erase(it);
            else
                ++it;
        }
        if (!left.isEmpty()) {
            keepRecorded(row, stored, left);
            removed += row.time;
            continue;
        }
        const QPersistentModelIndex parent(index.parent());
        auto found = whole.find(parent);
        if (found == whole.end()) {
            parents.append(parent);
            found = whole.insert(parent, {});
        }
        found->append(row.index);
    }
    return removed + removeWhole(parents, whole);
}

void CapturedRows::keepRecorded(const Row& row, const QVariant& stored, const QVariantList& left)
{
    const QModelIndex index = row.index;
    const qint64 time = model->hiddenData(index, timeKey).toLongLong() - row.time;
    if (stored.typeId() == QMetaType::QStringList) {
        QStringList ids;
        for (const QVariant& id : left)
            ids.append(id.toString());
        model->setHiddenData(index, entriesKey, ids);
    } else {
        model->setHiddenData(index, entriesKey, left);
    }
    model->setHiddenData(index, timeKey, time);
    model->setData(index.siblingAtColumn(1), util::format_time(time), Qt::EditRole);
    model->updateTimeInParentNodes(index, -row.time);
}

qint64 CapturedRows::removeWhole(const QList<QPersistentModelIndex>& parents,
    const QHash<QPersistentModelIndex, QList<QPersistentModelIndex>>& whole)
{
    qint64 removed = 0;
    for (const QPersistentModelIndex& parent : parents) {
        const QList<QPersistentModelIndex>& children = whole.value(parent);
        QList<int> numbers;
        numbers.reserve(children.size());
        qint64 time = 0;
        for (const QPersistentModelIndex& child : children) {
            numbers.append(child.row());
            time += model->hiddenData(child, timeKey).toLongLong();
        }
        model->updateTimeInParentNodes(children.first(), -time);
        removed += time;
        model->removeRowRuns(parent, numbers);
    }
    return removed;
}
