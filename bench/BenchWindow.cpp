// The real main window, not its models alone: start, day switch, header sort and one recorded
// period, each timed until the event loop is idle after painting and the X server has the
// pixels, beside the raw read of the same rows and the models without a window, in turns.
//   bash tools/desktop.sh build/bench/BenchWindow [--runs N]
//   bash tools/desktop.sh build/bench/BenchWindow --first-start [--years N] [--runs N] [--cold]
// --cold drops the database file from the system's page cache before each start, as a reboot does.
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BenchFigures.h"
#include "DaysWindow.h"
#include "FakeSamplingSources.h"
#include "YearDatabase.h"
#include "core/Paths.h"
#include "views/TreeModel.h"

namespace {

const QString fixture = QStringLiteral("days-fixture");

double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double rssMb()
{
    return BenchFigures::statusKb("VmRSS") / 1024.0;
}

// Wall and main-thread CPU milliseconds of several runs of one step.
struct Series
{
    QList<double> ms;
    QList<double> cpu;

    void add(double wall, double thread)
    {
        ms.append(wall);
        cpu.append(thread);
    }
    void print(const char* label) const
    {
        if (ms.isEmpty())
            return;
        const auto [low, high] = BenchFigures::range(ms);
        std::printf("%-52s median %8.2f ms  range %8.2f - %8.2f  cpu %8.2f ms\n", label, BenchFigures::median(ms), low,
            high, BenchFigures::median(cpu));
    }
    // The runs that took more than twice the median: a rare slow one shows beside the usual.
    void printSlow() const
    {
        const double median = BenchFigures::median(ms);
        int slow = 0;
        qsizetype slowest = 0;
        for (qsizetype i = 0; i < ms.size(); ++i) {
            slow += ms.at(i) > 2 * median ? 1 : 0;
            slowest = ms.at(i) > ms.at(slowest) ? i : slowest;
        }
        if (!ms.isEmpty())
            std::printf("  over twice the median: %d of %lld; the slowest %.2f ms, cpu %.2f ms\n", slow,
                static_cast<long long>(ms.size()), ms.at(slowest), cpu.at(slowest));
    }
};

// Counts paint events anywhere in the program.
class PaintCount : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

PaintCount* paintCount = nullptr;

// Runs the event loop until two passes in a row paint nothing, then waits for the X server.
void settle()
{
    QElapsedTimer bound;
    bound.start();
    int quiet = 0;
    while (quiet < 2 && bound.elapsed() < 10000) {
        const int before = paintCount->paints;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        quiet = paintCount->paints == before ? quiet + 1 : 0;
    }
    QGuiApplication::sync();
}

void timed(Series& series, const std::function<void()>& step, bool settled = true)
{
    QElapsedTimer timer;
    const double cpuStart = cpuMs();
    timer.start();
    step();
    if (settled)
        settle();
    series.add(timer.nsecsElapsed() / 1e6, cpuMs() - cpuStart);
}

QString dayText(QDate day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// The rows both views read of a day, read alone, each column they use.
int rawRead(QDate day)
{
    QSqlQuery query(QSqlDatabase::database(fixture));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT applications.path AS app_path, applications.name AS app_name, entries.* "
                                 "FROM applications, entries WHERE applications.id = entries.application_id "
                                 "AND entries.start_time >= :day_start AND entries.start_time <= :day_end"));
    query.bindValue(QStringLiteral(":day_start"), dayText(day) + QStringLiteral(" 00:00:00"));
    query.bindValue(QStringLiteral(":day_end"), dayText(day) + QStringLiteral(" 23:59:59"));
    query.exec();
    int rows = 0;
    qint64 sink = 0;
    while (query.next()) {
        for (int column = 0; column < 14; ++column)
            sink += query.value(column).toString().size();
        ++rows;
    }
    return sink > 0 ? rows : 0;
}

