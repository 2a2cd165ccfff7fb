#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// Finds the icon of an application program the way a Linux desktop shows it:
// the icon named by the desktop entry that starts the program.
class DesktopEntryIcons
{
public:
    // The entry's icon from the icon theme, else the icon of the file's type,
    // else the generic application icon. Nothing is cached.
    static QIcon iconForFile(const QString& path);
    // The Icon value of the first desktop entry in dirs (earlier dirs win) whose
    // Exec or TryExec names the program at path; empty when none does.
    static QString iconNameFor(const QString& path, const QStringList& applicationDirs);
    // The program an Exec value starts: its first word, unquoted, past "env" and its assignments.
    static QString execProgram(const QString& exec);

private:
    static QIcon iconNamed(const QString& name);
};
