#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class QObject;

// One operation that changes the Korvi service, from its request until its
// outcome is stored here; made on the stack around it. The program must not
// end while one runs: the service would keep the change and the database would
// not know of it, and the same time would be booked again later.
class ServiceChange
{
public:
    ServiceChange();
    ~ServiceChange();
    ServiceChange(const ServiceChange&) = delete;
    ServiceChange& operator=(const ServiceChange&) = delete;

    // Whether a change is under way.
    static bool running();
    // Runs `end` on the event loop once no change is under way any more;
    // operations see ending() until then and start no further change.
    static void endAfterwards(QObject* context, std::function<void()> end);
    // Whether the program waits for the running changes to end.
    static bool ending();

private:
    struct Pending
    {
        QPointer<QObject> context;
        std::function<void()> end;
    };

    static int count;
    // Ends handed to the event loop that have not run yet.
    static int due;
    static QList<Pending> pending;
};
