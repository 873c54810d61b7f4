#pragma once
// SDL's input events in the engine's terms: the engine key codes (the key
// codes the games were written against), the wheel word, characters as UTF-16
// units, and the event translation of the main window. Everything here is pure
// apart from the translator's memory of the last mouse position, so it is
// tested without a display.

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/WindowSystem.h"
#include "foundation/Input.h"

// The engine key code of a key: the classic virtual-key code for the keys the
// engine knows, 0 for every other key. Letters follow the keyboard layout like
// `key` does; keys that do not produce a Latin letter or ASCII punctuation fall
// back to their position on a US keyboard.
int32_t vk_TranslateKey(SDL_Scancode scancode, SDL_Keycode key);

// The raw wheel word: the signed delta (120 per notch) in the high 16 bits,
// the held buttons and modifiers in the low 16 bits (1 left, 2 right, 4 shift,
// 8 control, 0x10 middle, 0x20 and 0x40 the two extra buttons).
int32_t vk_MakeWheelWord(int32_t delta, uint32_t sdlButtons, uint16_t sdlModifiers);

// Appends the UTF-16 units of UTF-8 text; a malformed sequence becomes U+FFFD.
void vk_AppendUtf16(const char* utf8, std::vector<uint16_t>& units);

// What the translator needs to know about the window besides the event.
struct vk_SdlInputState {
    uint32_t buttons = 0;     // SDL mouse button mask
    uint16_t modifiers = 0;   // SDL modifier state
    bool minimised = false;
    int32_t windowWidth = 0;  // the size the picture is presented in
    int32_t windowHeight = 0;
    int32_t backWidth = 0;    // the back buffer's size
    int32_t backHeight = 0;
};

class vk_SdlEventTranslator {
public:
    explicit vk_SdlEventTranslator(uint32_t mainWindowId) : windowId(mainWindowId) {}

    // Appends the engine events that `event` stands for (none, one or two).
    void Translate(const SDL_Event& event, const vk_SdlInputState& state, std::deque<vk_WindowEvent>& out);

private:
    bool IsMainWindow(uint32_t id) const { return id == windowId; }
    void TranslateKey(const SDL_KeyboardEvent& key, std::deque<vk_WindowEvent>& out);
    void TranslateWindowEvent(const SDL_WindowEvent& window, const vk_SdlInputState& state,
                              std::deque<vk_WindowEvent>& out);
    void ReportQuit(std::deque<vk_WindowEvent>& out);
    void MoveTo(int32_t x, int32_t y, const vk_SdlInputState& state);

    uint32_t windowId;
    float lastX = 0.0f;  // the last mouse position inside the window, in back-buffer pixels
    float lastY = 0.0f;
    bool quitReported = false;
};
