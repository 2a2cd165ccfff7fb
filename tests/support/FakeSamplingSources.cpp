#include "FakeSamplingSources.h"

FakeSamplingSources::FakeSamplingSources()
    : app {QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), QStringLiteral("notes.txt")}
    , clock(QDate(2026, 3, 9), QTime(10, 0, 0))
{
    SamplingSources::setInstance(this);
}

FakeSamplingSources::~FakeSamplingSources()
{
    SamplingSources::setInstance(nullptr);
}

QStringList FakeSamplingSources::runningApp()
{
    return app;
}

int FakeSamplingSources::idleSeconds()
{
    ++idleReads;
    return idle;
}

QDateTime FakeSamplingSources::now()
{
    return clock;
}

void FakeSamplingSources::front(const QString& name, const QString& path, const QString& title)
{
    app = QStringList {name, path, title};
}

void FakeSamplingSources::advance(int seconds)
{
    clock = clock.addSecs(seconds);
}
