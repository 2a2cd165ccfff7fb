// Loading, sorting and adding to a shown day of 8,000 periods on a database
// holding a year of history (730,000 periods, 300 titles, 40 applications).
//   TZ=UTC QT_QPA_PLATFORM=offscreen build/bench/BenchTreeModel
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTreeView>

#include <cstdio>
#include <ctime>
#include <functional>

#include "BenchFigures.h"
#include "EntriesDatabase.h"
#include "YearDatabase.h"
#include "core/Registry.h"
#include "core/util.h"
#include "views/TreeModel.h"

namespace {

const QDate shownDay(2024, 6, 14);

struct Figures
{
    double median;
    double max;
    double cpu; // median thread CPU time: on a busy machine closer to what an idle one takes
};

double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

Figures summary(const QList<double>& ms, const QList<double>& cpu)
{
    return Figures {BenchFigures::median(ms), BenchFigures::range(ms).second, BenchFigures::median(cpu)};
}

Figures measure(int runs, const std::function<void()>& run, bool warmUp = true)
{
    if (warmUp)
        run();
    QList<double> ms;
    QList<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const double cpuStart = cpuMs();
        timer.start();
        run();
        ms.append(timer.nsecsElapsed() / 1e6);
        cpu.append(cpuMs() - cpuStart);
    }
    return summary(ms, cpu);
}

void print(const char* label, const Figures& figures, const char* note = "")
{
    std::printf("%-48s median %7.2f ms  max %7.2f ms  cpu %7.2f ms  %s\n", label, figures.median, figures.max,
        figures.cpu, note);
}

// The rows the unlinked load reads, read alone: the statement of the load and each column it uses.
int rawRead(int hideUnder)
{
    const QString day = shownDay.toString(QStringLiteral("yyyy-MM-dd"));
    QString statement = QStringLiteral("SELECT applications.path AS app_path, applications.name AS app_name, entries.* "
                                       "FROM applications, entries WHERE applications.id = entries.application_id "
                                       "AND entries.start_time >= :day_start AND entries.start_time <= :day_end "
                                       "AND entries.ext_task_id IS NULL ");
    if (hideUnder > 0)
        statement += QStringLiteral(
            "AND entries.application_id || ',' || entries.title IN ( SELECT app_id_title FROM ( SELECT "
            "entries.application_id || ',' || entries.title AS app_id_title, SUM( strftime( '%s', entries.end_time ) "
            "- strftime( '%s', entries.start_time ) ) AS duration FROM applications, entries WHERE applications.id = "
            "entries.application_id AND entries.start_time >= :day_start0 AND entries.start_time <= :day_end0 AND "
            "entries.ext_task_id IS NULL GROUP BY entries.application_id, entries.title HAVING duration >= :hideUnder "
            ") )");
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(statement);
    query.bindValue(QStringLiteral(":day_start"), day + QStringLiteral(" 00:00:00"));
    query.bindValue(QStringLiteral(":day_end"), day + QStringLiteral(" 23:59:59"));
    if (hideUnder > 0) {
        query.bindValue(QStringLiteral(":day_start0"), day + QStringLiteral(" 00:00:00"));
        query.bindValue(QStringLiteral(":day_end0"), day + QStringLiteral(" 23:59:59"));
        query.bindValue(QStringLiteral(":hideUnder"), hideUnder);
    }
    query.exec();
    int rows = 0;
    qint64 sink = 0;
    while (query.next()) {
        for (int column : {0, 1, 2, 3, 4, 5, 6})
            sink += query.value(column).toString().size();
        ++rows;
    }
    return sink > 0 ? rows : 0;
}

// The raw reads and the load take turns, so a change in the machine's speed reaches them alike.
void benchLoad(const char* label, bool byHour, int hideUnder)
{
    TreeModel model(false);
    model.groupByHour = byHour;
    int rows = 0;
    const auto rawRun = [&] { rows = rawRead(hideUnder); };
    // With a threshold the load reads the whole day and leaves out the short titles itself.
    const auto wholeRun = [] { rawRead(0); };
    const auto loadRun = [&] { model.initTree(shownDay, hideUnder); };
    rawRun();
    wholeRun();
    loadRun();
    QList<double> rawMs;
    QList<double> rawCpu;
    QList<double> wholeMs;
    QList<double> wholeCpu;
    QList<double> loadMs;
    QList<double> loadCpu;
    QList<double> ratios;
    for (int i = 0; i < 30; ++i) {
        const Figures raw = measure(1, rawRun, false);
        if (hideUnder > 0) {
            const Figures whole = measure(1, wholeRun, false);
            wholeMs.append(whole.median);
            wholeCpu.append(whole.cpu);
        }
        const Figures load = measure(1, loadRun, false);
        rawMs.append(raw.median);
        rawCpu.append(raw.cpu);
        loadMs.append(load.median);
        loadCpu.append(load.cpu);
        ratios.append(load.median / raw.median);
    }
    const Figures raw = summary(rawMs, rawCpu);
    const Figures load = summary(loadMs, loadCpu);
    const Figures fresh = measure(20, [&] {
        TreeModel other(false);
        other.groupByHour = byHour;
        other.initTree(shownDay, hideUnder);
    });
    char note[200];
    std::snprintf(note, sizeof note,
        "%d rows read, %d top rows; raw read %.2f ms (cpu %.2f), ratio %.2f (cpu %.2f, median of pairs %.2f)", rows,
        model.rowCount(), raw.median, raw.cpu, load.median / raw.median, load.cpu / raw.cpu,
        BenchFigures::median(ratios));
    print(label, load, note);
    print("  the same into a new model, then freed", fresh);
    if (hideUnder > 0) {
        const Figures whole = summary(wholeMs, wholeCpu);
        std::snprintf(note, sizeof note, "ratio of the load to it %.2f", load.median / whole.median);
        print("  raw read of the whole day", whole, note);
    }
}

