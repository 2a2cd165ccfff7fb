#pragma once

#include <QString>

// What /proc tells about a process.
class ProcessInfo
{
public:
    // The full path of the program the process runs; empty when it cannot be read
    // (no such process, or one of another user).
    static QString executablePath(quint32 pid);
};
