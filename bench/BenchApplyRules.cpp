#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "KorviServiceFixture.h"
#include "RecordingRig.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"
#include "service/ApiRequest.h"
#include "service/ProjectsTree.h"

namespace {
// Adds up the time from sending each request to its reply's end, which is the
// part of a rules run that waits on the service.
class TimedNetworkManager : public QNetworkAccessManager
{
public:
    qint64 webNs = 0;
    int calls = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        auto* timer = new QElapsedTimer;
        timer->start();
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        connect(reply, &QNetworkReply::finished, this, [this, timer] {
            webNs += timer->nsecsElapsed();
            ++calls;
            delete timer;
        });
        return reply;
    }
};
} // namespace

// Applying 20 rules to one day of 8,000 recorded periods, booking at the
// stand-in service: the whole run, and the part of it spent outside the web calls.
class BenchApplyRules : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingRig> rig;
    std::unique_ptr<KorviServiceFixture> korvi;
    TimedNetworkManager* manager = nullptr;
    const QDate day {2012, 3, 5};

    // 25 applications, 64 titles each, 8,000 periods of 10 s through the day.
    static void fillDay(const QDate& day)
    {
        QSqlDatabase db = QSqlDatabase::database();
        QVERIFY(db.transaction());
        QSqlQuery query;
        query.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
        for (int a = 0; a < 25; ++a) {
            query.bindValue(QStringLiteral(":path"), QStringLiteral("/usr/lib/app%1/bin/app%1").arg(a));
            query.bindValue(QStringLiteral(":name"), QStringLiteral("App %1").arg(a));
            QVERIFY(query.exec());
        }
        query.prepare(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) VALUES "
                                     "(:title, :app, :start, :end)"));
        QDateTime start(day, QTime(0, 0));
        for (int i = 0; i < 8000; ++i) {
            const QDateTime end = start.addSecs(10);
            query.bindValue(QStringLiteral(":title"),
                QStringLiteral("Document %1 - report %2 - Editor").arg((i / 25) % 64).arg(i % 7));
            query.bindValue(QStringLiteral(":app"), 1 + i % 25);
            query.bindValue(QStringLiteral(":start"), start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            query.bindValue(QStringLiteral(":end"), end.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            QVERIFY(query.exec());
            start = end;
        }
        QVERIFY(db.commit());
    }

    // Each rule names five applications and a title test, so most groups are
    // tried against many rules; the four tasks are the demo user's open ones.
    static void addRules()
    {
        const int tasks[] = {500, 502, 503, 504};
        const QString modes[]
            = {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("regexp"), QStringLiteral("exact")};
        for (int r = 0; r < 20; ++r) {
            QList<int> apps;
            for (int a = 0; a < 5; ++a) {
                apps << 1 + (r + a * 5) % 25;
            }
            const QString mode = modes[r % 4];
            QString title;
            if (mode == QLatin1String("and"))
                title = QStringLiteral("document \"report %1\"").arg(r % 7);
            else if (mode == QLatin1String("or"))
                title = QStringLiteral("Document%1 report%1 \"Document %1 \"").arg(r);
            else if (mode == QLatin1String("regexp"))
                title = QStringLiteral("^Document %1[0-9]? - report").arg(r % 6);
            else
                title = QStringLiteral("Document %1 - report %2 - Editor").arg(r).arg(r % 7);
            QVERIFY(MainWindow::addDbRule(QStringLiteral("Rule %1").arg(r), apps, mode, title, QStringLiteral("always"),
                QDate(), QDate(), 42, tasks[r % 4]));
        }
    }

    static int linkedCount()
    {
        QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM entries WHERE ext_entry_id IS NOT NULL"));
        return query.next() ? query.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        manager = new TimedNetworkManager;
        Registry::instance()->networkManager = manager;
        rig = std::make_unique<RecordingRig>(QDir::currentPath());
        QVERIFY(rig->isValid());
        Registry::instance()->values[RegistryKey::IdleEnabled] = false;
        rig->openWindow();
        // The window's start-up makes a manager of its own at its first pass; the timed one replaces it.
        QTRY_VERIFY(Registry::instance()->networkManager != manager);
        Registry::instance()->networkManager = manager;
        korvi = std::make_unique<KorviServiceFixture>();
        QVERIFY(korvi->start());
        QVERIFY(!korvi->signIn().isEmpty());
        QVERIFY(korvi->loadProjects(rig->window.get()));
        fillDay(day);
        addRules();
    }

    void cleanupTestCase()
    {
        rig.reset();
        korvi.reset();
    }

    void applyTwentyRulesToADay()
    {
        const int runs = 5;
        qint64 totalNs = 0;
        qint64 webNs = 0;
        int calls = 0;
        int linked = 0;
        for (int run = 0; run < runs; ++run) {
            QVERIFY(QSqlQuery().exec(QStringLiteral(
                "UPDATE entries SET ext_entry_id = NULL, ext_task_id = NULL, ext_project_id = NULL, "
                "ext_tasklist_id = NULL, ext_task_name = NULL, ext_project_name = NULL, ext_tasklist_name = NULL")));
            manager->webNs = 0;
            manager->calls = 0;
            QElapsedTimer timer;
            timer.start();
            rig->window->applyRules(day, day);
            totalNs += timer.nsecsElapsed();
            webNs += manager->webNs;
            calls += manager->calls;
            linked = linkedCount();
        }
        qInfo("entries booked per run: %d of 8000, web calls per run: %d", linked, calls / runs);
        qInfo("per run: %.1f ms in all, %.1f ms in web calls, %.1f ms outside them", totalNs / 1e6 / runs,
            webNs / 1e6 / runs, (totalNs - webNs) / 1e6 / runs);
        QVERIFY(linked > 0);
    }
};

QTEST_MAIN(BenchApplyRules)
#include "BenchApplyRules.moc"
