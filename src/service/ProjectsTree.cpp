#include "ProjectsTree.h"

#include <QAction>

ProjectsTree::ProjectsTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropOverwriteMode(true);
    refreshAction = new QAction(tr("&Refresh"), this);
    addAction(refreshAction);
}
