#include "StartupSteps.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QWindow>

#include <ctime>

namespace {
struct Beginning
{
    QElapsedTimer clock;
    std::clock_t cpu = 0;
    bool enabled = false;
};

Beginning& beginning()
{
    static Beginning first;
    return first;
}

// Writes the step once, at the window's first exposure, and goes.
class MapWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed()) {
            StartupSteps::reached("window mapped");
            watched->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void StartupSteps::begin()
{
    Beginning& first = beginning();
    first.clock.start();
    first.cpu = std::clock();
}

void StartupSteps::enable()
{
    beginning().enabled = true;
}

void StartupSteps::reached(const char* step)
{
    const Beginning& first = beginning();
    if (!first.enabled || !first.clock.isValid()) {
        return;
    }
    const double cpuMs = 1000.0 * double(std::clock() - first.cpu) / CLOCKS_PER_SEC;
    qDebug().noquote() << QStringLiteral("start-up: %1 after %2 ms, CPU %3 ms")
                              .arg(QLatin1String(step))
                              .arg(first.clock.elapsed())
                              .arg(qRound64(cpuMs));
}

void StartupSteps::reachedWhenMapped(QWindow* window)
{
    if (beginning().enabled && window) {
        window->installEventFilter(new MapWatch(window));
    }
}
