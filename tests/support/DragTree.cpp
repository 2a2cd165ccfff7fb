#include "DragTree.h"

#include <QMimeData>

Qt::DropAction DragTree::execDrag(QMimeData* mime)
{
    ++drags;
    payload = mime->data(QStringLiteral("application/x-korvi"));
    delete mime;
    return drop ? drop() : Qt::IgnoreAction;
}
