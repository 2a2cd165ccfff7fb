#pragma once

#include <QString>

class QDateTime;
class QSqlDatabase;

// The database file as the program opened it. SQLite keeps writing into a file
// deleted under it, and with a write-ahead log also into one overwritten in its
// place, without a word; this tells such a loss from the file's identity
// (device and inode) and its first bytes before a write goes astray. SQLite holds
// the files open, so no file made meanwhile can take their inode numbers.
class DatabaseFile
{
public:
    enum class State
    {
        Same,
        // No file at the path, or an empty one: there is nothing left to keep.
        Gone,
        // Another file at the path, or this one no longer a database.
        Replaced,
    };

    // Notes the file at `path` and the write-ahead log and its index beside it.
    void remember(const QString& path);
    // Forgets everything noted: nothing is open.
    void forget();
    // The path noted; empty when nothing is.
    QString path() const { return file; }
    // What became of the file since remember(); Same when nothing is noted.
    State state() const;
    // Removes the write-ahead log and its index beside the path when they are
    // still the ones noted: left there, they would be read as the log of any
    // file put at the path. Only once the connection to the lost file is closed.
    void removeLeftovers() const;

    // Closes the connection without moving its write-ahead log into the file:
    // the file at the path may be someone else's now.
    static void closeWithoutCheckpoint(QSqlDatabase& db);
    // A name beside `path` that no file has yet, for recorded time that cannot go
    // into `path`: the stem, "-recovered-", the date and time of `at`.
    static QString recoveryPath(const QString& path, const QDateTime& at);

private:
    struct Identity
    {
        // False when the file could not be looked at: nothing is known of it then.
        bool known = false;
        bool exists = false;
        bool regular = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;

        bool sameFile(const Identity& other) const
        {
            return exists && other.exists && device == other.device && inode == other.inode;
        }
    };

    static Identity identityOf(const QString& path);
    static bool startsLikeDatabase(const QString& path);

    QString file;
    Identity main;
    Identity wal;
    Identity shm;
};
