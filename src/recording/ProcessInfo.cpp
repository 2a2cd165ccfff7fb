#include "ProcessInfo.h"

#include <QByteArray>

#include <climits>
#include <cstdio>
#include <unistd.h>

QString ProcessInfo::executablePath(quint32 pid)
{
    if (pid == 0)
        return QString();
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/%u/exe", pid);
    const ssize_t length = ::readlink(link, target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target))
        return QString();
    QByteArray path(target, int(length));
    // A program replaced by an update while it runs is still the same application.
    static const QByteArray deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return QString::fromLocal8Bit(path);
}

QString ProcessInfo::applicationPath(quint32 pid, const QString& wmClass, const QString& wmInstance)
{
    QString path = executablePath(pid);
    if (!path.isEmpty())
        return path;
    return QStringLiteral("x11:") + (wmClass.isEmpty() ? wmInstance : wmClass);
}
