#include "EntryLinker.h"

#include <QDebug>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/DatabaseFailure.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "core/SqlIds.h"
#include "core/WallClock.h"
#include "core/util.h"
#include "service/RemoteEntries.h"
#include "service/ServiceBox.h"
#include "service/ServiceChange.h"
#include "service/UnconfirmedBookings.h"

namespace {
// Entries whose booking or unlink waits for the service. A second request for
// one of them in that wait would book it twice or take its time off twice.
QSet<qint64> busy;

class BusyGuard
{
public:
    explicit BusyGuard(const QList<qint64>& ids)
    {
        for (const qint64 id : ids) {
            if (busy.contains(id))
                return;
        }
        for (const qint64 id : ids)
            busy.insert(id);
        held = ids;
        taken = true;
    }
    ~BusyGuard()
    {
        for (const qint64 id : held)
            busy.remove(id);
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    bool ok() const { return taken; }

private:
    QList<qint64> held;
    bool taken = false;
};

struct Task
{
    QString taskId;
    QString projectId;
    QString tasklistId;
    QString taskName;
    QString projectName;
    QString tasklistName;
};

QMap<QString, QVariant> registryMap(QLatin1String key)
{
    return Registry::instance()->values.value(key).toMap();
}

// A task is known when the projects tree's last build listed it as open.
bool findTask(const QString& taskId, Task& task)
{
    const QMap<QString, QVariant> names = registryMap(RegistryKey::mapTaskNames);
    const QMap<QString, QVariant> projects = registryMap(RegistryKey::mapTaskParentProjects);
    const QMap<QString, QVariant> tasklists = registryMap(RegistryKey::mapTaskParentTasklists);
    if (!names.contains(taskId) || !projects.contains(taskId) || !tasklists.contains(taskId))
        return false;
    task.taskId = taskId;
    task.projectId = projects.value(taskId).toString();
    task.tasklistId = tasklists.value(taskId).toString();
    task.taskName = names.value(taskId).toString();
    task.projectName = registryMap(RegistryKey::mapProjectNames).value(task.projectId).toString();
    task.tasklistName = registryMap(RegistryKey::mapTasklistNames).value(task.tasklistId).toString();
    return SqlIds::parse({task.projectId, task.tasklistId}).size() == 2;
}

CallOutcome failure(const QString& title, const QString& text)
{
    return CallOutcome(title, text);
}

// A failure of a request, as the caller is to tell it: one the request has shown needs no words here.
CallOutcome requestFailure(const RemoteEntries::Outcome& outcome)
{
    if (!outcome.told())
        return outcome;
    CallOutcome told;
    told.state = CallOutcome::State::FailedTold;
    return told;
}

// An error reply the request left unshown is shown as the request shows one.
CallOutcome unchangedFailure(const RemoteEntries::Outcome& outcome, const QString& otherwise)
{
    return outcome.errorCode.isEmpty() && outcome.errorMessage.isEmpty() ? failure(QObject::tr("Error"), otherwise)
                                                                         : failure(outcome.title, outcome.text);
}

// The service may hold the time: the rows stay unlinked, marked so that nothing books them again unasked.
void markUnconfirmed(EntryLinker::Booking& booking, const QList<qint64>& rows, const Task& task, const QDateTime& sent,
    const RemoteEntries::Outcome& outcome)
{
    QString problem;
    if (UnconfirmedBookings::mark(rows, task.taskId, task.taskName, sent, &problem)) {
        booking.unconfirmed = true;
        booking.marked = rows;
        booking.outcome = requestFailure(outcome);
        return;
    }
    booking.outcome = failure(DatabaseFailure::title(),
        QObject::tr("Korvi gave no answer that could be read, so the booking may have reached Korvi. Check there "
                    "before booking this time again: it could not be marked here.")
            + QStringLiteral("\n\n") + problem);
}

const QString linkColumnsNull = QStringLiteral(
    "ext_entry_id = NULL, ext_task_id = NULL, ext_tasklist_id = NULL, ext_project_id = NULL, ext_task_name = NULL, "
    "ext_tasklist_name = NULL, ext_project_name = NULL");

QString refusalText(const RemoteEntries::Outcome& outcome)
{
    return QObject::tr("Korvi refused this booking (Code: %1, Message: %2).")
        .arg(outcome.errorCode, outcome.errorMessage);
}

// One unlink, a service entry at a time; what the service answers decides for each.
class Unlinking
{
public:
    Unlinking(EntryLinker::Unbooking& unbooking, const EntryLinker::Ask& asking)
        : result(unbooking)
        , ask(asking)
    {
    }

