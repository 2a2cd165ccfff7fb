#include "TimeTree.h"

#include <QHeaderView>

TimeTree::TimeTree(QWidget* parent)
    : QTreeView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    header()->setSectionsMovable(false);
}

void TimeTree::adjustColumnWidth()
{
}