// The same rows read with the database library itself, as its own shell reads them: the floor.
int libraryRead(const QString& file, QDate day)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    sqlite3_stmt* statement = nullptr;
    const QByteArray from = (dayText(day) + QStringLiteral(" 00:00:00")).toUtf8();
    const QByteArray to = (dayText(day) + QStringLiteral(" 23:59:59")).toUtf8();
    sqlite3_prepare_v2(db,
        "SELECT applications.path, applications.name, entries.* FROM applications, entries "
        "WHERE applications.id = entries.application_id AND entries.start_time >= ?1 AND entries.start_time <= ?2",
        -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, from.constData(), int(from.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, to.constData(), int(to.size()), SQLITE_STATIC);
    int rows = 0;
    qint64 sink = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < 14; ++column)
            sink += sqlite3_column_bytes(statement, column);
        ++rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return sink > 0 ? rows : 0;
}

// Moves every period of one day to another; the bench parks busy days away from today this way.
void moveDay(QDate from, QDate to)
{
    QSqlQuery query(QSqlDatabase::database(fixture));
    query.prepare(QStringLiteral("UPDATE entries SET start_time = :to || substr(start_time, 11), "
                                 "end_time = :to || substr(end_time, 11) "
                                 "WHERE start_time >= :from_start AND start_time <= :from_end"));
    query.bindValue(QStringLiteral(":to"), dayText(to));
    query.bindValue(QStringLiteral(":from_start"), dayText(from) + QStringLiteral(" 00:00:00"));
    query.bindValue(QStringLiteral(":from_end"), dayText(from) + QStringLiteral(" 23:59:59"));
    query.exec();
}

// Copies the periods of one day to another `times` times.
void copyDay(QDate from, QDate to, int times)
{
    for (int i = 0; i < times; ++i) {
        QSqlQuery query(QSqlDatabase::database(fixture));
        query.prepare(QStringLiteral(
            "INSERT INTO entries (title, application_id, start_time, end_time, ext_task_id, ext_tasklist_id, "
            "ext_project_id, ext_task_name, ext_tasklist_name, ext_project_name) SELECT title, application_id, "
            ":to || substr(start_time, 11), :to || substr(end_time, 11), ext_task_id, ext_tasklist_id, "
            "ext_project_id, ext_task_name, ext_tasklist_name, ext_project_name FROM entries "
            "WHERE start_time >= :from_start AND start_time <= :from_end"));
        query.bindValue(QStringLiteral(":to"), dayText(to));
        query.bindValue(QStringLiteral(":from_start"), dayText(from) + QStringLiteral(" 00:00:00"));
        query.bindValue(QStringLiteral(":from_end"), dayText(from) + QStringLiteral(" 23:59:59"));
        query.exec();
    }
}

int periodsOf(QDate day)
{
    QSqlQuery query(QSqlDatabase::database(fixture));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM entries WHERE start_time >= :s AND start_time <= :e"));
    query.bindValue(QStringLiteral(":s"), dayText(day) + QStringLiteral(" 00:00:00"));
    query.bindValue(QStringLiteral(":e"), dayText(day) + QStringLiteral(" 23:59:59"));
    query.exec();
    return query.next() ? query.value(0).toInt() : 0;
}

void loadUptime()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readAll().constData());
}

