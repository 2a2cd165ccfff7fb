#include <QDebug>
#include <QMessageBox>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include "MainWindow.h"
#include "core/DatabaseFailure.h"
#include "core/Paths.h"
#include "core/SqlIds.h"
#include "core/TextFolding.h"
#include "core/WallClock.h"
#include "service/ServiceChange.h"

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

constexpr int openBusyTimeoutMs = 3000;
constexpr int recordingBusyTimeoutMs = 200;

// The program's one wording of a database failure, under the short name this file uses.
constexpr auto errorText = &DatabaseFailure::errorText;

// A statement that cannot be prepared (a table gone) must say so: its values would otherwise
// fail to bind with words that tell nothing.
bool prepared(QSqlQuery& query, const QString& statement, DatabaseFailure& error)
{
    if (query.prepare(statement)) {
        return true;
    }
    error = DatabaseFailure(query.lastError());
    return false;
}

// A file in log mode that cannot be read fails with an I/O or open error; a lock, a damaged
// file or one that is no database fail alike in either journal mode.
bool mayBeLogModeWithoutSharedMemory(const QSqlError& error)
{
    static const QStringList sameInEitherMode {
        QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("11"), QStringLiteral("26")};
    return !sameInEitherMode.contains(error.nativeErrorCode());
}

// Brings a stored row to the times of `piece`. Only the columns that change are set: SQLite
// rewrites the index entries of every column set, and storing the open period moves only its end.
bool updateRowTimes(int entryId, bool startMoves, const WallClock::Row& piece, DatabaseFailure& error)
{
    QSqlQuery update;
    if (!prepared(update,
            startMoves
                ? QStringLiteral("UPDATE entries SET start_time = :start_time, end_time = :end_time WHERE id = :id")
                : QStringLiteral("UPDATE entries SET end_time = :end_time WHERE id = :id"),
            error)) {
        return false;
    }
    if (startMoves) {
        update.bindValue(QStringLiteral(":start_time"), WallClock::text(piece.start));
    }
    update.bindValue(QStringLiteral(":end_time"), WallClock::text(piece.end));
    update.bindValue(QStringLiteral(":id"), entryId);
    if (!update.exec()) {
        error = DatabaseFailure(update.lastError());
        return false;
    }
    return true;
}

// A null text would bind as NULL, which no later lookup matches.
QString asText(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

struct JournalRefusal
{
    QString why;
    // Whether the file may be in log mode on a file system without shared memory.
    bool fileInLogMode = false;
};

JournalRefusal setJournalMode(const QString& mode)
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = %1").arg(mode)) || !query.next()) {
        return JournalRefusal {errorText(query.lastError()), mayBeLogModeWithoutSharedMemory(query.lastError())};
    }
    const QString now = query.value(0).toString();
    query.finish();
    if (now.compare(mode, Qt::CaseInsensitive) != 0) {
        return JournalRefusal {QStringLiteral("the journal mode stays \"%1\"").arg(now), false};
    }
    // Shared memory is first needed to read.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
        return JournalRefusal {errorText(query.lastError()), mayBeLogModeWithoutSharedMemory(query.lastError())};
    }
    return JournalRefusal {};
}

// Each commit appends its pages to one log, synced once, where the rollback journal writes the old
// pages and then the file, syncing both: a fraction of the disk writes, as durable. Where the file or
// its file system allows no log, the rollback journal stays, and the debug log says why.
void useWriteAheadLog()
{
    const JournalRefusal refusal = setJournalMode(QStringLiteral("wal"));
    if (refusal.why.isEmpty()) {
        // Synced at every commit, as the rollback journal is: a power cut loses no stored period.
        QSqlQuery().exec(QStringLiteral("PRAGMA synchronous = FULL"));
        return;
    }
    if (refusal.fileInLogMode) {
        // Without shared memory a file left in log mode opens only under an exclusive
        // lock, and under it the file goes back to the rollback journal.
        QSqlQuery().exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        setJournalMode(QStringLiteral("delete"));
        QSqlQuery().exec(QStringLiteral("PRAGMA locking_mode = NORMAL"));
        // The exclusive lock goes at the next read.
        QSqlQuery().exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    }
    qDebug().noquote() << "The database uses the rollback journal, not a write-ahead log:" << refusal.why;
}

