#include "AddRuleDialog.h"

#include <QCalendarWidget>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStyle>

#include "core/util.h"
#include "service/ProjectChoice.h"
#include "ui_AddRuleDialog.h"

namespace {

// However small the screen, a list shows this many rows; the editor's contents
// scroll instead.
void keepRowsInView(QListWidget* list, int rows)
{
    const int iconHeight = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
    int row = qMax(iconHeight, list->fontMetrics().height()) + 2;
    if (list->count() > 0)
        row = qMax(row, list->sizeHintForRow(0));
    list->setMinimumHeight(rows * row + 2 * list->frameWidth());
}

} // namespace

AddRuleDialog::AddRuleDialog(QWidget* parent, const QString& xml)
    : QDialog(parent)
    , ui(new Ui_AddRuleDialog)
{
    title_rule = QStringLiteral("or");
    date_rule = QStringLiteral("always");
    date_to = QDate::currentDate();
    date_from = QDate::currentDate();
    ui->setupUi(this);
    for (QDateEdit* edit : {ui->dateFrom, ui->dateTo, ui->dateIntervalFrom, ui->dateIntervalTo}) {
        edit->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    }
    populateTitleRules();
    populateData(xml);
    populateApplications();
    keepRowsInView(ui->listAppsAll, 4);
    keepRowsInView(ui->listAppsSelected, 4);
    // Only a choice made by the user counts as changing the target; the fills do not raise this.
    connect(ui->cbTasks, &QComboBox::activated, this, [this] { targetChosen = true; });
}

AddRuleDialog::~AddRuleDialog() = default;

void AddRuleDialog::populateTitleRules()
{
    ui->cbTitleRule->clear();
    ui->cbTitleRule->addItem(QIcon(), tr("match all words"), QStringLiteral("and"));
    ui->cbTitleRule->addItem(QIcon(), tr("match any word"), QStringLiteral("or"));
    ui->cbTitleRule->addItem(QIcon(), tr("match exact phrase"), QStringLiteral("exact"));
    ui->cbTitleRule->addItem(QIcon(), tr("match regexp"), QStringLiteral("regexp"));
}

void AddRuleDialog::populateApplications()
{
    ui->listAppsAll->clear();
    ui->listAppsSelected->clear();
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT id, path, name FROM applications ORDER BY name ASC ")))
        return;
    while (query.next()) {
        const QString id = query.value(QStringLiteral("id")).toString();
        const QString path = query.value(QStringLiteral("path")).toString();
        const QString appName = query.value(QStringLiteral("name")).toString();
        // Only applications still on disk are offered; away time has no file.
        if (!QFileInfo::exists(path))
            continue;
        auto* item = new QListWidgetItem(util::get_file_icon(path), appName, ui->listAppsAll);
        item->setData(Qt::UserRole, id.toInt());
        item->setToolTip(path);
    }
}

void AddRuleDialog::moveItems(QListWidget* from, QListWidget* to)
{
    const QList<QListWidgetItem*> items = from->selectedItems();
    for (QListWidgetItem* item : items) {
        auto* copy = new QListWidgetItem(item->icon(), item->text());
        copy->setData(Qt::UserRole, item->data(Qt::UserRole));
        copy->setToolTip(item->toolTip());
        to->addItem(copy);
        delete item;
    }
    to->sortItems(Qt::AscendingOrder);
}

void AddRuleDialog::moveAppItemToSelected(int appId)
{
    for (int row = 0; row < ui->listAppsAll->count(); ++row) {
        QListWidgetItem* item = ui->listAppsAll->item(row);
        if (item->data(Qt::UserRole).toInt() != appId)
            continue;
        auto* copy = new QListWidgetItem(item->icon(), item->text());
        copy->setData(Qt::UserRole, appId);
        copy->setToolTip(item->toolTip());
        ui->listAppsSelected->addItem(copy);
        delete item;
        ui->listAppsSelected->sortItems(Qt::AscendingOrder);
        return;
    }
}

void AddRuleDialog::on_listAppsSelected_itemDoubleClicked(QListWidgetItem* item)
{
    Q_UNUSED(item)
    on_btnRemoveFromSelected_clicked();
}

void AddRuleDialog::on_listAppsAll_itemDoubleClicked(QListWidgetItem* item)
{
    Q_UNUSED(item)
    on_btnMoveToSelected_clicked();
}

void AddRuleDialog::on_btnRemoveFromSelected_clicked()
{
    moveItems(ui->listAppsSelected, ui->listAppsAll);
}

void AddRuleDialog::on_btnMoveToSelected_clicked()
{
    moveItems(ui->listAppsAll, ui->listAppsSelected);
}

