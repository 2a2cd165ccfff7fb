#pragma once

#include <QModelIndex>
#include <QString>
#include <QStringList>

class QMenu;
class QTreeView;
class TreeModel;

// Finding and selecting rows of the entry views in tests.
namespace TestSupport {
// The first row of the kind whose column-0 text is `label`, searched depth first.
QModelIndex findRow(
    const TreeModel* model, const QString& kind, const QString& label, const QModelIndex& parent = QModelIndex());
// Adds the whole row to the view's selection.
void selectRow(QTreeView* view, const QModelIndex& index);
// The texts of the menu's entries in order, "|" for a separator.
QStringList menuTexts(const QMenu* menu);
// "kind:label:seconds" of every row, depth first, children indented by two blanks.
QStringList rowLabels(const TreeModel* model, const QModelIndex& parent = QModelIndex(), qsizetype depth = 0);
} // namespace TestSupport
