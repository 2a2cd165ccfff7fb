#include <QtTest>

#include "FakeSamplingSources.h"
#include "core/Registry.h"
#include "core/util.h"
#include "recording/Sampler.h"

namespace {
const QString editorPath = QStringLiteral("/usr/bin/editor");
const QString awayPath = QStringLiteral("korvi://idle");
} // namespace

// Drives the away state machine as the window does, without a window.
class TestSampler : public QObject
{
    Q_OBJECT

private:
    FakeSamplingSources* src = nullptr;
    AppStruct currentApp;
    QDateTime periodStart;
    bool idle = false;
    QList<Sampler::Period> written;
    QList<QPair<QDateTime, QDateTime>> balloons;

    QDateTime at(int seconds) const { return QDateTime(QDate(2026, 3, 9), QTime(10, 0, 0)).addSecs(seconds); }

    // One tick `seconds` after the previous one.
    void tick(int seconds = 1)
    {
        src->advance(seconds);
        const AppStruct sample {src->app.value(1), src->app.value(0), src->app.value(2), QIcon()};
        const Sampler::Tick t = Sampler(currentApp, periodStart, idle).tick(sample, *src);
        if (t.awayEnded) {
            balloons.append(qMakePair(t.awayStart, t.awayEnd));
        }
        if (t.ended) {
            written.append(t.period);
        }
    }

    void pause()
    {
        Sampler::Period period;
        if (Sampler(currentApp, periodStart, idle).stop(src->now(), &period)) {
            written.append(period);
        }
    }

    void setAway(bool enabled, int limitMinutes)
    {
        Registry::instance()->values[QStringLiteral("IdleEnabled")] = enabled;
        Registry::instance()->values[QStringLiteral("IdleLimit")] = limitMinutes;
    }

    void verifyPeriod(int index, const QString& path, const QString& title, int start, int end)
    {
        QVERIFY2(index < written.size(), qPrintable(QStringLiteral("no period %1").arg(index)));
        const Sampler::Period& p = written.at(index);
        QCOMPARE(p.app.appPath, path);
        QCOMPARE(p.app.windowTitle, title);
        QCOMPARE(p.start, at(start));
        QCOMPARE(p.end, at(end));
    }

private Q_SLOTS:
    void init()
    {
        src = new FakeSamplingSources;
        currentApp = AppStruct();
        periodStart = QDateTime();
        idle = false;
        written.clear();
        balloons.clear();
        setAway(false, 5);
    }

    void cleanup()
    {
        delete src;
        src = nullptr;
    }

    void titleChangeEndsPeriod()
    {
        tick(0); // opens the first period at 10:00:00
        tick();
        tick();
        QVERIFY(written.isEmpty());
        src->front(QStringLiteral("Editor"), editorPath, QStringLiteral("todo.txt"));
        tick(3);
        QCOMPARE(written.size(), 1);
        verifyPeriod(0, editorPath, QStringLiteral("notes.txt"), 0, 5);
        QCOMPARE(periodStart, at(5));
        QCOMPARE(currentApp.windowTitle, QStringLiteral("todo.txt"));
        QCOMPARE(src->idleReads, 0); // detection off: the idle time is not read
    }

    void nameChangeAloneKeepsPeriod()
    {
        tick(0);
        src->front(QStringLiteral("Other name"), editorPath, QStringLiteral("notes.txt"));
        tick();
        QVERIFY(written.isEmpty());
        QCOMPARE(currentApp.appName, QStringLiteral("Editor"));
    }

    void enterAndLeaveAway()
    {
        setAway(true, 1);
        tick(0);
        src->idle = 60;
        tick(100);
        QVERIFY(idle);
        // The work ends where the inactivity began, and the away period starts there.
        QCOMPARE(written.size(), 1);
        verifyPeriod(0, editorPath, QStringLiteral("notes.txt"), 0, 40);
        QCOMPARE(currentApp.appPath, awayPath);
        QCOMPARE(currentApp.appName, QStringLiteral("Away Time"));
        QCOMPARE(currentApp.windowTitle, QStringLiteral("at 10:00:40"));
        QCOMPARE(periodStart, at(40));

        src->idle = 160;
        src->front(QStringLiteral("Browser"), QStringLiteral("/usr/bin/browser"), QStringLiteral("news"));
        tick(60); // still away: a change of front window changes nothing
        QCOMPARE(written.size(), 1);
        QVERIFY(balloons.isEmpty());

        src->idle = 0;
        tick(40);
        QVERIFY(!idle);
        QCOMPARE(balloons.size(), 1);
        QCOMPARE(balloons.at(0).first, at(40));
        QCOMPARE(balloons.at(0).second, at(200));
        QCOMPARE(written.size(), 2);
        verifyPeriod(1, awayPath, QStringLiteral("at 10:00:40"), 40, 200);
        QCOMPARE(currentApp.appPath, QStringLiteral("/usr/bin/browser"));
        QCOMPARE(periodStart, at(200));
    }

    void titleChangeJustBeforeAway()
    {
        setAway(true, 1);
        tick(0);
        src->front(QStringLiteral("Editor"), editorPath, QStringLiteral("todo.txt"));
        tick(100);
        verifyPeriod(0, editorPath, QStringLiteral("notes.txt"), 0, 100);
        src->idle = 60;
        tick(10); // the inactivity began at 50, before the open period did
        QCOMPARE(written.size(), 2);
        verifyPeriod(1, editorPath, QStringLiteral("todo.txt"), 100, 100);
        QCOMPARE(periodStart, at(100));
        QCOMPARE(currentApp.windowTitle, QStringLiteral("at 10:00:50"));
    }

