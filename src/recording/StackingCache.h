#pragma once

#include <QHash>
#include <QVector>

#include <xcb/xcb.h>

#include "TitleWalk.h"

class XConnection;

// What the walk for an untitled window's title knows of the other windows, kept between ticks:
// the stacking order is read again only when the window manager changed it, a window's
// properties only when the server said they changed (or the window is new to it).
class StackingCache
{
public:
    // The windows of the stacking order, top first; false when the X connection failed.
    bool topFirst(XConnection& x, QVector<StackedWindow>* windows);

    static QVector<xcb_window_t> windowsOf(const xcb_get_property_reply_t* reply);

private:
    struct Known
    {
        bool exists = false;
        StackedWindow window;
    };

    bool m_valid = false;
    QVector<xcb_window_t> m_bottomFirst;
    QHash<xcb_window_t, Known> m_known;
};
