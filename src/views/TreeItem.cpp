#include "TreeItem.h"

#include <algorithm>
#include <utility>

TreeItem::TreeItem(const QList<QVariant>& data, TreeItem* parent)
    : itemData(data)
    , parentItem(parent)
{
}

TreeItem::~TreeItem()
{
    qDeleteAll(childItems);
}

TreeItem* TreeItem::parent()
{
    return parentItem;
}

TreeItem* TreeItem::child(int row)
{
    if (row < 0 || row >= childItems.size())
        return nullptr;
    return childItems.at(row);
}

int TreeItem::childCount() const
{
    return int(childItems.size());
}

int TreeItem::columnCount() const
{
    const TreeItem* root = this;
    while (root->parentItem)
        root = root->parentItem;
    return int(root->itemData.size());
}

int TreeItem::row() const
{
    if (!parentItem)
        return 0;
    return int(parentItem->childItems.indexOf(const_cast<TreeItem*>(this)));
}

QVariant TreeItem::data(int column) const
{
    return itemData.value(column);
}

bool TreeItem::setData(int column, QVariant value)
{
    if (column < 0 || column >= itemData.size())
        return false;
    itemData[column] = std::move(value);
    return true;
}

namespace {
template<typename Values> auto keyPlace(Values& values, const QString& key)
{
    return std::lower_bound(
        values.begin(), values.end(), key, [](const auto& value, const QString& k) { return value.first < k; });
}
} // namespace

QVariant TreeItem::hiddenData(const QString& key) const
{
    const auto* const place = keyPlace(hiddenItemData, key);
    return place != hiddenItemData.end() && place->first == key ? place->second : QVariant();
}

bool TreeItem::setHiddenData(const QString& key, const QVariant& value)
{
    auto* const place = keyPlace(hiddenItemData, key);
    if (place != hiddenItemData.end() && place->first == key)
        place->second = value;
    else
        hiddenItemData.insert(place, std::make_pair(key, value));
    return true;
}

void TreeItem::appendChild(TreeItem* child)
{
    childItems.append(child);
}

bool TreeItem::insertChildren(int position, int count, int columns)
{
    if (position < 0 || position > childItems.size())
        return false;
    for (int i = 0; i < count; ++i) {
        QList<QVariant> data;
        data.resize(qMax(columns, 0));
        childItems.insert(position, new TreeItem(data, this));
    }
    return true;
}

bool TreeItem::removeChildren(int position, int count)
{
    if (count < 1)
        return true;
    if (position < 0 || position + count > childItems.size())
        return false;
    for (int i = position; i < position + count; ++i)
        delete childItems.at(i);
    childItems.remove(position, count);
    return true;
}

void TreeItem::sortChildItems(int column, Qt::SortOrder order)
{
    bool (*lessThan)(const TreeItem*, const TreeItem*) = nullptr;
    if (column == 0)
        lessThan = order == Qt::AscendingOrder ? column0LessThan : column0GreaterThan;
    else
        lessThan = order == Qt::AscendingOrder ? column1LessThan : column1GreaterThan;
    std::stable_sort(childItems.begin(), childItems.end(), lessThan);
    for (TreeItem* child : std::as_const(childItems))
        child->sortChildItems(column, order);
}

namespace {
int compareLabels(const TreeItem* a, const TreeItem* b)
{
    return QString::compare(a->data(0).toString(), b->data(0).toString(), Qt::CaseInsensitive);
}

qint64 timeOf(const TreeItem* item)
{
    return item->hiddenData(QStringLiteral("time")).toLongLong();
}
} // namespace

bool column0LessThan(const TreeItem* a, const TreeItem* b)
{
    return compareLabels(a, b) < 0;
}

bool column0GreaterThan(const TreeItem* a, const TreeItem* b)
{
    return compareLabels(a, b) > 0;
}

bool column1LessThan(const TreeItem* a, const TreeItem* b)
{
    return timeOf(a) < timeOf(b);
}

bool column1GreaterThan(const TreeItem* a, const TreeItem* b)
{
    return timeOf(a) > timeOf(b);
}
