#include "Sampler.h"

#include <QCoreApplication>
#include <QDebug>

#include "core/Keys.h"
#include "core/Registry.h"
#include "core/util.h"
#include "recording/SamplingSources.h"

namespace {
// Ticks come every second, and a busy desktop holds one back by a few seconds at most. A silence
// far longer means the program did not run (a suspend, a stopped process) or the clock leapt
// ahead: nobody worked in the program's sight meanwhile.
constexpr qint64 longestTickGapSeconds = 30;

// A period never ends before it starts, whatever the wall clock did meanwhile.
QDateTime notBefore(const QDateTime& start, const QDateTime& end)
{
    return end < start ? start : end;
}
} // namespace

Sampler::Sampler(AppStruct& recordedApp, QDateTime& recordedStart, bool& idleFlag, Trail& idleTrail)
    : currentApp(recordedApp)
    , periodStart(recordedStart)
    , idle(idleFlag)
    , trail(idleTrail)
{
}

Sampler::Tick Sampler::tick(AppStruct sample, SamplingSources& sources)
{
    Tick result;
    const QDateTime now = sources.now();
    const QDateTime previous = trail.lastTick;
    trail.lastTick = now;
    const bool open = !currentApp.appPath.isEmpty();
    const bool gap = open && previous.isValid() && previous.secsTo(now) > longestTickGapSeconds;
    // Times before a clock set back cannot be matched with the input idle time after it.
    const bool setBack = open && previous.isValid() && now < previous;
    QMap<QString, QVariant>& values = Registry::instance()->values;

    if (!values[RegistryKey::IdleEnabled].toBool()) {
        if (idle) {
            // Detection turned off while away: the away period ends below, as for any
            // change, and a later away span is detected afresh.
            idle = false;
            qDebug() << "out of idle";
        }
        follow(sample, gap ? previous : now, now, result);
        trail.reach = periodStart;
        return result;
    }
    const int idleSeconds = sources.idleSeconds();
    const int limit = values[RegistryKey::IdleLimit].toInt() * 60;
    const QDateTime lastInput = now.addSecs(-idleSeconds);
    if (setBack) {
        trail.reach = now;
    }
    if (!idle && (idleSeconds >= limit || gap)) {
        // Away from the last input once the limit is reached; the time the program did not run is
        // away time as well.
        QDateTime from = lastInput;
        if (gap) {
            from = idleSeconds < limit ? previous : qMin(previous, lastInput);
        }
        enterAway(from, now, result);
    }
    if (idle && idleSeconds >= limit) {
        sample = currentApp;
    } else if (idle) {
        idle = false;
        qDebug() << "out of idle";
        result.awayEnded = true;
        result.awayStart = periodStart;
        result.awayEnd = notBefore(periodStart, now);
    }
    const bool begun = follow(sample, now, now, result);
    trail.reach = qMax(trail.reach, lastInput);
    if (!begun && !setBack) {
        result.awayReach = trail.reach;
    }
    return result;
}

void Sampler::enterAway(QDateTime from, const QDateTime& now, Tick& result)
{
    idle = true;
    qDebug() << "Entered IDLE";
    const bool open = !currentApp.appPath.isEmpty();
    if (!open) {
        // Nothing recorded before this tick can become away time.
        from = now;
    } else if (from < trail.reach) {
        from = trail.reach;
    }
    if (open) {
        result.ended.append(Period {periodStart, notBefore(periodStart, from), currentApp});
        result.awayFrom = from;
    } else {
        trail.reach = from;
    }
    currentApp = util::idle_app();
    currentApp.windowTitle = QStringLiteral("at ") + from.toString(QStringLiteral("hh:mm:ss"));
    periodStart = from;
}

bool Sampler::follow(const AppStruct& sample, const QDateTime& end, const QDateTime& now, Tick& result)
{
    if (currentApp.appPath.isEmpty()) {
        periodStart = now;
        currentApp = sample;
        trail.reach = now;
        return true;
    }
    const bool broken = end != now;
    if (!broken && currentApp.appPath == sample.appPath && currentApp.windowTitle == sample.windowTitle) {
        return false;
    }
    result.ended.append(Period {periodStart, notBefore(periodStart, end), currentApp});
    currentApp = sample;
    periodStart = now;
    if (broken) {
        trail.reach = now;
    }
    return broken;
}

bool Sampler::stop(const QDateTime& now, Period* period)
{
    const bool open = !currentApp.appPath.isEmpty();
    if (open) {
        // Away time goes on while the program does not run; work ends at the last tick before such a gap.
        const bool gap = trail.lastTick.isValid() && trail.lastTick.secsTo(now) > longestTickGapSeconds;
        *period = Period {periodStart, notBefore(periodStart, gap && !idle ? trail.lastTick : now), currentApp};
    }
    currentApp = AppStruct();
    // The away period, if one was open, has just been written: nothing is left
    // to announce when recording resumes.
    idle = false;
    trail = Trail();
    return open;
}

QString Sampler::awayMessage(const QDateTime& start, const QDateTime& end)
{
    // Whole seconds on both ends, as the stored row and the times shown here have them.
    const auto wholeSeconds = [](const QDateTime& t) { return t.addMSecs(-t.time().msec()); };
    const qint64 seconds = wholeSeconds(start).secsTo(wholeSeconds(end));
    return QCoreApplication::translate("MainWindow", "Duration: ") + util::format_time(seconds) + QStringLiteral("\n")
        + QCoreApplication::translate("MainWindow", "Inactivity period: ") + start.toString(QStringLiteral("hh:mm:ss"))
        + QStringLiteral(" - ") + end.toString(QStringLiteral("hh:mm:ss"));
}
