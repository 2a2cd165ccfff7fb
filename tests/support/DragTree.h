#pragma once

#include <QByteArray>

#include <functional>

#include "views/TimeTree.h"

class QMimeData;

// Runs the drag's loop as a test says instead of the window system's.
class DragTree : public TimeTree
{
public:
    std::function<Qt::DropAction()> drop;
    QByteArray payload;
    int drags = 0;

protected:
    Qt::DropAction execDrag(QMimeData* mime) override;
};
