#include "DayDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

DayDatabase::DayDatabase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(fileName());
    // Test days need no durability; syncing each insert would make fixtures slow.
    open = dir.isValid() && db.open() && exec(QStringLiteral("PRAGMA synchronous = OFF"))
        && exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS `entries`( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `title` VARCHAR(255), "
            "`application_id` INTEGER NOT NULL, `start_time` DATETIME, `end_time` DATETIME, `ext_task_id` INTEGER, "
            "`ext_entry_id` INTEGER, `ext_project_id` INTEGER, `ext_tasklist_id` INTEGER, `ext_task_name` VARCHAR, "
            "`ext_project_name` VARCHAR, `ext_tasklist_name` VARCHAR ) "))
        && exec(QStringLiteral("CREATE INDEX IF NOT EXISTS `start_idx` ON entries (start_time) "))
        && exec(QStringLiteral("CREATE INDEX IF NOT EXISTS `end_idx` ON entries (end_time) "))
        && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS `applications` ( `id` INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "`path` VARCHAR(255), `name` VARCHAR(255) ) "));
}

DayDatabase::~DayDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

QString DayDatabase::fileName() const
{
    return dir.filePath(QStringLiteral("korvi.sqlite"));
}

bool DayDatabase::exec(const QString& statement)
{
    QSqlQuery query;
    return query.exec(statement);
}

int DayDatabase::addApp(const QString& path, const QString& name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
    query.bindValue(QStringLiteral(":path"), path);
    query.bindValue(QStringLiteral(":name"), name);
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

int DayDatabase::addEntry(int appId, const QString& title, const QString& start, const QString& end)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) "
                                 "VALUES (:title, :app, :start, :end)"));
    query.bindValue(QStringLiteral(":title"), title);
    query.bindValue(QStringLiteral(":app"), appId);
    query.bindValue(QStringLiteral(":start"), start);
    query.bindValue(QStringLiteral(":end"), end);
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

bool DayDatabase::link(int entryId, const QString& taskId, const QString& tasklistId, const QString& projectId,
    const QString& taskName, const QString& tasklistName, const QString& projectName)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE entries SET ext_task_id = :task, ext_tasklist_id = :tasklist, "
                                 "ext_project_id = :project, ext_entry_id = 1, ext_task_name = :taskName, "
                                 "ext_tasklist_name = :tasklistName, ext_project_name = :projectName WHERE id = :id"));
    query.bindValue(QStringLiteral(":task"), taskId);
    query.bindValue(QStringLiteral(":tasklist"), tasklistId);
    query.bindValue(QStringLiteral(":project"), projectId);
    query.bindValue(QStringLiteral(":taskName"), taskName);
    query.bindValue(QStringLiteral(":tasklistName"), tasklistName);
    query.bindValue(QStringLiteral(":projectName"), projectName);
    query.bindValue(QStringLiteral(":id"), entryId);
    return query.exec() && query.numRowsAffected() == 1;
}

bool DayDatabase::unlink(int entryId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE entries SET ext_task_id = NULL, ext_tasklist_id = NULL, "
                                 "ext_project_id = NULL, ext_entry_id = NULL, ext_task_name = NULL, "
                                 "ext_tasklist_name = NULL, ext_project_name = NULL WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), entryId);
    return query.exec() && query.numRowsAffected() == 1;
}
