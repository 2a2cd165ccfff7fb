#include "RemoteEntries.h"

#include <QDebug>
#include <QDomElement>
#include <QDomNodeList>
#include <QList>
#include <QNetworkRequest>
#include <QObject>

#include "core/Registry.h"
#include "core/SqlIds.h"
#include "service/ApiRequest.h"

namespace {
const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

using Parameter = QPair<QString, QByteArray>;

QByteArray encoded(const QString& text)
{
    return ApiRequest::percentEncoded(text);
}

// One call; true when it ran and the reply's root says "ok". `root` is the
// reply's root element then, or whatever root a reply that parsed had.
bool call(const QString& method, bool post, const QList<Parameter>& parameters, RemoteEntries::Outcome& outcome,
    QDomElement& root, const QString& lostAnswerNote = QString(), bool silentApiErrors = false)
{
    outcome = ApiRequest::signedInCall(method, post, parameters, silentApiErrors, lostAnswerNote);
    root = outcome.root();
    return outcome.ok();
}

// Ids that stand in a form unencoded: only what the program itself formats.
QByteArray number(qint64 id)
{
    return QByteArray::number(id);
}
} // namespace

bool RemoteEntries::checkToken(const QString& token, Outcome* outcome)
{
    Outcome local;
    Outcome& result = outcome ? *outcome : local;
    QUrl url = ApiRequest::methodUrl(QStringLiteral("korvi.auth.checkToken"));
    ApiRequest::setQuery(url, {{QStringLiteral("auth_token"), token}});
    QNetworkRequest request(url);
    ApiRequest api(Registry::instance()->networkManager, false);
    result = api.send(request, QStringLiteral("get"), QByteArray(), true);
    return result.ok();
}

QDateTime RemoteEntries::parseTime(const QString& text)
{
    const QDateTime time = QDateTime::fromString(text, timeFormat);
    return time.isValid() && time.toString(timeFormat) == text ? time : QDateTime();
}

qint64 RemoteEntries::addBulk(
    const QDate& date, qint64 duration, const QString& taskId, const QString& notes, Outcome* outcome)
{
    Outcome local;
    Outcome& result = outcome ? *outcome : local;
    QList<Parameter> parameters;
    parameters << Parameter(
        QStringLiteral("date"), date.isValid() ? date.toString(Qt::ISODate).toLatin1() : QByteArray())
               << Parameter(QStringLiteral("duration"), QByteArray::number(duration))
               << Parameter(QStringLiteral("task_id"), encoded(taskId))
               << Parameter(QStringLiteral("description"), encoded(notes));
    QDomElement root;
    // Booking again after a lost answer would book the time twice.
    const QString note = QObject::tr(
        "The booking may have reached Korvi all the same: check there before booking this time again. The entries "
        "stay unlinked here, marked \"may already be at Korvi\".");
    if (!call(QStringLiteral("korvi.entries.addBulk"), true, parameters, result, root, note)) {
        if (result.answerLost)
            qDebug() << (result.timedOut ? "time-out" : "answer lost") << "of korvi.entries.addBulk: booking of"
                     << duration << "s on" << date << "to task" << taskId << "may have reached the service";
        qDebug() << "FAILED: korvi.entries.addBulk";
        return 0;
    }
    const QDomElement entry = root.elementsByTagName(QStringLiteral("entry")).at(0).toElement();
    const QString id = entry.attribute(QStringLiteral("id"));
    qDebug() << "API add entry result: ext_entry_id = " << id
             << ", updated = " << entry.attribute(QStringLiteral("updated"));
    const QList<qint64> parsed = SqlIds::parse({id});
    return parsed.size() == 1 ? parsed.first() : 0;
}

QPair<QDateTime, QDateTime> RemoteEntries::getExtEntryTime(qint64 entryId, Outcome* outcome)
{
    Outcome local;
    Outcome& result = outcome ? *outcome : local;
    qDebug() << "get ext entry end time, entry id = " << entryId;
    QList<Parameter> parameters;
    parameters << Parameter(QStringLiteral("entry_id"), number(entryId));
    QDomElement root;
    QPair<QDateTime, QDateTime> times;
    if (!call(QStringLiteral("korvi.entries.getInfo"), false, parameters, result, root, QString(), true)) {
        qDebug() << "status: " << root.attribute(QStringLiteral("status"));
        return times;
    }
    const QDomNodeList entries = root.elementsByTagName(QStringLiteral("entry"));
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
    Outcome local;
    Outcome& result = outcome ? *outcome : local;
    result = Outcome();
    qDebug() << "update ext entry end time, entry_id = " << entryId << ", time: " << start << "-" << end;
    // An invalid time would go out as an empty value and clear the entry's time.
    if (!start.isValid() || !end.isValid())
        return false;
    QList<Parameter> parameters;
    parameters << Parameter(QStringLiteral("entry_id"), number(entryId))
               << Parameter(QStringLiteral("start"), start.toString(timeFormat).toLatin1())
               << Parameter(QStringLiteral("end"), end.toString(timeFormat).toLatin1());
    QDomElement root;
    if (!call(QStringLiteral("korvi.entries.update"), true, parameters, result, root)) {
        qDebug() << "status: " << root.attribute(QStringLiteral("status"));
        return false;
    }
    return true;
}

bool RemoteEntries::deleteExtEntry(qint64 entryId, Outcome* outcome)
{
    Outcome local;
    Outcome& result = outcome ? *outcome : local;
    qDebug() << "delete ext entry, entry_id = " << entryId;
    QList<Parameter> parameters;
    parameters << Parameter(QStringLiteral("entry_id"), number(entryId));
    QDomElement root;
    if (!call(QStringLiteral("korvi.entries.delete"), true, parameters, result, root, QString(), true)) {
        qDebug() << "status: " << root.attribute(QStringLiteral("status"));
        return false;
    }
    return true;
}
