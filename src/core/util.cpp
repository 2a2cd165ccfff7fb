#include "util.h"

#include "recording/Probes.h"

// Placeholders until the helpers are written.

int util::get_idle_time()
{
    return macIdleTime();
}

QString util::format_time(int seconds)
{
    return QString::number(seconds);
}

QString util::cleanupPhotoshopTitle(const QString& title)
{
    return title;
}

QIcon util::get_file_icon(QString path)
{
    return macIconForFile(path);
}

AppStruct util::idle_app()
{
    return AppStruct {QStringLiteral("korvi://idle"), QStringLiteral("Away Time"), QString(),
        QIcon(QStringLiteral(":/icons/res/away.png"))};
}

QDateTime util::sql_to_datetime(QString text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QDate util::sql_to_date(QString text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QStringList util::extractWords(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
