#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Rows whose booking went out to Korvi but got no answer that could be read:
// the service may hold their time. They stay unlinked, yet no rules run books
// them and booking them by hand asks first. The marks live in a table of their
// own, so every reader of the link columns sees the rows as plainly unlinked.
class UnconfirmedBookings
{
public:
    struct Mark
    {
        qint64 entryId = 0;
        QString taskName;
        // When the booking was sent, as the database writes times.
        QString sentAt;
        // Whether the user has been told of it in a box.
        bool told = false;
    };

    // Marks the rows as sent to the task at `sent`, not told yet. False, with the
    // database's words in `error`, when the marks could not be written.
    static bool mark(const QList<qint64>& entries, const QString& taskId, const QString& taskName,
        const QDateTime& sent, QString* error);
    // The marks among these rows.
    static QList<Mark> of(const QStringList& entries);
    // Every marked row.
    static QSet<qint64> all();
    // The user's word that the time is not at Korvi, or a booking that now holds it.
    static bool clear(const QList<qint64>& entries, QString* error);
    // The user has been told of these marks.
    static void setTold(const QList<qint64>& entries);
    // Marks of existing rows that nobody has been told of: the program was ending.
    static QList<Mark> untold();
    // The days, "yyyy-MM-dd" in order, of the rows behind these marks.
    static QStringList daysOf(const QList<Mark>& marks);
    // A condition on `column` (an entries id) that leaves marked rows out of a statement.
    static QString notMarked(const QString& column);
    // The marks' ids.
    static QList<qint64> ids(const QList<Mark>& marks);
};
