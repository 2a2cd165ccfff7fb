#pragma once

#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QString>
#include <QTreeView>

class QAction;
class QKeySequence;
class QMenu;
class TreeModel;

// The view both trees of the day's entries are: the unlinked tree and the linked list. It widens
// a selection to entry rows, offers the row's context menu, lays out the columns from the view's
// own settings and keeps the expanded rows across a rebuild of the model.
class EntryView : public QTreeView
{
    Q_OBJECT

public:
    // The column layout is read from the settings under these two keys.
    EntryView(const QString& stateKey, const QString& geometryKey, QWidget* parent = nullptr);
    ~EntryView() override;

    void extendSelection(const QList<QModelIndex>& indexes);
    void removeSelection(const QList<QModelIndex>& indexes);
    void adjustColumnWidth();

    // Fills the context menu offered for the row (none for empty space).
    virtual void populateContextMenu(QMenu* menu, const QModelIndex& index) = 0;

public Q_SLOTS:
    void saveExpandedNodes();
    void restoreExpandedNodes();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    TreeModel* treeModel() const;
    // The entry rows behind the selection, bottom of the tree first.
    QList<QModelIndex> selectedEntryRows();
    // An action of this view whose shortcut works while the view has the focus.
    QAction* makeAction(const QString& text, const QKeySequence& shortcut);
    // "Expand All" and "Collapse All", made once; a context menu ends with them.
    void makeExpandActions();
    void addExpandActions(QMenu* menu) const;

private:
    QList<QPair<QString, QString>> getExpandedNodesList(const QModelIndex& parent, const QString& prefix);
    void expandNodesInList(
        const QList<QPair<QString, QString>>& list, const QModelIndex& parent, const QString& prefix);

    const QString layoutStateKey;
    const QString layoutGeometryKey;
    QList<QPair<QString, QString>> expandedNodes;
    QAction* expandAllAction = nullptr;
    QAction* collapseAllAction = nullptr;
};
