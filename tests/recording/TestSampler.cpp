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
    Sampler::Trail trail;
    QList<Sampler::Period> written;
    QList<QPair<QDateTime, QDateTime>> balloons;
    // Where away time took back what was written before it.
    QList<QDateTime> cuts;

    QDateTime at(int seconds) const { return QDateTime(QDate(2026, 3, 9), QTime(10, 0, 0)).addSecs(seconds); }

    // One tick `seconds` after the previous one.
    void tick(int seconds = 1)
    {
        src->advance(seconds);
        const AppStruct sample {src->app.value(1), src->app.value(0), src->app.value(2), QIcon()};
        const Sampler::Tick t = Sampler(currentApp, periodStart, idle, trail).tick(sample, *src);
        if (t.awayEnded) {
            balloons.append(qMakePair(t.awayStart, t.awayEnd));
        }
        if (t.awayFrom.isValid()) {
            cuts.append(t.awayFrom);
        }
        written += t.ended;
    }

    // Ticks every second for `seconds`, with input at each.
    void busy(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            src->idle = 0;
            tick();
        }
    }

    // Ticks every second for `seconds` without input: the idle time grows.
    void quiet(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            ++src->idle;
            tick();
        }
    }

    void pause()
    {
        Sampler::Period period;
        if (Sampler(currentApp, periodStart, idle, trail).stop(src->now(), &period)) {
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

    // "title start-end" of each written period, in seconds from 10:00:00.
    QStringList writtenText() const
    {
        QStringList result;
        for (const Sampler::Period& p : written) {
            result << QStringLiteral("%1 %2-%3")
                          .arg(p.app.windowTitle)
                          .arg(at(0).secsTo(p.start))
                          .arg(at(0).secsTo(p.end));
        }
        return result;
    }

    // Each step is "limit MINUTES" (-1: away detection off), "pause", "wait SECONDS" (time passes
    // without a tick) or "SECONDS IDLE [TITLE]": a tick that many seconds after the previous one,
    // with that idle time and, if given, a new front title.
    void runSteps(const QStringList& steps)
    {
        for (const QString& step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words.first() == QLatin1String("pause")) {
                pause();
                continue;
            }
            if (words.first() == QLatin1String("wait")) {
                src->advance(words.at(1).toInt());
                continue;
            }
            if (words.first() == QLatin1String("limit")) {
                setAway(words.at(1).toInt() >= 0, qMax(0, words.at(1).toInt()));
                continue;
            }
            src->idle = words.at(1).toInt();
            if (words.size() > 2) {
                src->front(QStringLiteral("Editor"), editorPath, words.mid(2).join(QLatin1Char(' ')));
            }
            tick(words.first().toInt());
        }
    }

private Q_SLOTS:
    void init()
    {
        src = new FakeSamplingSources;
        currentApp = AppStruct();
        periodStart = QDateTime();
        idle = false;
        trail = Sampler::Trail();
        written.clear();
        balloons.clear();
        cuts.clear();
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
        busy(40);
        quiet(60);
        QVERIFY(idle);
        // The work ends where the inactivity began, and the away period starts there.
        QCOMPARE(written.size(), 1);
        verifyPeriod(0, editorPath, QStringLiteral("notes.txt"), 0, 40);
        QCOMPARE(currentApp.appPath, awayPath);
        QCOMPARE(currentApp.appName, QStringLiteral("Away Time"));
        QCOMPARE(currentApp.windowTitle, QStringLiteral("at 10:00:40"));
        QCOMPARE(periodStart, at(40));

        src->front(QStringLiteral("Browser"), QStringLiteral("/usr/bin/browser"), QStringLiteral("news"));
        quiet(99); // still away: a change of front window changes nothing
        QCOMPARE(written.size(), 1);
        QVERIFY(balloons.isEmpty());

        busy(1);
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
        busy(50);
        quiet(49);
        src->front(QStringLiteral("Editor"), editorPath, QStringLiteral("todo.txt"));
        quiet(1);
        verifyPeriod(0, editorPath, QStringLiteral("notes.txt"), 0, 100);
        quiet(10); // the inactivity began at 50, before the open period did
        QCOMPARE(written.size(), 2);
        verifyPeriod(1, editorPath, QStringLiteral("todo.txt"), 100, 100);
        // Away time takes back what was written after the last input, and is named after it.
        QCOMPARE(cuts, QList<QDateTime> {at(50)});
        QCOMPARE(periodStart, at(50));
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
        QCOMPARE(currentApp.windowTitle, QStringLiteral("at 10:00:00"));
        QVERIFY(cuts.isEmpty());
        QVERIFY(written.isEmpty());
    }

    void detectionOffWhileAway()
    {
        setAway(true, 1);
        tick(0);
        quiet(60);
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
        busy(60);
        quiet(60);
        QVERIFY(idle);
        QCOMPARE(written.size(), 3);
        verifyPeriod(2, editorPath, QStringLiteral("notes.txt"), 90, 150);
        QVERIFY(balloons.isEmpty());
    }

    void awayTakesWhatFollowsTheLastInput_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("writtenPeriods");
        QTest::addColumn<QStringList>("cutAt");
        QTest::addColumn<QStringList>("announced");
        QTest::addColumn<QString>("openPeriod");

        QStringList retitled {"limit 1", "0 0", "5 0"};
        for (int second = 10; second <= 65; second += 5) {
            retitled << QStringLiteral("5 %1 Build step %2").arg(second - 5).arg(second / 5 - 1);
        }
        QStringList built {"notes.txt 0-10"};
        for (int step = 1; step <= 10; ++step) {
            built << QStringLiteral("Build step %1 %2-%3").arg(step).arg(5 + step * 5).arg(10 + step * 5);
        }
        built << QStringLiteral("Build step 11 60-60");
        QTest::newRow("window retitled after the last input")
            << retitled << built << QStringList {"5"} << QStringList() << "at 10:00:05 5";
        QTest::newRow("one tick late past the limit")
            << QStringList {"limit 1", "0 0", "20 0", "20 0", "20 20", "25 45", "25 70"}
            << QStringList {"notes.txt 0-40"} << QStringList {"40"} << QStringList() << "at 10:00:40 40";
        QTest::newRow("detection turned on long after the last input")
            << QStringList {"limit -1", "0 0", "20 0", "20 0", "20 0", "20 0", "20 0 todo.txt", "limit 1", "10 1000"}
            << QStringList {"notes.txt 0-100", "todo.txt 100-100"} << QStringList {"100"} << QStringList()
            << "at 10:01:40 100";
        QTest::newRow("away at the first tick is named after it")
            << QStringList {"limit 5", "0 400"} << QStringList() << QStringList() << QStringList() << "at 10:00:00 0";

        QTest::newRow("stopped with the idle time counting on")
            << QStringList {"limit 1", "0 0", "10 0", "5 5", "100 105", "1 0"}
            << QStringList {"notes.txt 0-10", "at 10:00:10 10-116"} << QStringList {"10"} << QStringList {"10-116"}
            << "notes.txt 116";
        QTest::newRow("suspended, back at the resume")
            << QStringList {"limit 5", "0 0", "20 0", "3600 1"} << QStringList {"notes.txt 0-20", "at 10:00:20 20-3620"}
            << QStringList {"20"} << QStringList {"20-3620"} << "notes.txt 3620";
        QTest::newRow("suspended after a while without input, under the limit")
            << QStringList {"limit 5", "0 0", "30 0", "30 30", "120 150"}
            << QStringList {"notes.txt 0-60", "at 10:01:00 60-180"} << QStringList {"60"} << QStringList {"60-180"}
            << "notes.txt 180";
        QTest::newRow("suspended while away: one away period")
            << QStringList {"limit 1", "0 0", "20 20", "20 40", "20 60", "3600 3660", "1 0"}
            << QStringList {"notes.txt 0-0", "at 10:00:00 0-3661"} << QStringList {"0"} << QStringList {"0-3661"}
            << "notes.txt 3661";
        QTest::newRow("suspended, detection off: the gap is nobody's")
            << QStringList {"limit -1", "0 0", "20 0", "3600 0"} << QStringList {"notes.txt 0-20"} << QStringList()
            << QStringList() << "notes.txt 3620";
        QTest::newRow("thirty seconds is a slow tick, not a gap")
            << QStringList {"limit -1", "0 0", "30 0", "31 0"} << QStringList {"notes.txt 0-30"} << QStringList()
            << QStringList() << "notes.txt 61";
        QTest::newRow("paused before the first tick after a suspend")
            << QStringList {"limit -1", "0 0", "20 0", "wait 3600", "pause"} << QStringList {"notes.txt 0-20"}
            << QStringList() << QStringList() << "none";
        QTest::newRow("paused before the first tick after a suspend, away")
            << QStringList {"limit 1", "0 0", "20 20", "20 40", "20 60", "wait 3600", "pause"}
            << QStringList {"notes.txt 0-0", "at 10:00:00 0-3660"} << QStringList {"0"} << QStringList() << "none";
        QTest::newRow("resumed after a pause: no gap")
            << QStringList {"limit 1", "0 0", "pause", "3600 0", "5 0"} << QStringList {"notes.txt 0-0"}
            << QStringList() << QStringList() << "notes.txt 3600";
    }

    void awayTakesWhatFollowsTheLastInput()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, writtenPeriods);
        QFETCH(QStringList, cutAt);
        QFETCH(QStringList, announced);
        QFETCH(QString, openPeriod);
        runSteps(steps);
        QCOMPARE(writtenText(), writtenPeriods);
        QStringList cutText;
        for (const QDateTime& cut : std::as_const(cuts)) {
            cutText << QString::number(at(0).secsTo(cut));
        }
        QCOMPARE(cutText, cutAt);
        QStringList balloonText;
        for (const auto& balloon : std::as_const(balloons)) {
            balloonText << QStringLiteral("%1-%2").arg(at(0).secsTo(balloon.first)).arg(at(0).secsTo(balloon.second));
        }
        QCOMPARE(balloonText, announced);
        QCOMPARE(currentApp.appPath.isEmpty()
                ? QStringLiteral("none")
                : QStringLiteral("%1 %2").arg(currentApp.windowTitle).arg(at(0).secsTo(periodStart)),
            openPeriod);
    }

    void pauseWhileAway()
    {
        setAway(true, 1);
        tick(0);
        busy(10);
        quiet(60);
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
        for (int i = 0; i < 120; ++i) {
            tick(30);
        }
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
