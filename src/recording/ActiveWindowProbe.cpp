#include "ActiveWindowProbe.h"

#include "ProcessInfo.h"
#include "TitleWalk.h"
#include "WindowProperties.h"
#include "XConnection.h"

namespace {

// Enough for the stacking list of any real desktop.
constexpr uint32_t maxWindows = 4096;

QStringList emptyApp()
{
    return QStringList {QString(), QString(), QString()};
}

QVector<xcb_window_t> windowsOf(const xcb_get_property_reply_t* reply)
{
    QVector<xcb_window_t> windows;
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW)
        return windows;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_window_t));
    windows.reserve(count);
    for (int i = 0; i < count; ++i)
        windows.append(ids[i]);
    return windows;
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
    const QVector<xcb_window_t> active = windowsOf(activeReply.get());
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
    xcb_connection_t* c = m_x.connection();
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(c, 0, m_x.root(), m_x.ewmh()._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, 0, maxWindows);
    if (!m_x.roundTrip())
        return QString();
    const XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    const QVector<xcb_window_t> bottomFirst = windowsOf(reply.get());

    std::vector<WindowProperties> requests;
    requests.reserve(bottomFirst.size());
    for (auto it = bottomFirst.crbegin(); it != bottomFirst.crend(); ++it)
        requests.emplace_back(m_x, *it, WindowProperties::Pid | WindowProperties::Title | WindowProperties::State);
    if (!m_x.roundTrip())
        return QString();
    QVector<StackedWindow> topFirst;
    topFirst.reserve(int(requests.size()));
    for (WindowProperties& request : requests) {
        const XWindowInfo info = request.take();
        if (info.exists)
            topFirst.append(StackedWindow {info.pid, info.hidden, info.title});
    }
    return TitleWalk::frontMostTitle(topFirst, pid, appName);
}
