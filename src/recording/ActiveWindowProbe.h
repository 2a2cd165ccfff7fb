#pragma once

#include <QStringList>

class XConnection;

// Reads the front application of the X desktop: the window the window manager
// calls active, the process behind it and the title of its front window.
class ActiveWindowProbe
{
public:
    explicit ActiveWindowProbe(XConnection& x);

    // [name, path, title]; three empty strings when nothing is active or X is unreachable.
    QStringList runningApp();

private:
    QString titleFromStacking(quint32 pid, const QString& appName);

    XConnection& m_x;
};
