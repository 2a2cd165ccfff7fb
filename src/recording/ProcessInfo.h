#pragma once

#include <QString>

// What /proc tells about a process.
class ProcessInfo
{
public:
    // The full path of the program the process runs; empty when it cannot be read
    // (no such process, or one of another user).
    static QString executablePath(quint32 pid);
    // The path that stands for a window's application: the program of its process,
    // else "x11:" and its class (or instance), so that its time is never lost for
    // want of a path.
    static QString applicationPath(quint32 pid, const QString& wmClass, const QString& wmInstance);
};
