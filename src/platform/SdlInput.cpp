#include "platform/SdlInput.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/Utf8.h"
#include "platform/SdlWindow.h"

namespace {

// Keys whose code does not depend on the keyboard layout.
int32_t FixedKeyCode(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return vk_keyF1 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 97 + (scancode - SDL_SCANCODE_KP_1);
    // The number row gives digits whatever its characters are.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    switch (scancode) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_BACKSPACE: return 8;
        case SDL_SCANCODE_TAB: return 9;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return 13;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return 16;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return 17;
        case SDL_SCANCODE_PAUSE: return 19;
        case SDL_SCANCODE_CAPSLOCK: return 20;
        case SDL_SCANCODE_ESCAPE: return 27;
        case SDL_SCANCODE_SPACE: return 32;
        case SDL_SCANCODE_PAGEUP: return 33;
        case SDL_SCANCODE_PAGEDOWN: return 34;
        case SDL_SCANCODE_END: return 35;
        case SDL_SCANCODE_HOME: return 36;
        case SDL_SCANCODE_LEFT: return 37;
        case SDL_SCANCODE_UP: return 38;
        case SDL_SCANCODE_RIGHT: return 39;
        case SDL_SCANCODE_DOWN: return 40;
        case SDL_SCANCODE_DELETE: return 46;
        case SDL_SCANCODE_LGUI: return 91;
        case SDL_SCANCODE_RGUI: return 92;
        case SDL_SCANCODE_APPLICATION: return 93;
        case SDL_SCANCODE_KP_0: return 96;
        case SDL_SCANCODE_KP_MULTIPLY: return 106;
        case SDL_SCANCODE_KP_PLUS: return 107;
        case SDL_SCANCODE_KP_MINUS: return 109;
        case SDL_SCANCODE_KP_PERIOD: return 110;
        case SDL_SCANCODE_KP_DIVIDE: return 111;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 144;
        case SDL_SCANCODE_SCROLLLOCK: return 145;
        default: return 0;
    }
}

// The punctuation keys by the character they type unshifted (US assignment).
int32_t PunctuationCode(SDL_Keycode key) {
    switch (key) {
        case ';': return 186;
        case '=': return 187;
        case ',': return 188;
        case '-': return 189;
        case '.': return 190;
        case '/': return 191;
        case '`': return 192;
        case '[': return 219;
        case '\\': return 220;
        case ']': return 221;
        case '\'': return 222;
        default: return 0;
    }
}

// The punctuation keys by their position on a US keyboard.
int32_t PunctuationPositionCode(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_SEMICOLON: return 186;
        case SDL_SCANCODE_EQUALS: return 187;
        case SDL_SCANCODE_COMMA: return 188;
        case SDL_SCANCODE_MINUS: return 189;
        case SDL_SCANCODE_PERIOD: return 190;
        case SDL_SCANCODE_SLASH: return 191;
        case SDL_SCANCODE_GRAVE: return 192;
        case SDL_SCANCODE_LEFTBRACKET: return 219;
        case SDL_SCANCODE_BACKSLASH: return 220;
        case SDL_SCANCODE_RIGHTBRACKET: return 221;
        case SDL_SCANCODE_APOSTROPHE: return 222;
        default: return 0;
    }
}

// Alt held as the system key: Ctrl together with Alt types characters on many layouts instead.
bool SystemAltHeld(uint16_t modifiers) { return (modifiers & KMOD_LALT) && !(modifiers & KMOD_CTRL); }

// Keys that type a control character along with their key event.
bool TypesControlCharacter(int32_t code) {
    return code == vk_keyBackspace || code == vk_keyTab || code == vk_keyEnter || code == vk_keyEscape;
}

}  // namespace

int32_t vk_TranslateKey(SDL_Scancode scancode, SDL_Keycode key) {
    if (const int32_t fixed = FixedKeyCode(scancode)) return fixed;
    if (key >= 'a' && key <= 'z') return 'A' + (key - 'a');
    if (const int32_t punctuation = PunctuationCode(key)) return punctuation;
    // Layouts without Latin letters (or whose key types something else) use the key's position.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z && (key < 0x20 || key > 0x7E))
        return 'A' + (scancode - SDL_SCANCODE_A);
    if (key < 0x20 || key > 0x7E) return PunctuationPositionCode(scancode);
    return 0;
}

int32_t vk_MakeWheelWord(int32_t delta, uint32_t sdlButtons, uint16_t sdlModifiers) {
    uint32_t flags = 0;
    if (sdlButtons & SDL_BUTTON_LMASK) flags |= 0x01;
    if (sdlButtons & SDL_BUTTON_RMASK) flags |= 0x02;
    if (sdlModifiers & KMOD_SHIFT) flags |= 0x04;
    if (sdlModifiers & KMOD_CTRL) flags |= 0x08;
    if (sdlButtons & SDL_BUTTON_MMASK) flags |= 0x10;
    if (sdlButtons & SDL_BUTTON_X1MASK) flags |= 0x20;
    if (sdlButtons & SDL_BUTTON_X2MASK) flags |= 0x40;
    const auto high = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(delta, -32768, 32767)));
    return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | flags);
}

void vk_AppendUtf16(const char* utf8, std::vector<uint16_t>& units) {
    std::string_view rest(utf8);
    while (!rest.empty()) {
        const vk_Utf8Sequence sequence = vk_DecodeUtf8(rest);
        rest.remove_prefix(sequence.length);
        uint32_t code = sequence.valid ? sequence.codePoint : 0xFFFD;
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(code));
        }
    }
}

