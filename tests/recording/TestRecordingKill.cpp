// test-env: desktop
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <memory>

#include "SqlRows.h"
#include "TestSupport.h"
#include "TestWindow.h"
#include "core/WallClock.h"
#include "recording/Probes.h"

using TestSupport::sqlRows;

namespace {
const QString title = QStringLiteral("Korvi Kill Test");
} // namespace

// The real program killed outright, as the out-of-memory killer or a power cut ends it: the
// database keeps the open period up to its last checkpoint and stays readable.
class TestRecordingKill : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestWindow> window;
    QTemporaryDir data;

    QString dbFile() const { return data.filePath(QStringLiteral("KorviDesk/korvidesk.sqlite")); }

    // The longest stored row of the test window, in seconds.
    qint64 storedSeconds() const
    {
        qint64 longest = 0;
        for (const QVariantMap& row : sqlRows(
                 dbFile(), QStringLiteral("SELECT start_time, end_time FROM entries WHERE title = '%1'").arg(title))) {
            longest = qMax(
                longest, WallClock::seconds(row.value("start_time").toString(), row.value("end_time").toString()));
        }
        return longest;
    }

    void start(QProcess& korvi)
    {
        QVERIFY(TestSupport::startProgram(korvi, data.path()));
        QVERIFY(!TestSupport::findMainWindow(korvi.processId(), 15000).isEmpty());
        QVERIFY(window->activate());
    }

    void kill(QProcess& korvi)
    {
        // A pid of 0 would signal the whole process group.
        QVERIFY(korvi.processId() > 0);
        QCOMPARE(::kill(pid_t(korvi.processId()), SIGKILL), 0);
        QVERIFY(korvi.state() == QProcess::NotRunning || korvi.waitForFinished(10000));
        QCOMPARE(korvi.exitStatus(), QProcess::CrashExit);
    }

    // SQLite's own check, on a connection that may write, as the next start of the program opens
    // the file: a write cut off by the kill is rolled back from its journal first.
    QString integrity() const
    {
        const QString name = QStringLiteral("korvi-kill-check");
        QString result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(dbFile());
            QSqlQuery query(db);
            if (db.open() && query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next())
                result = query.value(0).toString();
            else
                result = query.lastError().text();
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }

    // The file opens, passes SQLite's own check, and no row ends before it starts.
    void expectSound()
    {
        QCOMPARE(integrity(), QStringLiteral("ok"));
        for (const QVariantMap& row : sqlRows(dbFile(), QStringLiteral("SELECT start_time, end_time FROM entries"))) {
            QVERIFY(row.value("start_time").toString() < row.value("end_time").toString());
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = TestSupport::desktopToolsMissing();
        if (!why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        window = std::make_unique<TestWindow>();
        QVERIFY(window->start(title, QStringLiteral("KorviHelper")));
        QVERIFY(window->activate());
        if (!QTest::qWaitFor([] { return !macGetRunningApp().value(1).isEmpty(); }, 5000)) {
            QSKIP("the front-application probe finds no application here");
        }
        QVERIFY(data.isValid());
        // Nothing but loopback, which refuses: the test never reaches a real service.
        QVERIFY(TestSupport::writeOfflineSettings(data.filePath(QStringLiteral("KorviDesk"))));
    }

    void cleanupTestCase() { window.reset(); }

    void killKeepsTheOpenPeriod()
    {
        QProcess korvi;
        start(korvi);
        QElapsedTimer front;
        front.start();
        // 35 s in front, and at least the checkpoints of that time stored, however slow the machine.
        QVERIFY(QTest::qWaitFor([&] { return front.elapsed() >= 35000 && storedSeconds() >= 30; }, 120000));
        kill(korvi);
        QVERIFY2(storedSeconds() >= 25, qPrintable(QString::number(storedSeconds())));
        expectSound();

        // The next start takes the file as it is and records on.
        const int rowsBefore = int(sqlRows(dbFile(), QStringLiteral("SELECT id FROM entries")).size());
        QProcess again;
        start(again);
        QVERIFY(QTest::qWaitFor(
            [&] { return sqlRows(dbFile(), QStringLiteral("SELECT id FROM entries")).size() > rowsBefore; }, 60000));
        QVERIFY(again.processId() > 0);
        QCOMPARE(::kill(pid_t(again.processId()), SIGTERM), 0);
        QVERIFY(again.waitForFinished(90000));
        QCOMPARE(again.exitStatus(), QProcess::NormalExit);
        expectSound();
    }

    // A write shows as a change of the write-ahead log, or as the rollback journal appearing next
    // to the file: the kill follows it at once, so that it comes while a checkpoint is being
    // written or just after.
    void killDuringACheckpoint()
    {
        QFileSystemWatcher watcher({QFileInfo(dbFile()).path()});
        const QString journal = dbFile() + QStringLiteral("-journal");
        const QString log = dbFile() + QStringLiteral("-wal");
        int hot = 0;
        for (int run = 0; run < 2; ++run) {
            QProcess korvi;
            start(korvi);
            QElapsedTimer running;
            running.start();
            // What the start-up and the checkpoints so far have stored, read before the kill is armed.
            QList<QVariantMap> before;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    if (running.elapsed() <= 5000)
                        return false;
                    before = sqlRows(dbFile(), QStringLiteral("SELECT id FROM entries"));
                    return !before.isEmpty();
                },
                60000));
            bool killed = false;
            // Past the start-up's own writes, the next change is a checkpoint's; on a fast machine a
            // journal may be gone before this runs, so the kill follows the change itself rather
            // than waiting to see the journal.
            const auto killAtChange = [&](const QString&) {
                if (!killed && korvi.processId() > 0 && running.elapsed() > 5000) {
                    killed = ::kill(pid_t(korvi.processId()), SIGKILL) == 0;
                }
            };
            if (QFile::exists(log)) {
                watcher.addPath(log);
            }
            const QMetaObject::Connection inFolder
                = connect(&watcher, &QFileSystemWatcher::directoryChanged, this, killAtChange);
            const QMetaObject::Connection inLog
                = connect(&watcher, &QFileSystemWatcher::fileChanged, this, killAtChange);
            const bool came = QTest::qWaitFor([&] { return killed; }, 30000);
            disconnect(inFolder);
            disconnect(inLog);
            watcher.removePaths(watcher.files());
            if (came) {
                // The wait may have seen the end already.
                QVERIFY(korvi.state() == QProcess::NotRunning || korvi.waitForFinished(10000));
            } else {
                kill(korvi);
            }
            // A log holds frames past its 32-byte header until the next start moves them into the file.
            hot += (QFile::exists(journal) && QFileInfo(journal).size() > 0) || QFileInfo(log).size() > 32 ? 1 : 0;
            expectSound();
            // What was stored before the cut-off write is still there.
            QVERIFY(sqlRows(dbFile(), QStringLiteral("SELECT id FROM entries")).size() >= before.size());
        }
        qInfo() << hot << "of 2 kills left a journal to roll back or a log to move into the file";
    }
};

QTEST_MAIN(TestRecordingKill)
#include "TestRecordingKill.moc"
