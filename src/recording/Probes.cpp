#include "Probes.h"

// Placeholders until the X11 layer is in.

QStringList macGetRunningApp()
{
    return QStringList {QString(), QString(), QString()};
}

int macIdleTime()
{
    return 0;
}

QIcon macIconForFile(const QString& path)
{
    Q_UNUSED(path)
    return QIcon(QStringLiteral(":/icons/res/app.png"));
}

QString macGetAdobeTitle(const QString& path, const QString& name, const QString& title)
{
    Q_UNUSED(path)
    Q_UNUSED(name)
    return title;
}
