#include "LinkOutcome.h"

#include <QObject>
#include <QVariant>

namespace {
const char* const linkedProperty = "_korvi_linked";
const char* const unlinkedProperty = "_korvi_unlinked";
} // namespace

void LinkOutcome::reportLinked(QObject* emitter, bool linked)
{
    if (emitter)
        emitter->setProperty(linkedProperty, linked);
}

void LinkOutcome::reportUnlinked(QObject* emitter, const QStringList& entries)
{
    if (emitter)
        emitter->setProperty(unlinkedProperty, entries);
}

bool LinkOutcome::takeLinked(QObject* emitter)
{
    if (!emitter)
        return false;
    const bool linked = emitter->property(linkedProperty).toBool();
    emitter->setProperty(linkedProperty, QVariant());
    return linked;
}

QStringList LinkOutcome::takeUnlinked(QObject* emitter)
{
    if (!emitter)
        return {};
    QStringList entries = emitter->property(unlinkedProperty).toStringList();
    emitter->setProperty(unlinkedProperty, QVariant());
    return entries;
}
