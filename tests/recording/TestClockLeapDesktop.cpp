// test-env: desktop
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QtTest>

#include <csignal>
#include <memory>

#include "SqlRows.h"
#include "TestSupport.h"
#include "TestWindow.h"
#include "core/WallClock.h"

using TestSupport::sqlRows;

namespace {
const QString title = QStringLiteral("Korvi Leap");
const QString awayPath = QStringLiteral("korvi://idle");

// The preload library that fakes the clock of the programs it is loaded into.
QString fakeClockLibrary()
{
    QStringList dirs {QStringLiteral("/usr/lib/faketime")};
    for (const QString& dir : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        dirs << QStringLiteral("/usr/lib/") + dir + QStringLiteral("/faketime");
    for (const QString& dir : std::as_const(dirs)) {
        QString file = dir + QStringLiteral("/libfaketimeMT.so.1");
        if (QFileInfo::exists(file))
            return file;
    }
    return QString();
}

struct Row
{
    QString title;
    QString path;
    QString start;
    QString end;
};
} // namespace

// The real program while the wall clock leaps an hour ahead between two of its ticks, as a
// laptop's suspend and resume looks to it: no work is stored across the leap, and with away
// detection on the leap is away time.
class TestClockLeapDesktop : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestWindow> window;
    QString library;
    QTemporaryDir data;

    QString offsetFile() const { return data.filePath(QStringLiteral("clock-offset")); }

    static QList<Row> rows(const QString& home)
    {
        QList<Row> result;
        for (const QVariantMap& row : sqlRows(home + QStringLiteral("/KorviDesk/korvidesk.sqlite"),
                 QStringLiteral("SELECT e.title, e.start_time, e.end_time, a.path FROM entries e JOIN applications a "
                                "ON a.id = e.application_id ORDER BY e.start_time, e.id"))) {
            result.append(Row {row.value("title").toString(), row.value("path").toString(),
                row.value("start_time").toString(), row.value("end_time").toString()});
        }
        return result;
    }

    static QList<Row> ofHelper(const QList<Row>& all)
    {
        QList<Row> result;
        for (const Row& row : all) {
            if (row.title == title)
                result.append(row);
        }
        return result;
    }

    static QList<Row> away(const QList<Row>& all)
    {
        QList<Row> result;
        for (const Row& row : all) {
            if (row.path == awayPath)
                result.append(row);
        }
        return result;
    }

    // Replaced whole, so that a program never reads half a file.
    bool setOffset(const QByteArray& offset) const
    {
        QSaveFile file(offsetFile());
        return file.open(QIODevice::WriteOnly) && file.write(offset + '\n') > 0 && file.commit();
    }

    bool start(QProcess& korvi, const QString& home, bool awayDetection)
    {
        if (!TestSupport::writeOfflineSettings(home + QStringLiteral("/KorviDesk"))
            || !TestSupport::writeSettings(home + QStringLiteral("/KorviDesk"),
                {{QStringLiteral("Application/IdleEnabled"), awayDetection},
                    {QStringLiteral("Application/IdleLimit"), 1}}))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home);
        env.insert(QStringLiteral("LD_PRELOAD"), library);
        env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), offsetFile());
        // The file is read at every clock reading, so a change reaches the running program at once.
        env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        // Timers keep their pace: only the wall clock leaps, as after a suspend.
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        env.remove(QStringLiteral("FAKETIME"));
        // A sanitizer build wants its runtime first among the preloaded libraries; the clock library
        // comes first here, and nothing of the sanitizer's depends on that order.
        const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            (sanitizer.isEmpty() ? QString() : sanitizer + QLatin1Char(':'))
                + QStringLiteral("verify_asan_link_order=0"));
        korvi.setProcessEnvironment(env);
        korvi.setProcessChannelMode(QProcess::ForwardedChannels);
        korvi.start(TestSupport::korvideskBinary(), {});
        return korvi.waitForStarted(10000) && !TestSupport::findMainWindow(korvi.processId(), 20000).isEmpty();
    }

    static void end(QProcess& korvi)
    {
        QVERIFY(korvi.processId() > 0);
        QCOMPARE(::kill(pid_t(korvi.processId()), SIGTERM), 0);
        QVERIFY(korvi.waitForFinished(60000));
        QCOMPARE(korvi.exitCode(), 0);
    }

    static qint64 secondsBetween(const QString& from, const QString& to) { return WallClock::seconds(from, to); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = TestSupport::desktopToolsMissing();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        library = fakeClockLibrary();
        if (library.isEmpty())
            QSKIP("libfaketime is not installed (tools/packages.txt lists it)");
        QVERIFY(data.isValid());
        window = std::make_unique<TestWindow>();
        QVERIFY(window->start(title, QStringLiteral("KorviHelper")));
    }

    void cleanupTestCase() { window.reset(); }

    // Two programs at once on the same front window and the same clock: one with away detection
    // on, one with it off.
    void leapIsNoWork()
    {
        QVERIFY(setOffset("+0"));
        const QString withAway = data.filePath(QStringLiteral("with-away"));
        const QString withoutAway = data.filePath(QStringLiteral("without-away"));
        QProcess detecting;
        QProcess plain;
        QVERIFY(start(detecting, withAway, true));
        QVERIFY(start(plain, withoutAway, false));
        // Input now: the idle limit is far off at the leap.
        QVERIFY(TestWindow::xdotool({QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("20")}));
        // The helper's period is stored by its first checkpoint in both: both tick on it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                window->keepActive();
                return !ofHelper(rows(withAway)).isEmpty() && !ofHelper(rows(withoutAway)).isEmpty();
            },
            30000));

        QVERIFY(setOffset("+3600"));
        QVERIFY(QTest::qWaitFor([&] { return !away(rows(withAway)).isEmpty(); }, 20000));
        // Without away detection the next period is seen once its first checkpoint stores it.
        QVERIFY(QTest::qWaitFor([&] { return ofHelper(rows(withoutAway)).size() >= 2; }, 30000));
        end(detecting);
        end(plain);

        for (const QString& home : {withAway, withoutAway}) {
            const QList<Row> all = rows(home);
            for (const Row& row : all) {
                // No row holds the hour nobody worked in.
                QVERIFY2(row.path == awayPath || secondsBetween(row.start, row.end) < 600,
                    qPrintable(row.title + QLatin1Char(' ') + row.start + QLatin1Char(' ') + row.end));
            }
            const QList<Row> helper = ofHelper(all);
            QCOMPARE(helper.size(), 2);
            const qint64 leap = secondsBetween(helper.at(0).end, helper.at(1).start);
            QVERIFY2(leap >= 3600 && leap <= 3605, qPrintable(QString::number(leap)));
        }
        QVERIFY(away(rows(withoutAway)).isEmpty());
        const QList<Row> awayRows = away(rows(withAway));
        QCOMPARE(awayRows.size(), 1);
        const QList<Row> helper = ofHelper(rows(withAway));
        // From the last tick before the leap to the first after it, named after its start.
        QCOMPARE(awayRows.at(0).start, helper.at(0).end);
        QCOMPARE(awayRows.at(0).end, helper.at(1).start);
        QCOMPARE(awayRows.at(0).title, QStringLiteral("at ") + awayRows.at(0).start.mid(11));
    }
};

QTEST_MAIN(TestClockLeapDesktop)
#include "TestClockLeapDesktop.moc"
