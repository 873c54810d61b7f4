#pragma once
// What SDL does not do for us on X11: the single-instance lookup of a running
// copy, which works before the engine opens any window of its own, and placing
// the main window on X servers without a window manager that handles full
// screen (bare or virtual displays, where SDL's request goes unanswered).

#include <string>

struct _XDisplay;

// Maps, raises and asks the window manager to activate the first top-level
// window whose WM_CLASS class is `className` and whose title (_NET_WM_NAME,
// else WM_NAME, as UTF-8) equals `title`. False when there is no X display or
// no such window.
bool vk_RaiseX11Window(const std::string& className, const std::string& title);

// True when a window manager runs that makes windows full screen on request.
bool vk_X11WindowManagerDoesFullscreen(_XDisplay* display);

// Moves and sizes a top-level window directly, and raises it.
void vk_X11PlaceWindow(_XDisplay* display, unsigned long window, int x, int y, int width, int height);

// From now on, losing the connection to the X server ends the process at once
// with a log line: whatever the engine was doing can no longer finish (the
// window, the GL context and every X call are gone), and tearing them down
// waits on the dead display without end.
void vk_X11EndOnLostDisplay();

// The window's size as the X server has it.
bool vk_X11WindowSize(_XDisplay* display, unsigned long window, int& width, int& height);
