#include "DatabaseFailure.h"

#include <QCoreApplication>
#include <QSqlError>

DatabaseFailure::DatabaseFailure(const QSqlError& error)
    : words(errorText(error))
{
}

DatabaseFailure::DatabaseFailure(const QString& what)
    : words(what)
{
}

QString DatabaseFailure::errorText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

QString DatabaseFailure::title()
{
    return QCoreApplication::translate("DatabaseFailure", "Database error");
}
