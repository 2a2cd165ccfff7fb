#include "WindowProperties.h"

#include <cstring>

#include "XConnection.h"

namespace {

// Window titles longer than this (in 32-bit units) are cut.
constexpr uint32_t titleLongs = 2048;

QByteArray bytesOf(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return QByteArray();
    QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

bool cardinalOf(const xcb_get_property_reply_t* reply, quint32* value)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return false;
    std::memcpy(value, xcb_get_property_value(reply), sizeof *value);
    return true;
}

} // namespace

WindowProperties::WindowProperties(const XConnection& x, xcb_window_t window, int fields)
    : m_x(&x)
    , m_window(window)
    , m_fields(fields)
{
    const xcb_ewmh_connection_t& ewmh = x.ewmh();
    if (fields & Pid) {
        m_pid = request(ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 1);
        if (x.hasClientIds()) {
            xcb_res_client_id_spec_t wanted {window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            m_clientPid = xcb_res_query_client_ids(x.connection(), 1, &wanted);
            m_askedClientPid = true;
        }
    }
    if (fields & Class)
        m_class = request(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    if (fields & Title) {
        // Both names in whatever type they were set: the type says how to read the bytes.
        m_netName = request(ewmh._NET_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, titleLongs);
        m_name = request(XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, titleLongs);
    }
    if (fields & State)
        m_state = request(ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 64);
}

xcb_get_property_cookie_t WindowProperties::request(xcb_atom_t property, xcb_atom_t type, uint32_t longs)
{
    return xcb_get_property(m_x->connection(), 0, m_window, property, type, 0, longs);
}

quint32 WindowProperties::takeClientPid()
{
    if (!m_askedClientPid)
        return 0;
    quint32 clientPid = 0;
    XReply<xcb_res_query_client_ids_reply_t> ids(
        xcb_res_query_client_ids_reply(m_x->connection(), m_clientPid, nullptr));
    if (ids) {
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
             xcb_res_client_id_value_next(&it)) {
            const auto& [clientId, length] = *it.data;
            if ((clientId.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && length >= 4)
                clientPid = *xcb_res_client_id_value_value(it.data);
        }
    }
    return clientPid;
}

XWindowInfo WindowProperties::take()
{
    xcb_connection_t* c = m_x->connection();
    const xcb_ewmh_connection_t& ewmh = m_x->ewmh();
    XWindowInfo info;
    // Every reply is taken, also after the window turned out to be gone, so that
    // none stays queued in the connection.
    bool windowError = false;
    auto property = [&](xcb_get_property_cookie_t cookie) {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
        if (error)
            windowError = true;
        std::free(error);
        if (reply && reply->type == XCB_NONE)
            reply.reset();
        return reply;
    };

    if (m_fields & Pid) {
        const XReply<xcb_get_property_reply_t> pid = property(m_pid);
        quint32 netPid = 0;
        cardinalOf(pid.get(), &netPid);
        const quint32 clientPid = takeClientPid();
        // The server knows the owner of a local window for certain; _NET_WM_PID is
        // what the client claims, and sandboxed clients claim a pid of their own namespace.
        info.pid = clientPid != 0 ? clientPid : netPid;
    }
    if (m_fields & Class) {
        const QByteArray both = bytesOf(property(m_class).get());
        const qsizetype split = both.indexOf('\0');
        info.wmInstance = QString::fromLatin1(split < 0 ? both : both.left(split));
        if (split >= 0)
            info.wmClass = QString::fromLatin1(both.mid(split + 1));
    }
    if (m_fields & Title) {
        const XReply<xcb_get_property_reply_t> netName = property(m_netName);
        const XReply<xcb_get_property_reply_t> name = property(m_name);
        const TitleDecoder& titles = m_x->titles();
        if (netName)
            info.title = titles.decode(bytesOf(netName.get()), netName->type);
        if (info.title.isEmpty() && name)
            info.title = titles.decode(bytesOf(name.get()), name->type);
    }
    if (m_fields & State) {
        const XReply<xcb_get_property_reply_t> state = property(m_state);
        if (state && state->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
            const int count = xcb_get_property_value_length(state.get()) / int(sizeof(xcb_atom_t));
            for (int i = 0; i < count; ++i)
                info.hidden = info.hidden || atoms[i] == ewmh._NET_WM_STATE_HIDDEN;
        }
    }
    info.exists = !windowError;
    return info;
}
