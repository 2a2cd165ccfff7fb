#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "core/util.h"
#include "mainwindow/MainWindow.h"

namespace {
const QString dateFormat = QStringLiteral("yyyy-MM-dd");

// One change of the rules tables is written whole or not at all: a rule must
// never be left without the applications it was given, nor a move half done.
class RuleTransaction
{
public:
    RuleTransaction()
        : db(QSqlDatabase::database())
        , open(db.isOpen() && db.transaction())
    {
    }
    ~RuleTransaction()
    {
        if (open)
            db.rollback();
    }
    RuleTransaction(const RuleTransaction&) = delete;
    RuleTransaction& operator=(const RuleTransaction&) = delete;

    bool commit()
    {
        if (!open)
            return true;
        open = false;
        if (db.commit())
            return true;
        qDebug() << "rules commit err: " << db.lastError().databaseText();
        db.rollback();
        return false;
    }

private:
    QSqlDatabase db;
    bool open;
};

QVariant dateValue(const QDate& date)
{
    return date.isValid() ? QVariant(date.toString(dateFormat)) : QVariant();
}

// The fields that a new and an edited rule write alike.
void bindRuleFields(QSqlQuery& query, const QString& name, const QString& title_rule, const QString& title,
    const QString& date_rule, const QDate& date_from, const QDate& date_to, int project_id, int task_id)
{
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":title_rule"), title_rule);
    query.bindValue(QStringLiteral(":title"), title);
    query.bindValue(QStringLiteral(":date_rule"), date_rule);
    query.bindValue(QStringLiteral(":date_from"), dateValue(date_from));
    query.bindValue(QStringLiteral(":date_to"), dateValue(date_to));
    query.bindValue(QStringLiteral(":project_id"), project_id);
    query.bindValue(QStringLiteral(":task_id"), task_id);
}

// Writes one row per application; false, after the debug line, at the first that fails.
bool insertRuleApps(int rule_id, const QList<int>& apps, const char* failure)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO rules_apps (rule_id, app_id) VALUES (:rule_id, :app_id) "));
    for (int app : apps) {
        query.bindValue(QStringLiteral(":rule_id"), rule_id);
        query.bindValue(QStringLiteral(":app_id"), app);
        if (!query.exec()) {
            qDebug() << failure << query.lastError().databaseText();
            return false;
        }
    }
    return true;
}

QMap<QString, QVariant> ruleRecord(const QSqlQuery& query, bool idAsInt)
{
    QMap<QString, QVariant> rule;
    const QVariant id = query.value(QStringLiteral("id"));
    rule.insert(QStringLiteral("id"), idAsInt ? QVariant(id.toInt()) : id);
    for (const char* key : {"name", "title_rule", "title", "date_rule", "project_id", "task_id", "seq", "active"}) {
        rule.insert(QLatin1String(key), query.value(QLatin1String(key)));
    }
    rule.insert(QStringLiteral("date_from"), util::sql_to_date(query.value(QStringLiteral("date_from")).toString()));
    rule.insert(QStringLiteral("date_to"), util::sql_to_date(query.value(QStringLiteral("date_to")).toString()));
    rule.insert(QStringLiteral("app_ids"),
        query.value(QStringLiteral("app_ids")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts));
    return rule;
}
QString quoted(int value)
{
    return QLatin1Char('\'') + QString::number(value) + QLatin1Char('\'');
}

// The place of the rule nearest to `target` going up (or down), which a moved rule takes; `target`
// itself when there is none or it cannot be read.
int neighbourSeq(int target, bool up)
{
    const QString statement = up
        ? QStringLiteral("SELECT MAX(seq) FROM rules WHERE seq <= ") + quoted(target) + QLatin1Char(' ')
        : QStringLiteral("SELECT MIN(seq) FROM rules WHERE seq >= ") + quoted(target) + QLatin1Char(' ');
    qDebug() << statement;
    QSqlQuery query;
    if (!query.exec(statement)) {
        qDebug() << "err: " << query.lastError().databaseText();
        return target;
    }
    if (!query.next())
        return target;
    qDebug() << "new seq = " << query.value(0).toInt();
    return query.value(0).toInt();
}
} // namespace

