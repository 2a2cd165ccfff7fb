#pragma once

#include <QString>
#include <QVariantMap>

class QProcess;
class QTemporaryDir;

// Paths of the programs a test starts, and a private data directory.
namespace TestSupport {
QString korvideskBinary();
QString toolBinary(const QString& name);

// Points XDG_DATA_HOME and XDG_CONFIG_HOME of this process at `dir`, so that
// nothing touches the real user's files; returns the data directory path
// ("<dir>/data/KorviDesk").
QString useTemporaryHome(const QTemporaryDir& dir);

// Writes korvidesk.ini into `dataDir` ("Group/Key" → value), creating the folder.
// With a settings file in place the program starts without its first-run dialog.
bool writeSettings(const QString& dataDir, const QVariantMap& values);
// The settings file of the data directory as it stands on disk.
QString settingsText(const QString& dataDir);

// Makes the session bus unreachable: the credential store then finds no
// keyring, and an offscreen test cannot reach the real user's one.
void cutSessionBus();

// The X11 id of the program's visible main window, found with xdotool; empty
// when it does not appear within the time. The tray icon's small window of the
// same process is passed over, also while it briefly carries the window's title.
QString findMainWindow(qint64 pid, int timeoutMs = 20000);

// Makes the window manager close a window, with its own close key; the
// program sees a spontaneous close.
void closeWithWindowManager(quint32 window);

// Why a test that drives helper windows on the desktop cannot run here: the
// helper program not built or xdotool missing. Empty when both are there.
QString desktopToolsMissing();
// Settings in `dataDir` for the real program on the desktop: recording at once,
// no away time, no tray, and a service address on loopback that refuses.
bool writeOfflineSettings(const QString& dataDir);
// Starts the real program on the data folder `dataHome` (XDG_DATA_HOME), its
// output on the test's own; true once it runs.
bool startProgram(QProcess& korvi, const QString& dataHome);
} // namespace TestSupport
