#pragma once

#include <QString>
#include <QTemporaryDir>

// The program's default database connection on a fresh file holding the
// entries and applications tables, for tests and benchmarks of the day views.
class DayDatabase
{
public:
    DayDatabase();
    ~DayDatabase();

    DayDatabase(const DayDatabase&) = delete;
    DayDatabase& operator=(const DayDatabase&) = delete;

    bool isOpen() const { return open; }
    QString fileName() const;

    int addApp(const QString& path, const QString& name);
    // Times as "yyyy-MM-dd hh:mm:ss"; returns the new entry id, 0 on failure.
    int addEntry(int appId, const QString& title, const QString& start, const QString& end);
    // Books entries to a task as linking does.
    bool link(int entryId, const QString& taskId, const QString& tasklistId, const QString& projectId,
        const QString& taskName = QString(), const QString& tasklistName = QString(),
        const QString& projectName = QString());
    bool unlink(int entryId);
    bool exec(const QString& statement);

private:
    QTemporaryDir dir;
    bool open = false;
};
