#include "TreeModel.h"

#include <QBrush>
#include <QColor>
#include <QIcon>

#include <algorithm>
#include <functional>
#include <utility>

#include "TreeItem.h"
#include "core/util.h"

namespace {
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
} // namespace

TreeModel::TreeModel(bool linked, QObject* parent)
    : QAbstractItemModel(parent)
    , displayLinked(linked)
{
}

TreeModel::~TreeModel() = default;

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!rootItem || row < 0 || column < 0 || column >= rootItem->columnCount())
        return QModelIndex();
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();
    TreeItem* child = getItem(parent)->child(row);
    if (!child)
        return QModelIndex();
    return createIndex(row, column, child);
}

QModelIndex TreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid() || !index.internalPointer())
        return QModelIndex();
    TreeItem* parentItem = static_cast<TreeItem*>(index.internalPointer())->parent();
    if (!parentItem || parentItem == rootItem.get())
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int TreeModel::rowCount(const QModelIndex& parent) const
{
    if (!rootItem || parent.column() > 0)
        return 0;
    return getItem(parent)->childCount();
}

int TreeModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return rootItem ? rootItem->columnCount() : 0;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !index.internalPointer())
        return QVariant();
    const TreeItem* item = static_cast<TreeItem*>(index.internalPointer());
    if (index.column() == 0 && isUnconfirmed(item)) {
        QVariant marked = unconfirmedData(item, role);
        if (marked.isValid())
            return marked;
    }
    switch (role) {
    case Qt::DisplayRole:
        return item->data(index.column());
    case Qt::DecorationRole:
        return index.column() == 0 ? item->hiddenData(QStringLiteral("icon")) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == 1 ? QVariant(int(Qt::AlignRight)) : QVariant();
    case Qt::ForegroundRole:
        if (index.column() == 1 && item->hiddenData(QStringLiteral("type")).toString() == QLatin1String("entry"))
            return QBrush(QColor(127, 127, 127, 255), Qt::SolidPattern);
        return QVariant();
    default:
        return QVariant();
    }
}

bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !rootItem)
        return false;
    if (!getItem(index)->setData(index.column(), value))
        return false;
    if (index.isValid())
        emit dataChanged(index, index);
    return true;
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (rootItem && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return rootItem->data(section);
    return QVariant();
}

bool TreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (!rootItem || role != Qt::EditRole || orientation != Qt::Horizontal)
        return false;
    if (!rootItem->setData(section, value))
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool TreeModel::insertRows(int position, int rows, const QModelIndex& parent)
{
    if (!rootItem)
        return false;
    TreeItem* parentItem = getItem(parent);
    if (position < 0 || position > parentItem->childCount() || rows < 1)
        return false;
    beginInsertRows(parent, position, position + rows - 1);
    const bool success = parentItem->insertChildren(position, rows, rootItem->columnCount());
    endInsertRows();
    return success;
}

bool TreeModel::removeRows(int position, int rows, const QModelIndex& parent)
{
    if (!rootItem)
        return false;
    TreeItem* parentItem = getItem(parent);
    if (position < 0 || rows < 1 || position + rows > parentItem->childCount())
        return false;
    beginRemoveRows(parent, position, position + rows - 1);
    const bool success = parentItem->removeChildren(position, rows);
    endRemoveRows();
    return success;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

void TreeModel::sort(int column, Qt::SortOrder order)
{
    if (!rootItem)
        return;
    emit sortStarting();
    emit layoutAboutToBeChanged();
    // Selections and drags hold persistent indexes: they must follow their rows, or a
    // delete after a header click would remove the rows that now stand in the old places.
    const QModelIndexList before = persistentIndexList();
    QList<QPair<TreeItem*, int>> nodes;
    nodes.reserve(before.size());
    for (const QModelIndex& index : before)
        nodes.append(qMakePair(static_cast<TreeItem*>(index.internalPointer()), index.column()));
    rootItem->sortChildItems(column, order);
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& node : std::as_const(nodes))
        after.append(node.first ? createIndex(node.first->row(), node.second, node.first) : QModelIndex());
    changePersistentIndexList(before, after);
    emit collapseAll();
    emit layoutChanged();
    emit sortDone();
}

TreeItem* TreeModel::getItem(const QModelIndex& index) const
{
    if (index.isValid() && index.internalPointer())
        return static_cast<TreeItem*>(index.internalPointer());
    return rootItem.get();
}

QVariant TreeModel::hiddenData(const QModelIndex& index, const QString& key) const
{
    if (!index.isValid() || !index.internalPointer())
        return QVariant();
    return static_cast<TreeItem*>(index.internalPointer())->hiddenData(key);
}

