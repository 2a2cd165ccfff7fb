#pragma once

#include <QString>

#include "EntriesDatabase.h"

// The program's default database connection on a fresh file with the entries
// and applications tables, for tests and benchmarks of the day views; adds
// booking and unbooking of stored entries.
class DayDatabase : public EntriesDatabase
{
public:
    DayDatabase();

    bool isOpen() const { return isValid() && ready; }
    QString fileName() const { return file(); }

    // Books entries to a task as linking does.
    bool link(int entryId, const QString& taskId, const QString& tasklistId, const QString& projectId,
        const QString& taskName = QString(), const QString& tasklistName = QString(),
        const QString& projectName = QString());
    bool unlink(int entryId);

private:
    bool ready = false;
};
