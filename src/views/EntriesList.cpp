#include "EntriesList.h"

#include <QHeaderView>

EntriesList::EntriesList(QWidget* parent)
    : QTreeView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setSectionsMovable(false);
}

void EntriesList::adjustColumnWidth()
{
}