// Shows the window and waits until both views carry their day and are painted.
void openShown(DaysWindow& days)
{
    days.construct();
    days.window->show();
    QElapsedTimer bound;
    bound.start();
    while (!(days.unlinked() && days.linked()) && bound.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    settle();
}

QTreeView* unlinkedView(DaysWindow& days)
{
    return days.child<QTreeView>("appList");
}

void selectDay(DaysWindow& days, QDate day)
{
    days.child<QCalendarWidget>("calendar")->setSelectedDate(day);
}

void benchWindow(int runs)
{
    DaysWindow days;
    const QDate today = QDate::currentDate();
    YearDatabase::Shape shape;
    shape.days = 120;
    if (!days.isValid() || YearDatabase::fill(today, shape, fixture) == 0) {
        std::fprintf(stderr, "cannot make the database\n");
        return;
    }
    // Today holds 8,000 periods; park them and make the other busy days from them.
    const QDate parked8(2001, 1, 1);
    const QDate parked30(2001, 1, 2);
    const QDate busyA = today.addDays(-150);
    const QDate busyB = today.addDays(-151);
    const QDate busy30 = today.addDays(-152);
    copyDay(today, busyA, 1);
    copyDay(today, busyB, 1);
    copyDay(today, busy30, 4);
    copyDay(today, parked30, 4);
    moveDay(today, parked8);
    std::printf("periods: busy days %d / %d, large day %d, parked %d / %d, today %d\n", periodsOf(busyA),
        periodsOf(busyB), periodsOf(busy30), periodsOf(parked8), periodsOf(parked30), periodsOf(today));
    loadUptime();

    // Start on an empty today, on 8,000 and on 30,000 periods, in turns.
    Series startEmpty;
    Series start8;
    Series start30;
    for (int i = 0; i < runs; ++i) {
        timed(
            startEmpty, [&] { openShown(days); }, false);
        days.close();
        moveDay(parked8, today);
        timed(
            start8, [&] { openShown(days); }, false);
        days.close();
        moveDay(today, parked8);
        moveDay(parked30, today);
        timed(
            start30, [&] { openShown(days); }, false);
        days.close();
        moveDay(today, parked30);
    }
    startEmpty.print("start, today empty, until painted");
    start8.print("start, today 8,000 periods, until painted");
    start30.print("start, today 30,000 periods, until painted");

    openShown(days);
    if (!QTest::qWaitForWindowExposed(days.window.get()))
        std::fprintf(stderr, "the window was not shown\n");
    TreeModel* unlinked = days.unlinked();
    TreeModel* linked = days.linked();
    Series lib8;
    Series raw8;
    Series models8;
    Series switch8;
    Series lib30;
    Series raw30;
    Series models30;
    Series switch30;
    const QString file = Paths::databaseFile();
    TreeModel aloneUnlinked(false);
    TreeModel aloneLinked(true);
    aloneUnlinked.groupByHour = unlinked->groupByHour;
    selectDay(days, busyA);
    settle();
    const double before = rssMb();
    for (int i = 0; i < runs * 3; ++i) {
        const QDate to = i % 2 ? busyA : busyB;
        timed(
            lib8, [&] { libraryRead(file, to); }, false);
        timed(
            raw8, [&] { rawRead(to); }, false);
        timed(
            models8,
            [&] {
                aloneUnlinked.initTree(to, unlinked->hideUnder);
                aloneLinked.initTree(to, linked->hideUnder);
            },
            false);
        timed(switch8, [&] { selectDay(days, to); });
    }
    double after30 = 0;
    for (int i = 0; i < runs * 2; ++i) {
        selectDay(days, busyA);
        settle();
        timed(
            lib30, [&] { libraryRead(file, busy30); }, false);
        timed(
            raw30, [&] { rawRead(busy30); }, false);
        timed(
            models30,
            [&] {
                aloneUnlinked.initTree(busy30, unlinked->hideUnder);
                aloneLinked.initTree(busy30, linked->hideUnder);
            },
            false);
        timed(switch30, [&] { selectDay(days, busy30); });
        after30 = qMax(after30, rssMb());
    }
    aloneUnlinked.initTree(parked8, 0);
    aloneLinked.initTree(parked8, 0);
    selectDay(days, busyA);
    settle();
    const double back = rssMb();
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("PRAGMA shrink_memory"));
    const double shrunk = rssMb();
    // Whether the rest is the allocator keeping freed blocks for later.
    malloc_trim(0);
    const double trimmed = rssMb();
    lib8.print("raw read of an 8,000-period day, database library");
    raw8.print("  the same through the Qt driver");
    models8.print("  both models alone, no window");
    switch8.print("  day switch in the window, until painted");
    std::printf("  ratio window / library read %.2f, / driver read %.2f\n",
        BenchFigures::median(switch8.ms) / BenchFigures::median(lib8.ms),
        BenchFigures::median(switch8.ms) / BenchFigures::median(raw8.ms));
    lib30.print("raw read of a 30,000-period day, database library");
    raw30.print("  the same through the Qt driver");
    models30.print("  both models alone, no window");
    switch30.print("  day switch in the window, until painted");
    std::printf("  ratio window / library read %.2f, / driver read %.2f\n",
        BenchFigures::median(switch30.ms) / BenchFigures::median(lib30.ms),
        BenchFigures::median(switch30.ms) / BenchFigures::median(raw30.ms));
    std::printf("memory: %.1f MB on an 8,000 day, %.1f MB after 30,000, %.1f MB back on 8,000 (+%.1f), "
                "%.1f MB once the database library gave back its page cache (+%.1f), %.1f MB once the allocator "
                "gave back its free blocks (+%.1f)\n",
        before, after30, back, back - before, shrunk, shrunk - before, trimmed, trimmed - before);

    // Header clicks on the time and the label column, as a user sorts.
    QTreeView* view = unlinkedView(days);
    QHeaderView* header = view->header();
    Series sortModel;
    Series sortWindow;
    for (int i = 0; i < runs * 3; ++i) {
        const int column = i % 2;
        timed(
            sortModel, [&] { aloneUnlinked.sort(column, i % 4 < 2 ? Qt::AscendingOrder : Qt::DescendingOrder); },
            false);
        const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
        timed(sortWindow, [&] { QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at); });
    }
    aloneUnlinked.initTree(busyA, 0);
    sortModel.print("header click, the model alone (8,000-period day)");
    sortWindow.print("  header click in the window, until painted");
    days.close();

    // One recorded period, on a full and on an empty today, in the same row or in a new one.
    // A tick writes the period of the window that was in front before it.
    FakeSamplingSources sources;
    Series tickFull;
    Series tickFullNew;
    Series tickEmpty;
    Series tickEmptyNew;
    int serial = 0;
    const auto ticks = [&](Series& same, Series& fresh) {
        openShown(days);
        sources.clock = QDateTime(today, QTime(23, 0, 0));
        sources.front(QStringLiteral("App 01"), QStringLiteral("/usr/bin/app01"), QStringLiteral("Window title 1"));
        QMetaObject::invokeMethod(days.window.get(), "updateApps");
        settle();
        bool previousNew = false;
        for (int i = 0; i < runs * 4; ++i) {
            const bool newRow = i % 2;
            sources.advance(2);
            sources.front(QStringLiteral("App 01"), QStringLiteral("/usr/bin/app01"),
                newRow ? QStringLiteral("New title %1").arg(++serial) : QStringLiteral("Window title %1").arg(i % 3));
            timed(previousNew ? fresh : same, [&] { QMetaObject::invokeMethod(days.window.get(), "updateApps"); });
            previousNew = newRow;
        }
        days.close();
        QSqlQuery(QSqlDatabase::database(fixture))
            .exec(QStringLiteral("DELETE FROM entries WHERE start_time >= '%1 23:00:00'").arg(dayText(today)));
    };
    moveDay(parked8, today);
    ticks(tickFull, tickFullNew);
    moveDay(today, parked8);
    ticks(tickEmpty, tickEmptyNew);
    tickFull.print("one recorded period, 8,000-period today, same row");
    tickFullNew.print("  the same, a new row");
    tickEmpty.print("one recorded period, empty today, same row");
    tickEmptyNew.print("  the same, a new row");
    loadUptime();
}

