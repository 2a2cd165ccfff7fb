#pragma once

#include <QDateTime>
#include <QList>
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

    // What the tick remembers between two ticks besides the open period.
    struct Trail
    {
        QDateTime lastTick;
        qint64 lastTickMs = 0;
        // Away time reaches back no further (milliseconds since the epoch): to where recording
        // began without a break, the last tick with away detection off, or the last input seen.
        qint64 reachMs = 0;
    };

    struct Tick
    {
        // Periods that ended, oldest first, to be written.
        QList<Period> ended;
        // Away time began here, perhaps before periods written already end: they are cut back to it.
        QDateTime awayFrom;
        // A period written that ends after this may still become away time. Invalid when none
        // can: away detection is off, or recording has just begun anew.
        QDateTime awayReach;
        // Input came back after away time: the span to announce.
        bool awayEnded = false;
        QDateTime awayStart;
        QDateTime awayEnd;
    };

    Sampler(AppStruct& recordedApp, QDateTime& recordedStart, bool& idleFlag, Trail& idleTrail);

    // One tick with the sampled front application; reads the idle time and the
    // clock from the sources and the away settings from the Registry.
    Tick tick(AppStruct sample, SamplingSources& sources);
    // Ends the open period at now (pause, exit). False when none is open.
    bool stop(const QDateTime& now, Period* period);

    // Text of the balloon that announces away time.
    static QString awayMessage(const QDateTime& start, const QDateTime& end);

private:
    // Ends the open period at `from` and opens the away period there.
    void enterAway(QDateTime from, const QDateTime& now, Tick& result);
    // Ends the open period when the sample differs, or at `gapStart` when that is valid, and opens
    // the sample's period at now. True when recording begins anew here.
    bool follow(const AppStruct& sample, const QDateTime& now, const QDateTime& gapStart, Tick& result);

    AppStruct& currentApp;
    QDateTime& periodStart;
    bool& idle;
    Trail& trail;
};