    // The linked rows among `ids`, by the service entry they are linked to; false after a failure.
    bool read(const QList<qint64>& ids);
    // Takes every service entry's time off it, one at a time, two steps each: its read, then its change.
    void takeAll(const std::function<void(int, int)>& progress);

    // The rows whose links are cleared.
    QSet<qint64> cleared;

private:
    // Takes `seconds` off the service entry, or the entry itself when nothing
    // would be left, and clears the links of its `rows` once the service has.
    void take(qint64 remoteId, qint64 seconds, const QList<qint64>& rows, const std::function<void()>& step);
    // The read or the delete of a service entry got an error reply: whether its rows are unlinked all the same.
    bool unlinkRefused(const RemoteEntries::Outcome& outcome);
    // Whether the service still takes the session, asked once an unlink.
    bool sessionGood(const RemoteEntries::Outcome& refusal);
    void clear(qint64 remoteId, const QList<qint64>& rows, const QPair<QDateTime, QDateTime>& times, bool deleted);

    EntryLinker::Unbooking& result;
    const EntryLinker::Ask& ask;
    std::optional<bool> session;
    // Seconds to take off each service entry, and the rows linked to it.
    QMap<qint64, qint64> secondsOf;
    QMap<qint64, QList<qint64>> rowsOf;
};

bool Unlinking::read(const QList<qint64>& ids)
{
    // The seconds per service entry are summed as booking summed them, so a
    // change to or from daylight-saving time does not skew them.
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT id, start_time, end_time, ext_entry_id FROM entries WHERE "
                                   "ext_entry_id IS NOT NULL AND id IN (%1)")
                        .arg(SqlIds::join(ids)))) {
        result.failures.append(failure(DatabaseFailure::title(), DatabaseFailure::errorText(query.lastError())));
        return false;
    }
    while (query.next()) {
        const QList<qint64> remote = SqlIds::parse({query.value(3).toString()});
        if (remote.size() != 1)
            continue; // no usable service entry to take the time from
        const QDateTime start = util::sql_to_datetime(query.value(1).toString());
        const QDateTime end = util::sql_to_datetime(query.value(2).toString());
        secondsOf[remote.first()] += WallClock::seconds(start, end);
        rowsOf[remote.first()].append(query.value(0).toLongLong());
    }
    return true;
}

void Unlinking::takeAll(const std::function<void(int, int)>& progress)
{
    const int total = 2 * int(secondsOf.size());
    int done = 0;
    const auto step = [&progress, &done, total] {
        if (progress)
            progress(++done, total);
    };
    if (progress)
        progress(done, total);
    for (auto it = secondsOf.cbegin(); it != secondsOf.cend(); ++it) {
        // The program is ending: what is not changed yet stays linked, as it is at the service.
        if (ServiceChange::ending())
            break;
        take(it.key(), it.value(), rowsOf.value(it.key()), step);
    }
}

void Unlinking::take(qint64 remoteId, qint64 seconds, const QList<qint64>& rows, const std::function<void()>& step)
{
    RemoteEntries::Outcome outcome;
    const QPair<QDateTime, QDateTime> times = RemoteEntries::getExtEntryTime(remoteId, &outcome);
    step();
    bool changed = false;
    bool deleted = false;
    if (!times.first.isValid() || !times.second.isValid()) {
        // Nothing is shortened or deleted on the strength of a read that failed.
        if (outcome.errorReply)
            changed = deleted = unlinkRefused(outcome);
        else if (!outcome.told())
            result.failures.append(unchangedFailure(outcome,
                QObject::tr("The Korvi service did not give the times of its entry %1; its entries stay linked.")
                    .arg(remoteId)));
    } else {
        const QDateTime newEnd = times.second.addSecs(-seconds);
        if (times.first < newEnd) {
            changed = RemoteEntries::updateExtEntryTime(remoteId, times.first, newEnd, &outcome);
        } else {
            qDebug() << "WARNING: entry is shorter than duration. Deleting entry";
            changed = deleted = RemoteEntries::deleteExtEntry(remoteId, &outcome);
            if (!changed && outcome.errorReply)
                changed = deleted = unlinkRefused(outcome);
        }
        if (!changed && !outcome.told() && !outcome.errorReply)
            result.failures.append(unchangedFailure(outcome,
                QObject::tr("The Korvi service did not confirm the change of its entry %1; its entries stay linked.")
                    .arg(remoteId)));
    }
    if (changed)
        clear(remoteId, rows, times, deleted);
    step();
}

