// korvi-testwindow --title TEXT [--class CLASS] [--no-pid] [--retitle SECONDS]
// Maps one top-level window with the given title and class, prints
// "ready <window id>" once it is mapped, and runs until it is killed or the
// window manager closes the window. With --retitle the window renames itself
// every SECONDS to "TEXT 1", "TEXT 2" and so on, as a terminal running a build does.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

void setProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, uint8_t format,
    uint32_t count, const void* data)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, format, count, data);
}

int usage()
{
    std::fprintf(stderr, "usage: korvi-testwindow --title TEXT [--class CLASS] [--no-pid] [--retitle SECONDS]\n");
    return 2;
}

long long nowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

struct Titles
{
    xcb_atom_t utf8;
    xcb_atom_t netWmName;
};

void setTitle(xcb_connection_t* c, xcb_window_t w, const Titles& atoms, const std::string& title)
{
    setProperty(c, w, atoms.netWmName, atoms.utf8, 8, uint32_t(title.size()), title.data());
    // STRING means Latin-1, so a title beyond ASCII goes in typed as UTF-8.
    const bool ascii = std::all_of(title.begin(), title.end(), [](char ch) { return (ch & 0x80) == 0; });
    setProperty(c, w, XCB_ATOM_WM_NAME, ascii ? xcb_atom_t(XCB_ATOM_STRING) : atoms.utf8, 8, uint32_t(title.size()),
        title.data());
}

// False once the window manager asked the window to close.
bool handle(xcb_generic_event_t* event, xcb_window_t window, xcb_atom_t protocols, xcb_atom_t deleteWindow, bool& ready)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY && !ready && reinterpret_cast<xcb_map_notify_event_t*>(event)->window == window) {
        ready = true;
        std::printf("ready %u\n", window);
        std::fflush(stdout);
    } else if (type == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == protocols && message->data.data32[0] == deleteWindow)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string title;
    bool haveTitle = false;
    std::string windowClass = "korvi-testwindow";
    bool setPid = true;
    int retitleSeconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--title" && i + 1 < argc) {
            title = argv[++i];
            haveTitle = true;
        } else if (arg == "--class" && i + 1 < argc) {
            windowClass = argv[++i];
        } else if (arg == "--no-pid") {
            setPid = false;
        } else if (arg == "--retitle" && i + 1 < argc) {
            retitleSeconds = std::atoi(argv[++i]);
            if (retitleSeconds <= 0)
                return usage();
        } else {
            return usage();
        }
    }
    if (!haveTitle)
        return usage();

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "korvi-testwindow: cannot open the X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 240, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t netWmPid = atom(c, "_NET_WM_PID");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");

    const Titles titles {utf8, netWmName};
    setTitle(c, window, titles, title);
    // WM_CLASS is instance and class, each ending in a NUL.
    const std::string both = windowClass + '\0' + windowClass + '\0';
    setProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(both.size()), both.data());
    if (setPid) {
        const auto pid = uint32_t(getpid());
        setProperty(c, window, netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    setProperty(c, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
    xcb_map_window(c, window);
    xcb_flush(c);

    bool ready = false;
    bool alive = true;
    int renamed = 0;
    long long nextRename = 0;
    pollfd connection {xcb_get_file_descriptor(c), POLLIN, 0};
    while (alive && !xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const bool wasReady = ready;
            alive = handle(event, window, protocols, deleteWindow, ready) && alive;
            if (ready && !wasReady)
                nextRename = nowMs() + retitleSeconds * 1000LL;
            std::free(event);
        }
        if (!alive)
            break;
        int timeout = -1;
        if (retitleSeconds > 0 && ready) {
            if (nowMs() >= nextRename) {
                setTitle(c, window, titles, title + ' ' + std::to_string(++renamed));
                xcb_flush(c);
                nextRename += retitleSeconds * 1000LL;
            }
            timeout = int(std::max(0LL, nextRename - nowMs()));
        }
        poll(&connection, 1, timeout);
    }
    xcb_disconnect(c);
    return 0;
}