// Ticks only, for a profiler: --profile-ticks N
void profileTicks(int count, bool newRows)
{
    DaysWindow days;
    const QDate today = QDate::currentDate();
    YearDatabase::Shape shape;
    shape.days = 30;
    if (!days.isValid() || YearDatabase::fill(today, shape, fixture) == 0)
        return;
    FakeSamplingSources sources;
    openShown(days);
    sources.clock = QDateTime(today, QTime(23, 0, 0));
    for (int i = 0; i < count; ++i) {
        sources.advance(2);
        sources.front(QStringLiteral("App 01"), QStringLiteral("/usr/bin/app01"),
            newRows ? QStringLiteral("Profiled title %1").arg(i) : QStringLiteral("Window title %1").arg(i % 3));
        QMetaObject::invokeMethod(days.window.get(), "updateApps");
        settle();
    }
}

// Years of 2,000 periods a day (300 titles, 40 applications) in the schema of the first version, with
// both time indexes but without the title index, written by the database itself.
bool generateHistory(int years)
{
    QSqlDatabase db = QSqlDatabase::database(fixture);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS end_idx ON entries (end_time)")))
        return false;
    db.transaction();
    for (int app = 0; app < 40; ++app) {
        query.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
        query.bindValue(QStringLiteral(":path"), QStringLiteral("/usr/bin/app%1").arg(app, 2, 10, QLatin1Char('0')));
        query.bindValue(QStringLiteral(":name"), QStringLiteral("App %1").arg(app, 2, 10, QLatin1Char('0')));
        query.exec();
    }
    const QDate first = QDate::currentDate().addDays(-365 * years + 1);
    query.prepare(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :count - 1) "
        "INSERT INTO entries (title, application_id, start_time, end_time) "
        "SELECT 'Window title ' || (i * 7 % 300), 1 + (i * 7 % 300) % 40, "
        "datetime(:from, '+' || (i / 2000) || ' days', '+' || (28800 + (i % 2000) * 20) || ' seconds'), "
        "datetime(:from, '+' || (i / 2000) || ' days', '+' || (28815 + (i % 2000) * 20) || ' seconds') FROM n"));
    query.bindValue(QStringLiteral(":count"), 365 * years * 2000);
    query.bindValue(QStringLiteral(":from"), first.toString(QStringLiteral("yyyy-MM-dd")));
    const bool written = query.exec();
    query.finish();
    if (!written || !db.commit()) {
        std::fprintf(stderr, "history not written: %s %s\n", qPrintable(query.lastError().text()),
            qPrintable(db.lastError().text()));
        db.rollback();
        return false;
    }
    return true;
}