bool Unlinking::unlinkRefused(const RemoteEntries::Outcome& outcome)
{
    qDebug() << "entry refused by the service:" << outcome.errorCode << outcome.errorMessage;
    // Nobody may be there to answer; the rows stay linked, and the next unlink asks.
    if (ServiceChange::ending() || !sessionGood(outcome))
        return false;
    // The session is good, so the service refused the entry itself; kept linked, its
    // time could never be unlinked nor booked again.
    if (!ask) {
        result.failures.append(failure(
            QStringLiteral("Korvi API Error"), refusalText(outcome) + QObject::tr(" Its time stays linked here.")));
        return false;
    }
    return ask(failure(QObject::tr("Confirm unlink"), refusalText(outcome) + QObject::tr(" Unlink its time here?")));
}

bool Unlinking::sessionGood(const RemoteEntries::Outcome& refusal)
{
    if (session)
        return *session;
    RemoteEntries::Outcome check;
    session = RemoteEntries::checkToken(Registry::instance()->values.value(RegistryKey::AuthToken).toString(), &check);
    // A transport failure of the check has its own box; the rows stay linked either way.
    if (!*session && !check.told()) {
        result.failures.append(check.errorReply
                ? failure(QStringLiteral("Korvi API Error"),
                    refusalText(refusal)
                        + QObject::tr(" Korvi no longer accepts your session, so its time stays "
                                      "linked here.\n\nSign in again"))
                : unchangedFailure(check,
                    QObject::tr("The Korvi service did not say whether your session is still valid; the entries "
                                "stay linked.")));
    }
    return *session;
}

void Unlinking::clear(
    qint64 remoteId, const QList<qint64>& rows, const QPair<QDateTime, QDateTime>& times, bool deleted)
{
    QSqlQuery clear;
    clear.prepare(QStringLiteral("UPDATE entries SET %1 WHERE ext_entry_id = :entry_id AND id IN (%2)")
                      .arg(linkColumnsNull, SqlIds::join(rows)));
    clear.bindValue(QStringLiteral(":entry_id"), remoteId);
    if (clear.exec()) {
        for (const qint64 id : rows)
            cleared.insert(id);
        return;
    }
    // The rows stay linked, so the service entry gets its time back where it can.
    const bool restored = !deleted && RemoteEntries::updateExtEntryTime(remoteId, times.first, times.second);
    result.failures.append(failure(DatabaseFailure::title(),
        DatabaseFailure::errorText(clear.lastError()) + QStringLiteral("\n\n")
            + (restored ? QObject::tr("The Korvi service's entry %1 was given its time back.")
                        : QObject::tr("The Korvi service's entry %1 has changed, while its entries stay linked here."))
                  .arg(remoteId)));
}
// Why a booking cannot start; nothing when it can. `task` gets the task booked to.
std::optional<CallOutcome> bookingRefusal(
    const QStringList& entries, const QList<qint64>& ids, const QString& taskId, Task& task)
{
    // A booking started now could outlive the program, which waits to end.
    if (ServiceChange::ending()) {
        qDebug("booking refused while exiting");
        return failure(QObject::tr("Korvi"), ServiceChange::waitingText());
    }
    // The previous session's projects may still be listed; its key and token are gone.
    if (!EntryLinker::signedIn())
        return EntryLinker::signedOutFailure();
    if (ids.size() != entries.size())
        return failure(QObject::tr("Error"), QObject::tr("The entries to book could not be read."));
    if (SqlIds::parse({taskId}).size() != 1 || !findTask(taskId, task)) {
        qDebug() << "not an open task:" << taskId;
        return failure(QObject::tr("Error"),
            QObject::tr("The task is not one of the open tasks of your projects. Nothing was booked."));
    }
    return std::nullopt;
}

// One booking, step by step: the rows, their time, the service entry, the links. A step
// that fails leaves its outcome in the booking and returns false.
class Linking
{
public:
    Linking(EntryLinker::Booking& result, const QString& bookedTask, const Task& checked)
        : booking(result)
        , taskId(bookedTask)
        , task(checked)
    {
    }

    bool read(const QList<qint64>& ids, bool rebookUnconfirmed);
    bool measure();
    bool send(const QString& notes);
    bool store();
    void finish();

private:
    // Links the rows to the service entry in one transaction; what went wrong, empty once linked.
    QString writeLinks() const;

