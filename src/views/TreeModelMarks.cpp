#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <functional>

#include "TreeItem.h"
#include "TreeModel.h"
#include "service/UnconfirmedBookings.h"

// Rows of entries whose booking got no answer that could be read.

namespace {
const QString entriesKey = QStringLiteral("entries");

bool anyOf(const TreeItem* item, const QSet<qint64>& ids)
{
    if (ids.isEmpty() || item->hiddenData(QStringLiteral("type")).toString() != QLatin1String("entry"))
        return false;
    const QStringList entries = item->hiddenData(entriesKey).toStringList();
    return std::any_of(
        entries.cbegin(), entries.cend(), [&ids](const QString& id) { return ids.contains(id.toLongLong()); });
}
} // namespace

QString TreeModel::unconfirmedText()
{
    return tr("may already be at Korvi");
}

bool TreeModel::isUnconfirmed(const TreeItem* item) const
{
    return anyOf(item, unconfirmed);
}

QVariant TreeModel::unconfirmedData(const TreeItem* item, int role) const
{
    switch (role) {
    case Qt::DecorationRole:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return tr("Its booking got no answer from Korvi that could be read: this time %1.").arg(unconfirmedText());
    case Qt::AccessibleTextRole:
        return item->data(0).toString() + QStringLiteral(" (") + unconfirmedText() + QStringLiteral(")");
    default:
        return QVariant();
    }
}

void TreeModel::reloadUnconfirmed()
{
    if (displayLinked || !rootItem)
        return;
    const QSet<qint64> before = unconfirmed;
    unconfirmed = UnconfirmedBookings::all();
    if (before == unconfirmed)
        return;
    const std::function<void(TreeItem*)> walk = [&](TreeItem* parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            TreeItem* child = parent->child(i);
            if (anyOf(child, before) != anyOf(child, unconfirmed)) {
                const QModelIndex changed = indexOfItem(child);
                emit dataChanged(changed, changed);
            }
            walk(child);
        }
    };
    walk(rootItem.get());
}

QStringList TreeModel::unconfirmedIn(const QList<QModelIndex>& rows) const
{
    QStringList marked;
    if (unconfirmed.isEmpty())
        return marked;
    for (const QModelIndex& row : distinctColumn0(rows)) {
        const TreeItem* item = getItem(row);
        if (!item || item == rootItem.get())
            continue;
        for (const QString& id : item->hiddenData(entriesKey).toStringList()) {
            if (unconfirmed.contains(id.toLongLong()) && !marked.contains(id))
                marked.append(id);
        }
    }
    return marked;
}
