#include "e2e/SystemPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <thread>

std::optional<bool> SystemPointerIsHidden() {
    // A busy X server now and then refuses a client right after another one
    // left: a refused connection is tried again a few times.
    Display* display = nullptr;
    for (int attempt = 0; attempt < 10 && !display; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        display = XOpenDisplay(nullptr);
    }
    if (!display) return std::nullopt;
    std::optional<bool> hidden;
    int eventBase = 0, errorBase = 0;
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            // Pixels are ARGB in the low 32 bits of each long.
            bool anyShown = false;
            const unsigned long count = static_cast<unsigned long>(image->width) * image->height;
            for (unsigned long i = 0; i < count && !anyShown; ++i) anyShown = ((image->pixels[i] >> 24) & 0xff) != 0;
            hidden = !anyShown;
            XFree(image);
        }
    }
    XCloseDisplay(display);
    return hidden;
}
