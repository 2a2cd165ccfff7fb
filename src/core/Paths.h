#pragma once

#include <QString>

// Where the program keeps its files: one data directory per user,
// $XDG_DATA_HOME/KorviDesk (~/.local/share/KorviDesk by default).
class Paths
{
public:
    static QString dataDir();
    static QString logFile();
    static QString settingsFile();
    static QString databaseFile();

    // Creates the data directory owner-only when it is missing; false when it cannot be made.
    static bool ensureDataDir();
    // Restricts an existing file to its owner: it holds window titles and account data.
    static void restrictToOwner(const QString& path);
};