int MainWindow::addDbRule(const QString& name, const QList<int>& apps, const QString& title_rule, const QString& title,
    const QString& date_rule, const QDate& date_from, const QDate& date_to, int project_id, int task_id)
{
    RuleTransaction transaction;
    int seq = 0;
    QSqlQuery maxQuery;
    if (maxQuery.exec(QStringLiteral("SELECT MAX(seq) AS max_seq FROM rules ")) && maxQuery.next()) {
        seq = maxQuery.value(0).toInt() + 1;
    }

    QSqlQuery query;
    query.prepare(QStringLiteral(
        "INSERT INTO rules (name, title_rule, title, date_rule, date_from, date_to, project_id, task_id, seq, "
        "active) VALUES (:name, :title_rule, :title, :date_rule, :date_from, :date_to, :project_id, :task_id, :seq, "
        ":active) "));
    bindRuleFields(query, name, title_rule, title, date_rule, date_from, date_to, project_id, task_id);
    query.bindValue(QStringLiteral(":seq"), seq);
    query.bindValue(QStringLiteral(":active"), 1);
    if (!query.exec()) {
        qDebug() << "add rule db error: " << query.lastError().databaseText();
        return 0;
    }
    const int id = query.lastInsertId().toInt();

    if (!insertRuleApps(id, apps, "add rule db error (add to rules_apps): "))
        return 0;
    return transaction.commit() ? id : 0;
}

QList<QVariant> MainWindow::readDbRules()
{
    QList<QVariant> rules;
    QSqlQuery query;
    if (!query.exec(QStringLiteral(
            "SELECT rules.*, GROUP_CONCAT(rules_apps.app_id) AS app_ids FROM rules, rules_apps WHERE rules.active = "
            "1 AND rules.id = rules_apps.rule_id GROUP BY rules.id ORDER BY rules.seq ASC "))) {
        return rules;
    }
    while (query.next()) {
        rules << QVariant(ruleRecord(query, true));
    }
    return rules;
}

QMap<QString, QVariant> MainWindow::readDbRule(int rule_id)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT rules.*, GROUP_CONCAT(rules_apps.app_id) AS app_ids FROM rules, rules_apps "
                                 "WHERE rules.id = :rule_id AND rules.id = rules_apps.rule_id "));
    query.bindValue(QStringLiteral(":rule_id"), rule_id);
    if (!query.exec() || !query.next()) {
        return QMap<QString, QVariant>();
    }
    return ruleRecord(query, false);
}

int MainWindow::duplicateDbRule(int rule_id)
{
    const QMap<QString, QVariant> rule = readDbRule(rule_id);
    QList<int> apps;
    for (const QString& app : rule.value(QStringLiteral("app_ids")).toStringList()) {
        apps << app.toInt();
    }
    return addDbRule(QStringLiteral("Copy of ") + rule.value(QStringLiteral("name")).toString(), apps,
        rule.value(QStringLiteral("title_rule")).toString(), rule.value(QStringLiteral("title")).toString(),
        rule.value(QStringLiteral("date_rule")).toString(), rule.value(QStringLiteral("date_from")).toDate(),
        rule.value(QStringLiteral("date_to")).toDate(), rule.value(QStringLiteral("project_id")).toInt(),
        rule.value(QStringLiteral("task_id")).toInt());
}

void MainWindow::updateDbRule(int rule_id, const QString& name, const QList<int>& apps, const QString& title_rule,
    const QString& title, const QString& date_rule, const QDate& date_from, const QDate& date_to, int project_id,
    int task_id)
{
    RuleTransaction transaction;
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "UPDATE rules SET name = :name, title_rule = :title_rule, title = :title, date_rule = :date_rule, date_from "
        "= :date_from, date_to = :date_to, project_id = :project_id, task_id = :task_id WHERE id = :rule_id "));
    bindRuleFields(query, name, title_rule, title, date_rule, date_from, date_to, project_id, task_id);
    query.bindValue(QStringLiteral(":rule_id"), rule_id);
    if (!query.exec()) {
        qDebug() << "update db rule err: " << query.lastError().databaseText();
        return;
    }

    QSqlQuery deleteQuery;
    if (!deleteQuery.exec(QStringLiteral("DELETE FROM rules_apps WHERE rule_id = '") + QString::number(rule_id)
            + QStringLiteral("' "))) {
        qDebug() << "del app rules err: " << deleteQuery.lastError().databaseText();
        return;
    }

    if (insertRuleApps(rule_id, apps, "add app rule err: "))
        transaction.commit();
}

