#pragma once

#include <QMetaMethod>
#include <QObject>

// Whether a signal of any object has a receiver; QObject keeps that protected.
struct SignalProbe : QObject
{
    static bool connected(const QObject* sender, const QMetaMethod& signal)
    {
        return (sender->*(&SignalProbe::isSignalConnected))(signal);
    }
};
