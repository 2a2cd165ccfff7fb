#include "EntryViewHelper.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTreeView>

#include "core/DatabaseFailure.h"
#include "core/Registry.h"
#include "views/CapturedRows.h"
#include "views/TreeModel.h"

namespace {

const QString separator = QStringLiteral("##");

TreeModel* modelOf(QTreeView* view)
{
    return qobject_cast<TreeModel*>(view->model());
}

QString kindOf(const TreeModel* model, const QModelIndex& index)
{
    return model->hiddenData(index, QStringLiteral("type")).toString();
}

// The key of a row in a remembered path, by row kind (service rows stand in the linked list only).
QString rowKey(const TreeModel* model, const QModelIndex& index, const QString& kind)
{
    if (kind == QLatin1String("app"))
        return model->hiddenData(index, QStringLiteral("app_id")).toString();
    if (kind == QLatin1String("hour"))
        return index.data(Qt::DisplayRole).toString();
    if (kind == QLatin1String("project") || kind == QLatin1String("tasklist") || kind == QLatin1String("task"))
        return model->hiddenData(index, QStringLiteral("id")).toString();
    return QString();
}

} // namespace

void EntryViewHelper::extendSelection(QTreeView* view, const QList<QModelIndex>& indexes)
{
    TreeModel* model = modelOf(view);
    QItemSelectionModel* selection = view->selectionModel();
    if (!model || !selection)
        return;
    // One range a parent, selected at once: a row at a time would announce every
    // row to the view and to assistive tools, and merge the ranges over and over.
    QItemSelection children;
    QModelIndex last;
    for (const QModelIndex& index : indexes) {
        if (index.column() != 0 || kindOf(model, index) != QLatin1String("app"))
            continue;
        const int rows = model->rowCount(index);
        if (rows == 0)
            continue;
        last = model->index(rows - 1, 0, index);
        children.select(model->index(0, 0, index), last);
    }
    if (children.isEmpty())
        return;
    selection->select(children, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The current row ends on the last one taken in, as it did row by row.
    selection->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
}

QList<QModelIndex> EntryViewHelper::selectedEntryRows(QTreeView* view, const std::function<QModelIndexList()>& selected)
{
    TreeModel* model = modelOf(view);
    if (!model)
        return {};
    // The selection is read once; the rows it gains are the children of its application rows.
    QModelIndexList rows = selected();
    extendSelection(view, rows);
    const int given = int(rows.size());
    for (int i = 0; i < given; ++i) {
        const QModelIndex index = rows.at(i);
        if (index.column() != 0 || kindOf(model, index) != QLatin1String("app"))
            continue;
        const int children = model->rowCount(index);
        for (int row = 0; row < children; ++row)
            rows.append(model->index(row, 0, index));
    }
    rows = model->extractEntriesFromSelection(rows);
    std::stable_sort(rows.begin(), rows.end(), TreeModel::modelIndexGreaterThan);
    return rows;
}

bool EntryViewHelper::takeOut(QTreeView* view, CapturedRows& rows)
{
    TreeModel* model = modelOf(view);
    if (!model)
        return false;
    model->updateTotalTime(-rows.remove());
    if (rows.lostRows())
        return true;
    // What is left of a title that lost rows may have fallen under the threshold.
    return !model->weighTitles(rows.titles());
}

void EntryViewHelper::removeSelection(TreeModel* model, const QList<QModelIndex>& indexes)
{
    if (!model)
        return;
    for (const QModelIndex& index : indexes) {
        const qint64 time = model->hiddenData(index, QStringLiteral("time")).toLongLong();
        model->updateTimeInParentNodes(index, -time);
        model->propagateRemoveRow(index);
    }
}

QPoint EntryViewHelper::contextMenuPosition(QTreeView* view, QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Keyboard || !view->selectionModel())
        return event->globalPos();
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return event->globalPos();
    const QRect rect = view->visualRect(selected.first());
    if (!rect.isValid())
        return event->globalPos();
    // The rectangle is in viewport coordinates: map it from there, once.
    return view->viewport()->mapToGlobal(QPoint(rect.left() + rect.height() / 2, rect.top()));
}

void EntryViewHelper::adjustColumnWidth(QTreeView* view, const QString& stateKey, const QString& geometryKey)
{
    view->setColumnWidth(1, 80);
    view->setColumnWidth(2, 120);
    const QMap<QString, QVariant>& values = Registry::instance()->values;
    view->header()->restoreState(values.value(stateKey).toByteArray());
    view->header()->restoreGeometry(values.value(geometryKey).toByteArray());
}

EntryViewHelper::NodeList EntryViewHelper::expandedNodesList(
    QTreeView* view, const QModelIndex& parent, const QString& prefix)
{
    NodeList result;
    TreeModel* model = modelOf(view);
    if (!model)
        return result;
    const int rows = model->rowCount(parent);
    for (int i = 0; i < rows; ++i) {
        const QModelIndex index = model->index(i, 0, parent);
        if (!view->isExpanded(index))
            continue;
        const QString kind = kindOf(model, index);
        if (kind == QLatin1String("entry"))
            continue;
        result.append(qMakePair(kind, prefix + separator + rowKey(model, index, kind)));
        result += expandedNodesList(view, index, prefix + separator + index.data(Qt::DisplayRole).toString());
    }
    return result;
}

void EntryViewHelper::expandNodesInList(
    QTreeView* view, const NodeList& list, const QModelIndex& parent, const QString& prefix)
{
    TreeModel* model = modelOf(view);
    if (!model || list.isEmpty())
        return;
    const int rows = model->rowCount(parent);
    for (int i = 0; i < rows; ++i) {
        const QModelIndex index = model->index(i, 0, parent);
        const QString kind = kindOf(model, index);
        QString path;
        bool matched = false;
        for (const auto& node : list) {
            if (node.first != kind)
                continue;
            if (path.isNull())
                path = prefix + separator + rowKey(model, index, kind);
            if (node.second == path) {
                matched = true;
                break;
            }
        }
        if (!matched)
            continue;
        view->expand(index);
        if (kind != QLatin1String("entry"))
            expandNodesInList(view, list, index, prefix + separator + index.data(Qt::DisplayRole).toString());
    }
}

bool EntryViewHelper::confirm(QWidget* parent, const QString& title, const QString& text)
{
    // Application names and titles come from other programs: never markup.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void EntryViewHelper::showDatabaseError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, DatabaseFailure::title(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
