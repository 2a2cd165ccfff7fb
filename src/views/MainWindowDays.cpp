#include <QHeaderView>
#include <QLocale>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTextCharFormat>

#include <functional>

#include "core/Keys.h"
#include "core/Registry.h"
#include "core/util.h"
#include "mainwindow/MainWindow.h"
#include "service/ProjectsTree.h"
#include "ui_MainWindow.h"
#include "views/CalendarWidget.h"
#include "views/EntriesList.h"
#include "views/IgnoredAppsDialog.h"
#include "views/ListItemDelegate.h"
#include "views/TimeTree.h"
#include "views/TimestampsDialog.h"
#include "views/TreeModel.h"

// Day navigation, view options, filters and calendar marks of the main window.

namespace {

// The window keeps no pointer to its two models: each is its view's model.
TreeModel* modelOf(QAbstractItemView* view)
{
    return qobject_cast<TreeModel*>(view->model());
}

void layoutEntryHeader(QAbstractItemView* view, QHeaderView* header)
{
    // The pixel widths below suit a small desktop font; with a larger one a day's
    // time ("1 h 32 m 25 s") would be cut, so no column goes narrower than that.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    header->setMinimumSectionSize(qMax(header->minimumSectionSize(),
        view->fontMetrics().horizontalAdvance(QStringLiteral("00 h 00 m 00 s")) + 2 * margin));
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Interactive);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    header->resizeSection(0, 400);
    header->resizeSection(1, 70);
    header->resizeSection(2, 100);
    header->resizeSection(3, 5);
}

// Changes what both views show and reloads them; a view without its model yet is
// passed over. A reload leaves every row collapsed: the unlinked tree opens
// fully, the linked list down to its task rows.
void reloadViews(QTreeView* unlinkedView, QTreeView* linkedView, const std::function<void(TreeModel*)>& change)
{
    if (TreeModel* unlinked = modelOf(unlinkedView)) {
        change(unlinked);
        unlinked->refreshTree();
        unlinkedView->expandAll();
    }
    if (TreeModel* linked = modelOf(linkedView)) {
        change(linked);
        linked->refreshTree();
        linkedView->expandToDepth(2);
    }
}

// Placeholders are made here, never from the values, and each value is bound.
QString placeholders(const QString& stem, qsizetype count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral(":%1%2").arg(stem).arg(i);
    }
    return names.join(QStringLiteral(", "));
}

void bindAll(QSqlQuery& query, const QString& stem, const QStringList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        query.bindValue(QStringLiteral(":%1%2").arg(stem).arg(i), values.at(i));
    }
}

// The days a page of the calendar can show, the first and the one after the last: its month and the
// weeks before and after it that fill the page's six rows.
QPair<QDate, QDate> shownDays(const QCalendarWidget* calendar)
{
    const QDate first(calendar->yearShown(), calendar->monthShown(), 1);
    return {first.addDays(-7), first.addDays(42)};
}

// The ids of the applications stored with one of the paths, exactly as written; none when the query fails.
QStringList excludedAppIds(const QStringList& paths)
{
    QStringList appIds;
    if (paths.isEmpty()) {
        return appIds;
    }
    QSqlQuery apps;
    apps.prepare(QStringLiteral("SELECT id FROM applications WHERE path IN (%1)")
                     .arg(placeholders(QStringLiteral("p"), paths.size())));
    bindAll(apps, QStringLiteral("p"), paths);
    if (apps.exec()) {
        while (apps.next()) {
            appIds << apps.value(0).toString();
        }
    }
    return appIds;
}

