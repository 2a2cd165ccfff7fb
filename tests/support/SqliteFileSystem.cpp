#include "SqliteFileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {
sqlite3_vfs readOnly {};
QByteArray readOnlyName;

int openReadOnly(sqlite3_vfs* /*vfs*/, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* posix = sqlite3_vfs_find("unix");
    if ((flags & SQLITE_OPEN_MAIN_DB) && name && readOnlyName == name) {
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    return posix->xOpen(posix, name, file, flags, outFlags);
}
} // namespace

SqliteFileSystem::SqliteFileSystem(Kind kind, const QString& readOnlyFile)
{
    sqlite3_vfs* posix = sqlite3_vfs_find("unix");
    if (!posix) {
        return;
    }
    if (kind == Kind::NoSharedMemory) {
        sqlite3_vfs* dotFile = sqlite3_vfs_find("unix-dotfile");
        valid = dotFile && sqlite3_vfs_register(dotFile, 1) == SQLITE_OK;
        return;
    }
    // SQLite opens a file by its full path.
    readOnlyName = QFile::encodeName(QFileInfo(readOnlyFile).absoluteFilePath());
    readOnly = *posix;
    readOnly.pNext = nullptr;
    readOnly.zName = "korvi-test-read-only";
    readOnly.xOpen = openReadOnly;
    valid = sqlite3_vfs_register(&readOnly, 1) == SQLITE_OK;
}

SqliteFileSystem::~SqliteFileSystem()
{
    if (sqlite3_vfs* test = sqlite3_vfs_find("korvi-test-read-only")) {
        sqlite3_vfs_unregister(test);
    }
    sqlite3_vfs_register(sqlite3_vfs_find("unix"), 1);
}
