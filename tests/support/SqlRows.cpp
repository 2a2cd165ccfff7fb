#include "SqlRows.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include "core/TextFolding.h"

namespace TestSupport {

QList<QVariantMap> sqlRows(const QString& file, const QString& statement)
{
    const QString name = QStringLiteral("korvi-test-reader");
    QList<QVariantMap> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open() && TextFolding::install(db)) {
            QSqlQuery query(db);
            if (query.exec(statement)) {
                while (query.next()) {
                    const QSqlRecord record = query.record();
                    QVariantMap row;
                    for (int i = 0; i < record.count(); ++i) {
                        row.insert(record.fieldName(i), record.value(i));
                    }
                    rows.append(row);
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

} // namespace TestSupport
