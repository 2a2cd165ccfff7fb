#include "ColumnFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>

ColumnFit::ColumnFit(QTreeView* treeView)
    : QObject(treeView)
    , view(treeView)
    , viewport(treeView->viewport())
{
    viewport->installEventFilter(this);
    connect(view->header(), &QHeaderView::sectionResized, this, &ColumnFit::takeWidth);
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    // Only the stored pointer is compared: while the view is destroyed, its viewport still sends events.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched == viewport)
        fit();
    return QObject::eventFilter(watched, event);
}

void ColumnFit::takeWidth(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize)
    if (logicalIndex != 0 || fitting)
        return;
    wanted = newSize;
    // While the user drags the column, the width is theirs; a layout set by the
    // program is fitted once it is complete.
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        QTimer::singleShot(0, this, &ColumnFit::fit);
}

void ColumnFit::fit()
{
    QHeaderView* header = view->header();
    // A view never shown has no width of its own yet.
    if (!view->isVisible() || wanted < 0 || header->count() < 2 || header->isSectionHidden(0))
        return;
    const int last = header->logicalIndex(header->count() - 1);
    int others = 0;
    for (int section = 1; section < header->count(); ++section) {
        // A column that stretches only fills what is left over.
        const bool stretches = header->sectionResizeMode(section) == QHeaderView::Stretch
            || (section == last && header->stretchLastSection());
        if (!header->isSectionHidden(section) && !stretches)
            others += header->sectionSize(section);
    }
    const int width = qMax(header->minimumSectionSize(), qMin(wanted, view->viewport()->width() - others));
    if (width == header->sectionSize(0))
        return;
    fitting = true;
    header->resizeSection(0, width);
    fitting = false;
}
