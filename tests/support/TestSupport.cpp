#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace TestSupport {

QString korvideskBinary()
{
    return QStringLiteral(KORVI_BINARY_DIR "/src/korvidesk");
}

QString toolBinary(const QString& name)
{
    return QStringLiteral(KORVI_BINARY_DIR "/tools/") + name + QLatin1Char('/') + name;
}

QString useTemporaryHome(const QTemporaryDir& dir)
{
    const QString data = dir.path() + QStringLiteral("/data");
    const QString config = dir.path() + QStringLiteral("/config");
    QDir().mkpath(data);
    QDir().mkpath(config);
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    return data + QStringLiteral("/KorviDesk");
}

bool writeSettings(const QString& dataDir, const QVariantMap& values)
{
    if (!QDir().mkpath(dataDir)) {
        return false;
    }
    QSettings settings(dataDir + QStringLiteral("/korvidesk.ini"), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        settings.setValue(it.key(), it.value());
    }
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString settingsText(const QString& dataDir)
{
    QFile file(dataDir + QStringLiteral("/korvidesk.ini"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void cutSessionBus()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvi-test-bus");
}

static QString runXdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString findMainWindow(qint64 pid, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        const QStringList candidates
            = runXdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(pid), QStringLiteral("--name"), QStringLiteral("^Korvi Desk$")})
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : candidates) {
            const QString shell = runXdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
            for (const QString& line : shell.split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("WIDTH=")) && line.mid(6).toInt() > 100) {
                    return id;
                }
            }
        }
    } while (!deadline.hasExpired());
    return QString();
}

void closeWithWindowManager(quint32 window)
{
    // The window manager's own close key on the window it made active: a
    // _NET_CLOSE_WINDOW request from a test client is not always acted on.
    runXdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    runXdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
}

QString desktopToolsMissing()
{
    if (!QFileInfo(toolBinary(QStringLiteral("korvi-testwindow"))).isExecutable()) {
        return QStringLiteral("korvi-testwindow is not built");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        return QStringLiteral("xdotool is missing");
    }
    return QString();
}

bool writeOfflineSettings(const QString& dataDir)
{
    return writeSettings(dataDir,
        {{QStringLiteral("Application/Started"), true}, {QStringLiteral("Application/IdleEnabled"), false},
            {QStringLiteral("Application/CloseToTray"), false}, {QStringLiteral("Extensions/AdobeEnabled"), false},
            {QStringLiteral("API/Url"), QStringLiteral("http://127.0.0.1:9/")},
            {QStringLiteral("API/SslEnabled"), false}});
}

bool startProgram(QProcess& korvi, const QString& dataHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    korvi.setProcessEnvironment(env);
    korvi.setProcessChannelMode(QProcess::ForwardedChannels);
    korvi.start(korvideskBinary(), {});
    return korvi.waitForStarted(10000);
}

} // namespace TestSupport
