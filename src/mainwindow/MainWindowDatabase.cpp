#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "MainWindow.h"
#include "core/Paths.h"
#include "core/TextFolding.h"

namespace {
const char* const schema[] = {
    "CREATE TABLE IF NOT EXISTS `entries`( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `title` VARCHAR(255), "
    "`application_id` INTEGER NOT NULL, `start_time` DATETIME, `end_time` DATETIME, `ext_task_id` INTEGER, "
    "`ext_entry_id` INTEGER, `ext_project_id` INTEGER, `ext_tasklist_id` INTEGER, `ext_task_name` VARCHAR, "
    "`ext_project_name` VARCHAR, `ext_tasklist_name` VARCHAR ) ",
    "CREATE INDEX IF NOT EXISTS `start_idx` ON entries (start_time) ",
    "CREATE INDEX IF NOT EXISTS `end_idx` ON entries (end_time) ",
    "CREATE TABLE IF NOT EXISTS `applications` ( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `path` VARCHAR(255), "
    "`name` VARCHAR(255) ) ",
    "CREATE TABLE IF NOT EXISTS `settings` ( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `name` CHAR(50) NOT NULL, "
    "`value` TEXT ) ",
    "CREATE TABLE IF NOT EXISTS `rules`( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `name` VARCHAR(255) NOT NULL, "
    "`title_rule` VARCHAR(20) NOT NULL DEFAULT \"and\", `title` VARCHAR(255), `date_rule` VARCHAR(10) NOT NULL "
    "DEFAULT \"after\", `date_from` DATETIME, `date_to` DATETIME, `project_id` INTEGER, `task_id` INTEGER, `seq` "
    "INTEGER NOT NULL DEFAULT 0, `active` INTEGER NOT NULL DEFAULT 1 ) ",
    "CREATE TABLE IF NOT EXISTS `rules_apps`( `rule_id` INTEGER NOT NULL, `app_id` INTEGER NOT NULL ) ",
};

// Finds one title's periods of a day without reading the whole day. Made with a new file only: on years of
// history it takes seconds, which the start must not wait for, and the tick keeps its day totals itself.
const char* const titleIndex = "CREATE INDEX IF NOT EXISTS `app_start_idx` ON entries (application_id, start_time) ";

const QString sqlTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

constexpr int openBusyTimeoutMs = 3000;
constexpr int recordingBusyTimeoutMs = 200;

// The driver's own words, or Qt's when the driver said nothing (a closed connection).
QString errorText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// A null text would bind as NULL, which no later lookup matches.
QString asText(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

void MainWindow::initDatabase()
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    const QString path = Paths::databaseFile();
    db.setDatabaseName(path);
    // A lock held by another program may clear within this time; after it the start gives up.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(openBusyTimeoutMs));
    // The settings step normally made the directory already; the database must not depend on it.
    Paths::ensureDataDir();
    QString failure;
    if (!db.open()) {
        failure = errorText(db.lastError());
    } else {
        // Without it only a filtered day fails to load, with a warning; recording goes on.
        TextFolding::install(db);
        QSqlQuery query;
        for (const char* statement : schema) {
            if (!query.exec(QString::fromLatin1(statement))) {
                failure = errorText(query.lastError());
                break;
            }
        }
        if (failure.isEmpty() && query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM entries)")) && query.next()
            && !query.value(0).toBool() && !query.exec(QString::fromLatin1(titleIndex))) {
            failure = errorText(query.lastError());
        }
        // Creating tables that exist already writes nothing; this shows whether a
        // write can succeed at all (read-only file, another program's lock).
        if (failure.isEmpty() && !query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            failure = errorText(query.lastError());
        } else if (failure.isEmpty()) {
            query.exec(QStringLiteral("ROLLBACK"));
        }
    }
    if (!failure.isEmpty()) {
        // Whatever the file holds stays as it is: nothing more goes through this connection.
        db.close();
        QMessageBox::warning(this, tr("Database error"),
            tr("Could not open database: ") + path + QStringLiteral("\n") + failure, QMessageBox::Ok);
        close();
        return;
    }
    // Window titles and times of a whole working life: for the owner only.
    Paths::restrictToOwner(path);
    // While recording, a lock must never hold the window for long: a period that
    // cannot be written now waits in memory for the next write.
    QSqlQuery().exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(recordingBusyTimeoutMs));
}

QPair<int, int> MainWindow::addDbTime(const QDateTime& start, const QDateTime& end, AppStruct app)
{
    int appId = findDbApp(app);
    if (appId == 0) {
        appId = addDbApp(app);
    }
    const int entryId = addDbEntry(start, end, app, appId);
    return qMakePair(appId, entryId);
}

int MainWindow::findDbApp(AppStruct app)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT id FROM applications WHERE path = :path AND name = :name"));
    query.bindValue(QStringLiteral(":path"), asText(app.appPath));
    query.bindValue(QStringLiteral(":name"), asText(app.appName));
    if (!query.exec()) {
        lastDbError = errorText(query.lastError());
        return 0;
    }
    if (!query.next()) {
        return 0;
    }
    return query.value(0).toInt();
}

int MainWindow::addDbApp(AppStruct app)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
    query.bindValue(QStringLiteral(":path"), asText(app.appPath));
    query.bindValue(QStringLiteral(":name"), asText(app.appName));
    if (!query.exec()) {
        lastDbError = errorText(query.lastError());
        return 0;
    }
    return query.lastInsertId().toInt();
}

int MainWindow::addDbEntry(const QDateTime& start, const QDateTime& end, AppStruct app, int appId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO entries (title, start_time, end_time, application_id) "
                                 "VALUES (:title, :start_time, :end_time, :app_id)"));
    query.bindValue(QStringLiteral(":title"), asText(app.windowTitle));
    query.bindValue(QStringLiteral(":start_time"), start.toString(sqlTimeFormat));
    query.bindValue(QStringLiteral(":end_time"), end.toString(sqlTimeFormat));
    query.bindValue(QStringLiteral(":app_id"), appId);
    if (!query.exec()) {
        lastDbError = errorText(query.lastError());
        return 0;
    }
    return query.lastInsertId().toInt();
}
