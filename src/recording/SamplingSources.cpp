#include "SamplingSources.h"

#include "core/WallClock.h"
#include "core/util.h"
#include "recording/Probes.h"

namespace {
SamplingSources* installed = nullptr;
}

QStringList SamplingSources::runningApp()
{
    return macGetRunningApp();
}

int SamplingSources::idleSeconds()
{
    return util::get_idle_time();
}

QDateTime SamplingSources::now()
{
    return WallClock::local(QDateTime::currentDateTimeUtc());
}

SamplingSources* SamplingSources::instance()
{
    static SamplingSources desktop;
    return installed ? installed : &desktop;
}

void SamplingSources::setInstance(SamplingSources* sources)
{
    installed = sources;
}
