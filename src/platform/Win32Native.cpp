// The window system's native part on Windows: the window class and the
// single-instance lookup by it, dots-per-inch awareness, the desktop-
// composition attribute, Ctrl+C in a console, and the desktop's wallpaper and
// screen-saver settings.

#include <windows.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/NativeWindows.h"
#include "platform/os/WideText.h"

namespace {

// dwmapi.dll's DwmSetWindowAttribute, looked up at run time: systems before
// desktop composition lack the library.
using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
SetWindowAttribute setWindowAttribute = nullptr;
// The composition attribute that shows a window as its icon in previews
// (DWMWA_FORCE_ICONIC_REPRESENTATION): set while the game fills the screen.
constexpr DWORD forceIconicRepresentation = 7;

// A function the system may lack, looked up by name; null when it is absent.
template <class Function>
Function LookUp(HMODULE library, const char* name) {
    // Through the generic function type: the system hands every function out as one type.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

HWND WindowHandle(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
    return info.info.win.window;
}

// A console's Ctrl+C, Ctrl+Break or close button asks the game to end as its
// window's close button does, so a script stuck in a loop is stopped too.
BOOL WINAPI OnConsoleControl(DWORD) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return TRUE;
}

std::string SystemError(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? vk_Utf8Text(text) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(code) : message;
}

}  // namespace

void vk_NativePrepareVideo(const char* className) {
    // A desktop scaled to 150 % would otherwise stretch the game's pixels into a blur: the process
    // says it draws for the display's real dots per inch, where the system offers the switch.
    if (HMODULE user = GetModuleHandleW(L"user32.dll"))
        if (auto aware = LookUp<BOOL(WINAPI*)()>(user, "SetProcessDPIAware")) aware();
    if (!setWindowAttribute)
        if (HMODULE dwm = LoadLibraryW(L"dwmapi.dll"))
            setWindowAttribute = LookUp<SetWindowAttribute>(dwm, "DwmSetWindowAttribute");
    // SDL registers its windows under this class: another copy finds the game by it.
    SDL_RegisterApp(className, 0, nullptr);
}

void vk_NativeVideoStarted() {
    // There is no display connection to lose here: the window lives as long as the process.
    // The game has no console of its own; started from one, it joins it, so that Ctrl+C there reaches it.
    AttachConsole(ATTACH_PARENT_PROCESS);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool vk_NativeRaiseWindow(const std::string& className, const std::string& title) {
    HWND other = FindWindowW(vk_WideText(className).c_str(), vk_WideText(title).c_str());
    if (!other) return false;
    if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
    SetForegroundWindow(other);
    return true;
}

void vk_NativeStyleWindow(SDL_Window* window, const vk_WindowParams& params, bool) {
    HWND handle = WindowHandle(window);
    if (!handle || !setWindowAttribute) return;
    const BOOL iconic = params.fullscreen ? TRUE : FALSE;
    setWindowAttribute(handle, forceIconicRepresentation, &iconic, sizeof iconic);
}

bool vk_NativeWindowSize(SDL_Window* window, int& width, int& height) {
    RECT client{};
    if (HWND handle = WindowHandle(window); handle && GetClientRect(handle, &client)) {
        width = client.right - client.left;
        height = client.bottom - client.top;
        return true;
    }
    SDL_GetWindowSize(window, &width, &height);
    return true;
}

unsigned long vk_NativeX11Window(SDL_Window*) { return 0; }

bool vk_NativeHasDesktopSettings() { return true; }

bool vk_NativeSetWallpaper(const std::string& picture, std::string& error) {
    std::wstring path = vk_WideText(picture);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // Written to the user's profile and announced, so the desktop shows it at once and keeps it.
    if (SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, path.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        return true;
    error = SystemError(GetLastError());
    return false;
}

bool vk_NativeSetScreensaver(const std::string& program, std::string& error) {
    std::wstring path = vk_WideText(program);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // The setting holds the program's short path: older control panels read no spaces.
    std::wstring shortPath(MAX_PATH, L'\0');
    DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (length >= shortPath.size()) {
        shortPath.resize(length);
        length = GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    }
    if (length == 0 || length >= shortPath.size()) {
        error = SystemError(GetLastError());
        return false;
    }
    shortPath.resize(length);
    HKEY desktop = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_SET_VALUE, &desktop);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(desktop, L"SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(shortPath.c_str()),
                                static_cast<DWORD>((shortPath.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(desktop);
    }
    if (status == ERROR_SUCCESS) return true;
    error = SystemError(static_cast<DWORD>(status));
    return false;
}
