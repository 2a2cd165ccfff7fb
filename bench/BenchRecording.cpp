#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "FakeSamplingSources.h"
#include "core/Paths.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"

// Cost of the 1 Hz tick with and without a write, and of one stored period on
// an empty database and on one that holds a year of entries.
class BenchRecording : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<FakeSamplingSources> src;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> yearHome;
    int flip = 0;

    void tick()
    {
        src->advance(1);
        QMetaObject::invokeMethod(window.get(), "updateApps");
    }
    // Each call changes the title, so each tick writes one period.
    void changingTick()
    {
        src->front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"),
            (++flip % 2) ? QStringLiteral("notes.txt") : QStringLiteral("todo.txt"));
        tick();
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

    static std::unique_ptr<QTemporaryDir> makeHome()
    {
        // Beside the build, on the disk a user's data would be on.
        auto dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
        qputenv("XDG_DATA_HOME", dir->path().toLocal8Bit());
        return dir;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Built once: the benchmark may run a function several times to calibrate.
        FakeSamplingSources sources;
        yearHome = makeHome();
        QVERIFY(yearHome->isValid());
        std::make_unique<MainWindow>().reset(); // creates the schema
        fillYear(Paths::databaseFile());
    }

    void init()
    {
        home = makeHome();
        QVERIFY(home->isValid());
        Registry::instance()->values[QStringLiteral("IdleEnabled")] = true;
        Registry::instance()->values[QStringLiteral("IdleLimit")] = 5;
        src = std::make_unique<FakeSamplingSources>();
        window = std::make_unique<MainWindow>();
        tick();
    }

    void cleanup()
    {
        window.reset();
        src.reset();
        home.reset();
    }

    void tickUnchanged()
    {
        QBENCHMARK
        {
            tick();
        }
    }

    void tickWritesPeriod()
    {
        QBENCHMARK
        {
            changingTick();
        }
    }

    void tickWritesPeriodOnYearOfEntries()
    {
        window.reset();
        qputenv("XDG_DATA_HOME", yearHome->path().toLocal8Bit());
        window = std::make_unique<MainWindow>();
        tick();
        const int rows = [] {
            QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM entries"));
            return q.next() ? q.value(0).toInt() : 0;
        }();
        qInfo() << "entries before measuring:" << rows;
        QBENCHMARK
        {
            changingTick();
        }
    }
};

QTEST_MAIN(BenchRecording)
#include "BenchRecording.moc"
