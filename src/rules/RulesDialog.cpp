#include "RulesDialog.h"

#include <QLocale>
#include <QMessageBox>
#include <QSqlQuery>

#include "core/Keys.h"
#include "core/Registry.h"
#include "core/util.h"
#include "ui_RulesDialog.h"

namespace {
const int activeRole = Qt::UserRole + 1;

// Names and titles come from other programs and from the service: they are shown as text, never as markup.
QString quotedList(const QStringList& items, const QString& separator)
{
    QStringList escaped;
    for (const QString& item : items) {
        escaped << item.toHtmlEscaped();
    }
    return escaped.join(separator);
}

QString nameOf(const QString& mapKey, const QString& id)
{
    const QMap<QString, QVariant> names = Registry::instance()->values.value(mapKey).toMap();
    const auto found = names.constFind(id);
    return found != names.constEnd() ? found.value().toString() : QStringLiteral("#") + id;
}

// The rule's applications by name; nothing when they cannot be read.
QString appsLine(int ruleId)
{
    QSqlQuery apps;
    apps.prepare(QStringLiteral("SELECT applications.name FROM rules_apps JOIN applications ON rules_apps.app_id = "
                                "applications.id WHERE rules_apps.rule_id = :id ORDER BY applications.name ASC "));
    apps.bindValue(QStringLiteral(":id"), ruleId);
    if (!apps.exec()) {
        return QString();
    }
    QStringList names;
    while (apps.next()) {
        names << apps.value(0).toString();
    }
    return QStringLiteral("<a href='#'>'") + quotedList(names, QStringLiteral("' or '")) + QStringLiteral("'</a><br/>");
}

QString titleLine(const QString& titleRule, const QString& title)
{
    if (titleRule == QLatin1String("and") || titleRule == QLatin1String("or")) {
        const QStringList words = util::extractWords(title);
        if (words.isEmpty()) {
            return QStringLiteral("<a href='#'>contains anything</a><br/>");
        }
        return QStringLiteral("<a href='#'>contains '")
            + quotedList(
                words, titleRule == QLatin1String("and") ? QStringLiteral("' and '") : QStringLiteral("' or '"))
            + QStringLiteral("'</a><br/>");
    }
    if (titleRule == QLatin1String("exact")) {
        return QStringLiteral("<a href='#'>is '") + title.toHtmlEscaped() + QStringLiteral("'</a><br/>");
    }
    if (titleRule == QLatin1String("regexp")) {
        return QStringLiteral("<a href='#'>matches regular expression '") + title.toHtmlEscaped()
            + QStringLiteral("'</a><br/>");
    }
    return QString();
}

QString dateLine(const QString& dateRule, const QDate& fromDay, const QDate& toDay)
{
    const QLocale locale = QLocale::system();
    const QString from = locale.toString(fromDay, QLocale::LongFormat).toHtmlEscaped();
    const QString to = locale.toString(toDay, QLocale::LongFormat).toHtmlEscaped();
    if (dateRule == QLatin1String("always")) {
        return QStringLiteral("<a href='#'>any date</a><br/>");
    }
    if (dateRule == QLatin1String("before")) {
        return QStringLiteral("<a href='#'>before '") + to + QStringLiteral("'</a><br/>");
    }
    if (dateRule == QLatin1String("between")) {
        return QStringLiteral("<a href='#'>between '") + from + QStringLiteral("' and '") + to
            + QStringLiteral("'</a><br/>");
    }
    if (dateRule == QLatin1String("after")) {
        return QStringLiteral("<a href='#'>after '") + from + QStringLiteral("'</a><br/>");
    }
    return QString();
}

} // namespace

RulesDialog::RulesDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_RulesDialog)
{
    ui->setupUi(this);
    PopulateData();
}

RulesDialog::~RulesDialog() = default;

void RulesDialog::PopulateData()
{
    populated = false;
    ui->rules->clear();
    QSqlQuery query;
    if (query.exec(QStringLiteral("SELECT id, name, active FROM rules ORDER BY seq ASC "))) {
        while (query.next()) {
            const bool active = query.value(QStringLiteral("active")).toBool();
            auto* item = new QListWidgetItem(query.value(QStringLiteral("name")).toString(), ui->rules);
            item->setData(Qt::UserRole, query.value(QStringLiteral("id")));
            item->setData(activeRole, active);
            item->setCheckState(active ? Qt::Checked : Qt::Unchecked);
        }
    }
    if (ui->rules->count() > 0)
        ui->rules->setCurrentRow(0);
    populated = true;
}

void RulesDialog::refresh()
{
    PopulateData();
}

void RulesDialog::selectRule(int rule_id)
{
    for (int row = 0; row < ui->rules->count(); ++row) {
        if (ui->rules->item(row)->data(Qt::UserRole).toInt() == rule_id) {
            ui->rules->setCurrentRow(row);
            return;
        }
    }
}

