#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Entry id lists travel as text (signals, the drag payload, hidden row values)
// and can reach us from other programs. Before one stands in statement text it
// is parsed into integers and rebuilt from them.
class SqlIds
{
public:
    // The positive 64-bit ids of the list, in order. Anything else is dropped
    // and logged as a warning.
    static QList<qint64> parse(const QStringList& ids);
    // The ids in decimal joined by ",", for an IN list.
    static QString join(const QList<qint64>& ids);
    // parse() then join(); empty when no id is left.
    static QString inList(const QStringList& ids);
};