    EntryLinker::Booking& booking;
    const QString taskId;
    Task task;
    QList<EntryLinker::Row> rows;
    QList<qint64> booked;
    qint64 duration = 0;
    QDate date;
    qint64 remoteId = 0;
};

bool Linking::read(const QList<qint64>& ids, bool rebookUnconfirmed)
{
    // Only rows not linked yet: a linked row booked again would leave its first
    // service entry with no row pointing to it. Nor, unasked, rows Korvi may hold already.
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT entries.id, entries.title, entries.application_id, entries.start_time, "
                                   "entries.end_time, applications.path AS app_path, applications.name AS app_name "
                                   "FROM entries, applications WHERE entries.application_id = applications.id AND "
                                   "entries.ext_entry_id IS NULL AND entries.id IN (%1) %2")
                        .arg(SqlIds::join(ids),
                            rebookUnconfirmed ? QString()
                                              : QStringLiteral("AND ")
                                    + UnconfirmedBookings::notMarked(QStringLiteral("entries.id"))))) {
        booking.outcome = failure(DatabaseFailure::title(), DatabaseFailure::errorText(query.lastError()));
        return false;
    }
    static const char* const columns[]
        = {"id", "title", "application_id", "start_time", "end_time", "app_path", "app_name"};
    while (query.next()) {
        EntryLinker::Row row;
        for (const char* column : columns)
            row.insert(QLatin1String(column), query.value(QLatin1String(column)).toString());
        rows.append(row);
        booked.append(query.value(0).toLongLong());
    }
    if (rows.isEmpty()) {
        booking.outcome = failure(QObject::tr("Error"),
            QObject::tr("The entries are booked already, may be at Korvi already, or no longer exist. Nothing was "
                        "booked."));
        return false;
    }
    return true;
}

bool Linking::measure()
{
    for (const EntryLinker::Row& row : std::as_const(rows)) {
        const QDateTime start = util::sql_to_datetime(row.value(QStringLiteral("start_time")));
        const QDateTime end = util::sql_to_datetime(row.value(QStringLiteral("end_time")));
        duration += WallClock::seconds(start, end);
        if (date.isNull() && start.date().isValid())
            date = start.date();
    }
    // The service takes a booking of no time, or of less, and the rows would count as booked.
    if (duration <= 0) {
        booking.outcome = failure(QObject::tr("Error"), QObject::tr("Nothing to book: the selected time is 0 s"));
        return false;
    }
    return true;
}

bool Linking::send(const QString& notes)
{
    RemoteEntries::Outcome outcome;
    const QDateTime sent = QDateTime::currentDateTime();
    remoteId = RemoteEntries::addBulk(date, duration, taskId, notes, &outcome);
    if (!outcome.ok() && outcome.answerLost) {
        markUnconfirmed(booking, booked, task, sent, outcome);
        return false;
    }
    if (outcome.told()) {
        booking.outcome = requestFailure(outcome);
        return false;
    }
    if (!outcome.ok()) {
        booking.outcome = failure(
            QObject::tr("Error"), QObject::tr("The Korvi service did not confirm the booking. Nothing was booked."));
        return false;
    }
    if (remoteId <= 0) {
        booking.outcome = failure(QObject::tr("Error"),
            QObject::tr("The Korvi service booked the time but gave no entry id for it, so the entries stay unbooked "
                        "here. The time entry at the service has to be removed there."));
        return false;
    }
    return true;
}

bool Linking::store()
{
    // The projects may have been reloaded during the wait; the names are taken
    // now, and the task checked before stands in when it has gone since.
    Task current;
    if (findTask(taskId, current))
        task = current;
    const QString problem = writeLinks();
    if (problem.isEmpty()) {
        qDebug() << "db update successful for entries " << SqlIds::join(booked);
        return true;
    }
    // Both sides must agree: the service entry goes again, or the user learns it stays.
    const bool withdrawn = RemoteEntries::deleteExtEntry(remoteId);
    booking.outcome = failure(DatabaseFailure::title(),
        problem + QStringLiteral("\n\n")
            + (withdrawn ? QObject::tr("The booking was withdrawn from the Korvi service.")
                         : QObject::tr("The time stays booked at the Korvi service (entry %1).").arg(remoteId)));
    return false;
}

