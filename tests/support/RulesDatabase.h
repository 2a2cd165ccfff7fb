#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include "DayDatabase.h"

// The day database with the rules tables, for the rule operations that work
// on the default connection without a window.
class RulesDatabase : public DayDatabase
{
public:
    RulesDatabase();

    bool isOpen() const { return DayDatabase::isOpen() && rulesOpen; }
    QList<QVariantMap> rows(const QString& statement) const;
    // "id:seq" of every rule, in id order: the order of the rules in one line.
    QString seqs() const;

private:
    bool rulesOpen = false;
};