// The share of the file's pages in the system's page cache, in percent; -1 when unknown.
double residentShare(int fd)
{
    struct stat status
    {
    };
    if (fstat(fd, &status) != 0 || status.st_size == 0)
        return -1;
    void* map = mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return -1;
    const long page = sysconf(_SC_PAGESIZE);
    const size_t pages = (size_t(status.st_size) + size_t(page) - 1) / size_t(page);
    std::vector<unsigned char> resident(pages);
    double share = -1;
    if (mincore(map, size_t(status.st_size), resident.data()) == 0)
        share = 100.0 * double(std::count_if(resident.begin(), resident.end(), [](unsigned char c) { return c & 1; }))
            / double(pages);
    munmap(map, size_t(status.st_size));
    return share;
}

// Drops the database file and its companions from the system's page cache, as after a reboot;
// the share of the database's pages still there, in percent.
double dropFromPageCache(const QString& file)
{
    double share = -1;
    for (const QString& suffix :
        {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const int fd = ::open(QFile::encodeName(file + suffix).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        // Dirty pages stay; written out first, they go too.
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        if (suffix.isEmpty())
            share = residentShare(fd);
        ::close(fd);
    }
    return share;
}

// First start on years of history in the schema without the program's later index, against a
// start on an empty database, in turns; with `cold`, each start finds the files out of the page cache.
void benchFirstStart(int runs, int years, bool cold)
{
    DaysWindow days;
    QElapsedTimer made;
    made.start();
    if (!days.isValid() || !generateHistory(years)) {
        std::fprintf(stderr, "cannot make the database\n");
        return;
    }
    QSqlQuery count(QSqlDatabase::database(fixture));
    count.exec(QStringLiteral("SELECT COUNT(*) FROM entries"));
    count.next();
    std::printf(
        "history: %d periods over %d years, made in %.1f s\n", count.value(0).toInt(), years, made.elapsed() / 1000.0);
    count.finish();
    loadUptime();
    // The empty database has a data folder of its own: a new file beside the history's log files would
    // take them for its own.
    const QTemporaryDir blank;
    const QByteArray historyData = qgetenv("XDG_DATA_HOME");
    const QString blankDir = blank.path() + QStringLiteral("/KorviDesk");
    Series mappedFull;
    Series shownFull;
    Series mappedEmpty;
    Series shownEmpty;
    QList<double> leftCached;
    const auto start = [&](Series& mapped, Series& shown) {
        QSqlQuery(QSqlDatabase::database(fixture)).exec(QStringLiteral("DROP INDEX IF EXISTS app_start_idx"));
        if (cold)
            leftCached << dropFromPageCache(Paths::databaseFile());
        QElapsedTimer timer;
        const double cpuStart = cpuMs();
        timer.start();
        days.construct();
        days.window->show();
        if (!QTest::qWaitForWindowExposed(days.window.get(), 60000))
            std::fprintf(stderr, "the window was not shown\n");
        mapped.add(timer.nsecsElapsed() / 1e6, cpuMs() - cpuStart);
        while (!(days.unlinked() && days.linked()) && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        settle();
        shown.add(timer.nsecsElapsed() / 1e6, cpuMs() - cpuStart);
        days.close();
    };
    for (int i = 0; i < runs; ++i) {
        start(mappedFull, shownFull);
        QDir(blankDir).removeRecursively();
        QDir().mkpath(blankDir);
        QFile::copy(days.dataDir() + QStringLiteral("/korvidesk.ini"), blankDir + QStringLiteral("/korvidesk.ini"));
        qputenv("XDG_DATA_HOME", blank.path().toLocal8Bit());
        start(mappedEmpty, shownEmpty);
        qputenv("XDG_DATA_HOME", historyData);
    }
    // What the start waited for before it left the title index to new files.
    Series index;
    for (int i = 0; i < qMin(runs, 2); ++i) {
        timed(
            index,
            [] {
                QSqlQuery(QSqlDatabase::database(fixture))
                    .exec(QStringLiteral("CREATE INDEX app_start_idx ON entries (application_id, start_time)"));
            },
            false);
        QSqlQuery(QSqlDatabase::database(fixture)).exec(QStringLiteral("DROP INDEX app_start_idx"));
    }
    index.print("building the title index on this history (was in the start)");
    if (cold)
        std::printf("cold starts: at most %.1f %% of the database file left in the page cache before a start\n",
            leftCached.isEmpty() ? -1.0 : *std::max_element(leftCached.cbegin(), leftCached.cend()));
    mappedEmpty.print("start on an empty database, window mapped");
    mappedEmpty.printSlow();
    shownEmpty.print("  today shown and painted");
    mappedFull.print(cold ? "cold start on the history, window mapped" : "first start on the history, window mapped");
    mappedFull.printSlow();
    shownFull.print("  today shown and painted");
    std::printf("  ratio history / empty, shown and painted: %.2f\n",
        BenchFigures::median(shownFull.ms) / BenchFigures::median(shownEmpty.ms));
    loadUptime();
}

} // namespace

int main(int argc, char** argv)
{
    // Figures as they come, also when a run is cut short.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    PaintCount paints;
    paintCount = &paints;
    app.installEventFilter(&paints);
    const QStringList arguments = QApplication::arguments();
    const int runsAt = int(arguments.indexOf(QStringLiteral("--runs")));
    const int runs = runsAt > 0 ? qMax(1, arguments.value(runsAt + 1).toInt()) : 5;
    const int profileAt = int(arguments.indexOf(QStringLiteral("--profile-ticks")));
    if (profileAt > 0) {
        profileTicks(qMax(1, arguments.value(profileAt + 1).toInt()), arguments.contains(QStringLiteral("new")));
    } else if (arguments.contains(QStringLiteral("--first-start"))) {
        const int yearsAt = int(arguments.indexOf(QStringLiteral("--years")));
        benchFirstStart(runs, yearsAt > 0 ? qMax(1, arguments.value(yearsAt + 1).toInt()) : 5,
            arguments.contains(QStringLiteral("--cold")));
    } else {
        benchWindow(runs);
    }
    return 0;
}
