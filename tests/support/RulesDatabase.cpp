#include "RulesDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const char* const tables[] = {
    "CREATE TABLE IF NOT EXISTS `entries`( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `title` VARCHAR(255), "
    "`application_id` INTEGER NOT NULL, `start_time` DATETIME, `end_time` DATETIME, `ext_task_id` INTEGER, "
    "`ext_entry_id` INTEGER, `ext_project_id` INTEGER, `ext_tasklist_id` INTEGER, `ext_task_name` VARCHAR, "
    "`ext_project_name` VARCHAR, `ext_tasklist_name` VARCHAR ) ",
    "CREATE TABLE IF NOT EXISTS `applications` ( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `path` VARCHAR(255), "
    "`name` VARCHAR(255) ) ",
    "CREATE TABLE IF NOT EXISTS `rules`( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `name` VARCHAR(255) NOT NULL, "
    "`title_rule` VARCHAR(20) NOT NULL DEFAULT \"and\", `title` VARCHAR(255), `date_rule` VARCHAR(10) NOT NULL "
    "DEFAULT \"after\", `date_from` DATETIME, `date_to` DATETIME, `project_id` INTEGER, `task_id` INTEGER, `seq` "
    "INTEGER NOT NULL DEFAULT 0, `active` INTEGER NOT NULL DEFAULT 1 ) ",
    "CREATE TABLE IF NOT EXISTS `rules_apps`( `rule_id` INTEGER NOT NULL, `app_id` INTEGER NOT NULL ) ",
};
} // namespace

RulesDatabase::RulesDatabase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(file());
    open = dir.isValid() && db.open();
    for (const char* statement : tables) {
        open = open && exec(QString::fromLatin1(statement));
    }
}

RulesDatabase::~RulesDatabase()
{
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

QString RulesDatabase::file() const
{
    return dir.filePath(QStringLiteral("korvidesk.sqlite"));
}

int RulesDatabase::addApp(const QString& path, const QString& name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
    query.bindValue(QStringLiteral(":path"), path);
    query.bindValue(QStringLiteral(":name"), name);
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

int RulesDatabase::addEntry(int appId, const QString& title, const QString& start, const QString& end)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) VALUES (:title, "
                                 ":app, :start, :end)"));
    query.bindValue(QStringLiteral(":title"), title);
    query.bindValue(QStringLiteral(":app"), appId);
    query.bindValue(QStringLiteral(":start"), start);
    query.bindValue(QStringLiteral(":end"), end);
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

bool RulesDatabase::exec(const QString& statement)
{
    QSqlQuery query;
    if (query.exec(statement))
        return true;
    qWarning("fixture statement failed: %s", qPrintable(query.lastError().text()));
    return false;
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
