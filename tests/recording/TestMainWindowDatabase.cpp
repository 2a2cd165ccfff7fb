#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QtTest>

#include <memory>

#include "RecordingRig.h"
#include "SqlRows.h"
#include "TestSupport.h"
#include "core/Paths.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"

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
    // The window's next write fails, and the log says so.
    void expectLostPeriod()
    {
        tick(0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not record the period of")));
        QVERIFY(rig->switchTo(QStringLiteral("todo.txt"), 5));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not record the period of")));
        rig->closeWindow();
    }
    QList<QVariantMap> entries()
    {
        return sqlRows(Paths::databaseFile(),
            QStringLiteral("SELECT e.*, a.path, a.name FROM entries e LEFT JOIN applications a "
                           "ON a.id = e.application_id ORDER BY e.id"));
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
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = qMakePair(box->windowTitle(), box->text());
                box->accept();
            }
        });
        closer.start(20);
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
        QStringList names;
        for (const QVariantMap& row : sqlRows(Paths::databaseFile(),
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type IN "
                                "('table', 'index') AND name NOT LIKE 'sqlite_%'"))) {
            names << row.value(QStringLiteral("name")).toString();
        }
        names.sort();
        QCOMPARE(names,
            QStringList({"app_start_idx", "applications", "end_idx", "entries", "rules", "rules_apps", "settings",
                "start_idx"}));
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
        expectLostPeriod();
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

        // The program goes on; periods are lost, and the log says so.
        expectLostPeriod();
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
        rig->closeWindow();
        // The user's file is left exactly as it was.
        QFile file(Paths::databaseFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == content);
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
        QTest::addColumn<QString>("lock");
        // Another program writing: reading still works, writing does not.
        QTest::newRow("reserved") << "BEGIN IMMEDIATE";
        // Another program committing a large change: not even reading works.
        QTest::newRow("exclusive") << "BEGIN EXCLUSIVE";
    }

    void lockAtStartShowsBox()
    {
        QFETCH(QString, lock);
        openWindow();
        rig->closeWindow();
        {
            QSqlDatabase other = otherProgram();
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
