#pragma once

#include <QString>
#include <QTemporaryDir>

// A database file with the entries and applications tables, filled by the test.
// With no connection name it opens Qt's default connection, which is the one the
// program's models and dialogs query; the connection goes with the object.
class EntriesDatabase
{
public:
    explicit EntriesDatabase(const QString& file = QString(), const QString& connectionName = QString());
    ~EntriesDatabase();
    EntriesDatabase(const EntriesDatabase&) = delete;
    EntriesDatabase& operator=(const EntriesDatabase&) = delete;

    bool isValid() const { return opened; }
    QString file() const { return path; }

    // The new row's id, 0 when the insert failed.
    int addApp(const QString& appPath, const QString& name);
    // start and end as "yyyy-MM-dd hh:mm:ss"; a task id above 0 links the entry.
    int addEntry(int appId, const QString& title, const QString& start, const QString& end, int taskId = 0);
    // Runs one statement; true when it ran.
    bool exec(const QString& statement);

private:
    QTemporaryDir dir;
    QString path;
    QString connection;
    bool opened = false;
};
