#include "Probes.h"

#include <xcb/screensaver.h>

#include "ActiveWindowProbe.h"
#include "DesktopEntryIcons.h"
#include "XConnection.h"
#include "core/util.h"

QStringList macGetRunningApp()
{
    return ActiveWindowProbe(XConnection::shared()).runningApp();
}

int macIdleTime()
{
    XConnection& x = XConnection::shared();
    if (!x.ensure() || !x.hasScreenSaver())
        return 0;
    const xcb_screensaver_query_info_cookie_t cookie = xcb_screensaver_query_info(x.connection(), x.root());
    if (!x.roundTrip())
        return 0;
    const XReply<xcb_screensaver_query_info_reply_t> info(
        xcb_screensaver_query_info_reply(x.connection(), cookie, nullptr));
    return info ? int(info->ms_since_user_input / 1000) : 0;
}

QIcon macIconForFile(const QString& path)
{
    return DesktopEntryIcons::iconForFile(path);
}

QString macGetAdobeTitle(const QString& path, const QString& name, const QString& title)
{
    Q_UNUSED(path)
    Q_UNUSED(name)
    return util::cleanupPhotoshopTitle(title);
}
