#pragma once

#include <QDateTime>
#include <QString>

#include "core/AppStruct.h"

class SamplingSources;

// The away state machine of the 1 Hz tick. It works on the open period held by
// its owner (the sample that opened it, its start and the away flag), so the
// main window keeps that state and a test can drive it without any window.
class Sampler
{
public:
    struct Period
    {
        QDateTime start;
        QDateTime end;
        AppStruct app;
    };

    struct Tick
    {
        // A period ended and must be written.
        bool ended = false;
        Period period;
        // Input came back after away time: the span to announce.
        bool awayEnded = false;
        QDateTime awayStart;
        QDateTime awayEnd;
    };

    Sampler(AppStruct& currentApp, QDateTime& periodStart, bool& idle);

    // One tick with the sampled front application; reads the idle time and the
    // clock from the sources and the away settings from the Registry.
    Tick tick(AppStruct sample, SamplingSources& sources);
    // Ends the open period at now (pause, exit). False when none is open.
    bool stop(const QDateTime& now, Period* period);

    // Text of the balloon that announces away time.
    static QString awayMessage(const QDateTime& start, const QDateTime& end);

private:
    AppStruct& currentApp;
    QDateTime& periodStart;
    bool& idle;
};
