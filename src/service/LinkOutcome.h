#pragma once

#include <QStringList>

class QObject;

// What became of a booking or an unlink handed over by a signal. The main
// window's slot runs inside the emit, so the emitter can ask right after it:
//
//     Q_EMIT signalConnectEntriesWithTask(ids, taskId, notes);
//     if (LinkOutcome::takeLinked(this)) ... remove the rows
//
// Nothing reported (no slot connected, or the slot refused early) reads as failure.
class LinkOutcome
{
public:
    // Called by the receiving slot with its sender.
    static void reportLinked(QObject* emitter, bool linked);
    static void reportUnlinked(QObject* emitter, const QStringList& entries);

    // Called by the emitter; each report is read once.
    static bool takeLinked(QObject* emitter);
    // The ids that are unlinked now, out of those handed over.
    static QStringList takeUnlinked(QObject* emitter);
};
