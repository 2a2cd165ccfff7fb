#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

class KorviServiceFixture;
class RecordingRig;

// What the tests that book from the main window start from, and how they read it back.
namespace TestSupport {
// Starts the stand-in service, opens a recording window on it, signs in and adds
// application 1 ("/usr/bin/editor", "Editor") to record entries of. For init();
// false, with a warning saying which step, when one did not go through.
bool openForBooking(std::unique_ptr<KorviServiceFixture>& korvi, std::unique_ptr<RecordingRig>& rig);
// An entry of application 1 in the window's database from `from` for `seconds`; its id, 0 when not added.
int addEntry(const QString& title, const QDateTime& from, int seconds);
// The service entry row `id` is linked to; null when it has none or there is no such row.
QVariant linkOf(int id);
} // namespace TestSupport
