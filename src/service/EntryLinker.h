#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

#include "service/CallOutcome.h"

class QWidget;

// Booking entries to a task at the service and taking them back, with the
// link columns of their rows following the service step by step. Boxes and
// views are the caller's, but for the signed-out warning that several share;
// this class says what happened and why.
class EntryLinker
{
public:
    using Row = QMap<QString, QString>;

    struct Booking
    {
        // Ok once the service holds the time and the rows are linked to it. A failure the
        // request has shown already is told, without words of the linker's.
        CallOutcome outcome;
        qint64 remoteId = 0;
        qint64 seconds = 0;
        // The booked rows in groups of one application and one title, for the linked list.
        QList<QList<Row>> groups;
        // No answer that could be read: these rows stay unlinked and are marked, as the
        // service may hold their time all the same.
        bool unconfirmed = false;
        QList<qint64> marked;

        bool linked() const { return outcome.ok(); }
    };

    struct Unbooking
    {
        // The ids whose link is cleared now, in the order they were given.
        QStringList unlinked;
        // What nobody has been told of yet, in the order it happened.
        QList<CallOutcome> failures;
    };

    // Books the listed entries that are not linked yet to the task, as one time
    // entry at the service, and links their rows to it. Rows whose earlier booking
    // got no readable answer are left out, unless the user chose to book them again.
    static Booking link(
        const QStringList& entries, const QString& taskId, const QString& notes, bool rebookUnconfirmed = false);
    // Whether a user is signed in to Korvi; nothing is booked otherwise.
    static bool signedIn();
    // What every booking path answers while nobody is signed in.
    static CallOutcome signedOutFailure();
    // For the paths that ask before they offer any task: true when signed in, otherwise
    // false once that answer is shown in a box over `parent`.
    static bool signedInOrWarn(QWidget* parent);

    // Asks the user a question about the outcome of a web call; true for Yes.
    using Ask = std::function<bool(const CallOutcome& question)>;

    // Takes the listed entries' time off their service entries and clears their
    // links, one service entry at a time. `progress` gets (done, total) steps.
    // When the service refuses the read or the delete of its entry while the
    // session is good, `ask` decides whether that entry's rows are unlinked
    // here all the same; without it they stay linked.
    static Unbooking unlink(
        const QStringList& entries, const std::function<void(int, int)>& progress = {}, const Ask& ask = {});
};
