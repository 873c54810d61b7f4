#include "platform/X11Windows.h"

// Before the X11 headers, whose macros (None, Bool, Status) would clash with it.
#include "platform/SdlWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "foundation/Log.h"

namespace {

[[noreturn]] int EndOnLostDisplay(Display*) {
    LogLineWithoutScripts("Error: the connection to the display was lost; the game ends.");
    std::_Exit(1);
}

// Windows may vanish while we look at them; their errors must not end the process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Client windows sit below the root, or below a frame of the window manager
// (sometimes a frame inside a frame).
constexpr int maxDepth = 4;

std::optional<std::string> ReadClass(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return std::nullopt;
    std::optional<std::string> result;
    if (hint.res_class) result = hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return result;
}

std::optional<std::string> ReadTitle(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        std::optional<std::string> title;
        if (type == utf8 && format == 8) title = std::string(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (title) return title;
    }
    // WM_NAME may be Latin-1 or compound text: let Xlib convert it.
    XTextProperty property{};
    if (!XGetWMName(display, window, &property) || !property.value) return std::nullopt;
    std::optional<std::string> title;
    char** list = nullptr;
    int listCount = 0;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &listCount) >= Success && list) {
        if (listCount > 0 && list[0]) title = list[0];
        XFreeStringList(list);
    }
    XFree(property.value);
    return title;
}

Window Find(Display* display, Window parent, const std::string& className, const std::string& title, int depth) {
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return 0;
    Window found = 0;
    // Topmost first, as a person looking at the screen would pick it.
    for (unsigned int i = count; i-- > 0 && !found;) {
        const Window child = children[i];
        if (const auto windowClass = ReadClass(display, child)) {
            if (*windowClass == className && ReadTitle(display, child) == title) found = child;
            continue;  // a client window: its own children are not top-level
        }
        if (depth < maxDepth) found = Find(display, child, className, title, depth + 1);
    }
    if (children) XFree(children);
    return found;
}

void Activate(Display* display, Window window) {
    XMapRaised(display, window);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // Source 2 (a pager): the request comes from another program on the user's behalf, which window
    // managers honour without their focus-stealing prevention.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

}  // namespace

bool vk_RaiseX11Window(const std::string& className, const std::string& title) {
    // The X server now and then refuses a connection made just as another client disconnects.
    Display* display = nullptr;
    for (int attempt = 0; attempt < vk_displayAttempts && !display; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(vk_displayRetryMilliseconds));
        display = XOpenDisplay(nullptr);
    }
    if (!display) return false;
    auto* previous = XSetErrorHandler(IgnoreXError);
    const Window found = Find(display, DefaultRootWindow(display), className, title, 1);
    if (found) Activate(display, found);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found != 0;
}

bool vk_X11WindowManagerDoesFullscreen(Display* display) {
    const Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool managed = false;
    if (XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        managed = type == XA_WINDOW && count == 1;
        XFree(data);
    }
    if (!managed) return false;

    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullscreen;
        XFree(data);
    }
    return found;
}

void vk_X11PlaceWindow(Display* display, unsigned long window, int x, int y, int width, int height) {
    XMoveResizeWindow(display, window, x, y, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    XRaiseWindow(display, window);
    XSync(display, False);
}

bool vk_X11WindowSize(Display* display, unsigned long window, int& width, int& height) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

void vk_X11EndOnLostDisplay() { XSetIOErrorHandler(&EndOnLostDisplay); }
