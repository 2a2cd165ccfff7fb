#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTreeView>
#include <QtTest>

#include <cstdio>
#include <memory>

#include "MessageCapture.h"
#include "RecordingRig.h"
#include "SqlRows.h"
#include "SqliteFileSystem.h"
#include "TestSupport.h"
#include "TreeDump.h"
#include "core/Paths.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"
#include "views/TreeModel.h"

using TestSupport::sqlRows;

// The database as the recording window leaves it: schema, rows, failures.
class TestMainWindowDatabase : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingRig> rig;

    void openWindow() { rig->openWindow(); }
    // Every status message of the open window that says recorded time cannot be saved goes to `said`.
    void noteSaveFailures(QStringList& said)
    {
        QStatusBar* status = rig->window->statusBar();
        connect(status, &QStatusBar::messageChanged, status, [&said](const QString& text) {
            if (text.startsWith(QStringLiteral("Recorded time cannot be saved: "))) {
                said << text;
            }
        });
    }
    void tick(int seconds = 1) { QVERIFY(rig->tick(seconds)); }
    // The window's next write fails, and the log says so; at the end what waits goes to a
    // recovery file beside the database, and the log says where.
    void expectPeriodsKeptAtEnd()
    {
        tick(0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not record the period of")));
        QVERIFY(rig->switchTo(QStringLiteral("todo.txt"), 5));
        rig->sources.advance(2);
        MessageCapture messages;
        rig->closeWindow();
        const QStringList recovered = recoveryFiles();
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(titles(recovered.first()), QStringList({"notes.txt", "todo.txt"}));
        QVERIFY(
            messages.contains(QStringLiteral("2 recorded periods could not be written to ") + Paths::databaseFile()));
        QVERIFY(messages.contains(QStringLiteral("they are in ") + recovered.first()));
    }
    QList<QVariantMap> entries(const QString& file = Paths::databaseFile())
    {
        return sqlRows(file,
            QStringLiteral("SELECT e.*, a.path, a.name FROM entries e LEFT JOIN applications a "
                           "ON a.id = e.application_id ORDER BY e.id"));
    }
    QStringList titles(const QString& file = Paths::databaseFile())
    {
        QStringList all;
        for (const QVariantMap& row : entries(file)) {
            all << row.value("title").toString();
        }
        return all;
    }
    // The recovery files beside the database.
    static QStringList recoveryFiles()
    {
        const QDir dir = QFileInfo(Paths::databaseFile()).dir();
        QStringList files;
        for (const QString& name : dir.entryList({QStringLiteral("korvidesk-recovered-*.sqlite")}, QDir::Files)) {
            files << dir.filePath(name);
        }
        return files;
    }
    static QString integrity(const QString& file)
    {
        return sqlRows(file, QStringLiteral("PRAGMA integrity_check")).value(0).value("integrity_check").toString();
    }

    // Opens a window on the rig's data directory as it stands and answers the
    // box it shows; the box's title and text, empty when none came.
    QPair<QString, QString> openAnsweringBox()
    {
        TestSupport::writeSettings(
            rig->dataHome() + QStringLiteral("/KorviDesk"), {{QStringLiteral("Application/Started"), true}});
        qputenv("XDG_DATA_HOME", rig->dataHome().toLocal8Bit());
        QPair<QString, QString> shown;
        QTimer closer;
        answerBoxes(closer, shown);
        rig->window = std::make_unique<MainWindow>();
        closer.stop();
        return shown;
    }
    // The message of a failed open, up to the driver's text.
    static QString openFailure() { return QStringLiteral("Could not open database: ") + Paths::databaseFile() + "\n"; }

    static QByteArray randomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& byte : bytes) {
            byte = char(QRandomGenerator::global()->bounded(256));
        }
        return bytes;
    }

    // Every message box the window shows is answered, the last one's title and text go to `box`.
    void answerBoxes(QTimer& closer, QPair<QString, QString>& box)
    {
        connect(&closer, &QTimer::timeout, [&box] {
            if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box = qMakePair(shown->windowTitle(), shown->text());
                shown->accept();
            }
        });
        closer.start(20);
    }

    // A window recording "notes.txt" for 5 s, then "first", stored once while open, up to 10:00:17;
    // with or without shared memory, and the boxes it shows answered as answerBoxes() does.
    void recordUntilStored(
        bool sharedMemory, std::unique_ptr<SqliteFileSystem>& fileSystem, QTimer& closer, QPair<QString, QString>& box)
    {
        if (!sharedMemory) {
            fileSystem = std::make_unique<SqliteFileSystem>(SqliteFileSystem::Kind::NoSharedMemory);
        }
        answerBoxes(closer, box);
        openWindow();
        tick(0);
        QVERIFY(rig->switchTo(QStringLiteral("first"), 5));
        tick(12);
        QCOMPARE(titles(), QStringList({"notes.txt", "first"}));
        QCOMPARE(entries().last().value("end_time").toString(), QStringLiteral("2026-03-09 10:00:17"));
    }

    // What recordUntilStored() and a switch to "second" 3 s later leave in `file` once the
    // database file was lost in between and the window closed 2 s after: the time after the
    // last write to the lost file, with ids that go on after its own.
    void expectRecordedAfterTheLoss(const QString& file)
    {
        const QList<QVariantMap> rows = entries(file);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("title").toString(), QStringLiteral("first"));
        QCOMPARE(rows.at(0).value("start_time").toString(), QStringLiteral("2026-03-09 10:00:17"));
        QCOMPARE(rows.at(0).value("end_time").toString(), QStringLiteral("2026-03-09 10:00:20"));
        QCOMPARE(rows.at(1).value("title").toString(), QStringLiteral("second"));
        QCOMPARE(rows.at(1).value("end_time").toString(), QStringLiteral("2026-03-09 10:00:22"));
        QCOMPARE(rows.at(0).value("path").toString(), QStringLiteral("/usr/bin/editor"));
        QVERIFY(rows.at(0).value("id").toInt() > 2);
        QCOMPARE(integrity(file), QStringLiteral("ok"));
        QCOMPARE(schemaOf(file), newSchema());
    }

    // The tables and indexes of a new database file.
    static QStringList newSchema()
    {
        return {"app_start_idx", "applications", "end_idx", "entries", "rules", "rules_apps", "settings", "start_idx",
            "unconfirmed_bookings"};
    }

    // The names of the tables and indexes of `file`, in order.
    static QStringList schemaOf(const QString& file)
    {
        QStringList names;
        for (const QVariantMap& row : sqlRows(file,
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type IN "
                                "('table', 'index') AND name NOT LIKE 'sqlite_%'"))) {
            names << row.value(QStringLiteral("name")).toString();
        }
        names.sort();
        return names;
    }

    // The database's path holds `bytes` and nothing of the program lies beside it.
    static void expectLeftAsItWas(const QByteArray& bytes)
    {
        QVERIFY(fileBytes(Paths::databaseFile()) == bytes);
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
            QVERIFY2(!QFile::exists(Paths::databaseFile() + suffix), qPrintable(suffix));
        }
    }

    // Puts `bytes` at the database's path: into the file itself, or as another file moved over it.
    static void putInPlace(const QByteArray& bytes, bool inPlace)
    {
        QFile replacement(inPlace ? Paths::databaseFile() : Paths::databaseFile() + QStringLiteral(".new"));
        QVERIFY(replacement.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(replacement.write(bytes), qint64(bytes.size()));
        replacement.close();
        if (!inPlace) {
            QCOMPARE(std::rename(QFile::encodeName(replacement.fileName()).constData(),
                         QFile::encodeName(Paths::databaseFile()).constData()),
                0);
        }
    }

    static QFileDevice::Permissions otherBits()
    {
        return QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString journalMode()
    {
        return sqlRows(Paths::databaseFile(), QStringLiteral("PRAGMA journal_mode"))
            .value(0)
            .value(QStringLiteral("journal_mode"))
            .toString();
    }

    // A database of the program's with one period, in the journal mode given, made by the
    // program and closed.
    void makeDatabase(const QString& journal)
    {
        openWindow();
        rig->sources.front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), QStringLiteral("made before"));
        tick(0);
        tick(5);
        rig->closeWindow();
        rig->sources.front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), QStringLiteral("notes.txt"));
        {
            QSqlDatabase other = otherProgram();
            QSqlQuery mode(other);
            QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode = %1").arg(journal)) && mode.next());
            QCOMPARE(mode.value(0).toString().toUpper(), journal);
            mode.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    // A second program's connection to the program's database.
    static QSqlDatabase otherProgram()
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(Paths::databaseFile());
        other.open();
        return other;
    }

