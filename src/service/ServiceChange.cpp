#include "ServiceChange.h"

#include <QObject>
#include <QTimer>

#include "service/ServiceBox.h"

int ServiceChange::count = 0;
QList<ServiceChange::Pending> ServiceChange::pending;
QPointer<QObject> ServiceChange::endingContext;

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
    const QList<Pending> due = std::exchange(pending, {});
    for (const Pending& item : due) {
        if (item.context)
            QTimer::singleShot(0, item.context.data(), item.end);
    }
}

bool ServiceChange::running()
{
    return count > 0;
}

void ServiceChange::beginEnding(QObject* context)
{
    endingContext = context;
    // The answers behind the open boxes are in; only the boxes would keep the program.
    ServiceBox::closeAll();
}

void ServiceChange::endAfterwards(QObject* context, std::function<void()> end)
{
    beginEnding(context);
    if (count == 0) {
        QTimer::singleShot(0, context, std::move(end));
        return;
    }
    pending.append({context, std::move(end)});
}

bool ServiceChange::ending()
{
    return !endingContext.isNull();
}

bool ServiceChange::waiting()
{
    return !pending.isEmpty();
}

QString ServiceChange::waitingText()
{
    return QObject::tr("Waiting for Korvi to answer before exiting...");
}
