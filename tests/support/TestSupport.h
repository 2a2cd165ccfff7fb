#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

// Paths of the programs a test starts.
namespace TestSupport {
QString korvideskBinary();
QString toolBinary(const QString& name);

// Points the data and config folders at root, before anything asks
// QStandardPaths, so a test never touches the real user's files.
void useUserDirs(const QString& root);
// Makes the session bus unreachable: the credential store then finds no
// keyring, and an offscreen test cannot reach the real user's one.
void cutSessionBus();

// Writes the keys into the program's settings file, making its folder first.
bool writeSettings(const QMap<QString, QVariant>& keys);
// The settings file as it stands on disk.
QString settingsText();
} // namespace TestSupport
