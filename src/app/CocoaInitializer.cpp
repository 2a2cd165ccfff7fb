#include "CocoaInitializer.h"

class CocoaInitializer::Private
{
};

CocoaInitializer::CocoaInitializer()
    : d(new Private)
{
}

CocoaInitializer::~CocoaInitializer()
{
    delete d;
}
