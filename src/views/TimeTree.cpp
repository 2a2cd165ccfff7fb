#include "TimeTree.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSqlQuery>

#include <limits>

#include "core/Keys.h"
#include "core/Registry.h"
#include "core/util.h"
#include "service/EntryDragPayload.h"
#include "service/EntryLinker.h"
#include "service/LinkTimeDialog.h"
#include "views/AwayEditDialog.h"
#include "views/CapturedRows.h"
#include "views/EntryViewHelper.h"
#include "views/TimestampsDialog.h"
#include "views/TreeModel.h"

namespace {

const QString typeKey = QStringLiteral("type");
const QString idlePath = QStringLiteral("korvi://idle");

bool isAwayEntry(const TreeModel* model, const QModelIndex& index)
{
    if (model->hiddenData(index, typeKey).toString() != QLatin1String("entry"))
        return false;
    const QModelIndex parent = index.parent();
    return model->hiddenData(parent, typeKey).toString() == QLatin1String("app")
        && model->hiddenData(parent, QStringLiteral("app_path")).toString() == idlePath;
}

} // namespace

TimeTree::TimeTree(QWidget* parent)
    : EntryView(RegistryKey::UnlinkedListState, RegistryKey::UnlinkedListGeometry, parent)
    , dragStartPosition(0, 0)
{
    setDragEnabled(true);
    createActions();
}

TimeTree::~TimeTree() = default;

void TimeTree::createActions()
{
    linkAction = makeAction(tr("&Link Time With Task..."), QKeySequence(tr("Ctrl+L")));
    connect(linkAction, &QAction::triggered, this, &TimeTree::onMenuLink);
    excludeAction = makeAction(tr("E&xclude Application"), QKeySequence());
    connect(excludeAction, &QAction::triggered, this, &TimeTree::onMenuExclude);
    deleteAction = makeAction(tr("&Delete"), QKeySequence(tr("Delete")));
    connect(deleteAction, &QAction::triggered, this, &TimeTree::onMenuDelete);
    makeExpandActions();
    detailsAction = makeAction(tr("View &details..."), QKeySequence());
    connect(detailsAction, &QAction::triggered, this, &TimeTree::onTimestamps);
    copyTitleAction = makeAction(tr("Copy &title"), QKeySequence(tr("Ctrl+C")));
    connect(copyTitleAction, &QAction::triggered, this, &TimeTree::onCopyTitle);
    ruleFromEntryAction = makeAction(tr("Create Rule from Entry..."), QKeySequence());
    connect(ruleFromEntryAction, &QAction::triggered, this, &TimeTree::onCreateRuleFromEntry);
    ruleFromAppAction = makeAction(tr("Create Rule from Application..."), QKeySequence());
    connect(ruleFromAppAction, &QAction::triggered, this, &TimeTree::onCreateRuleFromApp);
    editDescriptionAction = makeAction(tr("Edit &description"), QKeySequence());
    connect(editDescriptionAction, &QAction::triggered, this, &TimeTree::onEditAwayEntry);
    notAtKorviAction = makeAction(tr("This time is not at Korvi"), QKeySequence());
    connect(notAtKorviAction, &QAction::triggered, this, &TimeTree::onMenuNotAtKorvi);
}

void TimeTree::populateContextMenu(QMenu* menu, const QModelIndex& index)
{
    linkAction->setEnabled(Registry::instance()->values.value(RegistryKey::isLoggedIn).toBool());
    TreeModel* model = treeModel();
    if (model && index.isValid()) {
        const QString kind = model->hiddenData(index, typeKey).toString();
        if (kind == QLatin1String("app")) {
            menu->addAction(linkAction);
            addNotAtKorvi(menu);
            menu->addAction(deleteAction);
            menu->addSeparator();
            menu->addAction(ruleFromAppAction);
            menu->addAction(excludeAction);
            menu->addSeparator();
            menu->addAction(detailsAction);
            menu->addAction(copyTitleAction);
            menu->addSeparator();
        } else if (kind == QLatin1String("entry")) {
            if (isAwayEntry(model, index)) {
                menu->addAction(editDescriptionAction);
                menu->addSeparator();
            }
            menu->addAction(linkAction);
            addNotAtKorvi(menu);
            menu->addAction(deleteAction);
            menu->addSeparator();
            menu->addAction(ruleFromEntryAction);
            menu->addSeparator();
            menu->addAction(detailsAction);
            menu->addAction(copyTitleAction);
            menu->addSeparator();
        }
    }
    addExpandActions(menu);
}

void TimeTree::addNotAtKorvi(QMenu* menu)
{
    TreeModel* model = treeModel();
    // Offered only where a booking without a readable answer left its mark.
    if (model && !model->unconfirmedIn(selectedEntryRows()).isEmpty())
        menu->addAction(notAtKorviAction);
}

