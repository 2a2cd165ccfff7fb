#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The only places where recording touches the desktop. Each gives the empty
// value of its contract when the desktop cannot be reached.

// The front application: exactly three strings, [name, path, title].
QStringList macGetRunningApp();
// Whole seconds since the last keyboard or mouse input anywhere on the desktop.
int macIdleTime();
// The icon of an application file; the generic application icon when there is none.
QIcon macIconForFile(const QString& path);
// The title of a sample, cleaned of image-editor decorations.
QString macGetAdobeTitle(const QString& path, const QString& name, const QString& title);