// The days from the first up to the end with time booked to no task, of no excluded application, in `d`.
// They are walked on the start_time index from one day to the next, within the page alone: the whole
// history would read pages from all over the file at start, and the page is all that shows.
bool unbookedDays(const QPair<QDate, QDate>& range, const QStringList& appIds, QSqlQuery& days)
{
    QString unbooked = QStringLiteral("ext_task_id IS NULL");
    QString nextUnbooked = unbooked;
    if (!appIds.isEmpty()) {
        unbooked
            += QStringLiteral(" AND application_id NOT IN (%1)").arg(placeholders(QStringLiteral("a"), appIds.size()));
        nextUnbooked
            += QStringLiteral(" AND application_id NOT IN (%1)").arg(placeholders(QStringLiteral("b"), appIds.size()));
    }
    days.prepare(QStringLiteral("WITH RECURSIVE days(d) AS ("
                                "SELECT (SELECT DATE(MIN(start_time)) FROM entries "
                                "WHERE start_time >= :first AND start_time < :end AND %1) "
                                "UNION ALL SELECT (SELECT DATE(MIN(start_time)) FROM entries "
                                "WHERE start_time >= DATE(days.d, '+1 day') AND start_time < :next_end AND %2) "
                                "FROM days WHERE days.d IS NOT NULL) "
                                "SELECT d FROM days WHERE d IS NOT NULL")
                     .arg(unbooked, nextUnbooked));
    days.bindValue(QStringLiteral(":first"), range.first.toString(Qt::ISODate));
    days.bindValue(QStringLiteral(":end"), range.second.toString(Qt::ISODate));
    days.bindValue(QStringLiteral(":next_end"), range.second.toString(Qt::ISODate));
    bindAll(days, QStringLiteral("a"), appIds);
    bindAll(days, QStringLiteral("b"), appIds);
    return days.exec();
}

} // namespace

void MainWindow::setHeaderDate(const QDate& date)
{
    // The long format's pattern would bring English names in Qt 6; the locale names them itself.
    ui->headerBar->setText(QLocale::system().toString(date, QLocale::LongFormat));
    ui->btToday->setVisible(date != QDate::currentDate());
}

void MainWindow::setCalendarDate(const QDate& date)
{
    if (ui->calendar->selectedDate() == date) {
        return;
    }
    ui->calendar->setSelectedDate(date);
    if (ui->calendar->getCurrentDate() != QDate::currentDate()) {
        ui->calendar->updateCurrentDate(QDate::currentDate());
    }
}

QDate MainWindow::getCalendarDate() const
{
    return ui->calendar->selectedDate();
}

void MainWindow::initHideUnder()
{
    const QList<QPair<QString, int>> choices {{tr("none"), 0}, {tr("10 seconds"), 10}, {tr("30 seconds"), 30},
        {tr("1 minute"), 60}, {tr("5 minutes"), 300}, {tr("10 minutes"), 600}};
    for (const auto& choice : choices) {
        ui->cbHideUnder->addItem(choice.first, choice.second);
    }
    const QVariant stored = Registry::instance()->values[RegistryKey::HideUnder];
    int current = -1;
    for (int i = 0; i < ui->cbHideUnder->count(); ++i) {
        if (ui->cbHideUnder->itemData(i, Qt::UserRole) == stored) {
            current = i;
            break;
        }
    }
    ui->cbHideUnder->setCurrentIndex(current);
}

void MainWindow::initGroupByHour()
{
    ui->checkGroupByHour->setChecked(Registry::instance()->values[RegistryKey::GroupByHour].toBool());
}

void MainWindow::initCalendarDaysWithEntries()
{
    ui->calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QSqlQuery days;
    if (!unbookedDays(shownDays(ui->calendar),
            excludedAppIds(Registry::instance()->values[RegistryKey::IgnoredApps].toStringList()), days)) {
        return;
    }
    QTextCharFormat mark;
    mark.setFontWeight(QFont::Black);
    mark.setFontUnderline(true);
    while (days.next()) {
        ui->calendar->setDateTextFormat(util::sql_to_date(days.value(QStringLiteral("d")).toString()), mark);
    }
}

