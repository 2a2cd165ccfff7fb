// Cost of one sampling tick's probing (front application plus idle time) with
// many windows open. Run inside the private desktop:
//   bash tools/desktop.sh build/bench/BenchProbes
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "TestWindow.h"
#include "recording/Probes.h"
#include "recording/XConnection.h"

namespace {

constexpr int windowCount = 50;
constexpr int ticks = 5000;

void measure(const char* label, const std::function<void()>& tick)
{
    XConnection& x = XConnection::shared();
    for (int i = 0; i < 200; ++i)
        tick();
    QVector<qint64> ns;
    ns.reserve(ticks);
    const quint64 roundTrips = x.roundTrips();
    const quint64 requests = x.requests();
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < ticks; ++i) {
        QElapsedTimer one;
        one.start();
        tick();
        ns.append(one.nsecsElapsed());
    }
    const double meanUs = double(total.nsecsElapsed()) / ticks / 1000.0;
    std::sort(ns.begin(), ns.end());
    std::printf("%-44s mean %7.1f us  median %7.1f us  p99 %7.1f us  max %7.1f us  round trips %.2f  requests %.2f\n",
        label, meanUs, ns.at(ticks / 2) / 1000.0, ns.at(ticks * 99 / 100) / 1000.0, ns.last() / 1000.0,
        double(x.roundTrips() - roundTrips) / ticks, double(x.requests() - requests) / ticks);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<TestWindow>> windows;
    for (int i = 0; i < windowCount; ++i) {
        windows.push_back(std::make_unique<TestWindow>());
        if (!windows.back()->launch(QStringLiteral("Bench window %1").arg(i), QStringLiteral("KorviBench%1").arg(i))) {
            std::fprintf(stderr, "cannot start helper %d\n", i);
            return 1;
        }
    }
    for (auto& window : windows) {
        if (!window->waitReady()) {
            std::fprintf(stderr, "a helper did not report its window\n");
            return 1;
        }
    }
    TestWindow untitled;
    if (!untitled.start(QString(), QStringLiteral("KorviBenchUntitled"))) {
        std::fprintf(stderr, "cannot start the untitled helper\n");
        return 1;
    }

    windows.at(windowCount / 2)->activate();
    std::printf("%d helper windows open; front: %s\n", windowCount + 1,
        qPrintable(macGetRunningApp().join(QStringLiteral(" | "))));
    measure("tick (macGetRunningApp + macIdleTime)", [] {
        macGetRunningApp();
        macIdleTime();
    });
    measure("macGetRunningApp alone", [] { macGetRunningApp(); });
    measure("macIdleTime alone", [] { macIdleTime(); });
    measure("one bare round trip (the floor)", [] { XConnection::shared().roundTrip(); });

    untitled.activate();
    std::printf("front: %s\n", qPrintable(macGetRunningApp().join(QStringLiteral(" | "))));
    measure("tick, untitled front window (stacking walk)", [] {
        macGetRunningApp();
        macIdleTime();
    });
    return 0;
}
