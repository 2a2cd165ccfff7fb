#include "Registry.h"

#include <QMutex>
#include <QMutexLocker>

QAtomicPointer<Registry> Registry::m_Instance;

Registry* Registry::instance()
{
    static QMutex mutex;
    // After the first call this is one acquire load: no lock, no allocation.
    Registry* registry = m_Instance.loadAcquire();
    if (registry) {
        return registry;
    }
    QMutexLocker locker(&mutex);
    registry = m_Instance.loadRelaxed();
    if (!registry) {
        // Never destroyed: it lives until the process ends.
        registry = new Registry;
        m_Instance.storeRelease(registry);
    }
    return registry;
}
