#pragma once

#include <QDate>

// Fills the default connection's entries and applications tables (already made)
// with a year of recorded history ending on `shownDay`: `periods` periods over
// `titles` window titles of `apps` applications, `shownDayPeriods` of them on the
// shown day and the rest spread evenly over the 364 days before it. Every
// tenth period is booked to one of a few tasks. The same arguments always give
// the same rows.
namespace TestSupport {
bool fillYear(QDate shownDay, int periods = 730000, int titles = 300, int apps = 40, int shownDayPeriods = 8000);
} // namespace TestSupport
