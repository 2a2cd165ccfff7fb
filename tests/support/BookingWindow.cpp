#include "BookingWindow.h"

#include <QSqlQuery>
#include <QtGlobal>

#include "KorviServiceFixture.h"
#include "RecordingRig.h"
#include "TestSupport.h"
#include "core/WallClock.h"

namespace TestSupport {
bool openForBooking(std::unique_ptr<KorviServiceFixture>& korvi, std::unique_ptr<RecordingRig>& rig)
{
    cutSessionBus();
    korvi = std::make_unique<KorviServiceFixture>();
    if (!korvi->start()) {
        qWarning("the stand-in service did not start");
        return false;
    }
    rig = std::make_unique<RecordingRig>();
    if (!rig->isValid() || !rig->openOn(korvi->baseUrl())) {
        qWarning("the window did not open on the stand-in service");
        return false;
    }
    if (korvi->signIn().isEmpty()) {
        qWarning("the sign-in failed");
        return false;
    }
    QSqlQuery app;
    if (!app.exec(
            QStringLiteral("INSERT INTO applications (id, path, name) VALUES (1, '/usr/bin/editor', 'Editor')"))) {
        qWarning("the application row was not added");
        return false;
    }
    return true;
}

int addEntry(const QString& title, const QDateTime& from, int seconds)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) VALUES "
                                 "(:title, 1, :start, :end)"));
    query.bindValue(QStringLiteral(":title"), title);
    query.bindValue(QStringLiteral(":start"), WallClock::text(from));
    query.bindValue(QStringLiteral(":end"), WallClock::text(from.addSecs(seconds)));
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

QVariant linkOf(int id)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT ext_entry_id FROM entries WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    return query.exec() && query.next() ? query.value(0) : QVariant();
}
} // namespace TestSupport
