// The desktop's wallpaper and screen saver where a game cannot set them:
// freedesktop desktops keep each in a place of their own (no setting a game
// could rely on), and a page cannot touch the desktop at all.

#include "platform/NativeWindows.h"

bool vk_NativeHasDesktopSettings() { return false; }

bool vk_NativeSetWallpaper(const std::string&, std::string& error) {
    error = "not on this platform";
    return false;
}

bool vk_NativeSetScreensaver(const std::string&, std::string& error) {
    error = "not on this platform";
    return false;
}