void MainWindow::removeDbRule(int rule_id)
{
    RuleTransaction transaction;
    const QString id = QString::number(rule_id);
    QSqlQuery appsQuery;
    if (!appsQuery.exec(QStringLiteral("DELETE FROM rules_apps WHERE rule_id = '") + id + QStringLiteral("' "))) {
        qDebug() << "error db delete rule apps: " << appsQuery.lastError().databaseText();
        return;
    }
    QSqlQuery ruleQuery;
    if (!ruleQuery.exec(QStringLiteral("DELETE FROM rules WHERE id = '") + id + QStringLiteral("' "))) {
        qDebug() << "error db delete rule: " << ruleQuery.lastError().databaseText();
        return;
    }
    transaction.commit();
}

void MainWindow::activateDbRule(int rule_id, bool active)
{
    const QString statement = QStringLiteral("UPDATE rules SET active = '")
        + (active ? QLatin1Char('1') : QLatin1Char('0')) + QStringLiteral("' WHERE id = '") + QString::number(rule_id)
        + QStringLiteral("' ");
    qDebug() << "sql: " << statement;
    QSqlQuery query;
    if (!query.exec(statement)) {
        qDebug() << "error db activate rule: " << query.lastError().databaseText();
    }
}

void MainWindow::moveDbRule(int rule_id, int delta_pos)
{
    int maxSeq = 0;
    QSqlQuery maxQuery;
    if (maxQuery.exec(QStringLiteral("SELECT MAX(seq) FROM rules")) && maxQuery.next()) {
        maxSeq = maxQuery.value(0).toInt();
        qDebug() << "max = " << maxSeq;
    }

    const QString oldStatement
        = QStringLiteral("SELECT seq FROM rules WHERE id = ") + quoted(rule_id) + QLatin1Char(' ');
    qDebug() << oldStatement;
    QSqlQuery oldQuery;
    if (!oldQuery.exec(oldStatement)) {
        qDebug() << "error db seq move rule: " << oldQuery.lastError().databaseText();
        return;
    }
    if (!oldQuery.next())
        return;
    const int oldSeq = oldQuery.value(0).toInt();
    qDebug() << "old seq = " << oldSeq << ", new seq = " << oldSeq + delta_pos;

    int target = qMax(oldSeq + delta_pos, 0);
    target = qMin(target, maxSeq);
    if (target == oldSeq)
        return;

    if (delta_pos != 0)
        target = neighbourSeq(target, delta_pos < 0);

    // The exchange is one step: the neighbour and the moved rule never end up sharing a place.
    RuleTransaction transaction;
    const QString swapStatement = QStringLiteral("UPDATE rules SET seq = ") + quoted(oldSeq)
        + QStringLiteral(" WHERE seq = ") + quoted(target) + QLatin1Char(' ');
    qDebug() << swapStatement;
    QSqlQuery swapQuery;
    if (!swapQuery.exec(swapStatement)) {
        qDebug() << "err: " << swapQuery.lastError().databaseText();
        return;
    }
    const QString moveStatement = QStringLiteral("UPDATE rules SET seq = ") + quoted(target)
        + QStringLiteral(" WHERE id = ") + quoted(rule_id) + QLatin1Char(' ');
    qDebug() << moveStatement;
    QSqlQuery moveQuery;
    if (!moveQuery.exec(moveStatement)) {
        qDebug() << "err2: " << moveQuery.lastError().databaseText();
        return;
    }
    transaction.commit();
}
