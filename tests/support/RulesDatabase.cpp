#include "RulesDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

RulesDatabase::RulesDatabase()
{
    rulesOpen = exec(QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS `rules`( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `name` VARCHAR(255) "
                    "NOT NULL, `title_rule` VARCHAR(20) NOT NULL DEFAULT \"and\", `title` VARCHAR(255), `date_rule` "
                    "VARCHAR(10) NOT NULL DEFAULT \"after\", `date_from` DATETIME, `date_to` DATETIME, `project_id` "
                    "INTEGER, `task_id` INTEGER, `seq` INTEGER NOT NULL DEFAULT 0, `active` INTEGER NOT NULL "
                    "DEFAULT 1 ) "))
        && exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS `rules_apps`( `rule_id` INTEGER NOT NULL, `app_id` INTEGER NOT NULL ) "));
}

QList<QVariantMap> RulesDatabase::rows(const QString& statement) const
{
    QList<QVariantMap> result;
    QSqlQuery query;
    if (!query.exec(statement))
        return result;
    while (query.next()) {
        QVariantMap row;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            row.insert(record.fieldName(i), query.value(i));
        }
        result << row;
    }
    return result;
}

QString RulesDatabase::seqs() const
{
    QStringList parts;
    for (const QVariantMap& row : rows(QStringLiteral("SELECT id, seq FROM rules ORDER BY id"))) {
        parts << row.value(QStringLiteral("id")).toString() + QLatin1Char(':')
                + row.value(QStringLiteral("seq")).toString();
    }
    return parts.join(QLatin1Char(' '));
}
