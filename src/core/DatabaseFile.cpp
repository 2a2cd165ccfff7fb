#include "DatabaseFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {
QString walOf(const QString& path)
{
    return path + QStringLiteral("-wal");
}

QString shmOf(const QString& path)
{
    return path + QStringLiteral("-shm");
}
} // namespace

void DatabaseFile::remember(const QString& path)
{
    file = path;
    main = identityOf(path);
    wal = identityOf(walOf(path));
    shm = identityOf(shmOf(path));
}

void DatabaseFile::forget()
{
    *this = DatabaseFile();
}

DatabaseFile::State DatabaseFile::state() const
{
    if (file.isEmpty()) {
        return State::Same;
    }
    const Identity now = identityOf(file);
    if (!now.known) {
        return State::Same;
    }
    if (!now.exists || now.size == 0) {
        return State::Gone;
    }
    // The inode number of a file deleted may come back at once for the next one: the first
    // bytes tell the rest.
    if (!now.regular || !now.sameFile(main) || !startsLikeDatabase(file)) {
        return State::Replaced;
    }
    return State::Same;
}

void DatabaseFile::removeLeftovers() const
{
    if (wal.sameFile(identityOf(walOf(file)))) {
        QFile::remove(walOf(file));
    }
    if (shm.sameFile(identityOf(shmOf(file)))) {
        QFile::remove(shmOf(file));
    }
}

void DatabaseFile::closeWithoutCheckpoint(QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        if (sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData())) {
            sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
    }
    db.close();
}

QString DatabaseFile::recoveryPath(const QString& path, const QDateTime& at)
{
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(
        info.completeBaseName() + QStringLiteral("-recovered-") + at.toString(QStringLiteral("yyyy-MM-dd-hhmmss")));
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QString candidate = stem + suffix;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo::exists(walOf(candidate)); ++n) {
        candidate = stem + QStringLiteral("-%1").arg(n) + suffix;
    }
    return QDir::toNativeSeparators(candidate);
}

DatabaseFile::Identity DatabaseFile::identityOf(const QString& path)
{
    Identity identity;
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // Only a missing file is gone; a folder that cannot be read says nothing about it.
        identity.known = errno == ENOENT || errno == ENOTDIR;
        return identity;
    }
    identity.known = true;
    identity.exists = true;
    identity.regular = S_ISREG(info.st_mode);
    identity.device = quint64(info.st_dev);
    identity.inode = quint64(info.st_ino);
    identity.size = qint64(info.st_size);
    return identity;
}

bool DatabaseFile::startsLikeDatabase(const QString& path)
{
    static const QByteArray magic("SQLite format 3", 16);
    QFile header(path);
    // A file that cannot be read now may be readable again later: only its bytes count.
    return !header.open(QIODevice::ReadOnly) || header.read(magic.size()) == magic;
}