bool TreeModel::setHiddenData(const QModelIndex& index, const QString& key, const QVariant& value)
{
    TreeItem* item = getItem(index);
    if (item)
        item->setHiddenData(key, value);
    // The root is no row: announcing it would name no cell.
    if (index.isValid())
        emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}

qint64 TreeModel::getTotalTime() const
{
    return totalTime;
}

QDate TreeModel::getDisplayedDate() const
{
    return displayedDate;
}

bool TreeModel::getDisplayLinked() const
{
    return displayLinked;
}

void TreeModel::setDisplayLinked(bool linked)
{
    displayLinked = linked;
}

QIcon TreeModel::fileIcon(const QString& path)
{
    auto icon = fileIcons.constFind(path);
    if (icon == fileIcons.constEnd())
        icon = fileIcons.insert(path, util::get_file_icon(path));
    return icon.value();
}

QModelIndex TreeModel::indexOfItem(TreeItem* item, int column) const
{
    if (!item || item == rootItem.get())
        return QModelIndex();
    return createIndex(item->row(), column, item);
}

QModelIndex TreeModel::findItemIndex(
    const QString& type, const QString& key, const QString& value, const QModelIndex& parent)
{
    if (!rootItem)
        return QModelIndex();
    return indexOfItem(findItem(type, key, value, getItem(parent)));
}

TreeItem* TreeModel::findItem(const QString& type, const QString& key, const QString& value, TreeItem* parent)
{
    if (!parent)
        parent = rootItem.get();
    if (!parent)
        return nullptr;
    const int count = parent->childCount();
    for (int i = 0; i < count; ++i) {
        TreeItem* child = parent->child(i);
        if (child->hiddenData(QStringLiteral("type")).toString() == type) {
            if (child->hiddenData(key).toString() == value)
                return child;
            continue;
        }
        if (TreeItem* found = findItem(type, key, value, child))
            return found;
    }
    return nullptr;
}

void TreeModel::updateTimeInParentNodes(const QModelIndex& index, qint64 seconds)
{
    for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
        const qint64 time = hiddenData(ancestor, QStringLiteral("time")).toLongLong() + seconds;
        setHiddenData(ancestor, QStringLiteral("time"), time);
        setData(ancestor.siblingAtColumn(1), util::format_time(time), Qt::EditRole);
    }
}

void TreeModel::updateTotalTime(qint64 seconds)
{
    const bool wasZero = totalTime == 0;
    totalTime += seconds;
    emit setTotalTimeText(util::format_time(totalTime));
    if ((wasZero && totalTime > 0) || (!wasZero && totalTime == 0))
        emit datesWithZeroTimeChanged();
}

void TreeModel::propagateRemoveRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    QModelIndex row = index.siblingAtColumn(0);
    while (row.isValid()) {
        const QModelIndex parent = row.parent();
        removeRows(row.row(), 1, parent);
        if (!parent.isValid() || rowCount(parent) > 0)
            break;
        row = parent;
    }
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
        parent = rootItem.get();
    if (!parent)
        return nullptr;
    return findKind(
        parent, QStringLiteral("entry"), [&title](const TreeItem* item) { return item->data(0).toString() == title; });
}

TreeItem* TreeModel::findHourItem(int hour, TreeItem* parent)
{
    if (!parent)
        parent = rootItem.get();
    if (!parent)
        return nullptr;
    return findKind(parent, QStringLiteral("hour"),
        [hour](const TreeItem* item) { return item->hiddenData(QStringLiteral("hour")).toInt() == hour; });
}

void TreeModel::updateTimeInParentTreeItems(TreeItem* item, qint64 seconds)
{
    for (TreeItem* parent = item ? item->parent() : nullptr; parent && parent->parent(); parent = parent->parent()) {
        const qint64 time = parent->hiddenData(QStringLiteral("time")).toLongLong() + seconds;
        parent->setHiddenData(QStringLiteral("time"), time);
        parent->setData(1, util::format_time(time));
    }
}

void TreeModel::removeRowRuns(const QModelIndex& parent, QList<int> rows)
{
    if (rows.isEmpty() || (parent.isValid() && parent.model() != this))
        return;
    const QModelIndex first = parent.siblingAtColumn(0);
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the bottom up, so the numbers of the runs above still hold.
    for (int i = 0; i < rows.size();) {
        int j = i + 1;
        while (j < rows.size() && rows.at(j) == rows.at(j - 1) - 1)
            ++j;
        removeRows(rows.at(j - 1), rows.at(i) - rows.at(j - 1) + 1, first);
        i = j;
    }
    if (first.isValid() && rowCount(first) == 0)
        propagateRemoveRow(first);
}
