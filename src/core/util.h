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
    static QString cleanupPhotoshopTitle(const QString& title);
    static QIcon get_file_icon(QString path);
    static AppStruct idle_app();
    static QDateTime sql_to_datetime(QString text);
    static QDate sql_to_date(QString text);
    static QStringList extractWords(const QString& text);
};
