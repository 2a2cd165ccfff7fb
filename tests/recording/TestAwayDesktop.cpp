// test-env: desktop
// test-timeout: 400
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>

#include "SqlRows.h"
#include "TestSupport.h"
#include "TestWindow.h"
#include "core/WallClock.h"
#include "core/util.h"

using TestSupport::sqlRows;

namespace {
const QString title = QStringLiteral("Build step");
const QString awayPath = QStringLiteral("korvi://idle");
const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

struct Row
{
    QString title;
    QString path;
    QDateTime start;
    QDateTime end;
};
} // namespace

// The real program with a one-minute idle limit in front of a window that renames itself every
// five seconds, 95 s without input: no work after the last input, one away period from it. A
// second program is stopped (SIGSTOP) for longer than the limit meanwhile, the X idle time
// counting on: the same.
class TestAwayDesktop : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestWindow> window;
    QTemporaryDir data;

    static QList<Row> rows(const QString& home)
    {
        QList<Row> result;
        for (const QVariantMap& row : sqlRows(home + QStringLiteral("/KorviDesk/korvidesk.sqlite"),
                 QStringLiteral("SELECT e.title, e.start_time, e.end_time, a.path FROM entries e JOIN applications a "
                                "ON a.id = e.application_id ORDER BY e.start_time, e.id"))) {
            result.append(Row {row.value("title").toString(), row.value("path").toString(),
                QDateTime::fromString(row.value("start_time").toString(), timeFormat),
                QDateTime::fromString(row.value("end_time").toString(), timeFormat)});
        }
        return result;
    }

    static bool hasWorkAfter(const QString& home, const QDateTime& moment)
    {
        for (const Row& row : rows(home)) {
            if (row.title.startsWith(title) && row.start > moment)
                return true;
        }
        return false;
    }

    static bool awayEndsBy(const QString& home, const QDateTime& moment)
    {
        for (const Row& row : rows(home)) {
            if (row.path == awayPath && row.end >= moment)
                return true;
        }
        return false;
    }

    static bool start(QProcess& korvi, const QString& home)
    {
        if (!TestSupport::writeOfflineSettings(home + QStringLiteral("/KorviDesk"))
            || !TestSupport::writeSettings(home + QStringLiteral("/KorviDesk"),
                {{QStringLiteral("Application/IdleEnabled"), true}, {QStringLiteral("Application/IdleLimit"), 1}}))
            return false;
        return TestSupport::startProgram(korvi, home)
            && !TestSupport::findMainWindow(korvi.processId(), 20000).isEmpty();
    }

    // Waits until the X idle time reaches `seconds`; false, at once, when input from elsewhere
    // (a key left held by another program repeats) starts it again.
    static bool idleReaches(int seconds)
    {
        int last = util::get_idle_time();
        bool reset = false;
        const bool reached = QTest::qWaitFor(
            [&] {
                const int now = util::get_idle_time();
                reset = reset || now < last;
                last = now;
                return reset || now >= seconds;
            },
            (seconds + 60) * 1000);
        if (reset)
            qWarning() << "input came from elsewhere: the idle time started again at" << last << "s";
        return reached && !reset;
    }

    static bool input()
    {
        return TestWindow::xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("1"), QStringLiteral("1")});
    }

    // The rows from the last input to the input that ended the away time.
    static void verifyAway(const QString& home, const QDateTime& lastInput, const QDateTime& back)
    {
        const QList<Row> all = rows(home);
        QList<Row> awayRows;
        for (const Row& row : all) {
            if (row.path == awayPath) {
                awayRows.append(row);
            } else {
                // No work between the last input and the return.
                QVERIFY2(row.end <= lastInput.addSecs(2) || row.start >= back.addSecs(-2),
                    qPrintable(row.title + QLatin1Char(' ') + row.start.toString(timeFormat) + QLatin1Char('-')
                        + row.end.toString(timeFormat)));
            }
        }
        QCOMPARE(awayRows.size(), 1);
        const Row& away = awayRows.first();
        QVERIFY2(qAbs(away.start.secsTo(lastInput)) <= 2, qPrintable(away.start.toString(timeFormat)));
        QVERIFY2(qAbs(away.end.secsTo(back)) <= 3, qPrintable(away.end.toString(timeFormat)));
        QCOMPARE(away.title, QStringLiteral("at ") + away.start.toString(QStringLiteral("hh:mm:ss")));
        // Work before the last input is kept up to it.
        bool before = false;
        for (const Row& row : all)
            before = before || (row.path != awayPath && row.end == away.start);
        QVERIFY(before);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = TestSupport::desktopToolsMissing();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(data.isValid());
        window = std::make_unique<TestWindow>();
        window->extraArguments = {QStringLiteral("--retitle"), QStringLiteral("5")};
        QVERIFY(window->start(title, QStringLiteral("KorviHelper")));
    }

    void cleanupTestCase() { window.reset(); }

    void noWorkAfterTheLastInput()
    {
        const QString watching = data.filePath(QStringLiteral("watching"));
        const QString stopped = data.filePath(QStringLiteral("stopped"));
        // The idle time of the tests before must not send the programs away at their start.
        QVERIFY(input());
        QProcess first;
        QProcess second;
        QVERIFY(start(first, watching));
        QVERIFY(start(second, stopped));
        // Both record the renamed window before the last input, so that work stands there.
        const QDateTime begin = QDateTime::currentDateTime().addDays(-1);
        QVERIFY(QTest::qWaitFor(
            [&] { return window->keepActive() && hasWorkAfter(watching, begin) && hasWorkAfter(stopped, begin); },
            30000));

        QVERIFY(input());
        const QDateTime lastInput = QDateTime::currentDateTime();
        // The stopped program has stored work after the last input that its resume must take back.
        QVERIFY(QTest::qWaitFor([&] { return hasWorkAfter(stopped, lastInput); }, 20000));
        QCOMPARE(::kill(pid_t(second.processId()), SIGSTOP), 0);
        QVERIFY(idleReaches(70));
        QCOMPARE(::kill(pid_t(second.processId()), SIGCONT), 0);
        QVERIFY(idleReaches(95));

        QVERIFY(input());
        const QDateTime back = QDateTime::currentDateTime();
        // Stored times are whole seconds: the away row may end in the second the input came.
        const QDateTime backSecond = back.addMSecs(-back.time().msec());
        QVERIFY(QTest::qWaitFor(
            [&] { return awayEndsBy(watching, backSecond) && awayEndsBy(stopped, backSecond); }, 20000));
        for (QProcess* korvi : {&first, &second}) {
            QCOMPARE(::kill(pid_t(korvi->processId()), SIGTERM), 0);
            QVERIFY(korvi->waitForFinished(60000));
            QCOMPARE(korvi->exitCode(), 0);
        }
        verifyAway(watching, lastInput, back);
        verifyAway(stopped, lastInput, back);
    }
};

QTEST_MAIN(TestAwayDesktop)
#include "TestAwayDesktop.moc"