void MainWindow::initEntriesTree()
{
    QHeaderView* header = ui->appList->header();
    const QDate today = QDate::currentDate();
    const int threshold = ui->cbHideUnder->currentIndex() < 0 ? 0 : ui->cbHideUnder->currentData(Qt::UserRole).toInt();

    // A view owns neither its model nor its delegates, so both go with the view.
    auto* model = new TreeModel(false, ui->appList);
    model->groupByHour = Registry::instance()->values[RegistryKey::GroupByHour].toBool();
    connect(model, &TreeModel::setTotalTimeText, ui->labelTotalTime, &QLabel::setText, Qt::DirectConnection);
    connect(model, &TreeModel::datesWithZeroTimeChanged, this, &MainWindow::initCalendarDaysWithEntries);
    connect(ui->appList, &TimeTree::datesWithZeroTimeChanged, this, &MainWindow::initCalendarDaysWithEntries);
    connect(model, &TreeModel::expandNode, ui->appList, &QTreeView::expand);
    connect(model, &TreeModel::expandAll, ui->appList, &QTreeView::expandAll);
    connect(model, &TreeModel::collapseAll, ui->appList, &QTreeView::collapseAll);
    connect(model, &TreeModel::sortStarting, ui->appList, &TimeTree::saveExpandedNodes);
    connect(model, &TreeModel::sortDone, ui->appList, &TimeTree::restoreExpandedNodes);

    model->initTree(today, threshold);
    header->setSortIndicator(1, Qt::DescendingOrder);
    ui->appList->setModel(model);
    ui->appList->expandAll();
    layoutEntryHeader(ui->appList, header);
    ui->appList->setItemDelegateForColumn(2, new ListItemDelegate(ui->appList));

    connect(ui->appList, &TimeTree::signalCreateRuleFromEntry, this, &MainWindow::onCreateRuleFromEntry);
    connect(ui->appList, &TimeTree::signalCreateRuleFromApp, this, &MainWindow::onCreateRuleFromApp);
}

void MainWindow::initLinkedEntriesList()
{
    QHeaderView* header = ui->linkedEntries->header();
    const QDate today = QDate::currentDate();
    const int threshold = ui->cbHideUnder->currentIndex() < 0 ? 0 : ui->cbHideUnder->currentData(Qt::UserRole).toInt();

    auto* model = new TreeModel(true, ui->linkedEntries);
    connect(model, &TreeModel::setTotalTimeText, ui->labelTotalLinkedTime, &QLabel::setText, Qt::DirectConnection);
    connect(model, &TreeModel::collapseAll, ui->linkedEntries, &QTreeView::collapseAll);
    connect(model, &TreeModel::sortStarting, ui->linkedEntries, &EntriesList::saveExpandedNodes);
    connect(model, &TreeModel::sortDone, ui->linkedEntries, &EntriesList::restoreExpandedNodes);

    model->initTree(today, threshold);
    header->setSortIndicator(1, Qt::DescendingOrder);
    ui->linkedEntries->setModel(model);
    ui->linkedEntries->expandToDepth(2);
    layoutEntryHeader(ui->linkedEntries, header);
    ui->linkedEntries->setItemDelegateForColumn(2, new ListItemDelegate(ui->linkedEntries));

    connect(model, &TreeModel::expandNode, ui->linkedEntries, &QTreeView::expand);
    connect(model, &TreeModel::expandAll, ui->linkedEntries, &QTreeView::expandAll);
    connect(model, &TreeModel::expandToDepth, ui->linkedEntries, &QTreeView::expandToDepth);
    // An application excluded in the unlinked tree leaves this list too, as after the View menu's command.
    connect(ui->appList, &TimeTree::applicationsExcluded, this, [this] {
        ui->linkedEntries->saveExpandedNodes();
        if (TreeModel* linked = modelOf(ui->linkedEntries)) {
            linked->refreshTree();
        }
        ui->linkedEntries->restoreExpandedNodes();
    });
}

