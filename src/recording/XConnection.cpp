#include "XConnection.h"

#include <QDeadlineTimer>
#include <QtDebug>

#include <poll.h>
#include <utility>
#include <xcb/res.h>
#include <xcb/screensaver.h>
#include <xcb/xcbext.h>

XConnection::XConnection(const QByteArray& displayName)
    : m_displayName(displayName)
{
}

XConnection::~XConnection()
{
    close();
}

XConnection& XConnection::shared()
{
    static XConnection connection;
    return connection;
}

bool XConnection::ensure()
{
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    if (m_connection) {
        close();
        warnOnce(QStringLiteral("X11: the connection to the X display was lost; reopening it"));
        m_lastAttempt.invalidate();
    }
    if (m_noDisplay)
        return false;
    if (m_lastAttempt.isValid() && !m_lastAttempt.hasExpired(m_retryMs))
        return false;
    m_lastAttempt.start();
    return open();
}

bool XConnection::open()
{
    const QByteArray name = m_displayName.isEmpty() ? qgetenv("DISPLAY") : m_displayName;
    if (name.isEmpty()) {
        // Nothing can make a display appear later in this process: stop trying.
        m_noDisplay = true;
        warnOnce(QStringLiteral(
            "X11: no X display (DISPLAY is not set, e.g. a Wayland session without XWayland): "
            "the front application, window titles and idle time cannot be read; recording sees nothing"));
        return false;
    }
    bool ewmhReady = false;
    if (!connectTo(name) || !readServer(ewmhReady))
        return false;
    if (!ewmhReady || m_root == XCB_NONE) {
        close();
        warnOnce(QStringLiteral("X11: the X display \"%1\" gives no usable screen").arg(QString::fromLocal8Bit(name)));
        return false;
    }
    if (!m_hasScreenSaver)
        qWarning("X11: the X server has no screen saver extension: input idle time reads as 0, away time is "
                 "never detected");
    // A new connection has been told of no window yet.
    m_stacking = StackingCache();
    m_changedWindows.clear();
    m_stackingChanged = true;
    // The stacking order is a property of the root window.
    watch(m_root);
    m_titles.open(name, m_ewmh.UTF8_STRING);
    if (m_warned)
        qDebug("X11: the X display \"%s\" is reachable again", name.constData());
    m_warned = false;
    return true;
}

bool XConnection::connectTo(const QByteArray& name)
{
    int screenNumber = 0;
    m_lastSequence = 0;
    m_connection = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        warnOnce(QStringLiteral("X11: cannot connect to the X display \"%1\"; the probes give empty values until "
                                "it can be reached")
                     .arg(QString::fromLocal8Bit(name)));
        return false;
    }

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    m_root = screens.rem > 0 ? screens.data->root : XCB_NONE;
    return true;
}

bool XConnection::readServer(bool& ewmhReady)
{
    xcb_prefetch_extension_data(m_connection, &xcb_screensaver_id);
    xcb_prefetch_extension_data(m_connection, &xcb_res_id);
    xcb_intern_atom_cookie_t* atoms = xcb_ewmh_init_atoms(m_connection, &m_ewmh);
    if (!roundTrip()) {
        std::free(atoms);
        return false;
    }
    // Every reply is in now, so none of these block.
    ewmhReady = xcb_ewmh_init_atoms_replies(&m_ewmh, atoms, nullptr);
    if (!ewmhReady)
        m_ewmh = xcb_ewmh_connection_t {}; // it has freed its parts already
    const xcb_query_extension_reply_t* saver = xcb_get_extension_data(m_connection, &xcb_screensaver_id);
    m_hasScreenSaver = saver && saver->present;
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_connection, &xcb_res_id);
    m_hasClientIds = false;
    if (res && res->present) {
        // Client ids (and with them the pid of a window's owner) came with version 1.2.
        const xcb_res_query_version_cookie_t cookie = xcb_res_query_version(m_connection, 1, 2);
        if (!roundTrip())
            return false;
        XReply<xcb_res_query_version_reply_t> version(xcb_res_query_version_reply(m_connection, cookie, nullptr));
        m_hasClientIds
            = version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }
    return true;
}

void XConnection::watch(xcb_window_t window)
{
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
}

QSet<xcb_window_t> XConnection::takeChangedWindows()
{
    return std::exchange(m_changedWindows, QSet<xcb_window_t>());
}

bool XConnection::takeStackingChanged()
{
    return std::exchange(m_stackingChanged, false);
}

void XConnection::warnOnce(const QString& message)
{
    // One line per outage, not one per sample.
    if (!m_warned)
        qWarning().noquote() << message;
    m_warned = true;
}

void XConnection::close()
{
    if (!m_connection)
        return;
    m_titles.close();
    xcb_ewmh_connection_wipe(&m_ewmh);
    m_ewmh = xcb_ewmh_connection_t {};
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_root = XCB_NONE;
    m_hasScreenSaver = false;
    m_hasClientIds = false;
}

bool XConnection::roundTrip()
{
    if (!m_connection)
        return false;
    // Replies come in request order: once this one is in, so are all before it.
    const xcb_get_input_focus_cookie_t marker = xcb_get_input_focus(m_connection);
    ++m_roundTrips;
    m_requests += marker.sequence - m_lastSequence;
    m_lastSequence = marker.sequence;
    xcb_flush(m_connection);
    if (waitFor(marker.sequence)) {
        // Property changes of watched windows are kept; the server sends other events to every client.
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_DESTROY_NOTIFY) {
                // The server may give the same id to a window made later.
                m_changedWindows.insert(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (change->window != m_root)
                    m_changedWindows.insert(change->window);
                else if (change->atom == m_ewmh._NET_CLIENT_LIST_STACKING)
                    m_stackingChanged = true;
            }
            std::free(event);
        }
        return true;
    }
    const bool lost = xcb_connection_has_error(m_connection);
    close();
    if (lost) {
        warnOnce(QStringLiteral("X11: the connection to the X display was lost; reopening it"));
        m_lastAttempt.invalidate();
    } else {
        // A server that hangs is not asked again at once.
        warnOnce(QStringLiteral("X11: the X server did not answer within %1 ms; the connection is reopened later")
                     .arg(m_timeoutMs));
        m_lastAttempt.start();
    }
    return false;
}

bool XConnection::waitFor(unsigned int sequence)
{
    const QDeadlineTimer deadline(m_timeoutMs);
    while (true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        const int done = xcb_poll_for_reply(m_connection, sequence, &reply, &error);
        std::free(reply);
        std::free(error);
        if (xcb_connection_has_error(m_connection))
            return false;
        if (done)
            return true;
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return false;
        pollfd fd {xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&fd, 1, int(remaining));
    }
}
