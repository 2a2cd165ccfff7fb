#pragma once

#include <QString>

#include <xcb/res.h>
#include <xcb/xcb.h>

class XConnection;

// What the probes read of one top-level window.
struct XWindowInfo
{
    bool exists = false;
    quint32 pid = 0;
    QString wmInstance;
    QString wmClass;
    QString title;
    bool hidden = false;
};

// The requests for one window's properties. They are sent on construction so that
// the properties of many windows travel in one round trip; after
// XConnection::roundTrip() succeeded, take() reads the answers without blocking.
// When the round trip fails the connection is closed and take() must not be called.
class WindowProperties
{
public:
    enum Field
    {
        Pid = 1,
        Class = 2,
        Title = 4,
        State = 8,
        All = Pid | Class | Title | State
    };

    WindowProperties(const XConnection& x, xcb_window_t window, int fields);
    XWindowInfo take();

private:
    xcb_get_property_cookie_t request(xcb_atom_t property, xcb_atom_t type, uint32_t longs);
    // The pid the server knows for the owner of a local window; 0 when it was not asked or cannot tell.
    quint32 takeClientPid();

    const XConnection* m_x;
    xcb_window_t m_window;
    int m_fields;
    xcb_get_property_cookie_t m_pid {};
    xcb_res_query_client_ids_cookie_t m_clientPid {};
    bool m_askedClientPid = false;
    xcb_get_property_cookie_t m_class {};
    xcb_get_property_cookie_t m_netName {};
    xcb_get_property_cookie_t m_name {};
    xcb_get_property_cookie_t m_state {};
};
