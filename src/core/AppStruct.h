#pragma once

#include <QIcon>
#include <QString>

// One sample of the front application. A default-constructed record (null
// texts, null icon) means that no period is open.
struct AppStruct
{
    QString appPath;
    QString appName;
    QString windowTitle;
    QIcon appIcon;
};