private Q_SLOTS:
    void init()
    {
        rig = std::make_unique<RecordingRig>();
        QVERIFY(rig->isValid());
        Registry::instance()->values[QStringLiteral("IdleEnabled")] = false;
        Registry::instance()->values[QStringLiteral("IdleLimit")] = 5;
    }

    void cleanup() { rig.reset(); }

    void firstStartCreatesSchema()
    {
        QVERIFY(!QFile::exists(Paths::databaseFile()));
        openWindow();
        QVERIFY(QFile::exists(Paths::databaseFile()));
        const QFileDevice::Permissions unixBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(
            QFile::permissions(Paths::databaseFile()) & unixBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(schemaOf(Paths::databaseFile()), newSchema());
        QVERIFY(entries().isEmpty());
    }

    // A history recorded before the title index existed is not indexed at the start: on years of
    // periods that held the window for seconds.
    void startDoesNotIndexHistory()
    {
        openWindow();
        tick(0);
        rig->sources.front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), QStringLiteral("todo.txt"));
        tick(10);
        rig->sources.advance(3); // a period of no time would not be stored
        rig->closeWindow();
        {
            QSqlDatabase other = otherProgram();
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("DROP INDEX app_start_idx")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        openWindow();
        const QList<QVariantMap> indexes = sqlRows(Paths::databaseFile(),
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'app_start_idx'"));
        QVERIFY(indexes.isEmpty());
        QCOMPARE(entries().size(), 2);
    }

    // A database of an earlier version gains the table of bookings without a readable answer; its rows stay.
    void olderDatabaseGainsTheBookingMarks()
    {
        openWindow();
        tick(0);
        rig->sources.front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), QStringLiteral("todo.txt"));
        tick(10);
        rig->sources.advance(3);
        rig->closeWindow();
        {
            QSqlDatabase other = otherProgram();
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("DROP TABLE unconfirmed_bookings")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const QList<QVariantMap> before = entries();
        openWindow();
        QCOMPARE(entries(), before);
        QVERIFY(QSqlQuery().exec(QStringLiteral("INSERT INTO unconfirmed_bookings (entry_id, task_id, task_name, "
                                                "sent_at) VALUES (1, 500, 'Mockups', '2026-03-09 10:00:00')")));
        const QList<QVariantMap> marks
            = sqlRows(Paths::databaseFile(), QStringLiteral("SELECT entry_id, told FROM unconfirmed_bookings"));
        QCOMPARE(marks, QList<QVariantMap>({QVariantMap({{"entry_id", 1}, {"told", 0}})}));
    }

    void laterStartKeepsRows()
    {
        openWindow();
        tick(0);
        rig->sources.front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), QStringLiteral("todo.txt"));
        tick(10);
        rig->sources.advance(3);
        rig->closeWindow(); // writes the open period as well
        QCOMPARE(entries().size(), 2);
        openWindow();
        QCOMPARE(entries().size(), 2);
    }

    void storedPeriod()
    {
        openWindow();
        const QString longTitle = QString(300, QLatin1Char('t'));
        rig->sources.front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), longTitle);
        rig->sources.clock = QDateTime(QDate(2026, 3, 9), QTime(13, 5, 7, 950));
        tick(0);
        rig->sources.front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), QStringLiteral("b"));
        rig->sources.clock = QDateTime(QDate(2026, 3, 9), QTime(13, 5, 12, 100));
        tick(0);
        const QList<QVariantMap> rows = entries();
        QCOMPARE(rows.size(), 1);
        const QVariantMap& row = rows.first();
        QCOMPARE(row.value("title").toString(), longTitle);
        QCOMPARE(row.value("start_time").toString(), QStringLiteral("2026-03-09 13:05:07"));
        QCOMPARE(row.value("end_time").toString(), QStringLiteral("2026-03-09 13:05:12"));
        QCOMPARE(row.value("path").toString(), QStringLiteral("/usr/bin/editor"));
        QCOMPARE(row.value("name").toString(), QStringLiteral("Editor"));
        for (const char* column : {"ext_task_id", "ext_entry_id", "ext_project_id", "ext_tasklist_id", "ext_task_name",
                 "ext_project_name", "ext_tasklist_name"}) {
            QVERIFY2(row.contains(column) && row.value(column).isNull(), column);
        }
    }

    void applicationIdentity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("sameRow");
        QTest::newRow("same path and name") << "Editor"
                                            << "/usr/bin/editor" << true;
        QTest::newRow("other name") << "Writer"
                                    << "/usr/bin/editor" << false;
        QTest::newRow("name in other case") << "EDITOR"
                                            << "/usr/bin/editor" << false;
        QTest::newRow("path in other case") << "Editor"
                                            << "/usr/bin/Editor" << false;
    }

    void applicationIdentity()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(bool, sameRow);
        openWindow();
        tick(0);
        rig->sources.front(name, path, QStringLiteral("second"));
        tick(5);
        rig->sources.front(QStringLiteral("Browser"), QStringLiteral("/usr/bin/browser"), QStringLiteral("third"));
        tick(5);
        const QList<QVariantMap> rows = entries();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("application_id") == rows.at(1).value("application_id"), sameRow);
        QCOMPARE(rows.at(1).value("path").toString(), path);
        QCOMPARE(rows.at(1).value("name").toString(), name);
        QCOMPARE(sqlRows(Paths::databaseFile(), QStringLiteral("SELECT id FROM applications")).size(), sameRow ? 1 : 2);
    }

    void awayPeriodUsesPseudoApplication()
    {
        Registry::instance()->values[QStringLiteral("IdleEnabled")] = true;
        Registry::instance()->values[QStringLiteral("IdleLimit")] = 1;
        openWindow();
        tick(0);
        tick(30); // the last input
        rig->sources.idle = 30;
        tick(30);
        rig->sources.idle = 60;
        tick(30);
        rig->sources.idle = 0;
        tick(30); // back: no tray icon here, so no balloon either
        const QList<QVariantMap> rows = entries();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("end_time").toString(), QStringLiteral("2026-03-09 10:00:30"));
        QCOMPARE(rows.at(1).value("path").toString(), QStringLiteral("korvi://idle"));
        QCOMPARE(rows.at(1).value("name").toString(), QStringLiteral("Away Time"));
        QCOMPARE(rows.at(1).value("title").toString(), QStringLiteral("at 10:00:30"));
        QCOMPARE(rows.at(1).value("start_time").toString(), QStringLiteral("2026-03-09 10:00:30"));
        QCOMPARE(rows.at(1).value("end_time").toString(), QStringLiteral("2026-03-09 10:02:00"));
    }

    void failedInsertIsWarned()
    {
        openWindow();
        QVERIFY(QSqlQuery().exec(QStringLiteral("DROP TABLE entries")));
        expectPeriodsKeptAtEnd();
    }

    // A period whose application cannot be found or added is a failed write like any other: it
    // waits, is said once, and is stored with its application when the table is back.
    void failedApplicationLookupKeepsThePeriod()
    {
        openWindow();
        QStringList said;
        noteSaveFailures(said);
        tick(0);
        QVERIFY(QSqlQuery().exec(QStringLiteral("ALTER TABLE applications RENAME TO applications_away")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not record the period of")));
        QVERIFY(rig->switchTo(QStringLiteral("first"), 5));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not record the period of")));
        QVERIFY(rig->switchTo(QStringLiteral("second"), 5));
        QVERIFY(sqlRows(Paths::databaseFile(), QStringLiteral("SELECT id FROM entries")).isEmpty());
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("no such table: applications")), qPrintable(said.first()));

        QVERIFY(QSqlQuery().exec(QStringLiteral("ALTER TABLE applications_away RENAME TO applications")));
        QVERIFY(rig->switchTo(QStringLiteral("third"), 5));
        QStringList titles;
        for (const QVariantMap& row : entries()) {
            QCOMPARE(row.value("path").toString(), QStringLiteral("/usr/bin/editor"));
            titles << row.value("title").toString();
        }
        QCOMPARE(titles, QStringList({"notes.txt", "first", "second"}));
    }

    void failedOpenShowsBox()
    {
        // A folder where the database file should be cannot be opened as one.
        QVERIFY(QDir().mkpath(rig->dataHome() + QStringLiteral("/KorviDesk/korvidesk.sqlite")));
        const QPair<QString, QString> box = openAnsweringBox();
        QCOMPARE(box.first, QStringLiteral("Database error"));
        QVERIFY2(box.second.startsWith(openFailure()), qPrintable(box.second));

        // The program goes on; what it records goes to a recovery file at the end.
        expectPeriodsKeptAtEnd();
    }

    void fileThatIsNoDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("random bytes") << randomBytes(8192);
        // A database whose first page was overwritten in part.
        QTemporaryDir dir;
        QByteArray damaged;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            db.setDatabaseName(dir.filePath(QStringLiteral("made.sqlite")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY, title TEXT)")));
            for (int i = 0; i < 100; ++i) {
                QVERIFY(query.exec(QStringLiteral("INSERT INTO entries (title) VALUES ('%1')").arg(i)));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        QFile made(dir.filePath(QStringLiteral("made.sqlite")));
        QVERIFY(made.open(QIODevice::ReadOnly));
        damaged = made.readAll();
        damaged.replace(100, 8, QByteArray(8, char(0xff)));
        QTest::newRow("damaged database") << damaged;
    }

    void fileThatIsNoDatabase()
    {
        QFETCH(QByteArray, content);
        QVERIFY(QDir().mkpath(rig->dataHome() + QStringLiteral("/KorviDesk")));
        {
            QFile file(Paths::databaseFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
        const QPair<QString, QString> box = openAnsweringBox();
        QCOMPARE(box.first, QStringLiteral("Database error"));
        QVERIFY2(box.second.startsWith(openFailure()), qPrintable(box.second));
        QVERIFY2(box.second.size() > openFailure().size(), "the driver's text is missing");

        tick(0);
        QVERIFY(rig->switchTo(QStringLiteral("todo.txt"), 5));
        rig->sources.advance(2);
        rig->closeWindow();
        // The user's file is left exactly as it was, and what was recorded lies beside it.
        QVERIFY(fileBytes(Paths::databaseFile()) == content);
        QCOMPARE(recoveryFiles().size(), 1);
        QCOMPARE(titles(recoveryFiles().first()), QStringList({"notes.txt", "todo.txt"}));
    }

    void readOnlyDataDirectory()
    {
        const QString dir = rig->dataHome() + QStringLiteral("/KorviDesk");
        QVERIFY(TestSupport::writeSettings(dir, {{QStringLiteral("Application/Started"), true}}));
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const auto restore = qScopeGuard([dir] {
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        if (QFile(dir + QStringLiteral("/probe")).open(QIODevice::WriteOnly)) {
            QSKIP("this user can write into a read-only folder");
        }
        const QPair<QString, QString> box = openAnsweringBox();
        QCOMPARE(box.first, QStringLiteral("Database error"));
        QVERIFY2(box.second.startsWith(openFailure()), qPrintable(box.second));
    }

    void lockAtStartShowsBox_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("lock");
        // Another program writing: reading still works, writing does not.
        QTest::newRow("reserved, write-ahead log") << "WAL"
                                                   << "BEGIN IMMEDIATE";
        QTest::newRow("exclusive, write-ahead log") << "WAL"
                                                    << "BEGIN EXCLUSIVE";
        QTest::newRow("reserved, rollback journal") << "DELETE"
                                                    << "BEGIN IMMEDIATE";
        // Another program committing a large change: not even reading works, nor a change of journal.
        QTest::newRow("exclusive, rollback journal") << "DELETE"
                                                     << "BEGIN EXCLUSIVE";
    }

    void lockAtStartShowsBox()
    {
        QFETCH(QString, journal);
        QFETCH(QString, lock);
        openWindow();
        rig->closeWindow();
        {
            QSqlDatabase other = otherProgram();
            QSqlQuery mode(other);
            QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode = %1").arg(journal)));
            mode.finish();
            QVERIFY(QSqlQuery(other).exec(lock));
            const QPair<QString, QString> box = openAnsweringBox();
            QCOMPARE(box.first, QStringLiteral("Database error"));
            QVERIFY2(
                box.second.startsWith(openFailure() + QStringLiteral("database is locked")), qPrintable(box.second));
            rig->closeWindow();
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    // Commits go to a log synced at each commit, beside the file and as private as it.
    void writesGoThroughALog()
    {
        MessageCapture messages;
        openWindow();
        tick(0);
        QVERIFY(rig->switchTo(QStringLiteral("todo.txt"), 5));
        QCOMPARE(entries().size(), 1);
        QCOMPARE(journalMode(), QStringLiteral("wal"));
        QSqlQuery synchronous;
        QVERIFY(synchronous.exec(QStringLiteral("PRAGMA synchronous")) && synchronous.next());
        QCOMPARE(synchronous.value(0).toInt(), 2); // FULL
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            const QString file = Paths::databaseFile() + suffix;
            QVERIFY2(QFile::exists(file), qPrintable(file));
            QCOMPARE(QFile::permissions(file) & otherBits(), QFileDevice::Permissions());
        }
        QVERIFY(!messages.contains(QStringLiteral("rollback journal")));
    }

    void fileSystemWithoutSharedMemory_data()
    {
        // Made before by a program on a file system that has shared memory.
        QTest::addColumn<QString>("journalBefore");
        QTest::newRow("new file") << QString();
        QTest::newRow("file in rollback mode") << "DELETE";
        QTest::newRow("file in log mode") << "WAL";
    }

    // Without shared memory there is no write-ahead log: the rollback journal serves, also for a
    // file left in log mode, which could otherwise not be read at all.
    void fileSystemWithoutSharedMemory()
    {
        QFETCH(QString, journalBefore);
        if (!journalBefore.isEmpty()) {
            makeDatabase(journalBefore);
        }
        SqliteFileSystem fileSystem(SqliteFileSystem::Kind::NoSharedMemory);
        QVERIFY(fileSystem.isValid());
        MessageCapture messages;
        const QPair<QString, QString> box = openAnsweringBox();
        QVERIFY2(box.first.isEmpty(), qPrintable(box.second));
        QVERIFY(messages.contains(QStringLiteral("The database uses the rollback journal")));
        tick(0);
        QVERIFY(rig->switchTo(QStringLiteral("todo.txt"), 5));
        rig->sources.advance(2);
        rig->closeWindow();
        QCOMPARE(journalMode(), QStringLiteral("delete"));
        QStringList titles;
        for (const QVariantMap& row : entries()) {
            titles << row.value("title").toString();
        }
        QCOMPARE(titles,
            journalBefore.isEmpty() ? QStringList({"notes.txt", "todo.txt"})
                                    : QStringList({"made before", "notes.txt", "todo.txt"}));
        QVERIFY(!QFile::exists(Paths::databaseFile() + QStringLiteral("-wal")));
    }

    // A file that opens for reading only cannot take a log either: it opens with the rollback
    // journal, so that its days can be read, and each write fails, said once. The file stays as it was.
    void readOnlyFile()
    {
        makeDatabase(QStringLiteral("DELETE"));
        const QByteArray before = fileBytes(Paths::databaseFile());
        SqliteFileSystem fileSystem(SqliteFileSystem::Kind::ReadOnly, Paths::databaseFile());
        QVERIFY(fileSystem.isValid());
        MessageCapture messages;
        const QPair<QString, QString> box = openAnsweringBox();
        QVERIFY2(box.first.isEmpty(), qPrintable(box.second));
        QVERIFY(messages.contains(QStringLiteral("The database uses the rollback journal")));
        QStringList said;
        noteSaveFailures(said);
        tick(0);
        QVERIFY(rig->switchTo(QStringLiteral("todo.txt"), 5));
        QCOMPARE(
            said, QStringList {QStringLiteral("Recorded time cannot be saved: attempt to write a readonly database")});
        rig->sources.advance(2);
        rig->closeWindow();
        QVERIFY(fileBytes(Paths::databaseFile()) == before);
        QCOMPARE(recoveryFiles().size(), 1);
        QCOMPARE(titles(recoveryFiles().first()), QStringList({"notes.txt", "todo.txt"}));
    }

    void lostFileWhileRecording_data()
    {
        QTest::addColumn<bool>("sharedMemory");
        QTest::addColumn<QString>("loss");
        QTest::newRow("write-ahead log, the file deleted") << true << "delete";
        QTest::newRow("write-ahead log, the file and its log deleted") << true << "delete all";
        QTest::newRow("write-ahead log, overwritten in place") << true << "overwrite";
        QTest::newRow("write-ahead log, another file moved over it") << true << "move over";
        QTest::newRow("rollback journal, the file deleted") << false << "delete";
        QTest::newRow("rollback journal, overwritten in place") << false << "overwrite";
        QTest::newRow("rollback journal, another file moved over it") << false << "move over";
    }

    // A file deleted while recording is made again with the whole schema, and what was not yet in
    // the deleted file goes into the new one, without a box. A file that is no database any more may
    // be the user's to recover: nothing of the program touches it or lies beside it afterwards, what
    // it could not take goes to a recovery file, and a box names both. Nothing is lost at the end.
    void lostFileWhileRecording()
    {
        QFETCH(bool, sharedMemory);
        QFETCH(QString, loss);
        std::unique_ptr<SqliteFileSystem> fileSystem;
        QPair<QString, QString> box;
        QTimer closer;
        recordUntilStored(sharedMemory, fileSystem, closer, box);
        if (QTest::currentTestFailed()) {
            return;
        }
        const bool deleted = loss.startsWith(QLatin1String("delete"));
        const QByteArray garbage = QByteArray("not a database ") + randomBytes(8192);
        if (deleted) {
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                if (suffix.isEmpty() || loss == QLatin1String("delete all")) {
                    QFile::remove(Paths::databaseFile() + suffix);
                }
            }
        } else {
            putInPlace(garbage, loss == QLatin1String("overwrite"));
        }
        MessageCapture messages;
        QVERIFY(rig->switchTo(QStringLiteral("second"), 3));
        if (deleted) {
            QVERIFY(QFile::exists(Paths::databaseFile()));
            QVERIFY(messages.contains(QStringLiteral("was deleted; recorded time goes to a new one there")));
        } else {
            QTRY_VERIFY(!box.first.isEmpty());
        }
        const QStringList recovered = recoveryFiles();
        QCOMPARE(recovered.size(), deleted ? 0 : 1);
        rig->sources.advance(2);
        rig->closeWindow();
        QVERIFY(!messages.contains(QStringLiteral("lost")));
        if (deleted) {
            QVERIFY2(box.first.isEmpty(), qPrintable(box.second));
            expectRecordedAfterTheLoss(Paths::databaseFile());
            return;
        }
        QCOMPARE(box.first, QStringLiteral("Database error"));
        QVERIFY2(box.second.contains(Paths::databaseFile()) && box.second.contains(recovered.first()),
            qPrintable(box.second));
        expectLeftAsItWas(garbage);
        expectRecordedAfterTheLoss(recovered.first());
    }

    void treeShowsTheNewFile_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted") << true;
        QTest::newRow("overwritten") << false;
    }

    // After a loss the unlinked tree shows what the file now in use holds: rows of the file left
    // behind would be booked as rows of this one.
    void treeShowsTheNewFile()
    {
        QFETCH(bool, deleted);
        rig->sources.clock = QDateTime(QDate::currentDate(), QTime(10, 0, 0));
        QPair<QString, QString> box;
        QTimer closer;
        answerBoxes(closer, box);
        openWindow();
        auto* tree = rig->window->findChild<QTreeView*>(QStringLiteral("appList"));
        QVERIFY(tree);
        QTRY_VERIFY(qobject_cast<TreeModel*>(tree->model()));
        auto* model = qobject_cast<TreeModel*>(tree->model());
        tick(0);
        QVERIFY(rig->switchTo(QStringLiteral("first"), 5));
        tick(12);
        QCOMPARE(model->getTotalTime(), 17);
        if (deleted) {
            QVERIFY(QFile::remove(Paths::databaseFile()));
        } else {
            putInPlace(randomBytes(8192), true);
        }
        // The open period's next store finds the loss.
        tick(10);
        QCOMPARE(model->getTotalTime(), 10);
        QCOMPARE(TestSupport::dumpTree(*model), TestSupport::reloadedTree(*model));
        QVERIFY(rig->switchTo(QStringLiteral("second"), 3));
        QCOMPARE(model->getTotalTime(), 13);
        QCOMPARE(TestSupport::dumpTree(*model), TestSupport::reloadedTree(*model));
        QTRY_VERIFY(deleted || !box.first.isEmpty());
    }

    // Where the program ends, what the database will not take goes to a recovery file beside it.
    void endWritesWhatWaitsToARecoveryFile()
    {
        openWindow();
        tick(0);
        MessageCapture messages;
        {
            QSqlDatabase other = otherProgram();
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(rig->switchTo(QStringLiteral("first"), 5));
            rig->sources.advance(2);
            rig->closeWindow(); // the lock outlasts the end's wait
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QVERIFY(entries().isEmpty());
        QCOMPARE(recoveryFiles().size(), 1);
        const QString recovery = recoveryFiles().first();
        QCOMPARE(titles(recovery), QStringList({"notes.txt", "first"}));
        QCOMPARE(integrity(recovery), QStringLiteral("ok"));
        QVERIFY(messages.contains(QStringLiteral("2 recorded periods could not be written to %1 (database is locked); "
                                                 "they are in %2")
                                      .arg(Paths::databaseFile(), recovery)));
    }

    // With nowhere at all to write, the log keeps each period that could not be written.
    void nowhereToWriteListsThePeriods()
    {
        openWindow();
        tick(0);
        QVERIFY(rig->switchTo(QStringLiteral("first"), 5));
        const QString dir = QFileInfo(Paths::databaseFile()).path();
        QVERIFY(QDir(dir).removeRecursively());
        QFile blocker(dir);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MessageCapture messages;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not record the period of")));
        QVERIFY(rig->switchTo(QStringLiteral("second"), 5));
        rig->sources.advance(2);
        rig->closeWindow();
        QVERIFY(messages.contains(QStringLiteral("2 recorded periods are lost")));
        QVERIFY(messages.contains(
            QStringLiteral("Lost period: 2026-03-09 10:00:05 to 2026-03-09 10:00:10 /usr/bin/editor first")));
        QVERIFY(messages.contains(
            QStringLiteral("Lost period: 2026-03-09 10:00:10 to 2026-03-09 10:00:12 /usr/bin/editor second")));
        QVERIFY(QFile::remove(dir));
    }

    void failedWritesWaitInOrder()
    {
        openWindow();
        QStatusBar* status = rig->window->statusBar();
        QStringList said;
        noteSaveFailures(said);
        tick(0);
        {
            QSqlDatabase other = otherProgram();
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(rig->switchTo(QStringLiteral("first"), 5));
            QVERIFY(rig->switchTo(QStringLiteral("second"), 5));
            QVERIFY(entries().isEmpty());
            // Said once, with the driver's words, and kept in view.
            QCOMPARE(said, QStringList {QStringLiteral("Recorded time cannot be saved: database is locked")});
            QCOMPARE(status->currentMessage(), said.first());

            // The lock goes; the next write stores everything kept, in order.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
            QVERIFY(rig->switchTo(QStringLiteral("third"), 5));
            QStringList titles;
            for (const QVariantMap& row : entries()) {
                titles << row.value("title").toString();
            }
            QCOMPARE(titles, QStringList({"notes.txt", "first", "second"}));
            QVERIFY(status->currentMessage().isEmpty());

            // A later failure is said again.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(rig->switchTo(QStringLiteral("fourth"), 5));
            QCOMPARE(said.size(), 2);
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        // The end of the program writes what still waits.
        rig->sources.advance(2);
        rig->closeWindow();
        QCOMPARE(entries().size(), 5);
    }
    void failedCheckpointIsKeptAndRetried()
    {
        openWindow();
        QStatusBar* status = rig->window->statusBar();
        QStringList said;
        noteSaveFailures(said);
        tick(0);
        {
            QSqlDatabase other = otherProgram();
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
            for (int i = 0; i < 25; ++i) {
                tick();
            }
            QVERIFY(entries().isEmpty());
            QCOMPARE(said, QStringList {QStringLiteral("Recorded time cannot be saved: database is locked")});
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
            for (int i = 0; i < 5; ++i) {
                tick();
            }
            QCOMPARE(entries().size(), 1);
            QCOMPARE(entries().first().value("end_time").toString(), QStringLiteral("2026-03-09 10:00:30"));
            QVERIFY(status->currentMessage().isEmpty());
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        rig->sources.advance(4);
        rig->closeWindow();
        QCOMPARE(entries().size(), 1);
        QCOMPARE(entries().first().value("end_time").toString(), QStringLiteral("2026-03-09 10:00:34"));
    }
};

QTEST_MAIN(TestMainWindowDatabase)
#include "TestMainWindowDatabase.moc"
