#pragma once

#include <QDate>
#include <QString>

// Fills an open database that holds the entries and applications tables with
// a year of recorded history, the same on every run (a fixed random start), for the
// benchmarks of the day views.
namespace YearDatabase {

struct Shape
{
    int days = 365;
    int periodsPerDay = 2000; // about 730,000 periods over the year
    int busyDayPeriods = 8000; // on the last day
    int titles = 300;
    int apps = 40;
    int linkedPercent = 10;
};

// The year ends on `lastDay`; an empty `connection` is Qt's default one.
// Returns the number of periods written, 0 on failure.
int fill(const QDate& lastDay, const Shape& shape = Shape(), const QString& connection = QString());

} // namespace YearDatabase