void AddRuleDialog::putData()
{
    ui->editName->setText(name);
    ui->editTitle->setText(title);
    ui->cbTitleRule->setCurrentIndex(ui->cbTitleRule->findData(title_rule, Qt::UserRole, Qt::MatchExactly));

    if (ProjectChoice::select(ui->cbProjects, project_id, "putData error: could not find project id = ")) {
        populateTasks(project_id);
    }
    ProjectChoice::select(ui->cbTasks, task_id, "putData error: could not find task id = ");
    storedProjectId = project_id;
    storedTaskId = task_id;
    targetShown = ui->cbProjects->currentData().toInt() == project_id && ui->cbTasks->currentData().toInt() == task_id;
    targetChosen = false;

    for (int app : apps) {
        moveAppItemToSelected(app);
    }

    for (QRadioButton* radio : {ui->radioAnyDate, ui->radioFromDate, ui->radioUntilDate, ui->radioDateInterval}) {
        radio->setChecked(false);
    }
    const QDate today = QDate::currentDate();
    for (QDateEdit* edit : {ui->dateFrom, ui->dateTo, ui->dateIntervalFrom, ui->dateIntervalTo}) {
        edit->setDate(today);
    }
    if (date_rule == QLatin1String("always")) {
        ui->radioAnyDate->setChecked(true);
    } else if (date_rule == QLatin1String("after")) {
        ui->radioFromDate->setChecked(true);
        ui->dateFrom->setDate(date_from);
    } else if (date_rule == QLatin1String("before")) {
        ui->radioUntilDate->setChecked(true);
        ui->dateTo->setDate(date_to);
    } else if (date_rule == QLatin1String("between")) {
        ui->radioDateInterval->setChecked(true);
        ui->dateIntervalFrom->setDate(date_from);
        ui->dateIntervalTo->setDate(date_to);
    }

    setWindowTitle(editMode ? tr("Update Rule") : tr("New Rule"));
    if (!editMode)
        ui->editName->selectAll();
}

void AddRuleDialog::done(int result)
{
    if (result == QDialog::Accepted && ui->listAppsSelected->count() == 0) {
        QMessageBox::critical(this, tr("Validation Error"), tr("Select at least one application."), QMessageBox::Ok);
        return;
    }
    // An invalid pattern would be stored and then never match.
    if (result == QDialog::Accepted && ui->cbTitleRule->currentData().toString() == QLatin1String("regexp")) {
        const QRegularExpression pattern(ui->editTitle->text());
        if (!pattern.isValid()) {
            QMessageBox::critical(this, tr("Validation Error"),
                tr("The regular expression is not valid: %1 (at character %2).")
                    .arg(pattern.errorString())
                    .arg(pattern.patternErrorOffset() + 1),
                QMessageBox::Ok);
            ui->editTitle->setFocus();
            return;
        }
    }
    QDialog::done(result);
}

void AddRuleDialog::getData()
{
    name = ui->editName->text();
    title = ui->editTitle->text();
    title_rule = ui->cbTitleRule->currentData().toString();
    if (ui->radioAnyDate->isChecked()) {
        date_rule = QStringLiteral("always");
    }
    if (ui->radioFromDate->isChecked()) {
        date_rule = QStringLiteral("after");
        date_from = ui->dateFrom->date();
    }
    if (ui->radioDateInterval->isChecked()) {
        date_rule = QStringLiteral("between");
        date_from = ui->dateIntervalFrom->date();
        date_to = ui->dateIntervalTo->date();
    }
    if (ui->radioUntilDate->isChecked()) {
        date_rule = QStringLiteral("before");
        date_to = ui->dateTo->date();
    }
    if (editMode && !targetShown && !targetChosen) {
        project_id = storedProjectId;
        task_id = storedTaskId;
    } else {
        project_id = ui->cbProjects->currentData().toInt();
        task_id = ui->cbTasks->currentData().toInt();
    }
    apps.clear();
    for (int row = 0; row < ui->listAppsSelected->count(); ++row) {
        apps << ui->listAppsSelected->item(row)->data(Qt::UserRole).toInt();
    }
}

void AddRuleDialog::populateData(const QString& xml)
{
    projects = ProjectChoice::parse(xml);
    if (ProjectChoice::fill(ui->cbProjects, projects))
        populateTasks(ProjectChoice::currentId(ui->cbProjects));
}

void AddRuleDialog::populateTasks(int projectId)
{
    ProjectChoice::fillTasks(ui->cbTasks, projects, projectId);
}

void AddRuleDialog::on_cbTasks_currentIndexChanged(int index)
{
    ProjectChoice::skipHeading(ui->cbTasks, index);
}

void AddRuleDialog::on_cbProjects_activated(int index)
{
    const int projectId = ui->cbProjects->itemData(index).toInt();
    qDebug() << "proj activated: " << ui->cbProjects->itemText(index) << ", id = " << projectId;
    targetChosen = true;
    populateTasks(projectId);
}
