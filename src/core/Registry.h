#pragma once

#include <QAtomicPointer>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>

class QNetworkAccessManager;

// The one process-wide store of shared state. Every subsystem reads and writes
// `values` directly; a key that was never written reads as an invalid QVariant
// (false, 0 or empty) and stays in the map afterwards.
class Registry
{
public:
    static Registry* instance();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Null once its owner has deleted it, so that no call reaches a manager that is gone.
    QPointer<QNetworkAccessManager> networkManager;
    QMap<QString, QVariant> values;

private:
    Registry() = default;

    static QAtomicPointer<Registry> m_Instance;
};
