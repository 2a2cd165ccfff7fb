#include "TitleWalk.h"

QString TitleWalk::frontMostTitle(const QVector<StackedWindow>& topFirst, quint32 pid, const QString& appName)
{
    if (pid == 0)
        return QString();
    for (const StackedWindow& window : topFirst) {
        if (window.pid != pid || window.hidden || window.title.isEmpty() || isSkipped(appName, window.title))
            continue;
        return window.title;
    }
    return QString();
}

QString TitleWalk::activeTitle(const StackedWindow& active, const QString& appName)
{
    return isSkipped(appName, active.title) ? QString() : active.title;
}

bool TitleWalk::isSkipped(const QString& appName, const QString& title)
{
    return appName.contains(QLatin1String("Photoshop")) && title == QLatin1String("ScriptUIFlexServer");
}