QString Linking::writeLinks() const
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return DatabaseFailure::errorText(db.lastError());
    QString problem;
    QSqlQuery update;
    update.prepare(QStringLiteral("UPDATE entries SET ext_task_id = :task_id, ext_entry_id = :entry_id, "
                                  "ext_project_id = :project_id, ext_tasklist_id = :tasklist_id, "
                                  "ext_task_name = :task_name, ext_project_name = :project_name, "
                                  "ext_tasklist_name = :tasklist_name WHERE ext_entry_id IS NULL AND id IN (%1)")
                       .arg(SqlIds::join(booked)));
    update.bindValue(QStringLiteral(":task_id"), taskId.toLongLong());
    update.bindValue(QStringLiteral(":entry_id"), remoteId);
    update.bindValue(QStringLiteral(":project_id"), task.projectId.toLongLong());
    update.bindValue(QStringLiteral(":tasklist_id"), task.tasklistId.toLongLong());
    update.bindValue(QStringLiteral(":task_name"), task.taskName);
    update.bindValue(QStringLiteral(":project_name"), task.projectName);
    update.bindValue(QStringLiteral(":tasklist_name"), task.tasklistName);
    if (!update.exec()) {
        qDebug() << "db error: " << update.lastError().databaseText();
        qDebug() << "driver error: " << update.lastError().driverText();
        problem = DatabaseFailure::errorText(update.lastError());
    } else if (update.numRowsAffected() != booked.size()) {
        // Rows deleted or changed during the wait: the service entry holds their time too.
        problem = QObject::tr("Entries changed while the service was booking them.");
    } else if (UnconfirmedBookings::clear(booked, &problem) && !db.commit()) {
        // Booked now, their time is known to be at Korvi: a mark goes with the link.
        problem = DatabaseFailure::errorText(db.lastError());
    }
    if (!problem.isEmpty())
        db.rollback();
    return problem;
}

void Linking::finish()
{
    // Groups of one application and one title, in the order of application id, then title.
    QMap<QPair<qint64, QString>, QList<EntryLinker::Row>> groups;
    for (const EntryLinker::Row& row : std::as_const(rows))
        groups[qMakePair(row.value(QStringLiteral("application_id")).toLongLong(), row.value(QStringLiteral("title")))]
            .append(row);
    booking.groups = groups.values();
    booking.outcome.state = CallOutcome::State::Ok;
    booking.remoteId = remoteId;
    booking.seconds = duration;
}
} // namespace

bool EntryLinker::signedIn()
{
    return Registry::instance()->values.value(RegistryKey::isLoggedIn).toBool();
}

CallOutcome EntryLinker::signedOutFailure()
{
    return failure(QObject::tr("Not signed in"), QObject::tr("Sign in to Korvi to book time."));
}

bool EntryLinker::signedInOrWarn(QWidget* parent)
{
    if (signedIn())
        return true;
    CallOutcome signedOut = signedOutFailure();
    ServiceBox::tell(parent, signedOut);
    return false;
}

EntryLinker::Booking EntryLinker::link(
    const QStringList& entries, const QString& taskId, const QString& notes, bool rebookUnconfirmed)
{
    qDebug() << "connect entries with task (" << taskId << "): " << entries << ", notes: " << notes;
    Booking booking;
    if (entries.isEmpty())
        return booking;
    const QList<qint64> ids = SqlIds::parse(entries);
    Task task;
    if (const std::optional<CallOutcome> refused = bookingRefusal(entries, ids, taskId, task)) {
        booking.outcome = *refused;
        return booking;
    }
    const BusyGuard guard(ids);
    const ServiceChange change;
    if (!guard.ok()) {
        booking.outcome
            = failure(QObject::tr("Error"), QObject::tr("These entries are being booked or unlinked already."));
        return booking;
    }
    Linking linking(booking, taskId, task);
    if (linking.read(ids, rebookUnconfirmed) && linking.measure() && linking.send(notes) && linking.store())
        linking.finish();
    return booking;
}

EntryLinker::Unbooking EntryLinker::unlink(
    const QStringList& entries, const std::function<void(int, int)>& progress, const Ask& ask)
{
    qDebug() << "unlink entries: " << entries;
    Unbooking result;
    if (entries.isEmpty())
        return result;
    const QList<qint64> ids = SqlIds::parse(entries);
    if (ids.isEmpty())
        return result;
    const BusyGuard guard(ids);
    const ServiceChange change;
    if (!guard.ok()) {
        result.failures.append(
            failure(QObject::tr("Error"), QObject::tr("These entries are being booked or unlinked already.")));
        return result;
    }

    Unlinking unlinking(result, ask);
    if (!unlinking.read(ids))
        return result;
    unlinking.takeAll(progress);
    for (const qint64 id : ids) {
        if (unlinking.cleared.contains(id))
            result.unlinked.append(QString::number(id));
    }
    return result;
}
