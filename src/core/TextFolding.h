#pragma once

#include <QString>

class QSqlDatabase;

// A filter word matches a title or an application name when it occurs in it
// without regard to letter case, in every alphabet; inside a word "%" stands
// for any run of characters and "_" for any one character. The day's
// statements and the check of a period arriving live share this one meaning:
// the statements call it as the SQL function "filter_match", which every
// connection gets from install().
class TextFolding
{
public:
    // Whether `word` occurs in `text`. The SQL function finds nothing in NULL.
    static bool matches(const QString& text, const QString& word);
    // Registers "filter_match( text, word )" on the open SQLite connection.
    // Without it only statements that filter fail; the caller warns and goes on.
    static bool install(const QSqlDatabase& db);
};
