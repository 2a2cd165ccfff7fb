#pragma once

#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QPoint>
#include <QString>

#include <functional>

class CapturedRows;
class QContextMenuEvent;
class QTreeView;
class QWidget;
class TreeModel;

// What the unlinked tree and the linked list do alike: widening a selection to
// entry rows, taking rows out, the context menu's place, the column layout, the
// walks of the expanded-row memory and the boxes they show.
class EntryViewHelper
{
public:
    using NodeList = QList<QPair<QString, QString>>;

    static void extendSelection(QTreeView* view, const QList<QModelIndex>& indexes);
    // Widens the selection, then keeps its entry rows, bottom of the tree first.
    // `selected` gives the view's selected indexes, read before and after.
    static QList<QModelIndex> selectedEntryRows(QTreeView* view, const std::function<QModelIndexList()>& selected);
    // Takes handed-over rows out of the tree and their time off the day total,
    // and the rest of their titles where a reload would no longer show it. True
    // when the tree was rebuilt meanwhile and must be rebuilt again to show what
    // the database holds now.
    static bool takeOut(QTreeView* view, CapturedRows& rows);
    static void removeSelection(TreeModel* model, const QList<QModelIndex>& indexes);

    static QPoint contextMenuPosition(QTreeView* view, QContextMenuEvent* event);
    static void adjustColumnWidth(QTreeView* view, const QString& stateKey, const QString& geometryKey);

    static NodeList expandedNodesList(QTreeView* view, const QModelIndex& parent, const QString& prefix);
    static void expandNodesInList(
        QTreeView* view, const NodeList& list, const QModelIndex& parent, const QString& prefix);

    // A Yes/No question, Yes the default; true for Yes.
    static bool confirm(QWidget* parent, const QString& title, const QString& text);
    static void showDatabaseError(QWidget* parent, const QString& text);
};
