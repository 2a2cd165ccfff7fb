#include "DayDatabase.h"

#include <QSqlQuery>
#include <QVariant>

DayDatabase::DayDatabase()
{
    // Test days need no durability; syncing each insert would make fixtures slow.
    ready = isValid() && exec(QStringLiteral("PRAGMA synchronous = OFF"))
        && exec(QStringLiteral("CREATE INDEX IF NOT EXISTS `end_idx` ON entries (end_time) "));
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
