#include "Sampler.h"

#include <QCoreApplication>
#include <QDebug>

#include "core/Keys.h"
#include "core/Registry.h"
#include "core/util.h"
#include "recording/SamplingSources.h"

namespace {
// A period never ends before it starts, whatever the wall clock did meanwhile.
QDateTime notBefore(const QDateTime& start, const QDateTime& end)
{
    return end < start ? start : end;
}
} // namespace

Sampler::Sampler(AppStruct& currentApp, QDateTime& periodStart, bool& idle)
    : currentApp(currentApp)
    , periodStart(periodStart)
    , idle(idle)
{
}

Sampler::Tick Sampler::tick(AppStruct sample, SamplingSources& sources)
{
    Tick result;
    QDateTime now = sources.now();
    QMap<QString, QVariant>& values = Registry::instance()->values;

    if (values[RegistryKey::IdleEnabled].toBool()) {
        const int idleSeconds = sources.idleSeconds();
        const int limit = values[RegistryKey::IdleLimit].toInt() * 60;
        if (idleSeconds >= limit && !idle) {
            idle = true;
            qDebug() << "Entered IDLE";
            sample = util::idle_app();
            sample.windowTitle = QStringLiteral("at ") + now.addSecs(-limit).toString(QStringLiteral("hh:mm:ss"));
            // The inactivity began limit seconds ago, but not before the open period did.
            now = notBefore(periodStart, now.addSecs(-limit));
        } else if (idleSeconds >= limit) {
            sample = currentApp;
        } else if (idle) {
            idle = false;
            qDebug() << "out of idle";
            result.awayEnded = true;
            result.awayStart = periodStart;
            result.awayEnd = notBefore(periodStart, now);
        }
    } else if (idle) {
        // Detection turned off while away: the away period ends below, as for any
        // change, and a later away span is detected afresh.
        idle = false;
        qDebug() << "out of idle";
    }

    if (currentApp.appPath.isEmpty()) {
        periodStart = sources.now();
        currentApp = sample;
        return result;
    }
    if (currentApp.appPath == sample.appPath && currentApp.windowTitle == sample.windowTitle) {
        return result;
    }
    result.ended = true;
    result.period = Period {periodStart, notBefore(periodStart, now), currentApp};
    currentApp = sample;
    periodStart = now;
    return result;
}

bool Sampler::stop(const QDateTime& now, Period* period)
{
    const bool open = !currentApp.appPath.isEmpty();
    if (open) {
        *period = Period {periodStart, notBefore(periodStart, now), currentApp};
    }
    currentApp = AppStruct();
    // The away period, if one was open, has just been written: nothing is left
    // to announce when recording resumes.
    idle = false;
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
