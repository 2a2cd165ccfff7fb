#pragma once

#include <QString>

// Paths of the programs a test starts.
namespace TestSupport {
QString korvideskBinary();
QString toolBinary(const QString& name);
} // namespace TestSupport