void TimeTree::onMenuNotAtKorvi()
{
    TreeModel* model = treeModel();
    if (!model)
        return;
    const QStringList marked = model->unconfirmedIn(selectedEntryRows());
    if (!marked.isEmpty())
        emit signalClearUnconfirmedBooking(marked);
}

void TimeTree::finishHandOver(CapturedRows& rows)
{
    if (EntryViewHelper::takeOut(this, rows)) {
        saveExpandedNodes();
        treeModel()->refreshTree();
        emit datesWithZeroTimeChanged();
        restoreExpandedNodes();
    }
}

QString TimeTree::getIdleAppId()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT id FROM applications WHERE path = 'korvi://idle' ")) || !query.next())
        return QString();
    return query.value(QStringLiteral("id")).toString();
}

void TimeTree::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        dragStartPosition = event->position().toPoint();
}

void TimeTree::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - dragStartPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    startDrag();
}

QByteArray TimeTree::dragPayload(const QStringList& ids, qint64 seconds)
{
    EntryDragPayload payload;
    payload.entries = ids;
    // The drag carries 32 bits; the booking sums the rows again from the database.
    payload.seconds = qint32(qBound(qint64(0), seconds, qint64(std::numeric_limits<qint32>::max())));
    return payload.toBytes();
}

QMimeData* TimeTree::mimeDataForRows(const QList<QModelIndex>& rows)
{
    TreeModel* model = treeModel();
    auto* mime = new QMimeData;
    if (model)
        mime->setData(EntryDragPayload::mimeType,
            dragPayload(model->getEntriesIdsForSelection(rows), model->getTimeForSelection(rows)));
    return mime;
}

Qt::DropAction TimeTree::execDrag(QMimeData* mime)
{
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    QPointer<QDrag> guard(drag);
    const Qt::DropAction action = drag->exec(Qt::MoveAction);
    if (guard)
        guard->deleteLater();
    return action;
}

void TimeTree::startDrag()
{
    const QList<QModelIndex> rows = selectedEntryRows();
    if (rows.isEmpty())
        return;
    CapturedRows captured(treeModel(), rows);
    if (execDrag(mimeDataForRows(rows)) == Qt::MoveAction)
        finishHandOver(captured);
}

QString TimeTree::deleteQuestion(int entryRows, qint64 seconds, const QStringList& appNames)
{
    const bool one = entryRows == 1;
    QString text = tr("Are you sure you want to delete ");
    text += one ? tr("selected entry") : tr("these ") + QString::number(entryRows) + tr(" entries");
    text += QStringLiteral("?\n\n");
    text += one ? tr("Time") : tr("Cumulated time");
    text += QStringLiteral(": ") + util::format_time(seconds) + QStringLiteral("\n\n");
    text += one ? tr("Entry is from ") : tr("Entries are from ");
    text += appNames.size() == 1 ? tr("this application") : tr("these applications");
    const QString indent = QStringLiteral("\n    ");
    text += QStringLiteral(":") + indent + appNames.mid(0, 10).join(indent);
    if (appNames.size() > 10)
        text += indent + QStringLiteral("(") + QString::number(appNames.size() - 10) + tr(" more)");
    return text;
}

void TimeTree::onMenuLink()
{
    TreeModel* model = treeModel();
    const QList<QModelIndex> rows = selectedEntryRows();
    if (!model || rows.isEmpty())
        return;
    if (!EntryLinker::signedInOrWarn(this))
        return;
    CapturedRows captured(model, rows);
    LinkTimeDialog dialog(this);
    dialog.populateData(Registry::instance()->values.value(RegistryKey::XmlProjectsList).toString());
    dialog.notes = model->getDescriptionForSelection(rows);
    dialog.time = captured.seconds();
    dialog.putData();
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.getData();
    if (dialog.taskId == 0)
        return;
    // Rows whose booking failed must stay: they are still unbooked.
    if (emit signalConnectEntriesWithTask(captured.ids(), QString::number(dialog.taskId), dialog.notes))
        finishHandOver(captured);
}

void TimeTree::onMenuDelete()
{
    TreeModel* model = treeModel();
    const QList<QModelIndex> rows = selectedEntryRows();
    if (!model || rows.isEmpty())
        return;
    CapturedRows captured(model, rows);
    const int count = model->countItemsInSelectionMatching(rows, typeKey, QStringLiteral("entry"));
    const QStringList apps = model->extractAppNamesFromSelection(rows);
    if (!EntryViewHelper::confirm(this, tr("Confirm delete"), deleteQuestion(count, captured.seconds(), apps)))
        return;
    if (!model->deleteDbEntries(captured.ids())) {
        // The periods are still stored; their rows must stay to say so.
        EntryViewHelper::showDatabaseError(
            this, tr("Could not delete the entries.") + QStringLiteral("\n") + model->lastDbError().text());
        return;
    }
    finishHandOver(captured);
}

