#include "EntryViewRows.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>

#include "views/TreeModel.h"

namespace TestSupport {

QModelIndex findRow(const TreeModel* model, const QString& kind, const QString& label, const QModelIndex& parent)
{
    for (int i = 0; i < model->rowCount(parent); ++i) {
        const QModelIndex index = model->index(i, 0, parent);
        if (model->hiddenData(index, QStringLiteral("type")).toString() == kind
            && index.data(Qt::DisplayRole).toString() == label)
            return index;
        const QModelIndex below = findRow(model, kind, label, index);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

void selectRow(QTreeView* view, const QModelIndex& index)
{
    view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    const QList<QAction*> actions = menu->actions();
    for (const QAction* action : actions)
        texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

QStringList rowLabels(const TreeModel* model, const QModelIndex& parent, qsizetype depth)
{
    QStringList labels;
    for (int i = 0; i < model->rowCount(parent); ++i) {
        const QModelIndex index = model->index(i, 0, parent);
        labels.append(QString(depth * 2, QLatin1Char(' ')) + model->hiddenData(index, QStringLiteral("type")).toString()
            + QLatin1Char(':') + index.data(Qt::DisplayRole).toString() + QLatin1Char(':')
            + model->hiddenData(index, QStringLiteral("time")).toString());
        labels += rowLabels(model, index, depth + 1);
    }
    return labels;
}

} // namespace TestSupport
