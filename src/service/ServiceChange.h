#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;

// One operation that changes the Korvi service, from its request until its
// outcome is stored here; made on the stack around it. The program must not
// end while one waits for its answer: the service would keep the change and
// the database would not know of it, and the same time would be booked again
// later. Once the answer is in, nothing but a box can hold the change, and the
// end closes those (ServiceBox).
class ServiceChange
{
public:
    ServiceChange();
    ~ServiceChange();
    ServiceChange(const ServiceChange&) = delete;
    ServiceChange& operator=(const ServiceChange&) = delete;

    // Whether a change is under way.
    static bool running();
    // The program ends, as long as `context` lives: from now on ending() holds,
    // no further change starts and the open boxes of web calls close.
    static void beginEnding(QObject* context);
    // beginEnding(), and `end` runs on the event loop once no change is under way any more.
    static void endAfterwards(QObject* context, std::function<void()> end);
    // Whether the program is ending.
    static bool ending();
    // Whether an end waits for the running changes.
    static bool waiting();
    // What a change asked for while the program ends is refused with.
    static QString waitingText();

private:
    struct Pending
    {
        QPointer<QObject> context;
        std::function<void()> end;
    };

    static int count;
    static QList<Pending> pending;
    static QPointer<QObject> endingContext;
};
