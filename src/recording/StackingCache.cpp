#include "StackingCache.h"

#include <QSet>

#include <utility>
#include <vector>

#include "WindowProperties.h"
#include "XConnection.h"

namespace {
// Enough for the stacking list of any real desktop.
constexpr uint32_t maxWindows = 4096;
} // namespace

QVector<xcb_window_t> StackingCache::windowsOf(const xcb_get_property_reply_t* reply)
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

bool StackingCache::topFirst(XConnection& x, QVector<StackedWindow>* windows)
{
    const bool restacked = x.takeStackingChanged() || !m_valid;
    const QSet<xcb_window_t> changed = x.takeChangedWindows();
    xcb_connection_t* c = x.connection();
    if (restacked) {
        const xcb_get_property_cookie_t cookie
            = xcb_get_property(c, 0, x.root(), x.ewmh()._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, 0, maxWindows);
        if (!x.roundTrip())
            return false;
        const XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
        m_bottomFirst = windowsOf(reply.get());
        m_valid = true;
        const QSet<xcb_window_t> listed(m_bottomFirst.cbegin(), m_bottomFirst.cend());
        for (auto it = m_known.begin(); it != m_known.end();)
            it = listed.contains(it.key()) ? std::next(it) : m_known.erase(it);
    }
    for (xcb_window_t window : changed)
        m_known.remove(window);

    // Told first, so that a change after the read below is reported; one before it is in the read.
    std::vector<std::pair<xcb_window_t, WindowProperties>> requests;
    for (xcb_window_t window : std::as_const(m_bottomFirst)) {
        if (m_known.contains(window))
            continue;
        x.watch(window);
        requests.emplace_back(window,
            WindowProperties(x, window, WindowProperties::Pid | WindowProperties::Title | WindowProperties::State));
    }
    if (!requests.empty()) {
        if (!x.roundTrip())
            return false;
        for (auto& [window, request] : requests) {
            const XWindowInfo info = request.take();
            m_known.insert(window, Known {info.exists, StackedWindow {info.pid, info.hidden, info.title}});
        }
    }

    windows->clear();
    windows->reserve(m_bottomFirst.size());
    for (auto it = m_bottomFirst.crbegin(); it != m_bottomFirst.crend(); ++it) {
        const Known known = m_known.value(*it);
        if (known.exists)
            windows->append(known.window);
    }
    return true;
}
