#pragma once

#include <QList>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>

#include <utility>

// One row of a day's tree, or the invisible root whose column values are the
// header texts. A node owns its children.
class TreeItem
{
public:
    explicit TreeItem(const QList<QVariant>& data, TreeItem* parent = nullptr);
    ~TreeItem();

    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;

    TreeItem* parent();
    TreeItem* child(int row);
    int childCount() const;
    // The root's number of values: every row shows as many columns as the header.
    int columnCount() const;
    int row() const;

    QVariant data(int column) const;
    bool setData(int column, QVariant value);
    QVariant hiddenData(const QString& key) const;
    bool setHiddenData(const QString& key, const QVariant& value);

    void appendChild(TreeItem* child);
    bool insertChildren(int position, int count, int columns);
    bool removeChildren(int position, int count);

    void sortChildItems(int column, Qt::SortOrder order);

private:
    QList<TreeItem*> childItems;
    QList<QVariant> itemData;
    TreeItem* parentItem;
    // A row carries at most five named values: kept in key order in the node itself, a day of
    // thousands of rows is built and freed without a block a value.
    QVarLengthArray<std::pair<QString, QVariant>, 5> hiddenItemData;
};

bool column0LessThan(const TreeItem* a, const TreeItem* b);
bool column0GreaterThan(const TreeItem* a, const TreeItem* b);
bool column1LessThan(const TreeItem* a, const TreeItem* b);
bool column1GreaterThan(const TreeItem* a, const TreeItem* b);
