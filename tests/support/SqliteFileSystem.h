#pragma once

#include <QString>

// Every SQLite connection this process opens while the object lives goes through a
// stand-in for the file system the database lives on.
class SqliteFileSystem
{
public:
    enum class Kind
    {
        // Files lock by lock folders and offer no shared memory, as on some network file systems.
        NoSharedMemory,
        // One database file opens for reading only, as with permissions that a test run as
        // root would not feel; others beside it open as usual.
        ReadOnly,
    };

    // `readOnlyFile` is the file that opens read-only.
    explicit SqliteFileSystem(Kind kind, const QString& readOnlyFile = QString());
    ~SqliteFileSystem();
    SqliteFileSystem(const SqliteFileSystem&) = delete;
    SqliteFileSystem& operator=(const SqliteFileSystem&) = delete;

    // False when SQLite lacks what the stand-in is made of.
    bool isValid() const { return valid; }

private:
    bool valid = false;
};
