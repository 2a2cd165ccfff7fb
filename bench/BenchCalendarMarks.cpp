// Marks the calendar days of the shown page of a year of history, and of each page as the user
// pages back through the year, and reports the time taken, and the program's resident memory
// with a busy day shown against an empty one.
// Run: QT_QPA_PLATFORM=offscreen build/bench/BenchCalendarMarks

#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextCharFormat>
#include <QTextStream>

#include <cstdio>

#include "BenchFigures.h"
#include "DaysWindow.h"
#include "YearDatabase.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "views/TreeModel.h"

namespace {

// A window on a year of history whose busy day is today, or yesterday for an empty today.
bool openYear(DaysWindow& rig, bool busyToday, int* periods)
{
    const QDate lastDay = busyToday ? QDate::currentDate() : QDate::currentDate().addDays(-1);
    *periods = YearDatabase::fill(lastDay, YearDatabase::Shape(), QStringLiteral("days-fixture"));
    return *periods > 0 && rig.open();
}

int reportResident(bool busyToday)
{
    DaysWindow rig;
    int periods = 0;
    if (!rig.isValid() || !openYear(rig, busyToday, &periods)) {
        return 1;
    }
    QCoreApplication::processEvents();
    std::printf("%lld %d\n", static_cast<long long>(BenchFigures::statusKb("VmRSS")), rig.unlinked()->rowCount());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--resident")) {
        return reportResident(arguments.at(2) == QLatin1String("busy"));
    }

    DaysWindow rig;
    int periods = 0;
    if (!rig.isValid() || !openYear(rig, true, &periods)) {
        std::fprintf(stderr, "could not build the year database\n");
        return 1;
    }
    auto* calendar = rig.child<QCalendarWidget>("calendar");
    QList<qint64> runs;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(rig.window.get(), "initCalendarDaysWithEntries");
        runs.append(timer.nsecsElapsed() / 1000);
    }
    const auto [best, worst] = BenchFigures::range(runs);
    std::printf("periods in the database: %d\n", periods);
    std::printf("marked days: %lld\n", static_cast<long long>(calendar->dateTextFormat().size()));
    std::printf("calendar marks of the shown page: median %.1f ms, best %.1f ms, worst %.1f ms (goal: under 100 ms)\n",
        BenchFigures::median(runs) / 1000.0, best / 1000.0, worst / 1000.0);

    // Each page shown is marked as it comes.
    QList<qint64> pages;
    for (int i = 1; i <= 12; ++i) {
        const QDate month = QDate::currentDate().addMonths(-i);
        QElapsedTimer timer;
        timer.start();
        calendar->setCurrentPage(month.year(), month.month());
        pages.append(timer.nsecsElapsed() / 1000);
    }
    const auto [fastest, slowest] = BenchFigures::range(pages);
    std::printf("paging back a month, marks included: median %.1f ms, best %.1f ms, worst %.1f ms (12 pages)\n",
        BenchFigures::median(pages) / 1000.0, fastest / 1000.0, slowest / 1000.0);
    calendar->showToday();

    // The same exclusions cost one more bound query.
    Registry::instance()->values[RegistryKey::IgnoredApps] = QStringList {"/usr/bin/app01", "/usr/bin/app02"};
    QElapsedTimer excluded;
    excluded.start();
    QMetaObject::invokeMethod(rig.window.get(), "initCalendarDaysWithEntries");
    std::printf("with two excluded applications: %.1f ms\n", excluded.nsecsElapsed() / 1e6);
    rig.close();

    // Each measure in a fresh process, so that freed memory does not blur the figures.
    for (const char* day : {"busy", "empty"}) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--resident"), QLatin1String(day)});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the %s run failed\n", day);
            return 1;
        }
        const QStringList figures
            = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        std::printf("resident memory with %s today shown: %s KiB (%s top-level rows)\n",
            day == QLatin1String("busy") ? "a day of 8,000 periods" : "an empty day", qPrintable(figures.value(0)),
            qPrintable(figures.value(1)));
    }
    return 0;
}
