#include "ActiveWindowProbe.h"

#include "ProcessInfo.h"
#include "StackingCache.h"
#include "TitleWalk.h"
#include "WindowProperties.h"
#include "XConnection.h"

namespace {

QStringList emptyApp()
{
    return QStringList {QString(), QString(), QString()};
}

} // namespace

ActiveWindowProbe::ActiveWindowProbe(XConnection& x)
    : m_x(x)
{
}

QStringList ActiveWindowProbe::runningApp()
{
    if (!m_x.ensure())
        return emptyApp();
    xcb_connection_t* c = m_x.connection();
    const xcb_get_property_cookie_t activeCookie
        = xcb_get_property(c, 0, m_x.root(), m_x.ewmh()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 0, 1);
    if (!m_x.roundTrip())
        return emptyApp();
    const XReply<xcb_get_property_reply_t> activeReply(xcb_get_property_reply(c, activeCookie, nullptr));
    const QVector<xcb_window_t> active = StackingCache::windowsOf(activeReply.get());
    if (active.isEmpty() || active.first() == XCB_NONE)
        return emptyApp();

    WindowProperties request(m_x, active.first(), WindowProperties::All);
    if (!m_x.roundTrip())
        return emptyApp();
    const XWindowInfo window = request.take();
    if (!window.exists)
        return emptyApp();

    const QString name = window.wmClass;
    const QString path = ProcessInfo::applicationPath(window.pid, window.wmClass, window.wmInstance);
    // Only the walk through the other windows must know the process.
    QString title = TitleWalk::activeTitle(StackedWindow {window.pid, window.hidden, window.title}, name);
    if (title.isEmpty())
        title = titleFromStacking(window.pid, name);
    return QStringList {name, path, title};
}

QString ActiveWindowProbe::titleFromStacking(quint32 pid, const QString& appName)
{
    if (pid == 0)
        return QString();
    QVector<StackedWindow> topFirst;
    if (!m_x.stacking().topFirst(m_x, &topFirst))
        return QString();
    return TitleWalk::frontMostTitle(topFirst, pid, appName);
}