void benchAdd(const char* label, int hideUnder)
{
    TreeModel model(false);
    model.initTree(shownDay, hideUnder);
    QList<double> ms;
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) "
                                  "VALUES (:title, :app, :start, :end)"));
    qint64 firstAdded = 0;
    for (int i = 0; i < 300; ++i) {
        const int title = (i * 7) % 300;
        const QDateTime start(shownDay, QTime(23, 0, 0).addSecs(i * 2));
        const QDateTime end = start.addSecs(2);
        insert.bindValue(QStringLiteral(":title"), QStringLiteral("Window title %1").arg(title));
        insert.bindValue(QStringLiteral(":app"), 1 + title % 40);
        insert.bindValue(QStringLiteral(":start"), start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        insert.bindValue(QStringLiteral(":end"), end.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        insert.exec();
        const int id = insert.lastInsertId().toInt();
        if (firstAdded == 0)
            firstAdded = id;
        const AppStruct app {QStringLiteral("/usr/bin/app%1").arg(title % 40, 2, 10, QLatin1Char('0')),
            QStringLiteral("App %1").arg(title % 40, 2, 10, QLatin1Char('0')),
            QStringLiteral("Window title %1").arg(title), QIcon()};
        QElapsedTimer timer;
        timer.start();
        model.addTime(start, end, app, 1 + title % 40, id);
        ms.append(timer.nsecsElapsed() / 1e6);
    }
    // Leave the year as it was for the next run on the same file.
    QSqlQuery().exec(QStringLiteral("DELETE FROM entries WHERE id > %1").arg(firstAdded - 1));
    print(label, Figures {BenchFigures::median(ms), BenchFigures::range(ms).second, 0}, "(cpu not taken)");
}

void benchSort()
{
    TreeModel model(false);
    model.initTree(shownDay, 0);
    QTreeView view;
    view.setSortingEnabled(true);
    view.setModel(&model);
    view.expandAll();
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    int click = 0;
    const Figures figures = measure(20, [&] {
        // Alternate columns and directions, as header clicks do.
        ++click;
        view.sortByColumn(click % 2, click % 4 < 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    print("sort a loaded day by a header click", figures);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // --database FILE keeps the year in FILE and uses it again on the next run.
    const QStringList arguments = QApplication::arguments();
    const int named = int(arguments.indexOf(QStringLiteral("--database")));
    const QString file = named > 0 ? arguments.value(named + 1) : QString();
    const bool reuse = !file.isEmpty() && QFileInfo::exists(file);
    EntriesDatabase db(file);
    QElapsedTimer timer;
    timer.start();
    if (!db.isValid() || (!reuse && YearDatabase::fill(shownDay) == 0)) {
        std::fprintf(stderr, "cannot make the year database\n");
        return 1;
    }
    // The program's own schema has this index besides the fixture's.
    QSqlQuery().exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS app_start_idx ON entries (application_id, start_time)"));
    QSqlQuery count(QStringLiteral("SELECT COUNT(*) FROM entries"));
    count.next();
    std::printf("year database: %d periods, made in %.1f s\n", count.value(0).toInt(), timer.elapsed() / 1000.0);

    const int profiled = int(arguments.indexOf(QStringLiteral("--profile-load")));
    if (profiled > 0) {
        // A long run of one load, by hour, for a profiler: --profile-load [LOADS [HIDE_UNDER [plain]]]
        TreeModel model(false);
        model.groupByHour = arguments.value(profiled + 3) != QLatin1String("plain");
        const int loads = qMax(1, arguments.value(profiled + 1, QStringLiteral("100")).toInt());
        const int hideUnder = arguments.value(profiled + 2, QStringLiteral("0")).toInt();
        for (int i = 0; i < loads; ++i)
            model.initTree(shownDay, hideUnder);
        return 0;
    }
    benchLoad("load the day, unlinked", false, 0);
    benchLoad("load the day, unlinked, by hour", true, 0);
    benchLoad("load the day, unlinked, threshold 60 s", false, 60);
    benchLoad("load the day, unlinked, by hour, threshold 60 s", true, 60);
    {
        TreeModel linked(true);
        print("load the day, linked", measure(20, [&] { linked.initTree(shownDay, 0); }));
    }
    benchSort();
    {
        TreeModel model(false);
        model.initTree(shownDay, 0);
        int title = 0;
        print("  of which the day total of one title", measure(100, [&] {
            title = (title + 7) % 300;
            model.getTotalTimeForTitle(shownDay, QStringLiteral("Window title %1").arg(title), 1 + title % 40, false);
        }));
    }
    benchAdd("addTime on the loaded day, no threshold", 0);
    benchAdd("addTime on the loaded day, threshold 60 s", 60);
    return 0;
}
