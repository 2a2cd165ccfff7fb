#include "EntriesList.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include "core/Keys.h"
#include "core/Registry.h"
#include "core/util.h"
#include "views/CapturedRows.h"
#include "views/EntryViewHelper.h"
#include "views/TreeModel.h"

namespace {

const QString typeKey = QStringLiteral("type");

} // namespace

EntriesList::EntriesList(QWidget* parent)
    : QTreeView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setSectionsMovable(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    createActions();
}

EntriesList::~EntriesList() = default;

void EntriesList::createActions()
{
    const auto make = [this](const QString& text, const QKeySequence& shortcut) {
        auto* action = new QAction(text, this);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };
    unlinkAction = make(tr("&Unlink"), QKeySequence(tr("Ctrl+U")));
    connect(unlinkAction, &QAction::triggered, this, &EntriesList::onMenuUnlink);
    expandAllAction = make(tr("Ex&pand All"), QKeySequence::ZoomIn);
    connect(expandAllAction, &QAction::triggered, this, &EntriesList::expandAll);
    collapseAllAction = make(tr("&Collapse All"), QKeySequence::ZoomOut);
    connect(collapseAllAction, &QAction::triggered, this, &EntriesList::collapseAll);
    addAction(unlinkAction);
    addAction(expandAllAction);
    addAction(collapseAllAction);
}

TreeModel* EntriesList::treeModel() const
{
    return qobject_cast<TreeModel*>(model());
}

void EntriesList::populateContextMenu(QMenu* menu, const QModelIndex& index)
{
    unlinkAction->setEnabled(Registry::instance()->values.value(RegistryKey::isLoggedIn).toBool());
    TreeModel* model = treeModel();
    if (model && index.isValid()) {
        const QString kind = model->hiddenData(index, typeKey).toString();
        if (kind == QLatin1String("entry") || kind == QLatin1String("app"))
            menu->addAction(unlinkAction);
        menu->addSeparator();
    }
    menu->addAction(expandAllAction);
    menu->addAction(collapseAllAction);
}

void EntriesList::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    populateContextMenu(&menu, indexAt(event->pos()));
    menu.exec(EntryViewHelper::contextMenuPosition(this, event));
}

void EntriesList::extendSelection(const QList<QModelIndex>& indexes)
{
    EntryViewHelper::extendSelection(this, indexes);
}

void EntriesList::removeSelection(const QList<QModelIndex>& indexes)
{
    EntryViewHelper::removeSelection(treeModel(), indexes);
}

QList<QModelIndex> EntriesList::selectedEntryRows()
{
    return EntryViewHelper::selectedEntryRows(this, [this] { return selectedIndexes(); });
}

void EntriesList::adjustColumnWidth()
{
    EntryViewHelper::adjustColumnWidth(this, RegistryKey::LinkedListState, RegistryKey::LinkedListGeometry);
}

void EntriesList::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
}

QString EntriesList::unlinkQuestion(int entryRows, qint64 seconds)
{
    const bool one = entryRows == 1;
    QString text = tr("Are you sure you want to unlink ");
    text += one ? tr("selected entry") : tr("these ") + QString::number(entryRows) + tr(" entries");
    text += QStringLiteral("?\n\n");
    text += one ? tr("Time") : tr("Cumulated time");
    text += QStringLiteral(": ") + util::format_time(seconds);
    return text;
}

void EntriesList::onMenuUnlink()
{
    TreeModel* model = treeModel();
    const QList<QModelIndex> rows = selectedEntryRows();
    if (!model || rows.isEmpty())
        return;
    CapturedRows captured(model, rows);
    const int count = model->countItemsInSelectionMatching(rows, typeKey, QStringLiteral("entry"));
    if (!EntryViewHelper::confirm(this, tr("Confirm unlink"), unlinkQuestion(count, captured.seconds())))
        return;
    // Only entries whose link is really gone leave the list.
    captured.restrictTo(emit signalUnlinkEntries(captured.ids()));
    if (EntryViewHelper::takeOut(this, captured)) {
        saveExpandedNodes();
        model->refreshTree();
        restoreExpandedNodes();
    }
}

void EntriesList::saveExpandedNodes()
{
    expandedNodes = getExpandedNodesList(QModelIndex(), QString());
}

void EntriesList::restoreExpandedNodes()
{
    expandNodesInList(expandedNodes, QModelIndex(), QString());
}

QList<QPair<QString, QString>> EntriesList::getExpandedNodesList(const QModelIndex& parent, const QString& prefix)
{
    return EntryViewHelper::expandedNodesList(this, parent, prefix);
}

void EntriesList::expandNodesInList(
    const QList<QPair<QString, QString>>& list, const QModelIndex& parent, const QString& prefix)
{
    EntryViewHelper::expandNodesInList(this, list, parent, prefix);
}
