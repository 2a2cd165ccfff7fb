#include <QMessageBox>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "MainWindow.h"
#include "core/Paths.h"
#include "core/SqlIds.h"
#include "core/TextFolding.h"
#include "core/WallClock.h"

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
    // Rows whose booking got no readable answer: Korvi may hold their time.
    "CREATE TABLE IF NOT EXISTS `unconfirmed_bookings` ( `entry_id` INTEGER PRIMARY KEY, `task_id` INTEGER, "
    "`task_name` VARCHAR, `sent_at` DATETIME, `told` INTEGER NOT NULL DEFAULT 0 ) ",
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

// A statement that cannot be prepared (a table gone) must say so: its values would otherwise
// fail to bind with words that tell nothing.
bool prepared(QSqlQuery& query, const QString& statement, QString& error)
{
    if (query.prepare(statement)) {
        return true;
    }
    error = errorText(query.lastError());
    return false;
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

int MainWindow::appIdOf(const AppStruct& app)
{
    const int appId = findDbApp(app);
    return appId != 0 ? appId : addDbApp(app);
}

int MainWindow::findDbApp(AppStruct app)
{
    QSqlQuery query;
    if (!prepared(
            query, QStringLiteral("SELECT id FROM applications WHERE path = :path AND name = :name"), lastDbError)) {
        return 0;
    }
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
    if (!prepared(query, QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"), lastDbError)) {
        return 0;
    }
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
    if (!prepared(query,
            QStringLiteral("INSERT INTO entries (title, start_time, end_time, application_id) "
                           "VALUES (:title, :start_time, :end_time, :app_id)"),
            lastDbError)) {
        return 0;
    }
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

bool MainWindow::storeDbPeriod(RecordedPeriod& period, QList<RecordedPeriod::StoredRow>* dropped)
{
    using StoredRow = RecordedPeriod::StoredRow;
    if (!period.rows.isEmpty()) {
        // A row deleted or booked meanwhile is the user's now: the period goes on after it.
        QList<qint64> ids;
        for (const StoredRow& row : std::as_const(period.rows))
            ids.append(row.entryId);
        QSqlQuery query;
        if (!query.exec(QStringLiteral("SELECT id FROM entries WHERE ext_entry_id IS NULL AND id IN (%1)")
                            .arg(SqlIds::join(ids)))) {
            lastDbError = errorText(query.lastError());
            return false;
        }
        QSet<int> ours;
        while (query.next())
            ours.insert(query.value(0).toInt());
        for (qsizetype i = period.rows.size() - 1; i >= 0; --i) {
            if (!ours.contains(period.rows.at(i).entryId)) {
                period.start = QDateTime::fromMSecsSinceEpoch(period.rows.at(i).end.toMSecsSinceEpoch());
                period.rows = period.rows.mid(i + 1);
                break;
            }
        }
    }
    const QList<WallClock::Row> wanted = WallClock::rows(period.start, period.end);
    int appId = period.rows.isEmpty() ? 0 : period.rows.first().appId;

    // One short transaction: a kill at any moment leaves the rows as they were before it or after.
    QSqlQuery query;
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        lastDbError = errorText(query.lastError());
        return false;
    }
    bool ok = true;
    QList<StoredRow> rows;
    for (qsizetype i = 0; ok && i < wanted.size(); ++i) {
        const WallClock::Row& piece = wanted.at(i);
        if (i < period.rows.size()) {
            StoredRow row = period.rows.at(i);
            if (WallClock::text(row.start) != WallClock::text(piece.start)
                || WallClock::text(row.end) != WallClock::text(piece.end)) {
                QSqlQuery update;
                ok = prepared(update,
                    QStringLiteral("UPDATE entries SET start_time = :start_time, end_time = :end_time WHERE id = :id"),
                    lastDbError);
                update.bindValue(QStringLiteral(":start_time"), WallClock::text(piece.start));
                update.bindValue(QStringLiteral(":end_time"), WallClock::text(piece.end));
                update.bindValue(QStringLiteral(":id"), row.entryId);
                if (ok && !update.exec()) {
                    ok = false;
                    lastDbError = errorText(update.lastError());
                }
            }
            row.start = piece.start;
            row.end = piece.end;
            rows.append(row);
            continue;
        }
        if (appId == 0)
            appId = appIdOf(period.app);
        if (appId == 0) {
            // A row without its application would belong to no application in any view.
            ok = false;
            break;
        }
        const int entryId = addDbEntry(piece.start, piece.end, period.app, appId);
        ok = entryId != 0;
        rows.append(StoredRow {entryId, appId, piece.start, piece.end});
    }
    // Rows of time the period no longer has: cut back to the last input, or down to nothing.
    QList<StoredRow> gone;
    for (qsizetype i = wanted.size(); ok && i < period.rows.size(); ++i) {
        QSqlQuery remove;
        ok = prepared(remove, QStringLiteral("DELETE FROM entries WHERE id = :id"), lastDbError);
        remove.bindValue(QStringLiteral(":id"), period.rows.at(i).entryId);
        if (ok && !remove.exec()) {
            ok = false;
            lastDbError = errorText(remove.lastError());
        }
        gone.append(period.rows.at(i));
    }
    if (ok && !query.exec(QStringLiteral("COMMIT"))) {
        lastDbError = errorText(query.lastError());
        ok = false;
    }
    if (!ok) {
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    period.rows = rows;
    if (dropped)
        *dropped = gone;
    return true;
}
