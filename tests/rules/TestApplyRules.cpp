#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QSqlQuery>
#include <QStatusBar>
#include <QtTest>

#include <memory>

#include "BoxRecorder.h"
#include "KorviServiceFixture.h"
#include "MessageCapture.h"
#include "RecordingRig.h"
#include "mainwindow/MainWindow.h"
#include "service/ApiRequest.h"

// Applying rules against the stand-in service: which entries go to which
// task, what is sent, and what the database and the service hold afterwards.
class TestApplyRules : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingRig> rig;
    std::unique_ptr<KorviServiceFixture> korvi;
    QMap<QString, int> apps;
    const QDate day {2012, 3, 5};

    MainWindow* window() { return rig->window.get(); }

    int app(const QString& name)
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
        query.bindValue(QStringLiteral(":path"), QStringLiteral("/usr/bin/") + name);
        query.bindValue(QStringLiteral(":name"), name);
        return query.exec() ? query.lastInsertId().toInt() : 0;
    }
    // An unlinked entry of `seconds` starting at `start` ("yyyy-MM-dd hh:mm:ss").
    int entry(const QString& appName, const QString& title, const QString& start, int seconds = 60)
    {
        const QDateTime from = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QSqlQuery query;
        query.prepare(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) VALUES "
                                     "(:title, :app, :start, :end)"));
        query.bindValue(QStringLiteral(":title"), title);
        query.bindValue(QStringLiteral(":app"), apps.value(appName));
        query.bindValue(QStringLiteral(":start"), start);
        query.bindValue(QStringLiteral(":end"), from.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        return query.exec() ? query.lastInsertId().toInt() : 0;
    }
    int rule(const QString& appName, int taskId, const QString& titleRule = QStringLiteral("and"),
        const QString& title = QString())
    {
        return MainWindow::addDbRule(appName + QString::number(taskId), {apps.value(appName)}, titleRule, title,
            QStringLiteral("always"), QDate(), QDate(), 42, taskId);
    }
    // Task id of each entry, "-" while unlinked.
    QString tasksOf(const QList<int>& ids)
    {
        QStringList result;
        for (int id : ids) {
            QSqlQuery query;
            query.prepare(QStringLiteral("SELECT ext_task_id FROM entries WHERE id = :id"));
            query.bindValue(QStringLiteral(":id"), id);
            query.exec();
            query.next();
            result << (query.value(0).isNull() ? QStringLiteral("-") : query.value(0).toString());
        }
        return result.join(QLatin1Char(' '));
    }
    QList<KorviService::Request> bookings() { return korvi->requests(QStringLiteral("korvi.entries.addBulk")); }
    // The service's entries and the local links agree: every service entry is
    // pointed at by the rows booked to it, with its task and summed duration.
    void expectAgreement()
    {
        const QJsonArray remote = korvi->state().value(QStringLiteral("entries")).toArray();
        QSqlQuery local(QStringLiteral("SELECT ext_entry_id, ext_task_id, SUM(strftime('%s', end_time) - "
                                       "strftime('%s', start_time)) AS seconds FROM entries WHERE ext_entry_id IS "
                                       "NOT NULL GROUP BY ext_entry_id ORDER BY ext_entry_id"));
        QList<QStringList> localRows;
        while (local.next()) {
            localRows << QStringList {local.value(0).toString(), local.value(1).toString(), local.value(2).toString()};
        }
        QList<QStringList> remoteRows;
        for (const QJsonValue value : remote) {
            const QJsonObject e = value.toObject();
            remoteRows << QStringList {QString::number(e.value(QStringLiteral("id")).toInt()),
                QString::number(e.value(QStringLiteral("task_id")).toInt()),
                QString::number(e.value(QStringLiteral("duration")).toInt())};
        }
        QCOMPARE(localRows, remoteRows);
    }

