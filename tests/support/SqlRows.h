#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace TestSupport {
// Runs one read-only statement on an SQLite file through a connection of its
// own and returns the rows, column name to value. Empty when the file cannot be read.
QList<QVariantMap> sqlRows(const QString& file, const QString& statement);
} // namespace TestSupport
