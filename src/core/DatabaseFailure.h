#pragma once

#include <QString>

class QSqlError;

// A failure of the local database, in the one shape the window, the tree model and the booking
// hold it: empty while nothing failed, otherwise what went wrong in words for the user, which a
// box tells under title().
class DatabaseFailure
{
public:
    DatabaseFailure() = default;
    explicit DatabaseFailure(const QSqlError& error);
    // The program's own words, for what it finds wrong before SQLite is asked.
    explicit DatabaseFailure(const QString& what);

    bool failed() const { return !words.isEmpty(); }
    const QString& text() const { return words; }

    // SQLite's own words ("database is locked", "no such table: entries"); Qt's where SQLite said
    // nothing, as for a connection that is not open. Qt's words besides SQLite's ("Unable to
    // execute statement") tell the user nothing more.
    static QString errorText(const QSqlError& error);
    // The title of every box that tells a database failure.
    static QString title();

private:
    QString words;
};
