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
    // Compared in milliseconds since the epoch: each comparison of two local times converts both.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QDateTime previous = trail.lastTick;
    const qint64 previousMs = trail.lastTickMs;
    trail.lastTick = now;
    trail.lastTickMs = nowMs;
    const bool followsTick = !currentApp.appPath.isEmpty() && previous.isValid();
    const bool gap = followsTick && nowMs - previousMs > longestTickGapSeconds * 1000;
    // Times before a clock set back cannot be matched with the input idle time after it.
    const bool setBack = followsTick && nowMs < previousMs;
    QMap<QString, QVariant>& values = Registry::instance()->values;

    if (!values[RegistryKey::IdleEnabled].toBool()) {
        if (idle) {
            // Detection turned off while away: the away period ends below, as for any
            // change, and a later away span is detected afresh.
            idle = false;
            qDebug() << "out of idle";
        }
        follow(sample, now, gap ? previous : QDateTime(), result);
        trail.reachMs = nowMs;
        return result;
    }
    const int idleSeconds = sources.idleSeconds();
    const int limit = values[RegistryKey::IdleLimit].toInt() * 60;
    if (setBack) {
        trail.reachMs = nowMs;
    }
    if (!idle && (idleSeconds >= limit || gap)) {
        // Away from the last input once the limit is reached; the time the program did not run is
        // away time as well.
        const QDateTime lastInput = now.addSecs(-idleSeconds);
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
    const bool begun = follow(sample, now, QDateTime(), result);
    trail.reachMs = qMax(trail.reachMs, nowMs - idleSeconds * qint64(1000));
    if (!begun && !setBack) {
        // In UTC, which costs no conversion; it is compared as a moment.
        result.awayReach = QDateTime::fromMSecsSinceEpoch(trail.reachMs, Qt::UTC);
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
    } else if (from.toMSecsSinceEpoch() < trail.reachMs) {
        from = QDateTime::fromMSecsSinceEpoch(trail.reachMs);
    }
    if (open) {
        result.ended.append(Period {periodStart, notBefore(periodStart, from), currentApp});
        result.awayFrom = from;
    } else {
        trail.reachMs = from.toMSecsSinceEpoch();
    }
    currentApp = util::idle_app();
    currentApp.windowTitle = QStringLiteral("at ") + from.toString(QStringLiteral("hh:mm:ss"));
    periodStart = from;
}

bool Sampler::follow(const AppStruct& sample, const QDateTime& now, const QDateTime& gapStart, Tick& result)
{
    if (currentApp.appPath.isEmpty()) {
        periodStart = now;
        currentApp = sample;
        trail.reachMs = now.toMSecsSinceEpoch();
        return true;
    }
    const bool broken = gapStart.isValid();
    if (!broken && currentApp.appPath == sample.appPath && currentApp.windowTitle == sample.windowTitle) {
        return false;
    }
    result.ended.append(Period {periodStart, notBefore(periodStart, broken ? gapStart : now), currentApp});
    currentApp = sample;
    periodStart = now;
    if (broken) {
        trail.reachMs = now.toMSecsSinceEpoch();
    }
    return broken;
}

bool Sampler::stop(const QDateTime& now, Period* period)
{
    const bool open = !currentApp.appPath.isEmpty();
    if (open) {
        // Away time goes on while the program does not run; work ends at the last tick before such a gap.
        const bool gap
            = trail.lastTick.isValid() && now.toMSecsSinceEpoch() - trail.lastTickMs > longestTickGapSeconds * 1000;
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
