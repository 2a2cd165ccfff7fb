#include "DragTree.h"

#include <QMimeData>

Qt::DropAction DragTree::execDrag(QMimeData* data)
{
    ++drags;
    payload = data->data(QStringLiteral("application/x-korvi"));
    delete data;
    return drop ? drop() : Qt::IgnoreAction;
}