private Q_SLOTS:
    void init()
    {
        rig = std::make_unique<RecordingRig>();
        QVERIFY(rig->isValid());
        rig->openWindow();
        QApplication::processEvents();
        korvi = std::make_unique<KorviServiceFixture>();
        QVERIFY(korvi->start());
        QVERIFY(!korvi->signIn().isEmpty());
        QVERIFY(korvi->loadProjects(window()));
        korvi->service().clearRequests();
        apps.clear();
        for (const char* name : {"Mail", "Preview", "Editor", "Notes"}) {
            apps.insert(QLatin1String(name), app(QLatin1String(name)));
        }
    }
    void cleanup()
    {
        rig.reset();
        korvi.reset();
    }

    // One time entry per task and day of the range, each dated on its own day
    // and holding that day's time.
    void rangeBooksEachDayOnItsOwn()
    {
        const QList<int> ids {entry("Mail", "Inbox", "2012-03-05 09:00:00", 600),
            entry("Mail", "Inbox", "2012-03-06 09:00:00", 300), entry("Mail", "Draft", "2012-03-07 23:59:59", 60),
            entry("Preview", "Scan", "2012-03-06 10:00:00", 120), entry("Mail", "Inbox", "2012-03-08 00:00:00", 60),
            entry("Mail", "Inbox", "2012-03-04 23:59:00", 120), entry("Editor", "notes", "2012-03-06 11:00:00")};
        rule("Mail", 500);
        rule("Preview", 502);
        auto* bar = window()->findChild<QProgressBar*>();
        QSignalSpy progress(bar, &QProgressBar::valueChanged);
        window()->applyRules(day, day.addDays(2));
        QCOMPARE(tasksOf(ids), QStringLiteral("500 500 500 502 - - -"));
        QStringList sent;
        for (const KorviService::Request& booking : bookings()) {
            sent << booking.value(QStringLiteral("task_id")) + QLatin1Char(' ') + booking.value(QStringLiteral("date"))
                    + QLatin1Char(' ') + booking.value(QStringLiteral("duration"));
        }
        QCOMPARE(
            sent, QStringList({"500 2012-03-05 600", "500 2012-03-06 300", "500 2012-03-07 60", "502 2012-03-06 120"}));
        QStringList held;
        for (const QJsonValue value : korvi->state().value(QStringLiteral("entries")).toArray()) {
            const QJsonObject e = value.toObject();
            held << QString::number(e.value(QStringLiteral("task_id")).toInt()) + QLatin1Char(' ')
                    + e.value(QStringLiteral("date")).toString();
        }
        QCOMPARE(held, QStringList({"500 2012-03-05", "500 2012-03-06", "500 2012-03-07", "502 2012-03-06"}));
        expectAgreement();
        QCOMPARE(bar->maximum(), 6);
        QCOMPARE(progress.last().at(0).toInt(), 6);
        QVERIFY(bar->isHidden());

        // A second run finds nothing left to book for these days.
        korvi->service().clearRequests();
        window()->applyRules(day, day.addDays(2));
        QVERIFY(bookings().isEmpty());
    }

    void firstRuleInOrderWins()
    {
        const int monday = entry("Mail", "Inbox - Report", "2012-03-05 09:00:00");
        const int tuesday = entry("Mail", "Inbox - Report", "2012-03-06 09:00:00");
        const int other = entry("Mail", "inbox - report", "2012-03-06 10:00:00");
        rule("Mail", 503, QStringLiteral("exact"), QStringLiteral("inbox - report"));
        rule("Mail", 500, QStringLiteral("or"), QStringLiteral("report"));
        const int second = rule("Mail", 502, QStringLiteral("and"), QStringLiteral("inbox"));
        window()->applyRules(day, day);
        QCOMPARE(tasksOf({monday, tuesday, other}), QStringLiteral("500 - -"));
        MainWindow::moveDbRule(second, -1);
        window()->applyRules(day.addDays(1), day.addDays(1));
        QCOMPARE(tasksOf({monday, tuesday, other}), QStringLiteral("500 502 503"));
        // Task keys go out in text order.
        QCOMPARE(bookings().value(1).value(QStringLiteral("task_id")), QStringLiteral("502"));
        QCOMPARE(bookings().value(2).value(QStringLiteral("task_id")), QStringLiteral("503"));
        expectAgreement();
    }

    void nothingMatches()
    {
        entry("Editor", "notes", "2012-03-05 09:00:00");
        rule("Mail", 500);
        auto* bar = window()->findChild<QProgressBar*>();
        QSignalSpy progress(bar, &QProgressBar::valueChanged);
        window()->applyRules(day, day);
        QVERIFY(bookings().isEmpty());
        QCOMPARE(bar->maximum(), 2);
        QCOMPARE(progress.size(), 3);
    }

    // A booking whose answer was lost may be at Korvi: no later run books its rows again, while
    // the rest of the day is booked as usual.
    void lostAnswerIsNotBookedAgain_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("time-out") << int(KorviService::Failure::None);
        QTest::newRow("not xml") << int(KorviService::Failure::Garbage);
        QTest::newRow("cut short") << int(KorviService::Failure::TruncatedXml);
    }
    void lostAnswerIsNotBookedAgain()
    {
        QFETCH(int, mode);
        const QString method = QStringLiteral("korvi.entries.addBulk");
        const int first = entry("Mail", "Inbox", "2012-03-05 09:00:00", 100);
        const int second = entry("Mail", "Inbox", "2012-03-05 10:00:00", 200);
        rule("Mail", 500);
        rule("Preview", 502);
        if (mode == int(KorviService::Failure::None)) {
            ApiRequest::setDefaultTimeout(300);
            korvi->service().delay(method, 2000);
        } else {
            korvi->service().fail(method, KorviService::Failure(mode), 1);
        }
        BoxRecorder boxes;
        window()->applyRules(day, day);
        QTRY_COMPARE(boxes.boxes().size(), 1);
        QVERIFY2(boxes.boxes().first().text.contains(QStringLiteral("may have reached Korvi")),
            qPrintable(boxes.boxes().first().text));
        ApiRequest::setDefaultTimeout(20000);
        korvi->service().delay(method, 0);
        QCOMPARE(bookings().size(), 1);
        QCOMPARE(tasksOf({first, second}), QStringLiteral("- -"));

        const int later = entry("Mail", "Inbox", "2012-03-05 11:00:00", 300);
        const int preview = entry("Preview", "Scan", "2012-03-05 12:00:00", 60);
        window()->applyRules(day, day);
        QCOMPARE(tasksOf({first, second, later, preview}), QStringLiteral("- - 500 502"));
        QCOMPARE(bookings().size(), 3);
        QCOMPARE(bookings().at(1).value(QStringLiteral("duration")), QStringLiteral("300"));
        window()->applyRules(day, day);
        QCOMPARE(bookings().size(), 3);
        // The marked rows are not tried at all.
        QCOMPARE(window()->statusBar()->currentMessage(), QStringLiteral("No unlinked time matches the active rules"));
        QCOMPARE(boxes.boxes().size(), 1);
    }

    // A booking that fails mid-way leaves its entries unlinked, and the others booked.
    void failureMidway()
    {
        const QList<int> ids {entry("Mail", "a", "2012-03-05 09:00:00", 100),
            entry("Preview", "b", "2012-03-05 10:00:00", 200), entry("Editor", "c", "2012-03-05 11:00:00", 300)};
        rule("Mail", 500);
        rule("Preview", 502);
        rule("Editor", 503);
        bool failed = false;
        connect(&korvi->service(), &KorviService::requestHandled, this, [this, &failed](const QString& method) {
            if (method == QLatin1String("korvi.entries.addBulk") && !failed) {
                failed = true;
                korvi->service().fail(method, KorviService::Failure::Http500, 1);
            }
        });
        BoxRecorder boxes;
        window()->applyRules(day, day);
        QCOMPARE(boxes.titles(), QStringList({"Network error"}));
        QCOMPARE(tasksOf(ids), QStringLiteral("500 - 503"));
        expectAgreement();
        QCOMPARE(korvi->state().value(QStringLiteral("entries")).toArray().size(), 2);

        // The next run books what was left, and only that.
        korvi->service().clearRequests();
        window()->applyRules(day, day);
        QCOMPARE(bookings().size(), 1);
        QCOMPARE(tasksOf(ids), QStringLiteral("500 502 503"));
        expectAgreement();
    }

    // While a run waits on the service, a second run and bookings by hand meet entries that moved on.
    void runsDoNotOverlap()
    {
        const QList<int> ids {
            entry("Mail", "a", "2012-03-05 09:00:00", 100), entry("Preview", "b", "2012-03-05 10:00:00", 200)};
        rule("Mail", 500);
        rule("Preview", 502);
        MessageCapture log;
        bool nested = false;
        connect(&korvi->service(), &KorviService::requestHandled, this, [&](const QString& method) {
            if (method != QLatin1String("korvi.entries.addBulk") || nested)
                return;
            nested = true;
            window()->applyRules(day, day);
            // The second task's entry is booked by hand meanwhile.
            QSqlQuery(
                QStringLiteral("UPDATE entries SET ext_entry_id = 77, ext_task_id = 503 WHERE id = %1").arg(ids.at(1)));
        });
        BoxRecorder boxes;
        window()->applyRules(day, day);
        QVERIFY(log.contains(QStringLiteral("rules are being applied already")));
        QCOMPARE(bookings().size(), 1);
        QCOMPARE(tasksOf(ids), QStringLiteral("500 503"));
    }

    void taskThatCannotBeBookedSendsNothing_data()
    {
        QTest::addColumn<int>("task");
        QTest::newRow("no task") << 0;
        QTest::newRow("completed task") << 501;
        QTest::newRow("unknown task") << 999;
    }

    void taskThatCannotBeBookedSendsNothing()
    {
        QFETCH(int, task);
        const int id = entry("Mail", "a", "2012-03-05 09:00:00");
        rule("Mail", task);
        BoxRecorder boxes;
        window()->applyRules(day, day);
        QVERIFY(bookings().isEmpty());
        QCOMPARE(tasksOf({id}), QStringLiteral("-"));
        QCOMPARE(boxes.titles(), QStringList({"Error"}));
    }

    void statusBarSaysWhatHappened_data()
    {
        QTest::addColumn<QList<int>>("tasks");
        QTest::addColumn<int>("failAt");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("message");
        QTest::newRow("two tasks") << QList<int> {500, 502, 0} << 0 << false << "Booked 1 h 9 m 10 s to 2 tasks";
        QTest::newRow("one task") << QList<int> {500, 0, 0} << 0 << false << "Booked 1 h 0 m 0 s to 1 task";
        QTest::newRow("nothing matches") << QList<int> {0, 0, 0} << 0 << false
                                         << "No unlinked time matches the active rules";
        QTest::newRow("task that cannot be booked")
            << QList<int> {999, 0, 0} << 0 << false
            << "Applying the rules booked nothing: The task is not one of the open tasks of your projects. Nothing "
               "was booked.";
        QTest::newRow("service fails one of three")
            << QList<int> {500, 502, 503} << 2 << false
            << "Booked 1 h 1 m 0 s to 2 tasks; booking to 1 task failed: the Korvi service did not confirm it";
        QTest::newRow("only the open period matches")
            << QList<int> {0, 0, 0} << 0 << true << "No unlinked time matches the active rules";
        QTest::newRow("one task and the open period")
            << QList<int> {500, 0, 0} << 0 << true << "Booked 1 h 0 m 0 s to 1 task";
    }

    // Mail 1 h, Preview 9 m 10 s, Editor 1 m; a rule for each application that has a task. While
    // recording, Notes is the front window, with a rule of its own.
    void statusBarSaysWhatHappened()
    {
        QFETCH(QList<int>, tasks);
        QFETCH(int, failAt);
        QFETCH(bool, recording);
        QFETCH(QString, message);
        entry("Mail", "a", "2012-03-05 09:00:00", 3600);
        entry("Preview", "b", "2012-03-05 10:00:00", 550);
        entry("Editor", "c", "2012-03-05 11:00:00", 60);
        entry("Editor", "c", "2012-03-06 11:00:00", 60);
        const QStringList names {"Mail", "Preview", "Editor"};
        for (int i = 0; i < tasks.size(); ++i) {
            if (tasks.at(i))
                rule(names.at(i), tasks.at(i));
        }
        // A rule of an application with no time that day: the run has a rule to apply.
        rule("Editor", 500, QStringLiteral("exact"), QStringLiteral("none"));
        if (recording) {
            rule("Notes", 502);
            rig->sources.front(QStringLiteral("Notes"), QStringLiteral("/usr/bin/Notes"), QStringLiteral("n"));
            rig->sources.clock = QDateTime(day, QTime(12, 0));
            QVERIFY(rig->tick(0));
            for (int i = 0; i < 15; ++i)
                QVERIFY(rig->tick());
            QSqlQuery open;
            QVERIFY(open.exec(QStringLiteral("SELECT id FROM entries WHERE title = 'n'")) && open.next());
        }
        int seen = 0;
        connect(&korvi->service(), &KorviService::requestHandled, this, [this, &seen, failAt](const QString& method) {
            if (method == QLatin1String("korvi.entries.addBulk") && ++seen + 1 == failAt)
                korvi->service().fail(method, KorviService::Failure::Http500, 1);
        });
        BoxRecorder boxes;
        window()->statusBar()->showMessage(QStringLiteral("before"));
        window()->applyRules(day, day);
        QCOMPARE(window()->statusBar()->currentMessage(), message);
    }
};

QTEST_MAIN(TestApplyRules)
#include "TestApplyRules.moc"
