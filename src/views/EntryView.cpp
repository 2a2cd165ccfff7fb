#include "EntryView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>

#include "views/EntryViewHelper.h"
#include "views/TreeModel.h"

EntryView::EntryView(const QString& stateKey, const QString& geometryKey, QWidget* parent)
    : QTreeView(parent)
    , layoutStateKey(stateKey)
    , layoutGeometryKey(geometryKey)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setSectionsMovable(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

EntryView::~EntryView() = default;

TreeModel* EntryView::treeModel() const
{
    return qobject_cast<TreeModel*>(model());
}

QAction* EntryView::makeAction(const QString& text, const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetShortcut);
    addAction(action);
    return action;
}

void EntryView::makeExpandActions()
{
    expandAllAction = makeAction(tr("Ex&pand All"), QKeySequence::ZoomIn);
    connect(expandAllAction, &QAction::triggered, this, &QTreeView::expandAll);
    collapseAllAction = makeAction(tr("&Collapse All"), QKeySequence::ZoomOut);
    connect(collapseAllAction, &QAction::triggered, this, &QTreeView::collapseAll);
}

void EntryView::addExpandActions(QMenu* menu) const
{
    menu->addAction(expandAllAction);
    menu->addAction(collapseAllAction);
}

void EntryView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    populateContextMenu(&menu, indexAt(event->pos()));
    menu.exec(EntryViewHelper::contextMenuPosition(this, event));
}

void EntryView::extendSelection(const QList<QModelIndex>& indexes)
{
    EntryViewHelper::extendSelection(this, indexes);
}

void EntryView::removeSelection(const QList<QModelIndex>& indexes)
{
    EntryViewHelper::removeSelection(treeModel(), indexes);
}

QList<QModelIndex> EntryView::selectedEntryRows()
{
    return EntryViewHelper::selectedEntryRows(this, [this] { return selectedIndexes(); });
}

void EntryView::adjustColumnWidth()
{
    EntryViewHelper::adjustColumnWidth(this, layoutStateKey, layoutGeometryKey);
}

void EntryView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
}

void EntryView::saveExpandedNodes()
{
    expandedNodes = getExpandedNodesList(QModelIndex(), QString());
}

void EntryView::restoreExpandedNodes()
{
    expandNodesInList(expandedNodes, QModelIndex(), QString());
}

QList<QPair<QString, QString>> EntryView::getExpandedNodesList(const QModelIndex& parent, const QString& prefix)
{
    return EntryViewHelper::expandedNodesList(this, parent, prefix);
}

void EntryView::expandNodesInList(
    const QList<QPair<QString, QString>>& list, const QModelIndex& parent, const QString& prefix)
{
    EntryViewHelper::expandNodesInList(this, list, parent, prefix);
}