void MainWindow::onCalendarDateChanged(const QDate& date)
{
    setHeaderDate(date);
    reloadViews(ui->appList, ui->linkedEntries, [&date](TreeModel* model) { model->displayedDate = date; });
}

void MainWindow::onCalendarSelectionChanged()
{
    onCalendarDateChanged(ui->calendar->selectedDate());
}

void MainWindow::on_btToday_clicked()
{
    ui->calendar->setSelectedDate(QDate::currentDate());
}

void MainWindow::on_cbHideUnder_activated(int index)
{
    const int seconds = ui->cbHideUnder->itemData(index, Qt::UserRole).toInt();
    Registry::instance()->values[RegistryKey::HideUnder] = seconds;
    reloadViews(ui->appList, ui->linkedEntries, [seconds](TreeModel* model) { model->hideUnder = seconds; });
}

void MainWindow::on_checkGroupByHour_clicked(bool checked)
{
    TreeModel* unlinked = modelOf(ui->appList);
    if (!unlinked) {
        return;
    }
    unlinked->groupByHour = checked;
    Registry::instance()->values[RegistryKey::GroupByHour] = checked;
    unlinked->refreshTree();
    ui->appList->expandAll();
}

void MainWindow::on_action_Timestamps_triggered()
{
    TimestampsDialog dialog(this);
    dialog.date = ui->calendar->selectedDate();
    dialog.PopulateData();
    dialog.exec();
}

void MainWindow::on_editFilter_textChanged(const QString& text)
{
    qDebug("on filter changed");
    if (ui->btnSyncFilters->isChecked()) {
        ui->editFilterProjects->setText(text);
    }
    filterTimer.setSingleShot(true);
    filterTimer.start(500);
}

void MainWindow::onFilterTimer()
{
    qDebug("filter apply");
    filterApply();
}

void MainWindow::onFilterProjectsTimer()
{
    qDebug("filter projects apply");
    filterProjectsApply();
}

void MainWindow::filterApply()
{
    // Return can come before the trees are built; there is nothing to filter then.
    TreeModel* unlinked = modelOf(ui->appList);
    if (!unlinked) {
        return;
    }
    const QString text = ui->editFilter->text();
    unlinked->filter = text;
    unlinked->refreshTree();
    ui->appList->expandAll();
    if (ui->btnSyncFilters->isChecked()) {
        ui->editFilterProjects->setText(text);
        ui->projects->applyFilter(text);
    }
}

void MainWindow::filterProjectsApply()
{
    // Rebuilt from the stored projects document; signed out there is nothing to show.
    const QString text = ui->editFilterProjects->text();
    ui->projects->applyFilter(text);
    if (ui->btnSyncFilters->isChecked()) {
        ui->editFilter->setText(text);
        if (TreeModel* unlinked = modelOf(ui->appList)) {
            ui->appList->saveExpandedNodes();
            unlinked->filter = text;
            unlinked->refreshTree();
            ui->appList->restoreExpandedNodes();
        }
    }
}

void MainWindow::on_btnSyncFilters_toggled(bool checked)
{
    if (!checked || ui->editFilter->text() == ui->editFilterProjects->text()) {
        return;
    }
    ui->editFilter->setText(ui->editFilterProjects->text());
    filterApply();
}

void MainWindow::on_action_Ignored_Applications_triggered()
{
    IgnoredAppsDialog dialog(this);
    dialog.exec();
    if (!dialog.changed) {
        return;
    }
    ui->appList->saveExpandedNodes();
    ui->linkedEntries->saveExpandedNodes();
    if (TreeModel* unlinked = modelOf(ui->appList)) {
        unlinked->refreshTree();
    }
    initCalendarDaysWithEntries();
    ui->appList->restoreExpandedNodes();
    if (TreeModel* linked = modelOf(ui->linkedEntries)) {
        linked->refreshTree();
    }
    ui->linkedEntries->restoreExpandedNodes();
}
