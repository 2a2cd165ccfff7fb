#pragma once

#include <QDateTime>
#include <QStringList>

// What one sampling tick reads from the outside world: the front application,
// the input idle time and the clock. Tests install their own to drive the tick.
class SamplingSources
{
public:
    virtual ~SamplingSources() = default;

    // [name, path, title] of the front application.
    virtual QStringList runningApp();
    // Whole seconds since the last keyboard or mouse input.
    virtual int idleSeconds();
    // The local wall-clock time.
    virtual QDateTime now();

    // The sources in use; the desktop's own unless a test installed others.
    static SamplingSources* instance();
    // Installs sources (not owned); nullptr goes back to the desktop's own.
    static void setInstance(SamplingSources* sources);
};
