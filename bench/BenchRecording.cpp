#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "RecordingRig.h"
#include "core/Keys.h"
#include "core/Paths.h"
#include "core/Registry.h"

// Cost of the 1 Hz tick with and without a write, and of one stored period on
// an empty database and on one that holds a year of entries.
class BenchRecording : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingRig> rig;
    std::unique_ptr<RecordingRig> yearRig;
    int flip = 0;

    // Each call changes the title, so each tick writes one period.
    static void changingTick(RecordingRig& r, int& flip)
    {
        r.switchTo((++flip % 2) ? QStringLiteral("notes.txt") : QStringLiteral("todo.txt"));
    }

    // A year of about 2,000 periods a day across a few hundred applications.
    static void fillYear(const QString& file)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(db.transaction());
            q.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
            for (int a = 0; a < 300; ++a) {
                q.bindValue(QStringLiteral(":path"), QStringLiteral("/usr/lib/app%1/bin/app%1").arg(a));
                q.bindValue(QStringLiteral(":name"), QStringLiteral("App %1").arg(a));
                QVERIFY(q.exec());
            }
            q.prepare(QStringLiteral("INSERT INTO entries (title, start_time, end_time, application_id) "
                                     "VALUES (:title, :start_time, :end_time, :app_id)"));
            QDateTime t(QDate(2025, 3, 9), QTime(8, 0, 0));
            for (int day = 0; day < 365; ++day) {
                QDateTime s = t.addDays(day);
                for (int i = 0; i < 2000; ++i) {
                    const QDateTime e = s.addSecs(15);
                    q.bindValue(
                        QStringLiteral(":title"), QStringLiteral("Document %1 - window %2").arg(i % 97).arg(day));
                    q.bindValue(QStringLiteral(":start_time"), s.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                    q.bindValue(QStringLiteral(":end_time"), e.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                    q.bindValue(QStringLiteral(":app_id"), 1 + (i * 7 + day) % 300);
                    QVERIFY(q.exec());
                    s = e;
                }
            }
            QVERIFY(db.commit());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Registry::instance()->values[RegistryKey::IdleEnabled] = true;
        Registry::instance()->values[RegistryKey::IdleLimit] = 5;
        // Beside the build, on the disk a user's data would be on. Built once: the
        // benchmark may run a function several times to calibrate.
        yearRig = std::make_unique<RecordingRig>(QDir::currentPath());
        QVERIFY(yearRig->isValid());
        yearRig->openWindow(); // creates the schema
        yearRig->closeWindow();
        fillYear(Paths::databaseFile());
    }

    void init()
    {
        rig = std::make_unique<RecordingRig>(QDir::currentPath());
        QVERIFY(rig->isValid());
        rig->openWindow();
        rig->tick();
    }

    void cleanup() { rig.reset(); }

    void cleanupTestCase() { yearRig.reset(); }

    void tickUnchanged()
    {
        QBENCHMARK
        {
            rig->tick();
        }
    }

    void tickWritesPeriod()
    {
        QBENCHMARK
        {
            changingTick(*rig, flip);
        }
    }

    void tickWritesPeriodOnYearOfEntries()
    {
        rig->closeWindow(); // one window owns the one connection
        yearRig->openWindow();
        yearRig->tick();
        {
            QSqlQuery count(QStringLiteral("SELECT COUNT(*) FROM entries"));
            QVERIFY(count.next());
            qInfo() << "entries before measuring:" << count.value(0).toInt();
        }
        QBENCHMARK
        {
            changingTick(*yearRig, flip);
        }
        yearRig->closeWindow();
    }
};

QTEST_MAIN(BenchRecording)
#include "BenchRecording.moc"