// A row deleted or booked meanwhile is the user's now: the period goes on after it.
bool startAfterTakenRows(RecordedPeriod& period, DatabaseFailure& error)
{
    if (period.rows.isEmpty()) {
        return true;
    }
    QList<qint64> ids;
    for (const RecordedPeriod::StoredRow& row : std::as_const(period.rows))
        ids.append(row.entryId);
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT id FROM entries WHERE ext_entry_id IS NULL AND id IN (%1)")
                        .arg(SqlIds::join(ids)))) {
        error = DatabaseFailure(query.lastError());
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
    return true;
}

// Gives a stored row the times of its piece of the period, where they differ.
bool moveRow(const RecordedPeriod::StoredRow& row, const WallClock::Row& piece, DatabaseFailure& error)
{
    const bool startMoves = WallClock::text(row.start) != WallClock::text(piece.start);
    if (!startMoves && WallClock::text(row.end) == WallClock::text(piece.end)) {
        return true;
    }
    return updateRowTimes(row.entryId, startMoves, piece, error);
}

bool removeRows(const QList<RecordedPeriod::StoredRow>& rows, DatabaseFailure& error)
{
    for (const RecordedPeriod::StoredRow& row : rows) {
        QSqlQuery remove;
        if (!prepared(remove, QStringLiteral("DELETE FROM entries WHERE id = :id"), error)) {
            return false;
        }
        remove.bindValue(QStringLiteral(":id"), row.entryId);
        if (!remove.exec()) {
            error = DatabaseFailure(remove.lastError());
            return false;
        }
    }
    return true;
}
} // namespace

void MainWindow::initDatabase()
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    const QString path = Paths::databaseFile();
    // A lock held by another program may clear within this time; after it the start gives up.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(openBusyTimeoutMs));
    // The settings step normally made the directory already; the database must not depend on it.
    Paths::ensureDataDir();
    QString failure;
    if (!openDatabaseFile(path, failure)) {
        QMessageBox::warning(this, DatabaseFailure::title(),
            tr("Could not open database: ") + path + QStringLiteral("\n") + failure, QMessageBox::Ok);
        close();
    }
}

bool MainWindow::openDatabaseFile(const QString& path, QString& failure)
{
    db.setDatabaseName(path);
    failure = db.open() ? prepareDatabase() : errorText(db.lastError());
    if (!failure.isEmpty()) {
        // Whatever the file holds stays as it is: nothing more goes through this connection.
        db.close();
        return false;
    }
    // Window titles and times of a whole working life: for the owner only.
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        Paths::restrictToOwner(file);
    }
    dbFile.remember(path);
    // While recording, a lock must never hold the window for long: a period that
    // cannot be written now waits in memory for the next write.
    QSqlQuery().exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(recordingBusyTimeoutMs));
    return true;
}

QString MainWindow::prepareDatabase()
{
    // Without it only a filtered day fails to load, with a warning; recording goes on.
    TextFolding::install(db);
    useWriteAheadLog();
    QSqlQuery query;
    for (const char* statement : schema) {
        if (!query.exec(QString::fromLatin1(statement))) {
            return errorText(query.lastError());
        }
    }
    if (query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM entries)")) && query.next() && !query.value(0).toBool()
        && !query.exec(QString::fromLatin1(titleIndex))) {
        return errorText(query.lastError());
    }
    // Creating tables that exist already writes nothing; this shows whether a
    // write can succeed at all (read-only file, another program's lock).
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return errorText(query.lastError());
    }
    query.exec(QStringLiteral("ROLLBACK"));
    return QString();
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
        lastDbError = DatabaseFailure(query.lastError());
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
        lastDbError = DatabaseFailure(query.lastError());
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
    query.bindValue(QStringLiteral(":start_time"), WallClock::text(start));
    query.bindValue(QStringLiteral(":end_time"), WallClock::text(end));
    query.bindValue(QStringLiteral(":app_id"), appId);
    if (!query.exec()) {
        lastDbError = DatabaseFailure(query.lastError());
        return 0;
    }
    return query.lastInsertId().toInt();
}

