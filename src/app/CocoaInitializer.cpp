#include "CocoaInitializer.h"

class CocoaInitializer::Private
{
};

CocoaInitializer::CocoaInitializer()
    : d(std::make_unique<Private>())
{
}

CocoaInitializer::~CocoaInitializer() = default;
