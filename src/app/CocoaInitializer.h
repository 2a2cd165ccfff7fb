#pragma once

#include <memory>

// Start-up object of the desktop environment. This platform needs no set-up
// before the event loop, so it only keeps its place in main()'s order.
class CocoaInitializer
{
public:
    CocoaInitializer();
    ~CocoaInitializer();
    CocoaInitializer(const CocoaInitializer&) = delete;
    CocoaInitializer& operator=(const CocoaInitializer&) = delete;

private:
    class Private;
    std::unique_ptr<Private> d;
};