bool MainWindow::storeDbPeriod(RecordedPeriod& period, QList<RecordedPeriod::StoredRow>* dropped)
{
    using StoredRow = RecordedPeriod::StoredRow;
    if (!ensureDatabaseFile() || !startAfterTakenRows(period, lastDbError)) {
        return false;
    }
    const QList<WallClock::Row> wanted = WallClock::rows(period.start, period.end);
    // Rows of time the period no longer has: cut back to the last input, or down to nothing.
    const QList<StoredRow> gone = period.rows.mid(wanted.size());

    // One short transaction: a kill at any moment leaves the rows as they were before it or after.
    QSqlQuery query;
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        lastDbError = DatabaseFailure(query.lastError());
        return false;
    }
    QList<StoredRow> rows;
    bool ok = writePeriodRows(period, wanted, rows) && removeRows(gone, lastDbError);
    if (ok && !query.exec(QStringLiteral("COMMIT"))) {
        lastDbError = DatabaseFailure(query.lastError());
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

bool MainWindow::writePeriodRows(
    const RecordedPeriod& period, const QList<WallClock::Row>& wanted, QList<RecordedPeriod::StoredRow>& rows)
{
    using StoredRow = RecordedPeriod::StoredRow;
    int appId = period.rows.isEmpty() ? 0 : period.rows.first().appId;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const WallClock::Row& piece = wanted.at(i);
        if (i < period.rows.size()) {
            StoredRow row = period.rows.at(i);
            if (!moveRow(row, piece, lastDbError)) {
                return false;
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
            return false;
        }
        const int entryId = addDbEntry(piece.start, piece.end, period.app, appId);
        if (entryId == 0) {
            return false;
        }
        rows.append(StoredRow {entryId, appId, piece.start, piece.end});
    }
    return true;
}

bool MainWindow::ensureDatabaseFile()
{
    if (dbFile.path().isEmpty()) {
        // Never opened: what waits goes to a recovery file at the end.
        lastDbError = DatabaseFailure(tr("the database could not be opened"));
        return false;
    }
    const DatabaseFile::State state = dbFile.state();
    if (db.isOpen() && state == DatabaseFile::State::Same) {
        return true;
    }
    if (ServiceChange::running()) {
        // A booking under way writes its link into the rows it read, those of the file it began on.
        lastDbError
            = DatabaseFailure(tr("the database file was deleted or replaced; recorded time waits for Korvi's answer"));
        return false;
    }
    const QString lost = dbFile.path();
    const QString target = state == DatabaseFile::State::Replaced
        ? DatabaseFile::recoveryPath(Paths::databaseFile(), QDateTime::currentDateTime())
        : lost;
    if (!moveToDatabase(target, true)) {
        return false;
    }
    tellDatabaseMoved(state, lost, target);
    return true;
}

bool MainWindow::moveToDatabase(const QString& path, bool lost)
{
    const qint64 lastId = highestEntryId();
    if (db.isOpen() && lost) {
        // Its log must reach neither the file now at the path nor one put there later.
        DatabaseFile::closeWithoutCheckpoint(db);
        dbFile.removeLeftovers();
    } else if (db.isOpen()) {
        db.close();
    }
    // The whole folder may have gone with the file.
    Paths::ensureDataDir();
    QString failure;
    if (!openDatabaseFile(path, failure)) {
        lastDbError = DatabaseFailure(failure);
        return false;
    }
    continueEntryIds(lastId);
    forgetStoredRows();
    if (!endingWrites) {
        // The views show rows of the file left behind; booking them would book rows of this one.
        onCalendarSelectionChanged();
        initCalendarDaysWithEntries();
    }
    return true;
}

qint64 MainWindow::highestEntryId() const
{
    qint64 highest = 0;
    QSqlQuery query;
    if (db.isOpen() && query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'entries'"))
        && query.next()) {
        highest = query.value(0).toLongLong();
    }
    QList<RecordedPeriod> periods = unsavedPeriods;
    periods.append(openPeriod);
    for (const RecordedPeriod& period : std::as_const(periods)) {
        for (const RecordedPeriod::StoredRow& row : period.rows) {
            highest = qMax(highest, qint64(row.entryId));
        }
    }
    return highest;
}

void MainWindow::continueEntryIds(qint64 lastId)
{
    if (lastId <= 0) {
        return;
    }
    // Ids of the file left behind may still stand in a drag or a dialog: no new row may answer to
    // them, and the rows can later be put back beside the old ones.
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE sqlite_sequence SET seq = :seq WHERE name = 'entries' AND seq < :least"));
    query.bindValue(QStringLiteral(":seq"), lastId);
    query.bindValue(QStringLiteral(":least"), lastId);
    query.exec();
    query.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT 'entries', :seq "
                                 "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'entries')"));
    query.bindValue(QStringLiteral(":seq"), lastId);
    query.exec();
}