void TimeTree::onMenuExclude()
{
    TreeModel* model = treeModel();
    if (!model)
        return;
    QMap<QString, QVariant>& values = Registry::instance()->values;
    QStringList ignored = values.value(RegistryKey::IgnoredApps).toStringList();
    bool changed = false;
    const QModelIndexList selected = selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (index.column() != 0 || model->hiddenData(index, typeKey).toString() != QLatin1String("app"))
            continue;
        const QString path = model->hiddenData(index, QStringLiteral("app_path")).toString();
        if (ignored.contains(path, Qt::CaseInsensitive))
            continue;
        ignored.append(path);
        changed = true;
    }
    if (!changed)
        return;
    values[RegistryKey::IgnoredApps] = ignored;
    saveExpandedNodes();
    model->refreshTree();
    emit datesWithZeroTimeChanged();
    restoreExpandedNodes();
    emit applicationsExcluded();
}

void TimeTree::onCopyTitle()
{
    TreeModel* model = treeModel();
    QString text;
    const QModelIndexList selected = selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (!model || index.column() != 0)
            continue;
        const QString kind = model->hiddenData(index, typeKey).toString();
        QString piece;
        if (kind == QLatin1String("entry"))
            piece = model->hiddenData(index, QStringLiteral("title")).toString();
        else if (kind == QLatin1String("app"))
            piece = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += piece;
    }
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void TimeTree::onTimestamps()
{
    TreeModel* model = treeModel();
    const QModelIndexList selected = selectedIndexes();
    if (!model || selected.isEmpty())
        return;
    const QModelIndex index = selected.first();
    const QString kind = model->hiddenData(index, typeKey).toString();
    QString appPath;
    QString appTitle;
    if (kind == QLatin1String("entry")) {
        appPath = model->hiddenData(index.parent(), QStringLiteral("app_path")).toString();
        appTitle = model->hiddenData(index, QStringLiteral("title")).toString();
    } else if (kind == QLatin1String("app")) {
        appPath = model->hiddenData(index, QStringLiteral("app_path")).toString();
    } else {
        return;
    }
    TimestampsDialog dialog(this);
    dialog.appPath = appPath;
    dialog.appTitle = appTitle;
    dialog.date = model->getDisplayedDate();
    dialog.PopulateData();
    dialog.exec();
}

void TimeTree::onEditAwayEntry()
{
    TreeModel* model = treeModel();
    if (!model)
        return;
    QModelIndex found;
    const QModelIndexList selected = selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (index.column() == 0 && isAwayEntry(model, index)) {
            found = index;
            break;
        }
    }
    if (!found.isValid())
        return;
    const QStringList ids = model->hiddenData(found, QStringLiteral("entries")).toStringList();
    if (ids.isEmpty())
        return;
    const QPersistentModelIndex row(found);
    AwayEditDialog dialog(this);
    dialog.entryIds = ids;
    dialog.putData();
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.getData();
    if (!model->updateDbEntriesTitle(ids, dialog.awayDescription)) {
        EntryViewHelper::showDatabaseError(
            this, tr("Could not change the description.") + QStringLiteral("\n") + model->lastDbError().text());
        return;
    }
    // Rebuilt while the dialog was open, perhaps from the old titles, or changed where only a load tells the time.
    if (!row.isValid() || !model->retitleEntryRow(row, dialog.awayDescription)) {
        saveExpandedNodes();
        model->refreshTree();
        restoreExpandedNodes();
    }
}

void TimeTree::onCreateRuleFromEntry()
{
    TreeModel* model = treeModel();
    if (!model)
        return;
    // Each rule editor runs its own event loop, where the tree may be rebuilt:
    // read every row before the first one opens.
    QList<QPair<int, QString>> rules;
    const QModelIndexList selected = selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (index.column() != 0 || model->hiddenData(index, typeKey).toString() != QLatin1String("entry"))
            continue;
        const QModelIndex parent = index.parent();
        if (model->hiddenData(parent, typeKey).toString() != QLatin1String("app"))
            continue;
        rules.append(qMakePair(model->hiddenData(parent, QStringLiteral("app_id")).toInt(),
            model->hiddenData(index, QStringLiteral("title")).toString()));
    }
    for (const auto& rule : std::as_const(rules)) {
        qDebug() << "rule from entry: title: " << rule.second << ", app_id: " << rule.first;
        emit signalCreateRuleFromEntry(rule.first, rule.second);
    }
}

void TimeTree::onCreateRuleFromApp()
{
    TreeModel* model = treeModel();
    if (!model)
        return;
    QList<int> apps;
    const QModelIndexList selected = selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (index.column() == 0 && model->hiddenData(index, typeKey).toString() == QLatin1String("app"))
            apps.append(model->hiddenData(index, QStringLiteral("app_id")).toInt());
    }
    for (const int appId : std::as_const(apps)) {
        qDebug() << "rule from app_id: " << appId;
        emit signalCreateRuleFromApp(appId);
    }
}
