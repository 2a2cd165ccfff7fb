#pragma once

#include <QDate>
#include <QDateTime>
#include <QPair>
#include <QString>

#include "service/ApiRequest.h"

// The time entries held by the Korvi service and the session they are reached
// by, one synchronous call each. None of them touches local data; the caller
// decides what a result means for it.
class RemoteEntries
{
public:
    // How a call ended, as every web call tells it: told when the request has
    // shown the user its network or service error box already, so the caller
    // does not box it twice.
    using Outcome = ApiRequest::Result;

    // "korvi.entries.addBulk": books `duration` seconds on `date` to the task.
    // The new entry's id, 0 when nothing was booked or the service gave no
    // usable id (`outcome.ok()` then tells the two apart). With no answer that
    // could be read, `outcome.answerLost` tells that the time may be booked.
    static qint64 addBulk(
        const QDate& date, qint64 duration, const QString& taskId, const QString& notes, Outcome* outcome = nullptr);
    // "korvi.entries.getInfo": the entry's start and end; a member not read is
    // invalid. An error reply is not shown but left in `outcome` to the caller.
    static QPair<QDateTime, QDateTime> getExtEntryTime(qint64 entryId, Outcome* outcome = nullptr);
    // "korvi.entries.update"; true when the service confirmed it.
    static bool updateExtEntryTime(
        qint64 entryId, const QDateTime& start, const QDateTime& end, Outcome* outcome = nullptr);
    // "korvi.entries.delete"; true when the service confirmed it. An error reply
    // is not shown but left in `outcome` to the caller.
    static bool deleteExtEntry(qint64 entryId, Outcome* outcome = nullptr);

    // "korvi.auth.checkToken": whether the service takes `token` as a session.
    // Its time-out and network error are shown, an error reply is not.
    static bool checkToken(const QString& token, Outcome* outcome = nullptr);

    // Service times are read strictly; anything but "yyyy-MM-dd hh:mm:ss" is no time.
    static QDateTime parseTime(const QString& text);
};