int RulesDialog::selectedRuleId() const
{
    const QList<QListWidgetItem*> selected = ui->rules->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(Qt::UserRole).toInt();
}

void RulesDialog::selectLastRow()
{
    if (ui->rules->count() > 0)
        ui->rules->setCurrentRow(ui->rules->count() - 1);
}

void RulesDialog::editRule(int rule_id)
{
    emit signalEditRuleDialog(rule_id);
    refresh();
    selectRule(rule_id);
}

void RulesDialog::moveSelected(int delta_pos)
{
    if (ui->rules->selectedItems().isEmpty())
        return;
    const int id = selectedRuleId();
    emit signalMoveRule(id, delta_pos);
    refresh();
    selectRule(id);
}

void RulesDialog::on_btnAdd_clicked()
{
    emit signalAddRuleDialog();
    refresh();
    selectLastRow();
}

void RulesDialog::on_btnEdit_clicked()
{
    if (!ui->rules->selectedItems().isEmpty())
        editRule(selectedRuleId());
}

void RulesDialog::on_rules_itemDoubleClicked(QListWidgetItem* item)
{
    editRule(item->data(Qt::UserRole).toInt());
}

void RulesDialog::on_description_anchorClicked(const QUrl& url)
{
    Q_UNUSED(url)
    if (!ui->rules->selectedItems().isEmpty())
        editRule(selectedRuleId());
}

void RulesDialog::on_btnRemove_clicked()
{
    if (ui->rules->selectedItems().isEmpty())
        return;
    const int id = selectedRuleId();
    if (QMessageBox::question(this, tr("Confirm remove"), tr("Are you sure you want to remove this rule?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes) {
        return;
    }
    emit signalRemoveRule(id);
    refresh();
}

void RulesDialog::on_btnDuplicate_clicked()
{
    if (ui->rules->selectedItems().isEmpty())
        return;
    emit signalDuplicateRule(selectedRuleId());
    refresh();
    selectLastRow();
}

void RulesDialog::on_btnUp_clicked()
{
    moveSelected(-1);
}

void RulesDialog::on_btnDown_clicked()
{
    moveSelected(1);
}

void RulesDialog::on_btnApplyRules_clicked()
{
    emit signalApplyRules();
}

void RulesDialog::on_rules_itemChanged(QListWidgetItem* item)
{
    if (!populated)
        return;
    const int id = item->data(Qt::UserRole).toInt();
    const bool checked = item->checkState() == Qt::Checked;
    if (checked == item->data(activeRole).toBool() || id < 1)
        return;
    emit signalActivateRule(id, checked);
    item->setData(activeRole, checked);
    showRuleDescription(id);
}

void RulesDialog::on_rules_currentRowChanged(int currentRow)
{
    const bool hasRow = currentRow >= 0;
    if (hasRow) {
        showRuleDescription(ui->rules->item(currentRow)->data(Qt::UserRole).toInt());
    } else {
        ui->description->clear();
    }
    for (QWidget* button :
        {static_cast<QWidget*>(ui->btnEdit), static_cast<QWidget*>(ui->btnRemove), static_cast<QWidget*>(ui->btnUp),
            static_cast<QWidget*>(ui->btnDown), static_cast<QWidget*>(ui->btnApplyRules)}) {
        button->setEnabled(hasRow);
    }
}

void RulesDialog::showRuleDescription(int rule_id)
{
    ui->description->clear();
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT * FROM rules WHERE id = :id "));
    query.bindValue(QStringLiteral(":id"), rule_id);
    if (!query.exec() || !query.next()) {
        ui->description->setHtml(QString());
        return;
    }

    QString text = query.value(QStringLiteral("active")).toBool()
        ? QStringLiteral("Apply this rule for time entries<br/>")
        : QStringLiteral("This rule is currently turned off.<br/>");
    text += QStringLiteral("Where Application is ") + appsLine(rule_id);
    text += QStringLiteral("&nbsp;&nbsp;and Where the window title ")
        + titleLine(
            query.value(QStringLiteral("title_rule")).toString(), query.value(QStringLiteral("title")).toString());
    text += QStringLiteral("&nbsp;&nbsp;and Where entry date is ")
        + dateLine(query.value(QStringLiteral("date_rule")).toString(),
            util::sql_to_date(query.value(QStringLiteral("date_from")).toString()),
            util::sql_to_date(query.value(QStringLiteral("date_to")).toString()));
    const QString task = nameOf(RegistryKey::mapTaskNames, query.value(QStringLiteral("task_id")).toString());
    const QString project = nameOf(RegistryKey::mapProjectNames, query.value(QStringLiteral("project_id")).toString());
    text += QStringLiteral("Link with task <a href='#'>'") + task.toHtmlEscaped()
        + QStringLiteral("'</a> from project <a href='#'>'") + project.toHtmlEscaped() + QStringLiteral("'</a><br/>");
    ui->description->setHtml(text);
}