    void awayAtFirstTick()
    {
        setAway(true, 5);
        src->idle = 400;
        tick(0);
        QVERIFY(idle);
        QCOMPARE(currentApp.appPath, awayPath);
        QCOMPARE(periodStart, at(0)); // nothing was open, so away time starts now
        QCOMPARE(currentApp.windowTitle, QStringLiteral("at 09:55:00"));
        QVERIFY(written.isEmpty());
    }

    void detectionOffWhileAway()
    {
        setAway(true, 1);
        tick(0);
        src->idle = 60;
        tick(60);
        QCOMPARE(written.size(), 1);
        setAway(false, 1);
        const int reads = src->idleReads;
        tick(30);
        QCOMPARE(src->idleReads, reads);
        QVERIFY(!idle);
        QCOMPARE(written.size(), 2);
        verifyPeriod(1, awayPath, QStringLiteral("at 10:00:00"), 0, 90);
        QCOMPARE(currentApp.appPath, editorPath);

        // Once on again, away time is detected afresh rather than hiding in the editor.
        setAway(true, 1);
        src->idle = 120;
        tick(200);
        QVERIFY(idle);
        QCOMPARE(written.size(), 3);
        verifyPeriod(2, editorPath, QStringLiteral("notes.txt"), 90, 230);
        QVERIFY(balloons.isEmpty());
    }

    void pauseWhileAway()
    {
        setAway(true, 1);
        tick(0);
        src->idle = 60;
        tick(70);
        src->advance(50);
        pause();
        QCOMPARE(written.size(), 2);
        verifyPeriod(1, awayPath, QStringLiteral("at 10:00:10"), 10, 120);
        QVERIFY(currentApp.appPath.isEmpty());
        QVERIFY(!idle);

        // Back after the pause: no stale balloon, the editor opens at the first tick.
        src->idle = 0;
        tick(600);
        QVERIFY(balloons.isEmpty());
        QCOMPARE(written.size(), 2);
        QCOMPARE(currentApp.appPath, editorPath);
        QCOMPARE(periodStart, at(720));
    }

    void pauseWritesOpenPeriod()
    {
        tick(0);
        src->advance(3600);
        pause();
        QCOMPARE(written.size(), 1);
        verifyPeriod(0, editorPath, QStringLiteral("notes.txt"), 0, 3600);
        written.clear();
        pause(); // nothing open any more
        QVERIFY(written.isEmpty());
    }

    void idleLimitZero()
    {
        setAway(true, 0);
        tick(0);
        QVERIFY(idle);
        QCOMPARE(currentApp.appPath, awayPath);
        QCOMPARE(currentApp.windowTitle, QStringLiteral("at 10:00:00"));
        src->front(QStringLiteral("Browser"), QStringLiteral("/usr/bin/browser"), QStringLiteral("news"));
        for (int i = 0; i < 5; ++i) {
            tick();
        }
        QVERIFY(written.isEmpty());
        pause();
        QCOMPARE(written.size(), 1);
        verifyPeriod(0, awayPath, QStringLiteral("at 10:00:00"), 0, 5);
    }

    void clockSetBack()
    {
        tick(0);
        tick(10);
        src->front(QStringLiteral("Editor"), editorPath, QStringLiteral("todo.txt"));
        tick(-3600);
        QCOMPARE(written.size(), 1);
        verifyPeriod(0, editorPath, QStringLiteral("notes.txt"), 0, 0);
        QCOMPARE(periodStart, at(-3590)); // the next period follows the clock as it now is
        src->front(QStringLiteral("Editor"), editorPath, QStringLiteral("notes.txt"));
        tick(5);
        verifyPeriod(1, editorPath, QStringLiteral("todo.txt"), -3590, -3585);
    }

    void awayMessage()
    {
        const QString text = Sampler::awayMessage(at(40), at(200));
        QVERIFY(text.startsWith(QStringLiteral("Duration: ")));
        QVERIFY(text.endsWith(QStringLiteral("\nInactivity period: 10:00:40 - 10:03:20")));
    }

    void awayMessageDurationMatchesShownTimes_data()
    {
        QTest::addColumn<int>("startMs");
        QTest::addColumn<int>("endMs");
        QTest::newRow("whole seconds") << 0 << 0;
        QTest::newRow("start late in its second") << 700 << 300;
        QTest::newRow("end late in its second") << 100 << 900;
    }

    // The duration must agree with the two times shown beside it (and with the
    // stored row, whose times are whole seconds), whatever the milliseconds.
    void awayMessageDurationMatchesShownTimes()
    {
        QFETCH(int, startMs);
        QFETCH(int, endMs);
        const QString text = Sampler::awayMessage(at(40).addMSecs(startMs), at(200).addMSecs(endMs));
        QCOMPARE(text,
            QStringLiteral("Duration: ") + util::format_time(160)
                + QStringLiteral("\nInactivity period: 10:00:40 - 10:03:20"));
    }
};

QTEST_MAIN(TestSampler)
#include "TestSampler.moc"
