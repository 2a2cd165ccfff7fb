#pragma once

#include <QDate>
#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QStringList>

#include "core/AppStruct.h"

// Stateless helpers shared by every part of the program.
class util
{
public:
    static int get_idle_time();
    static QString format_time(qint64 seconds);
    // The seconds a stored period lasted; a period that ends before it starts, or
    // whose times cannot be read, lasted none.
    static qint64 elapsed_seconds(const QDateTime& start, const QDateTime& end);
    static QString cleanupPhotoshopTitle(const QString& title);
    static QIcon get_file_icon(QString path);
    static AppStruct idle_app();
    static QDateTime sql_to_datetime(QString text);
    static QDate sql_to_date(QString text);
    static QStringList extractWords(const QString& text);
};
