#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include "core/Paths.h"

namespace TestSupport {

QString korvideskBinary()
{
    return QStringLiteral(KORVI_BINARY_DIR "/src/korvidesk");
}

QString toolBinary(const QString& name)
{
    return QStringLiteral(KORVI_BINARY_DIR "/tools/") + name + QLatin1Char('/') + name;
}

void useUserDirs(const QString& root)
{
    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
}

void cutSessionBus()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvi-test-bus");
}

bool writeSettings(const QMap<QString, QVariant>& keys)
{
    if (!Paths::ensureDataDir()) {
        return false;
    }
    QSettings file(Paths::settingsFile(), QSettings::IniFormat);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        file.setValue(it.key(), it.value());
    }
    file.sync();
    return file.status() == QSettings::NoError;
}

QString settingsText()
{
    QFile file(Paths::settingsFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace TestSupport
