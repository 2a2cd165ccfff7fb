#include <QDebug>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "ProjectsTree.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "service/EntryDragPayload.h"
#include "service/EntryLinker.h"
#include "service/LinkTimeDialog.h"
#include "views/TimeTree.h"

// Entries dragged from the unlinked tree and dropped on a task are booked to it.

bool ProjectsTree::fromOwnEntries(const QDropEvent* event) const
{
    // Only this window's unlinked tree drags entries; a drag from another
    // program offers the same type but names rows it has no business with.
    const auto* source = qobject_cast<const TimeTree*>(event->source());
    return source && source->window() == window();
}

void ProjectsTree::dragEnterEvent(QDragEnterEvent* event)
{
    QAbstractItemView::dragEnterEvent(event);
    event->accept();
}

void ProjectsTree::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event);
    event->ignore();
    if (fromOwnEntries(event) && isTask(itemAt(event->answerRect().center())))
        event->accept();
}

void ProjectsTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    QAbstractItemView::dragLeaveEvent(event);
}

Qt::DropActions ProjectsTree::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList ProjectsTree::mimeTypes() const
{
    return {EntryDragPayload::mimeType};
}

void ProjectsTree::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    EntryDragPayload payload;
    if (!item || !event->mimeData()->hasFormat(EntryDragPayload::mimeType) || !isTask(item) || !fromOwnEntries(event)
        || !payload.read(event->mimeData())) {
        qDebug() << "ignoring drop: doesn't match criteria";
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        QTreeWidget::dropEvent(event);
        return;
    }
    overrideProjectId = 0;
    overrideTaskId = 0;
    overrideNotes.clear();
    // Told here, before the dialog offers the previous session's projects.
    if ((event->modifiers() & Qt::ControlModifier) && !EntryLinker::signedInOrWarn(this)) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        qDebug() << "CTRL Pressed";
        LinkTimeDialog dialog(this);
        dialog.populateData(Registry::instance()->values.value(RegistryKey::XmlProjectsList).toString());
        dialog.notes = payload.notes;
        dialog.time = payload.seconds;
        dialog.taskId = item->data(0, IdRole).toInt();
        const QTreeWidgetItem* project = item->parent() ? item->parent()->parent() : nullptr;
        dialog.projectId = project ? project->data(0, IdRole).toInt() : 0;
        // The dialog waits in its own loop, where a rebuild of this tree may delete the item.
        item = nullptr;
        dialog.putData();
        if (dialog.exec() != QDialog::Accepted) {
            qDebug() << "dialog CANCEL";
            event->setDropAction(Qt::IgnoreAction);
        } else {
            dialog.getData();
            qDebug() << "from dialog: notes: " << dialog.notes << ", project: " << dialog.projectId
                     << ", task: " << dialog.taskId;
            if (dialog.taskId == 0) {
                qDebug() << "no task selected - CANCEL";
                event->setDropAction(Qt::IgnoreAction);
            } else {
                overrideProjectId = dialog.projectId;
                overrideTaskId = dialog.taskId;
                overrideNotes = dialog.notes;
            }
        }
    }
    // The move is the only action the entries can take, whatever keys are held.
    if (event->dropAction() != Qt::IgnoreAction)
        event->setDropAction(Qt::MoveAction);
    QTreeWidget::dropEvent(event);
}

bool ProjectsTree::dropMimeData(QTreeWidgetItem* parent, int index, const QMimeData* mime, Qt::DropAction action)
{
    Q_UNUSED(index)
    Q_UNUSED(action)
    EntryDragPayload payload;
    if (!payload.read(mime))
        return false;
    QString taskId;
    QString notes = payload.notes;
    // The task picked in the dialog counts even when its project came back as 0.
    if (overrideTaskId != 0) {
        taskId = QString::number(overrideTaskId);
        notes = overrideNotes;
    } else if (isTask(parent)) {
        taskId = parent->data(0, IdRole).toString();
    } else {
        return false;
    }
    overrideProjectId = 0;
    overrideTaskId = 0;
    overrideNotes.clear();
    // The drag source takes its rows out only for a booking that went through.
    return Q_EMIT signalConnectEntriesWithTask(payload.entries, taskId, notes);
}
