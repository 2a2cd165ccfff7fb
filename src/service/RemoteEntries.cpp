#include "RemoteEntries.h"

#include <QDebug>
#include <QDomElement>
#include <QDomNodeList>
#include <QList>
#include <QNetworkRequest>
#include <QObject>

#include "core/Registry.h"
#include "core/SqlIds.h"
#include "core/WallClock.h"
#include "core/util.h"
#include "service/ApiRequest.h"

namespace {
using Parameter = QPair<QString, QByteArray>;

QByteArray encoded(const QString& text)
{
    return ApiRequest::percentEncoded(text);
}

// One call of the signed-in user; its outcome goes to `outcome` too when the caller asked for it.
RemoteEntries::Outcome call(const QString& method, bool post, const QList<Parameter>& parameters,
    RemoteEntries::Outcome* outcome, const QString& lostAnswerNote = QString(), bool silentApiErrors = false)
{
    RemoteEntries::Outcome result = ApiRequest::signedInCall(method, post, parameters, silentApiErrors, lostAnswerNote);
    if (!result.ok())
        qDebug() << method << "status:" << result.root().attribute(QStringLiteral("status"));
    if (outcome)
        *outcome = result;
    return result;
}

// Ids that stand in a form unencoded: only what the program itself formats.
QByteArray number(qint64 id)
{
    return QByteArray::number(id);
}
} // namespace

bool RemoteEntries::checkToken(const QString& token, Outcome* outcome)
{
    QUrl url = ApiRequest::methodUrl(QStringLiteral("korvi.auth.checkToken"));
    ApiRequest::setQuery(url, {{QStringLiteral("auth_token"), token}});
    QNetworkRequest request(url);
    ApiRequest api(Registry::instance()->networkManager, false);
    const Outcome result = api.send(request, QStringLiteral("get"), QByteArray(), true);
    if (outcome)
        *outcome = result;
    return result.ok();
}

QDateTime RemoteEntries::parseTime(const QString& text)
{
    const QDateTime time = util::sql_to_datetime(text);
    return time.isValid() && WallClock::text(time) == text ? time : QDateTime();
}

qint64 RemoteEntries::addBulk(
    const QDate& date, qint64 duration, const QString& taskId, const QString& notes, Outcome* outcome)
{
    QList<Parameter> parameters;
    parameters << Parameter(
        QStringLiteral("date"), date.isValid() ? date.toString(Qt::ISODate).toLatin1() : QByteArray())
               << Parameter(QStringLiteral("duration"), QByteArray::number(duration))
               << Parameter(QStringLiteral("task_id"), encoded(taskId))
               << Parameter(QStringLiteral("description"), encoded(notes));
    // Booking again after a lost answer would book the time twice.
    const QString note = QObject::tr(
        "The booking may have reached Korvi all the same: check there before booking this time again. The entries "
        "stay unlinked here, marked \"may already be at Korvi\".");
    const Outcome result = call(QStringLiteral("korvi.entries.addBulk"), true, parameters, outcome, note);
    if (!result.ok()) {
        if (result.answerLost)
            qDebug() << (result.timedOut ? "time-out" : "answer lost") << "of korvi.entries.addBulk: booking of"
                     << duration << "s on" << date << "to task" << taskId << "may have reached the service";
        return 0;
    }
    const QDomElement entry = result.root().elementsByTagName(QStringLiteral("entry")).at(0).toElement();
    const QString id = entry.attribute(QStringLiteral("id"));
    qDebug() << "API add entry result: ext_entry_id = " << id
             << ", updated = " << entry.attribute(QStringLiteral("updated"));
    const QList<qint64> parsed = SqlIds::parse({id});
    return parsed.size() == 1 ? parsed.first() : 0;
}

QPair<QDateTime, QDateTime> RemoteEntries::getExtEntryTime(qint64 entryId, Outcome* outcome)
{
    qDebug() << "get ext entry end time, entry id = " << entryId;
    const Outcome result = call(QStringLiteral("korvi.entries.getInfo"), false,
        {Parameter(QStringLiteral("entry_id"), number(entryId))}, outcome, QString(), true);
    QPair<QDateTime, QDateTime> times;
    if (!result.ok())
        return times;
    const QDomNodeList entries = result.root().elementsByTagName(QStringLiteral("entry"));
    if (entries.isEmpty())
        return times;
    const QDomElement entry = entries.at(0).toElement();
    const QDomNodeList starts = entry.elementsByTagName(QStringLiteral("start"));
    if (!starts.isEmpty())
        times.first = parseTime(starts.at(0).toElement().text());
    const QDomNodeList ends = entry.elementsByTagName(QStringLiteral("end"));
    if (!ends.isEmpty())
        times.second = parseTime(ends.at(0).toElement().text());
    return times;
}

bool RemoteEntries::updateExtEntryTime(qint64 entryId, const QDateTime& start, const QDateTime& end, Outcome* outcome)
{
    qDebug() << "update ext entry end time, entry_id = " << entryId << ", time: " << start << "-" << end;
    // An invalid time would go out as an empty value and clear the entry's time.
    if (!start.isValid() || !end.isValid()) {
        if (outcome)
            *outcome = Outcome();
        return false;
    }
    const QList<Parameter> parameters = {Parameter(QStringLiteral("entry_id"), number(entryId)),
        Parameter(QStringLiteral("start"), WallClock::text(start).toLatin1()),
        Parameter(QStringLiteral("end"), WallClock::text(end).toLatin1())};
    return call(QStringLiteral("korvi.entries.update"), true, parameters, outcome).ok();
}

bool RemoteEntries::deleteExtEntry(qint64 entryId, Outcome* outcome)
{
    qDebug() << "delete ext entry, entry_id = " << entryId;
    return call(QStringLiteral("korvi.entries.delete"), true, {Parameter(QStringLiteral("entry_id"), number(entryId))},
        outcome, QString(), true)
        .ok();
}
