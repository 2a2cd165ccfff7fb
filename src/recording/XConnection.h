#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "StackingCache.h"
#include "TitleDecoder.h"

// xcb hands out replies allocated with malloc.
template<typename T> struct XFree
{
    void operator()(T* p) const { std::free(p); }
};
template<typename T> using XReply = std::unique_ptr<T, XFree<T>>;

// The one connection to the X server that the probes share for the whole run.
// It is opened on first use and reopened when lost; while no display can be
// reached every probe gives its empty value and one warning goes to the log.
class XConnection
{
public:
    // An empty name means $DISPLAY.
    explicit XConnection(const QByteArray& displayName = QByteArray());
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    static XConnection& shared();

    // True when a usable connection is open, opening or reopening it if needed.
    // Failed attempts are retried at most once per retry interval.
    bool ensure();
    // Waits, at most the reply timeout, until the server has answered every request
    // sent so far, so that their replies can then be taken without blocking. False
    // means the connection is gone and pending cookies must be forgotten.
    bool roundTrip();

    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    const xcb_ewmh_connection_t& ewmh() const { return m_ewmh; }
    bool hasScreenSaver() const { return m_hasScreenSaver; }
    bool hasClientIds() const { return m_hasClientIds; }

    void setRetryInterval(int ms) { m_retryMs = ms; }
    void setReplyTimeout(int ms) { m_timeoutMs = ms; }

    // Asks the server to report changes of a window's properties, and its end, to this connection.
    void watch(xcb_window_t window);
    // What the server reported since the last call: windows whose properties changed or that
    // were destroyed, and
    // whether the stacking order did. Events are read with every round trip.
    QSet<xcb_window_t> takeChangedWindows();
    bool takeStackingChanged();
    StackingCache& stacking() { return m_stacking; }
    const TitleDecoder& titles() const { return m_titles; }

    // Counters for measuring the cost of the probes.
    quint64 roundTrips() const { return m_roundTrips; }
    quint64 requests() const { return m_requests; }

private:
    bool open();
    // Connects to the display and finds the root window of its screen; false, with nothing open, when it cannot.
    bool connectTo(const QByteArray& name);
    // Reads the window manager's atoms and what the server's extensions offer; false when the server stops
    // answering. `ewmhReady` tells whether the atoms could be read.
    bool readServer(bool& ewmhReady);
    void close();
    void warnOnce(const QString& message);
    bool waitFor(unsigned int sequence);

    QByteArray m_displayName;
    xcb_connection_t* m_connection = nullptr;
    xcb_ewmh_connection_t m_ewmh {};
    xcb_window_t m_root = XCB_NONE;
    bool m_hasScreenSaver = false;
    bool m_hasClientIds = false;

    bool m_noDisplay = false;
    bool m_warned = false;
    QElapsedTimer m_lastAttempt;
    int m_retryMs = 5000;
    int m_timeoutMs = 500;

    quint64 m_roundTrips = 0;
    quint64 m_requests = 0;
    unsigned int m_lastSequence = 0;

    QSet<xcb_window_t> m_changedWindows;
    bool m_stackingChanged = true;
    StackingCache m_stacking;
    TitleDecoder m_titles;
};
