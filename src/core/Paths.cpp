#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString Paths::dataDir()
{
    return QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/KorviDesk"));
}

QString Paths::logFile()
{
    return QDir::toNativeSeparators(dataDir() + QStringLiteral("/debug.log"));
}

QString Paths::settingsFile()
{
    return QDir::toNativeSeparators(dataDir() + QStringLiteral("/korvidesk.ini"));
}

QString Paths::databaseFile()
{
    return QDir::toNativeSeparators(dataDir() + QStringLiteral("/korvidesk.sqlite"));
}

bool Paths::ensureDataDir()
{
    const QString dir = dataDir();
    if (!QDir().mkpath(dir)) {
        return false;
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

void Paths::restrictToOwner(const QString& path)
{
    if (QFile::exists(path)) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}
