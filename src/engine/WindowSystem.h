#pragma once
// What the engine requires of the platform's window system. The platform
// layer implements it on SDL2 (with X11 for the single-instance test).

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Types.h"

#include "render/GraphicsDevice.h"

class vk_SystemPointers;

// What the window reports, already translated into the engine's terms.
enum class vk_WindowEventType {
    Quit,          // the window was closed: the main loop ends
    FocusGained,   // the window became active (and is not minimised)
    FocusLost,
    KeyDown,       // code: the engine key code (0 for keys outside its set)
    KeyUp,
    Character,     // code: the character (UTF-16 unit)
    AltKey,        // Alt pressed alone
    F10Key,
    AltEnter,
    MouseMove,     // x, y: back-buffer position
    ButtonDown,    // left button
    ButtonUp,
    OtherButton,   // right or middle button, down or up
    Wheel,         // code: the raw wheel word (delta x 120 in the high 16 bits)
    MouseLeave,
};

struct vk_WindowEvent {
    vk_WindowEventType type = vk_WindowEventType::Quit;
    int32_t code = 0;
    float x = 0.0f;
    float y = 0.0f;
};

class vk_WindowSystem {
public:
    virtual ~vk_WindowSystem() = default;

    // Milliseconds since some fixed moment.
    virtual double GetTicks() = 0;
    // A modal error box, which waits until the player closes it. Its text goes
    // to standard error instead when no box can be shown, and when the run is
    // unattended: nobody would ever close the box, and the run goes on at once
    // as it would after it.
    void ShowErrorBox(const std::string& text, const std::string& caption);
    // Set from the automation switches before the first box can come up.
    void SetUnattended(bool value) { unattended = value; }
    // Finds a running window of this class and title, restores and raises it.
    virtual bool RaiseExistingWindow(const std::string& className, const std::string& title) = 0;

    // Creates the main window of class "Varnok" (once), centred when windowed.
    virtual bool CreateMainWindow(const vk_WindowParams& params) = 0;
    virtual void RestyleWindow(const vk_WindowParams& params) = 0;
    // The 3D device on the main window; null with `error` set on failure.
    virtual std::unique_ptr<vk_GraphicsDevice> CreateDevice(const vk_WindowParams& params, std::string& error) = 0;
    virtual void DestroyMainWindow() = 0;

    // Takes one pending event without waiting.
    virtual bool PollEvent(vk_WindowEvent& event) = 0;
    // Waits until an event is pending or `milliseconds` have passed.
    virtual void WaitForEvent(double milliseconds) = 0;
    // Asks the main window to close; a Quit event follows.
    virtual void RequestClose() = 0;
    // Whether a Quit is waiting (the window was closed, the process was asked
    // to end), without taking any event: asked while a script runs long.
    virtual bool IsQuitPending() = 0;

    virtual vk_Resolution GetDesktopResolution() = 0;
    virtual vk_Resolution GetLargestResolution() = 0;

    // The standard system pointers, kept as long as the window system; null
    // on a platform without them.
    virtual vk_SystemPointers* GetSystemPointers() { return nullptr; }

    // Hands a web or mail address to the desktop's program for it; false when
    // it could not be handed over. Callers vet the address: it reaches the
    // program as one argument, never through a shell.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Desktop settings a game may change on the player's request: the
    // wallpaper (a picture file) and the screen saver (a screen-saver
    // program). Desktops without a settled place for them answer false to
    // Has..., and nothing is copied or changed.
    virtual bool HasDesktopSettings() const { return false; }
    // False, with `error` set, when the desktop refused.
    virtual bool SetWallpaper(const std::string& /*picture*/, std::string& error) {
        error = "not on this platform";
        return false;
    }
    virtual bool SetScreensaver(const std::string& /*program*/, std::string& error) {
        error = "not on this platform";
        return false;
    }

protected:
    // Shows the box and returns when it is closed; false when none could be shown.
    virtual bool ShowModalErrorBox(const std::string& text, const std::string& caption) = 0;

private:
    bool unattended = false;
};
