#include "EntriesDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "core/TextFolding.h"

namespace {
QSqlDatabase database(const QString& connection)
{
    return connection.isEmpty() ? QSqlDatabase::database() : QSqlDatabase::database(connection);
}
} // namespace

EntriesDatabase::EntriesDatabase(const QString& file, const QString& connectionName)
    : path(file.isEmpty() ? dir.filePath(QStringLiteral("entries.sqlite")) : file)
    , connection(connectionName)
{
    QSqlDatabase db = connectionName.isEmpty() ? QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"))
                                               : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    opened = db.open() && TextFolding::install(db)
        && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS entries (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "title VARCHAR(255), application_id INTEGER NOT NULL, start_time DATETIME, "
                               "end_time DATETIME, ext_task_id INTEGER, ext_entry_id INTEGER, ext_project_id "
                               "INTEGER, ext_tasklist_id INTEGER, ext_task_name VARCHAR, ext_project_name VARCHAR, "
                               "ext_tasklist_name VARCHAR)"))
        && exec(QStringLiteral("CREATE INDEX IF NOT EXISTS start_idx ON entries (start_time)"))
        && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS applications (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "path VARCHAR(255), name VARCHAR(255))"))
        && exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS unconfirmed_bookings (entry_id INTEGER PRIMARY KEY, "
                           "task_id INTEGER, task_name VARCHAR, sent_at DATETIME, told INTEGER NOT NULL DEFAULT 0)"));
}

EntriesDatabase::~EntriesDatabase()
{
    const QString name = connection.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : connection;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool EntriesDatabase::exec(const QString& statement)
{
    QSqlQuery query(database(connection));
    return query.exec(statement);
}

int EntriesDatabase::addApp(const QString& appPath, const QString& name)
{
    QSqlQuery query(database(connection));
    query.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
    query.bindValue(QStringLiteral(":path"), appPath);
    query.bindValue(QStringLiteral(":name"), name);
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

int EntriesDatabase::addEntry(int appId, const QString& title, const QString& start, const QString& end, int taskId)
{
    QSqlQuery query(database(connection));
    if (taskId > 0) {
        // Linking writes all link columns at once; names follow the ids so tests can tell them apart.
        query.prepare(QStringLiteral(
            "INSERT INTO entries (title, application_id, start_time, end_time, ext_task_id, ext_entry_id, "
            "ext_project_id, ext_tasklist_id, ext_task_name, ext_project_name, ext_tasklist_name) VALUES (:title, "
            ":app, :start, :end, :task, :entry, :project, :tasklist, :task_name, :project_name, :tasklist_name)"));
        query.bindValue(QStringLiteral(":task"), taskId);
        query.bindValue(QStringLiteral(":entry"), 1000 + taskId);
        query.bindValue(QStringLiteral(":project"), 100 + taskId);
        query.bindValue(QStringLiteral(":tasklist"), 200 + taskId);
        query.bindValue(QStringLiteral(":task_name"), QStringLiteral("Task %1").arg(taskId));
        query.bindValue(QStringLiteral(":project_name"), QStringLiteral("Project %1").arg(100 + taskId));
        query.bindValue(QStringLiteral(":tasklist_name"), QStringLiteral("List %1").arg(200 + taskId));
    } else {
        query.prepare(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) "
                                     "VALUES (:title, :app, :start, :end)"));
    }
    query.bindValue(QStringLiteral(":title"), title);
    query.bindValue(QStringLiteral(":app"), appId);
    query.bindValue(QStringLiteral(":start"), start);
    query.bindValue(QStringLiteral(":end"), end);
    return query.exec() ? query.lastInsertId().toInt() : 0;
}
