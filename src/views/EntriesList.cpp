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
    : EntryView(RegistryKey::LinkedListState, RegistryKey::LinkedListGeometry, parent)
{
    createActions();
}

EntriesList::~EntriesList() = default;

void EntriesList::createActions()
{
    unlinkAction = makeAction(tr("&Unlink"), QKeySequence(tr("Ctrl+U")));
    connect(unlinkAction, &QAction::triggered, this, &EntriesList::onMenuUnlink);
    makeExpandActions();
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
    addExpandActions(menu);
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
