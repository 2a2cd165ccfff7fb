#include "UnconfirmedBookings.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "core/DatabaseFailure.h"
#include "core/SqlIds.h"
#include "core/WallClock.h"

namespace {
const QString table = QStringLiteral("unconfirmed_bookings");

QList<UnconfirmedBookings::Mark> readMarks(QSqlQuery& query)
{
    QList<UnconfirmedBookings::Mark> marks;
    while (query.next()) {
        UnconfirmedBookings::Mark mark;
        mark.entryId = query.value(0).toLongLong();
        mark.taskName = query.value(1).toString();
        mark.sentAt = query.value(2).toString();
        mark.told = query.value(3).toBool();
        marks.append(mark);
    }
    return marks;
}

QList<UnconfirmedBookings::Mark> selectMarks(const QString& condition)
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT entry_id, task_name, sent_at, told FROM %1 WHERE %2 ORDER BY entry_id")
                        .arg(table, condition))) {
        qWarning() << "unconfirmed bookings not read:" << query.lastError().text();
        return {};
    }
    return readMarks(query);
}

bool run(const QString& statement, QString* error)
{
    QSqlQuery query;
    if (query.exec(statement))
        return true;
    if (error)
        *error = DatabaseFailure::errorText(query.lastError());
    qWarning() << "unconfirmed bookings not changed:" << query.lastError().text();
    return false;
}
} // namespace

bool UnconfirmedBookings::mark(
    const QList<qint64>& entries, const QString& taskId, const QString& taskName, const QDateTime& sent, QString* error)
{
    if (entries.isEmpty())
        return true;
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (entry_id, task_id, task_name, sent_at, told) VALUES "
                                 "(:entry_id, :task_id, :task_name, :sent_at, 0)")
                      .arg(table));
    const QString sentAt = WallClock::text(sent);
    for (const qint64 id : entries) {
        query.bindValue(QStringLiteral(":entry_id"), id);
        query.bindValue(QStringLiteral(":task_id"), taskId.toLongLong());
        query.bindValue(QStringLiteral(":task_name"), taskName);
        query.bindValue(QStringLiteral(":sent_at"), sentAt);
        if (!query.exec()) {
            if (error)
                *error = DatabaseFailure::errorText(query.lastError());
            qWarning() << "unconfirmed booking not marked:" << query.lastError().text();
            return false;
        }
    }
    return true;
}

QList<UnconfirmedBookings::Mark> UnconfirmedBookings::of(const QStringList& entries)
{
    const QString ids = SqlIds::inList(entries);
    if (ids.isEmpty())
        return {};
    return selectMarks(QStringLiteral("entry_id IN (%1)").arg(ids));
}

QSet<qint64> UnconfirmedBookings::all()
{
    QSet<qint64> marked;
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT entry_id FROM %1").arg(table))) {
        qWarning() << "unconfirmed bookings not read:" << query.lastError().text();
        return marked;
    }
    while (query.next())
        marked.insert(query.value(0).toLongLong());
    return marked;
}

bool UnconfirmedBookings::clear(const QList<qint64>& entries, QString* error)
{
    if (entries.isEmpty())
        return true;
    return run(QStringLiteral("DELETE FROM %1 WHERE entry_id IN (%2)").arg(table, SqlIds::join(entries)), error);
}

void UnconfirmedBookings::setTold(const QList<qint64>& entries)
{
    if (!entries.isEmpty())
        run(QStringLiteral("UPDATE %1 SET told = 1 WHERE entry_id IN (%2)").arg(table, SqlIds::join(entries)), nullptr);
}

QList<UnconfirmedBookings::Mark> UnconfirmedBookings::untold()
{
    // Marks of deleted rows stand for nothing any more; ids are never given out twice.
    run(QStringLiteral("DELETE FROM %1 WHERE entry_id NOT IN (SELECT id FROM entries)").arg(table), nullptr);
    return selectMarks(QStringLiteral("told = 0"));
}

QStringList UnconfirmedBookings::daysOf(const QList<Mark>& marks)
{
    QStringList days;
    if (marks.isEmpty())
        return days;
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT DISTINCT DATE(start_time) AS day FROM entries WHERE id IN (%1) ORDER BY day")
                        .arg(SqlIds::join(ids(marks))))) {
        return days;
    }
    while (query.next())
        days.append(query.value(0).toString());
    return days;
}

QString UnconfirmedBookings::notMarked(const QString& column)
{
    return QStringLiteral("%1 NOT IN (SELECT entry_id FROM %2)").arg(column, table);
}

QList<qint64> UnconfirmedBookings::ids(const QList<Mark>& marks)
{
    QList<qint64> result;
    for (const Mark& mark : marks)
        result.append(mark.entryId);
    return result;
}
