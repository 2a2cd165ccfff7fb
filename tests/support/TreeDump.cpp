#include "TreeDump.h"

#include <algorithm>
#include <utility>

#include "core/util.h"
#include "views/TreeModel.h"

namespace TestSupport {

QStringList dumpTree(const TreeModel& model, const QModelIndex& parent, qsizetype depth)
{
    QList<QStringList> rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const QString type = model.hiddenData(index, QStringLiteral("type")).toString();
        const qint64 time = model.hiddenData(index, QStringLiteral("time")).toLongLong();
        QString keys;
        if (type == QLatin1String("hour")) {
            keys = model.hiddenData(index, QStringLiteral("hour")).toString();
        } else if (type == QLatin1String("app")) {
            keys = model.hiddenData(index, QStringLiteral("app_path")).toString() + QLatin1Char(',')
                + model.hiddenData(index, QStringLiteral("app_id")).toString();
        } else if (type == QLatin1String("entry")) {
            QList<qlonglong> ids;
            for (const QString& id : model.hiddenData(index, QStringLiteral("entries")).toStringList())
                ids << id.toLongLong();
            std::sort(ids.begin(), ids.end());
            QStringList texts;
            for (qlonglong id : ids)
                texts << QString::number(id);
            keys = texts.join(QLatin1Char(','));
            if (model.hiddenData(index, QStringLiteral("title")).toString() != index.data().toString())
                keys += QStringLiteral(" !title");
        } else {
            keys = model.hiddenData(index, QStringLiteral("id")).toString();
        }
        bool sound = index.siblingAtColumn(1).data().toString() == util::format_time(time);
        if (model.rowCount(index) > 0 || type != QLatin1String("entry")) {
            qint64 sum = 0;
            for (int child = 0; child < model.rowCount(index); ++child)
                sum += model.hiddenData(model.index(child, 0, index), QStringLiteral("time")).toLongLong();
            sound = sound && sum == time;
        }
        QStringList lines {QString(depth * 2, QLatin1Char(' ')) + type + QLatin1Char('|') + index.data().toString()
            + QLatin1Char('|') + index.siblingAtColumn(1).data().toString() + QLatin1Char('|') + keys
            + (sound ? QString() : QStringLiteral(" !"))};
        lines += dumpTree(model, index, depth + 1);
        rows.append(lines);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
        return a.first().section(QLatin1Char('|'), 1, 1) < b.first().section(QLatin1Char('|'), 1, 1);
    });
    QStringList result;
    for (const QStringList& lines : std::as_const(rows))
        result += lines;
    return result;
}

QStringList reloadedTree(const TreeModel& live)
{
    TreeModel other(live.getDisplayLinked());
    other.groupByHour = live.groupByHour;
    other.filter = live.filter;
    other.initTree(live.getDisplayedDate(), live.hideUnder);
    if (other.getTotalTime() != live.getTotalTime())
        return {QStringLiteral("total %1 != %2").arg(other.getTotalTime()).arg(live.getTotalTime())};
    return dumpTree(other);
}

} // namespace TestSupport
