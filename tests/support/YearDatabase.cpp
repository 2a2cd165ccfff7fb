#include "YearDatabase.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace TestSupport {

bool fillYear(QDate shownDay, int periods, int titles, int apps, int shownDayPeriods)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (:path, :name)"));
    for (int app = 0; app < apps; ++app) {
        query.bindValue(QStringLiteral(":path"), QStringLiteral("/usr/bin/app%1").arg(app));
        query.bindValue(QStringLiteral(":name"), QStringLiteral("Application %1").arg(app));
        if (!query.exec())
            return false;
    }
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    quint32 seed = 12345;
    const auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time, ext_task_id, "
                                  "ext_entry_id, ext_project_id, ext_tasklist_id, ext_task_name, ext_project_name, "
                                  "ext_tasklist_name) VALUES (:title, :app, :start, :end, :task, :entry, :project, "
                                  ":tasklist, :task_name, :project_name, :tasklist_name)"));
    const int otherDays = 364;
    const int perOtherDay = (periods - shownDayPeriods) / otherDays;
    int count = 0;
    for (int back = otherDays; back >= 0; --back) {
        const QDate day = shownDay.addDays(-back);
        const int today = back == 0 ? shownDayPeriods : perOtherDay;
        // Back to back from midnight, short enough that a day's periods fit in it.
        const int longest = qMax(2, int(2 * 0.8 * 86400 / qMax(today, 1)) - 2);
        QDateTime start(day, QTime(0, 0, 0));
        for (int i = 0; i < today; ++i, ++count) {
            const int title = int(next(quint32(titles)));
            const int seconds = 1 + int(next(quint32(longest - 1)));
            const QDateTime end = start.addSecs(seconds);
            insert.bindValue(QStringLiteral(":title"), QStringLiteral("Window title number %1").arg(title));
            insert.bindValue(QStringLiteral(":app"), 1 + title % apps);
            insert.bindValue(QStringLiteral(":start"), start.toString(format));
            insert.bindValue(QStringLiteral(":end"), end.toString(format));
            const bool booked = count % 10 == 0;
            const int task = 1 + title % 5;
            insert.bindValue(QStringLiteral(":task"), booked ? QVariant(task) : QVariant());
            insert.bindValue(QStringLiteral(":entry"), booked ? QVariant(1000 + task) : QVariant());
            insert.bindValue(QStringLiteral(":project"), booked ? QVariant(100 + task % 2) : QVariant());
            insert.bindValue(QStringLiteral(":tasklist"), booked ? QVariant(200 + task % 3) : QVariant());
            insert.bindValue(
                QStringLiteral(":task_name"), booked ? QVariant(QStringLiteral("Task %1").arg(task)) : QVariant());
            insert.bindValue(QStringLiteral(":project_name"),
                booked ? QVariant(QStringLiteral("Project %1").arg(100 + task % 2)) : QVariant());
            insert.bindValue(QStringLiteral(":tasklist_name"),
                booked ? QVariant(QStringLiteral("List %1").arg(200 + task % 3)) : QVariant());
            if (!insert.exec())
                return false;
            start = end.addSecs(int(next(3)));
        }
    }
    return db.commit();
}

} // namespace TestSupport
