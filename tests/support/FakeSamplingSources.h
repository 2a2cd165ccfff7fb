#pragma once

#include <QDateTime>
#include <QStringList>

#include "recording/SamplingSources.h"

// A front application, idle time and clock that the test sets. Installed for as
// long as the object lives.
class FakeSamplingSources : public SamplingSources
{
public:
    FakeSamplingSources();
    ~FakeSamplingSources() override;

    QStringList runningApp() override;
    int idleSeconds() override;
    QDateTime now() override;

    void front(const QString& name, const QString& path, const QString& title);
    void advance(int seconds);

    QStringList app;
    int idle = 0;
    int idleReads = 0;
    QDateTime clock;
};