void MainWindow::forgetStoredRows()
{
    // Those rows went with the file: what a period holds beyond them starts where they ended.
    const auto forget = [](RecordedPeriod& period) {
        if (!period.rows.isEmpty()) {
            period.start = QDateTime::fromMSecsSinceEpoch(period.rows.last().end.toMSecsSinceEpoch());
            period.rows.clear();
        }
    };
    forget(openPeriod);
    for (RecordedPeriod& period : unsavedPeriods) {
        forget(period);
    }
}

void MainWindow::tellDatabaseMoved(DatabaseFile::State state, const QString& lost, const QString& now)
{
    if (state == DatabaseFile::State::Gone) {
        qWarning().noquote() << "The database file" << lost << "was deleted; recorded time goes to a new one there";
        if (!endingWrites) {
            statusBar()->showMessage(tr("The database file was deleted; recorded time goes to a new one: %1").arg(now));
        }
        return;
    }
    if (state != DatabaseFile::State::Replaced) {
        return;
    }
    qWarning().noquote() << "The database file" << lost << "was replaced or overwritten and is left as it is;"
                         << "recorded time goes to" << now;
    if (endingWrites) {
        return;
    }
    statusBar()->showMessage(tr("The database file was replaced; recorded time goes to %1").arg(now));
    const QString text = tr("The database file\n%1\nwas replaced or overwritten while KorviDesk was recording. It is "
                            "left as it is: it may be yours to recover.\n\nRecorded time goes to\n%2")
                             .arg(lost, now);
    // From the event loop: the write that found the loss is still under way.
    QTimer::singleShot(0, this, [this, text] { QMessageBox::warning(this, DatabaseFailure::title(), text); });
}

void MainWindow::saveToRecoveryFile()
{
    const QString missed = db.databaseName();
    const QString why = lastDbError.text();
    const qsizetype count = unsavedPeriods.size();
    const QString recovery = DatabaseFile::recoveryPath(Paths::databaseFile(), QDateTime::currentDateTime());
    if (moveToDatabase(recovery, dbFile.state() != DatabaseFile::State::Same) && writeUnsavedPeriods()) {
        qWarning().noquote() << QStringLiteral("%1 recorded periods could not be written to %2 (%3); they are in %4")
                                    .arg(count)
                                    .arg(missed, why, recovery);
        return;
    }
    // Nowhere to write them: the log keeps what the user needs to enter them again.
    qWarning() << unsavedPeriods.size() << "recorded periods are lost:" << lastDbError.text();
    for (const RecordedPeriod& period : std::as_const(unsavedPeriods)) {
        qWarning().noquote() << "Lost period:" << WallClock::text(period.start) << "to" << WallClock::text(period.end)
                             << period.app.appPath << period.app.windowTitle;
    }
}