void vk_SdlEventTranslator::Translate(const SDL_Event& event, const vk_SdlInputState& state,
                                      std::deque<vk_WindowEvent>& out) {
    switch (event.type) {
        case SDL_QUIT:
            ReportQuit(out);
            break;
        case SDL_WINDOWEVENT:
            if (IsMainWindow(event.window.windowID)) TranslateWindowEvent(event.window, state, out);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Key events without a focused window still come from this application's keyboard.
            if (IsMainWindow(event.key.windowID) || event.key.windowID == 0) TranslateKey(event.key, out);
            break;
        case SDL_TEXTINPUT: {
            if (!IsMainWindow(event.text.windowID) && event.text.windowID != 0) break;
            // Alt with a key is a system key: it types nothing.
            if (SystemAltHeld(state.modifiers)) break;
            std::vector<uint16_t> units;
            vk_AppendUtf16(event.text.text, units);
            for (const uint16_t unit : units) out.push_back({vk_WindowEventType::Character, unit, 0.0f, 0.0f});
            break;
        }
        case SDL_MOUSEMOTION:
            if (!IsMainWindow(event.motion.windowID)) break;
            MoveTo(event.motion.x, event.motion.y, state);
            out.push_back({vk_WindowEventType::MouseMove, 0, lastX, lastY});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (!IsMainWindow(event.button.windowID)) break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (event.button.button == SDL_BUTTON_LEFT) {
                MoveTo(event.button.x, event.button.y, state);
                out.push_back({down ? vk_WindowEventType::ButtonDown : vk_WindowEventType::ButtonUp, 0, lastX, lastY});
            } else if (event.button.button == SDL_BUTTON_RIGHT || event.button.button == SDL_BUTTON_MIDDLE) {
                MoveTo(event.button.x, event.button.y, state);
                out.push_back({vk_WindowEventType::OtherButton, down ? 1 : 0, lastX, lastY});
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (!IsMainWindow(event.wheel.windowID)) break;
            float notches = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            const auto delta = static_cast<int32_t>(std::lround(notches * 120.0f));
            if (delta == 0) break;  // a horizontal scroll
            out.push_back(
                {vk_WindowEventType::Wheel, vk_MakeWheelWord(delta, state.buttons, state.modifiers), lastX, lastY});
            break;
        }
        default:
            break;
    }
}

void vk_SdlEventTranslator::TranslateKey(const SDL_KeyboardEvent& key, std::deque<vk_WindowEvent>& out) {
    const SDL_Scancode scancode = key.keysym.scancode;
    const uint16_t modifiers = key.keysym.mod;
    const bool down = key.type == SDL_KEYDOWN;

    // F10 and Alt are system keys: only their presses are reported, as events of their own.
    if (scancode == SDL_SCANCODE_F10) {
        if (down) out.push_back({vk_WindowEventType::F10Key, vk_keyF10, 0.0f, 0.0f});
        return;
    }
    if (scancode == SDL_SCANCODE_LALT) {
        // With Ctrl held, Alt is an ordinary key outside the engine's set.
        if (modifiers & KMOD_CTRL)
            out.push_back({down ? vk_WindowEventType::KeyDown : vk_WindowEventType::KeyUp, 0, 0.0f, 0.0f});
        else if (down)
            out.push_back({vk_WindowEventType::AltKey, vk_keyAlt, 0.0f, 0.0f});
        return;
    }
    if (SystemAltHeld(modifiers)) {
        // Other keys under Alt belong to the system. A held Alt+Enter switches the display
        // mode once, not with every key repeat. Alt+F4 closes the window: most window
        // managers do it themselves and the game never sees the key, but where one does
        // not (or there is none) the game closes as the player asked.
        const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
        if (down && enter && !key.repeat) out.push_back({vk_WindowEventType::AltEnter, 0, 0.0f, 0.0f});
        if (down && scancode == SDL_SCANCODE_F4) ReportQuit(out);
        return;
    }
    const int32_t code = vk_TranslateKey(scancode, key.keysym.sym);
    out.push_back({down ? vk_WindowEventType::KeyDown : vk_WindowEventType::KeyUp, code, 0.0f, 0.0f});
    // Backspace, tab, enter and escape type a character for scripts too; SDL's text input leaves them out.
    if (down && TypesControlCharacter(code)) out.push_back({vk_WindowEventType::Character, code, 0.0f, 0.0f});
}

void vk_SdlEventTranslator::TranslateWindowEvent(const SDL_WindowEvent& window, const vk_SdlInputState& state,
                                                 std::deque<vk_WindowEvent>& out) {
    switch (window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Activation while minimised counts as inactive.
            out.push_back({state.minimised ? vk_WindowEventType::FocusLost : vk_WindowEventType::FocusGained, 0, 0.0f,
                           0.0f});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.push_back({vk_WindowEventType::FocusLost, 0, 0.0f, 0.0f});
            break;
        case SDL_WINDOWEVENT_LEAVE:
            out.push_back({vk_WindowEventType::MouseLeave, 0, lastX, lastY});
            break;
        case SDL_WINDOWEVENT_CLOSE:
            ReportQuit(out);
            break;
        default:
            break;
    }
}

// Closing the last window also makes SDL post its own quit event: the engine hears of it once.
void vk_SdlEventTranslator::ReportQuit(std::deque<vk_WindowEvent>& out) {
    if (quitReported) return;
    quitReported = true;
    out.push_back({vk_WindowEventType::Quit, 0, 0.0f, 0.0f});
}

void vk_SdlEventTranslator::MoveTo(int32_t x, int32_t y, const vk_SdlInputState& state) {
    const vk_PresentRect rect = vk_PresentRect::Fit(state.backWidth, state.backHeight, state.windowWidth,
                                                    state.windowHeight);
    rect.ToBackBuffer(static_cast<float>(x), static_cast<float>(y), state.backWidth, state.backHeight, lastX,
                      lastY);
}
