#pragma once
// What the window system needs of the operating system beyond SDL. One
// implementation per target: X11Native.cpp on Linux, Win32Native.cpp on
// Windows, WebNative.cpp in the browser (with NoDesktopSettings.cpp where the
// desktop's settings are out of reach); the build compiles those of its target.

#include <string>

#include "foundation/Types.h"

struct SDL_Window;

// Before SDL's video starts: the class name the windows carry, the video
// driver, the display's dots-per-inch handling.
void vk_NativePrepareVideo(const char* className);
// Once SDL's video runs (losing the display from then on ends the process).
void vk_NativeVideoStarted();
// Finds a running window of this class and title, restores and raises it;
// false when there is none. Works before this process has a window.
bool vk_NativeRaiseWindow(const std::string& className, const std::string& title);
// After the main window was made (`created`) or restyled: what SDL leaves
// undone for full screen and windowed mode on this system.
void vk_NativeStyleWindow(SDL_Window* window, const vk_WindowParams& params, bool created);
// The window's size as the system has it, which is not always what SDL asked for.
bool vk_NativeWindowSize(SDL_Window* window, int& width, int& height);
// The window's id on an X display; 0 elsewhere.
unsigned long vk_NativeX11Window(SDL_Window* window);

// The desktop's wallpaper and screen saver, set from files the game copied
// into the documents folder.
bool vk_NativeHasDesktopSettings();
bool vk_NativeSetWallpaper(const std::string& picture, std::string& error);
bool vk_NativeSetScreensaver(const std::string& program, std::string& error);
