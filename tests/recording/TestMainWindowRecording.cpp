#include <QPushButton>
#include <QtTest>

#include <memory>

#include "RecordingRig.h"
#include "SqlRows.h"
#include "core/Paths.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"

using TestSupport::sqlRows;

// Switching recording on and off, and what becomes of the open period when the
// user pauses or the program ends.
class TestMainWindowRecording : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingRig> rig;

    QPushButton* recordButton() { return rig->window->findChild<QPushButton*>(QStringLiteral("btnRecord")); }
    void tick(int seconds = 1) { QVERIFY(rig->tick(seconds)); }
    void invoke(const char* slot) { QVERIFY(QMetaObject::invokeMethod(rig->window.get(), slot)); }
    QStringList periods()
    {
        QStringList result;
        for (const QVariantMap& row : sqlRows(Paths::databaseFile(),
                 QStringLiteral("SELECT title, start_time, end_time FROM entries "
                                "ORDER BY id"))) {
            result << row.value("title").toString() + QLatin1Char(' ') + row.value("start_time").toString().mid(11)
                    + QLatin1Char('-') + row.value("end_time").toString().mid(11);
        }
        return result;
    }

private Q_SLOTS:
    void init()
    {
        rig = std::make_unique<RecordingRig>();
        QVERIFY(rig->isValid());
        Registry::instance()->values[QStringLiteral("IdleEnabled")] = false;
        rig->openWindow();
    }

    void cleanup() { rig.reset(); }

    void startsRecording()
    {
        // No settings say otherwise, so the program starts recording.
        QVERIFY(recordButton()->isChecked());
        QCOMPARE(recordButton()->text(), QStringLiteral("Recording"));
    }

    void pauseWritesOpenPeriod()
    {
        tick(0);
        for (int i = 0; i < 30; ++i) {
            tick();
        }
        // Unchanged ticks bring the open period's row up to date every ten seconds, no more often.
        QCOMPARE(periods(), QStringList {"notes.txt 10:00:00-10:00:30"});
        invoke("onStart"); // already recording: no change
        QCOMPARE(periods(), QStringList {"notes.txt 10:00:00-10:00:30"});

        rig->sources.advance(30);
        invoke("onStop");
        QVERIFY(!recordButton()->isChecked());
        QCOMPARE(recordButton()->text(), QStringLiteral("Paused"));
        QCOMPARE(periods(), QStringList {"notes.txt 10:00:00-10:01:00"});
        invoke("onStop"); // already paused: no change
        QCOMPARE(periods().size(), 1);

        // A new start opens a new period at its first tick.
        rig->sources.advance(600);
        recordButton()->setChecked(true);
        QCOMPARE(recordButton()->text(), QStringLiteral("Recording"));
        tick();
        rig->sources.advance(20);
        recordButton()->setChecked(false);
        QCOMPARE(periods(), QStringList({"notes.txt 10:00:00-10:01:00", "notes.txt 10:11:01-10:11:21"}));
    }

    void recordButtonKeepsBothStates()
    {
        // The form's icon has one image per state; switching must not flatten it.
        for (bool on : {false, true, false}) {
            recordButton()->setChecked(on);
            const QIcon icon = recordButton()->icon();
            QVERIFY(icon.pixmap(16, QIcon::Normal, QIcon::Off).toImage()
                != icon.pixmap(16, QIcon::Normal, QIcon::On).toImage());
        }
    }

    void exitWritesOpenPeriod()
    {
        tick(0);
        for (int i = 0; i < 45; ++i) {
            tick();
        }
        invoke("on_actionExit_triggered");
        QCOMPARE(periods(), QStringList {"notes.txt 10:00:00-10:00:45"});
        rig->sources.advance(10);
        rig->closeWindow(); // the period was written once, not again
        QCOMPARE(periods().size(), 1);
    }

    void endOfProgramWritesOpenPeriod()
    {
        tick(0);
        rig->sources.front(QStringLiteral("Browser"), QStringLiteral("/usr/bin/browser"), QStringLiteral("news"));
        tick(5);
        // Ticks held back as on a busy desktop, not so long as to look like a suspend.
        for (int i = 0; i < 240; ++i) {
            tick(30);
        }
        rig->window->close(); // no tray here, so the close ends the program
        rig->closeWindow();
        QCOMPARE(periods(), QStringList({"notes.txt 10:00:00-10:00:05", "news 10:00:05-12:00:05"}));
    }

    void openPeriodIsStoredWhileOpen_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("under ten seconds") << 9 << QStringList();
        QTest::newRow("ten seconds") << 10 << QStringList {"notes.txt 10:00:00-10:00:10"};
        QTest::newRow("between checkpoints") << 35 << QStringList {"notes.txt 10:00:00-10:00:30"};
        QTest::newRow("two hours") << 7205 << QStringList {"notes.txt 10:00:00-12:00:00"};
    }

    // What a kill leaves of the open period: its row up to the last checkpoint, one row only.
    void openPeriodIsStoredWhileOpen()
    {
        QFETCH(int, open);
        QFETCH(QStringList, stored);
        tick(0);
        for (int i = 0; i < open; ++i) {
            tick();
        }
        QCOMPARE(periods(), stored);
        // Its end, exact, when it ends: still one row.
        QVERIFY(rig->switchTo(QStringLiteral("other.txt"), 2));
        QCOMPARE(periods().first(),
            QStringLiteral("notes.txt 10:00:00-")
                + QTime(10, 0).addSecs(open + 2).toString(QStringLiteral("hh:mm:ss")));
        QCOMPARE(periods().size(), 1);
    }

    void awayCutsBackWhatCheckpointsStored()
    {
        Registry::instance()->values[QStringLiteral("IdleEnabled")] = true;
        Registry::instance()->values[QStringLiteral("IdleLimit")] = 1;
        rig->openWindow();
        tick(0);
        // The last input at 10:00:05; the away limit is reached a minute later.
        for (int second = 1; second <= 100; ++second) {
            rig->sources.idle = second < 5 ? 0 : second - 5;
            tick();
            if (second == 64) {
                QCOMPARE(periods(), QStringList {"notes.txt 10:00:00-10:01:00"});
            }
        }
        rig->sources.idle = 0;
        tick();
        QCOMPARE(periods(), QStringList({"notes.txt 10:00:00-10:00:05", "at 10:00:05 10:00:05-10:01:41"}));
    }

    void periodOfNoTimeIsNotStored_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("pause") << "onStop";
        QTest::newRow("exit") << "on_actionExit_triggered";
        QTest::newRow("away reached as the title changed") << "away";
    }

    void periodOfNoTimeIsNotStored()
    {
        QFETCH(QString, end);
        Registry::instance()->values[QStringLiteral("IdleEnabled")] = true;
        Registry::instance()->values[QStringLiteral("IdleLimit")] = 1;
        rig->openWindow();
        tick(0);
        rig->sources.advance(29);
        QVERIFY(rig->switchTo(QStringLiteral("b.txt"), 1));
        if (end == QLatin1String("away")) {
            // The title changed without input: the away limit cuts that period back to its start,
            // though checkpoints stored it already, and the away period is named after that start.
            for (int second = 31; second <= 60; ++second) {
                rig->sources.idle = second;
                tick();
            }
            QCOMPARE(periods(), QStringList({"notes.txt 10:00:00-10:00:30", "at 10:00:30 10:00:30-10:01:00"}));
            rig->sources.idle = 0;
            tick();
            QCOMPARE(periods(), QStringList({"notes.txt 10:00:00-10:00:30", "at 10:00:30 10:00:30-10:01:01"}));
        } else {
            invoke(end.toLatin1().constData());
            QCOMPARE(periods(), QStringList({"notes.txt 10:00:00-10:00:30"}));
        }
    }

    void awayTakesBackEveryPeriodSinceTheLastInput_data()
    {
        QTest::addColumn<int>("retitleEvery");
        QTest::addColumn<int>("lastInput");
        QTest::newRow("retitled every 5 s") << 5 << 7;
        QTest::newRow("retitled every second") << 1 << 3;
        QTest::newRow("periods stored while open") << 20 << 30;
        QTest::newRow("one long period cut back") << 60 << 30;
        QTest::newRow("input at a retitle") << 5 << 10;
    }

    // A window that renames itself while nobody touches the machine, as a build in a terminal
    // does: once the away limit is reached, nothing after the last input is work.
    void awayTakesBackEveryPeriodSinceTheLastInput()
    {
        QFETCH(int, retitleEvery);
        QFETCH(int, lastInput);
        Registry::instance()->values[QStringLiteral("IdleEnabled")] = true;
        Registry::instance()->values[QStringLiteral("IdleLimit")] = 1;
        rig->openWindow();
        const auto title
            = [retitleEvery](int second) { return QStringLiteral("Build step %1").arg(second / retitleEvery); };
        rig->sources.front(QStringLiteral("Terminal"), QStringLiteral("/usr/bin/terminal"), title(0));
        tick(0);
        for (int second = 1; second <= 95; ++second) {
            rig->sources.idle = qMax(0, second - lastInput);
            QVERIFY(rig->switchTo(title(second)));
        }
        rig->sources.idle = 0;
        QVERIFY(rig->switchTo(title(96)));

        QStringList expected;
        const auto clock = [](int second) { return QTime(10, 0).addSecs(second).toString(QStringLiteral("hh:mm:ss")); };
        for (int start = 0; start < lastInput; start += retitleEvery) {
            expected << title(start) + QLatin1Char(' ') + clock(start) + QLatin1Char('-')
                    + clock(qMin(start + retitleEvery, lastInput));
        }
        expected << QStringLiteral("at %1 %1-%2").arg(clock(lastInput), clock(96));
        QCOMPARE(periods(), expected);
    }

    void gapIsNoWork_data()
    {
        QTest::addColumn<bool>("detection");
        QTest::addColumn<int>("lastInput");
        QTest::addColumn<int>("idleAtResume");
        QTest::addColumn<QStringList>("stored");
        // The last tick before the gap at 10:00:25, the first after it at 11:00:25.
        QTest::newRow("suspended, back at the resume")
            << true << 25 << 1
            << QStringList {
                   "notes.txt 10:00:00-10:00:25", "at 10:00:25 10:00:25-11:00:25", "notes.txt 11:00:25-11:00:31"};
        QTest::newRow("stopped, the idle time counting on")
            << true << 15 << 3610
            << QStringList {
                   "notes.txt 10:00:00-10:00:15", "at 10:00:15 10:00:15-11:00:26", "notes.txt 11:00:26-11:00:31"};
        QTest::newRow("suspended, away detection off")
            << false << 25 << 1 << QStringList {"notes.txt 10:00:00-10:00:25", "notes.txt 11:00:25-11:00:31"};
        QTest::newRow("stopped, away detection off")
            << false << 15 << 3610 << QStringList {"notes.txt 10:00:00-10:00:25", "notes.txt 11:00:25-11:00:31"};
    }

    // An hour between two ticks, as a suspend or a stopped process gives, with the open period
    // already stored by its checkpoints: no work across it; away time where detection is on.
    void gapIsNoWork()
    {
        QFETCH(bool, detection);
        QFETCH(int, lastInput);
        QFETCH(int, idleAtResume);
        QFETCH(QStringList, stored);
        Registry::instance()->values[QStringLiteral("IdleEnabled")] = detection;
        Registry::instance()->values[QStringLiteral("IdleLimit")] = 1;
        rig->openWindow();
        tick(0);
        for (int second = 1; second <= 25; ++second) {
            rig->sources.idle = qMax(0, second - lastInput);
            tick();
        }
        rig->sources.idle = idleAtResume;
        tick(3600);
        rig->sources.idle = 0;
        tick();
        for (int i = 0; i < 5; ++i) {
            tick();
        }
        invoke("on_actionExit_triggered");
        QCOMPARE(periods(), stored);
    }

    void sampleFallbacks()
    {
        rig->sources.front(QString(), QStringLiteral("/opt/tool/bin/tool"), QString());
        tick(0);
        rig->sources.front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), QStringLiteral("notes.txt"));
        tick(3);
        const QList<QVariantMap> rows = sqlRows(Paths::databaseFile(),
            QStringLiteral("SELECT e.title, a.name FROM entries e JOIN applications a ON a.id = "
                           "e.application_id"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("name").toString(), QStringLiteral("tool"));
        QCOMPARE(rows.first().value("title").toString(), QStringLiteral("(no title)"));
    }
};

QTEST_MAIN(TestMainWindowRecording)
#include "TestMainWindowRecording.moc"
