#include "YearDatabase.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <random>

namespace YearDatabase {

int fill(const QDate& lastDay, const Shape& shape, const QString& connection)
{
    QSqlDatabase db = connection.isEmpty() ? QSqlDatabase::database() : QSqlDatabase::database(connection);
    if (!db.isOpen() || !db.transaction()) {
        return 0;
    }
    QSqlQuery apps(db);
    apps.prepare(QStringLiteral("INSERT INTO applications (path, name) VALUES (?, ?)"));
    QList<int> appIds;
    for (int i = 0; i < shape.apps; ++i) {
        apps.addBindValue(QStringLiteral("/usr/bin/app%1").arg(i, 2, 10, QLatin1Char('0')));
        apps.addBindValue(QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0')));
        if (!apps.exec()) {
            db.rollback();
            return 0;
        }
        appIds.append(apps.lastInsertId().toInt());
    }

    QSqlQuery unlinked(db);
    unlinked.prepare(
        QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) VALUES (?, ?, ?, ?)"));
    QSqlQuery linked(db);
    linked.prepare(
        QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time, ext_task_id, ext_entry_id, "
                       "ext_project_id, ext_tasklist_id, ext_task_name, ext_project_name, ext_tasklist_name) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));

    std::mt19937 random(20240305u);
    std::uniform_int_distribution<int> titleOf(0, shape.titles - 1);
    std::uniform_int_distribution<int> secondsOf(1, 18);
    std::uniform_int_distribution<int> percent(0, 99);
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    int written = 0;
    for (int d = shape.days - 1; d >= 0; --d) {
        const QDate day = lastDay.addDays(-d);
        const int periods = d == 0 ? shape.busyDayPeriods : shape.periodsPerDay;
        QDateTime at(day, QTime(0, 30, 0));
        for (int p = 0; p < periods; ++p) {
            const int title = titleOf(random);
            const QDateTime end = at.addSecs(secondsOf(random));
            const bool isLinked = percent(random) < shape.linkedPercent;
            QSqlQuery& query = isLinked ? linked : unlinked;
            query.addBindValue(QStringLiteral("Window title %1").arg(title));
            query.addBindValue(appIds.at(title % shape.apps));
            query.addBindValue(at.toString(format));
            query.addBindValue(end.toString(format));
            if (isLinked) {
                const int task = 1 + title % 25;
                query.addBindValue(task);
                query.addBindValue(5000 + task);
                query.addBindValue(100 + task % 5);
                query.addBindValue(200 + task % 10);
                query.addBindValue(QStringLiteral("Task %1").arg(task));
                query.addBindValue(QStringLiteral("Project %1").arg(task % 5));
                query.addBindValue(QStringLiteral("List %1").arg(task % 10));
            }
            if (!query.exec()) {
                db.rollback();
                return 0;
            }
            ++written;
            at = end.addSecs(1);
        }
    }
    return db.commit() ? written : 0;
}

} // namespace YearDatabase
