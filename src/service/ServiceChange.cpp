#include "ServiceChange.h"

#include <QObject>
#include <QTimer>

int ServiceChange::count = 0;
int ServiceChange::due = 0;
QList<ServiceChange::Pending> ServiceChange::pending;

ServiceChange::ServiceChange()
{
    ++count;
}

ServiceChange::~ServiceChange()
{
    if (--count > 0)
        return;
    // Later, from the event loop: the operation that made this one still has
    // its outcome to store when this goes out of scope.
    // The operation still tells its outcome, and no box may open for it: the
    // program stays ending until the end has run.
    const QList<Pending> ends = std::exchange(pending, {});
    for (const Pending& item : ends) {
        ++due;
        QTimer::singleShot(0, [item] {
            --due;
            if (item.context)
                item.end();
        });
    }
}

bool ServiceChange::running()
{
    return count > 0;
}

void ServiceChange::endAfterwards(QObject* context, std::function<void()> end)
{
    if (count == 0) {
        QTimer::singleShot(0, context, std::move(end));
        return;
    }
    pending.append({context, std::move(end)});
}

bool ServiceChange::ending()
{
    return !pending.isEmpty() || due > 0;
}
