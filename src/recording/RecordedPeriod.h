#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>

#include "core/AppStruct.h"

// A recorded period and the entries rows that hold it so far. While it is open its rows are
// brought up to date every few seconds, so a crash loses little; when it ends they get its
// exact end. Split where the clock goes back, it can have more than one row.
class RecordedPeriod
{
public:
    struct StoredRow
    {
        int entryId = 0;
        int appId = 0;
        QDateTime start;
        QDateTime end;
    };

    // Where the sampler opened the period: the period is known by it and its sample.
    QDateTime opened;
    // Where its rows begin: later than `opened` when the user deleted what was stored so far.
    QDateTime start;
    QDateTime end;
    AppStruct app;
    QList<StoredRow> rows;
    // Written since the last input: away time found to begin before its end takes that time back.
    bool mayBecomeAway = false;

    bool isOpenedBy(const QDateTime& at, const AppStruct& sample) const;
    QStringList entryIds() const;
};
