#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// Stored times are local wall-clock texts without an offset ("yyyy-MM-dd hh:mm:ss"), whole
// seconds. When the clock is set back, one text stands for two moments; a period is therefore
// stored in rows that never hold such a change, and a row's seconds are read from its texts
// alone, the same way everywhere.
class WallClock
{
public:
    struct Row
    {
        QDateTime start;
        QDateTime end;
    };

    // A moment in the zone in use, as the wall clock shows it. Qt's local time gives the moments of
    // an hour a zone repeats when its standard offset goes back the offset of the first pass, and
    // with it another moment; the zone's own data does not.
    static QDateTime local(const QDateTime& moment);
    // The stored text of a moment, cut to the second.
    static QString text(const QDateTime& moment);
    // Wall-clock seconds since 1970-01-01 00:00:00 of a text in the stored form; false for any other text.
    static bool wallSeconds(const QString& text, qint64* seconds);
    // The same of the moment's wall-clock date and time, cut to the second.
    static qint64 wallSeconds(const QDateTime& moment);
    // Whether the clock keeps one offset from a day before `from` to a day after `to` (wall-clock
    // seconds): between two such seconds the wall-clock difference is the elapsed time.
    static bool steady(qint64 from, qint64 to);
    // Elapsed seconds of a stored row; 0 for texts not in the stored form or no elapsed time.
    static qint64 seconds(const QString& start, const QString& end);
    // Elapsed seconds of the row the two moments are stored as, also across a change of the clock;
    // none when it ends before it starts or a moment cannot be read.
    static qint64 seconds(const QDateTime& start, const QDateTime& end);
    // The rows a period is stored as: split where the clock goes back, so that no row ends
    // before it starts, and without rows of no time. Each moment keeps the offset it had, so
    // its text is the one the wall clock showed.
    static QList<Row> rows(const QDateTime& start, const QDateTime& end);
};
