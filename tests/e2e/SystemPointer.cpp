#include "e2e/SystemPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Runs `look` on the pointer's picture; false when it cannot be asked.
bool WithPointerImage(const std::function<void(const XFixesCursorImage&)>& look) {
    // A busy X server now and then refuses a client right after another one
    // left: a refused connection is tried again a few times.
    Display* display = nullptr;
    for (int attempt = 0; attempt < 10 && !display; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        display = XOpenDisplay(nullptr);
    }
    if (!display) return false;
    bool asked = false;
    int eventBase = 0, errorBase = 0;
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            look(*image);
            asked = true;
            XFree(image);
        }
    }
    XCloseDisplay(display);
    return asked;
}

}  // namespace

std::optional<bool> SystemPointerIsHidden() {
    bool anyShown = false;
    const bool asked = WithPointerImage([&](const XFixesCursorImage& image) {
        // Pixels are ARGB in the low 32 bits of each long.
        const unsigned long count = static_cast<unsigned long>(image.width) * image.height;
        for (unsigned long i = 0; i < count && !anyShown; ++i) anyShown = ((image.pixels[i] >> 24) & 0xff) != 0;
    });
    if (!asked) return std::nullopt;
    return !anyShown;
}

std::optional<uint64_t> SystemPointerPicture() {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the size and the pixels
    const auto mix = [&](uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    const bool asked = WithPointerImage([&](const XFixesCursorImage& image) {
        mix(image.width);
        mix(image.height);
        const unsigned long count = static_cast<unsigned long>(image.width) * image.height;
        for (unsigned long i = 0; i < count; ++i) mix(image.pixels[i] & 0xffffffffu);
    });
    if (!asked) return std::nullopt;
    return hash;
}
