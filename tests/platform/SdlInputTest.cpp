// The SDL side of input without a display: key codes, the wheel word, text as
// UTF-16, the event translation, and where the picture sits in the window.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/Platform.h"
#include "platform/SdlInput.h"
#include "platform/SdlWindow.h"

namespace {

// One row of a key table holds the physical scancode, the symbol the layout gives it, and the
// engine code expected back.
struct KeyCase {
    SDL_Scancode scancode;
    SDL_Keycode key;
    int32_t code;
};

// Letters and digits map to uppercase ASCII, for example SDLK_a to 65 and SDLK_9 to 57. Left and
// right Shift or Ctrl share one code, and keypad Enter gives the same 13 as Return.
TEST(SdlKeyTable, KnownKeysGiveTheirEngineCodes) {
    const KeyCase cases[] = {
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8}, {SDL_SCANCODE_TAB, SDLK_TAB, 9},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 16},      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 16},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 17},        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 17},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 19},        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 20},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27},      {SDL_SCANCODE_SPACE, SDLK_SPACE, 32},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 33},      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 34},
        {SDL_SCANCODE_END, SDLK_END, 35},            {SDL_SCANCODE_HOME, SDLK_HOME, 36},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 37},          {SDL_SCANCODE_UP, SDLK_UP, 38},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 39},        {SDL_SCANCODE_DOWN, SDLK_DOWN, 40},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, 46},      {SDL_SCANCODE_0, SDLK_0, 48},
        {SDL_SCANCODE_1, SDLK_1, 49},                {SDL_SCANCODE_9, SDLK_9, 57},
        {SDL_SCANCODE_A, SDLK_a, 65},                {SDL_SCANCODE_Z, SDLK_z, 90},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, 91},          {SDL_SCANCODE_RGUI, SDLK_RGUI, 92},
        {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 93},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, 96},          {SDL_SCANCODE_KP_1, SDLK_KP_1, 97},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, 105},         {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 106},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 107},   {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 109},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 110}, {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 111},
        {SDL_SCANCODE_F1, SDLK_F1, 112},             {SDL_SCANCODE_F12, SDLK_F12, 123},
        {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, 145},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 186}, {SDL_SCANCODE_EQUALS, SDLK_EQUALS, 187},
        {SDL_SCANCODE_COMMA, SDLK_COMMA, 188},       {SDL_SCANCODE_MINUS, SDLK_MINUS, 189},
        {SDL_SCANCODE_PERIOD, SDLK_PERIOD, 190},     {SDL_SCANCODE_SLASH, SDLK_SLASH, 191},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 192},   {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 219},
        {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 220}, {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 221},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 222},
    };
    // The scancode name in the failure message tells which row failed.
    for (const KeyCase& c : cases)
        EXPECT_EQ(vk_TranslateKey(c.scancode, c.key), c.code) << SDL_GetScancodeName(c.scancode);
}

// Keys without an engine code give 0, both Alt keys among them. The translator tests show left Alt
// reported through its own AltKey event instead.
TEST(SdlKeyTable, KeysOutsideTheSetGiveZero) {
    const KeyCase cases[] = {
        {SDL_SCANCODE_INSERT, SDLK_INSERT, 0},    {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0},
        {SDL_SCANCODE_F13, SDLK_F13, 0},          {SDL_SCANCODE_LALT, SDLK_LALT, 0},
        {SDL_SCANCODE_RALT, SDLK_RALT, 0},        {SDL_SCANCODE_KP_EQUALS, SDLK_KP_EQUALS, 0},
        {SDL_SCANCODE_NONUSBACKSLASH, '<', 0},    {SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(vk_TranslateKey(c.scancode, c.key), c.code) << SDL_GetScancodeName(c.scancode);
}

// A symbol that is a Latin letter or mapped punctuation decides the code. A symbol outside that
// set, such as Cyrillic or u-umlaut, falls back to the scancode's US position. The number row goes
// by scancode whatever it types.
TEST(SdlKeyTable, OtherLayoutsFollowTheLetterOrThePosition) {
    const KeyCase cases[] = {
        {SDL_SCANCODE_Q, 'a', 'A'},                // AZERTY: the letter typed decides
        {SDL_SCANCODE_SEMICOLON, 'm', 'M'},
        {SDL_SCANCODE_M, ',', 188},                // ... and so does the punctuation typed
        {SDL_SCANCODE_1, '&', '1'},                // the number row always gives digits
        {SDL_SCANCODE_F, 0x0430, 'F'},             // Cyrillic: the position decides
        {SDL_SCANCODE_LEFTBRACKET, 0x00FC, 219},   // German u-umlaut: the US position
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(vk_TranslateKey(c.scancode, c.key), c.code) << SDL_GetScancodeName(c.scancode);
}

// The signed delta, clamped to 16 bits, goes in the high half and button and modifier flags in the
// low half.
TEST(SdlWheelWord, DeltaInTheHighWordFlagsInTheLowWord) {
    struct Case {
        int32_t delta;
        uint32_t buttons;
        uint16_t modifiers;
        uint32_t word;
    };
    // -120 is 0xFF88 in 16-bit two's complement and 240 is 0x00F0. 1000000 and -1000000 clamp to
    // 0x7FFF and 0x8000 rather than wrapping.
    const Case cases[] = {
        {120, 0, 0, 0x00780000u},
        {-120, 0, 0, 0xFF880000u},
        {240, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, KMOD_LSHIFT, 0x00F00007u},
        {120, SDL_BUTTON_MMASK, KMOD_RCTRL, 0x00780018u},
        {120, SDL_BUTTON_X1MASK | SDL_BUTTON_X2MASK, KMOD_LALT, 0x00780060u},  // Alt is not a flag
        {1000000, 0, 0, 0x7FFF0000u},
        {-1000000, 0, 0, 0x80000000u},
    };
    for (const Case& c : cases) {
        const int32_t word = vk_MakeWheelWord(c.delta, c.buttons, c.modifiers);
        EXPECT_EQ(static_cast<uint32_t>(word), c.word) << c.delta;
    }
    // A reader recovers the signed delta by shifting the unsigned word right 16 and casting to
    // int16_t.
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint32_t>(vk_MakeWheelWord(-120, 0, 0)) >> 16), -120);
}

TEST(SdlText, Utf8BecomesUtf16Units) {
    std::vector<uint16_t> units;
    // These are four code points of one to four UTF-8 bytes. The one above U+FFFF becomes a
    // surrogate pair, giving five units.
    vk_AppendUtf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", units);  // a, e-acute, euro, an emoji
    EXPECT_EQ(units, (std::vector<uint16_t>{0x61, 0xE9, 0x20AC, 0xD83D, 0xDE00}));

    units.clear();
    vk_AppendUtf16("\xC3(\x80\xE0\x80\x80z", units);  // cut sequence, stray continuation, overlong form
    // The byte after a cut sequence is read again on its own, so '(' survives. The overlong
    // three-byte form gives one replacement, not three.
    EXPECT_EQ(units, (std::vector<uint16_t>{0xFFFD, '(', 0xFFFD, 0xFFFD, 'z'}));
}

// Fit takes the back-buffer size and then the window size. It scales by the smaller of the two
// ratios and centres the result.
TEST(PresentRect, FitsWithAspectKeptAndMapsBack) {
    const vk_PresentRect same = vk_PresentRect::Fit(800, 600, 800, 600);
    EXPECT_EQ(same.x, 0);
    EXPECT_EQ(same.y, 0);
    EXPECT_EQ(same.width, 800);
    EXPECT_EQ(same.height, 600);

    // 1280 / 1024 = 1.25 is smaller than 1024 / 768 = 1.33. That gives 1280 x 960 and leaves (1024
    // - 960) / 2 = 32 rows above.
    const vk_PresentRect tall = vk_PresentRect::Fit(1024, 768, 1280, 1024);  // bars above and below
    EXPECT_EQ(tall.x, 0);
    EXPECT_EQ(tall.y, 32);
    EXPECT_EQ(tall.width, 1280);
    EXPECT_EQ(tall.height, 960);

    // 1080 / 768 = 1.40625 is smaller than 1920 / 1024 = 1.875. That gives 1024 x 1.40625 = 1440
    // wide and leaves (1920 - 1440) / 2 = 240 on each side.
    const vk_PresentRect wide = vk_PresentRect::Fit(1024, 768, 1920, 1080);  // bars left and right
    EXPECT_EQ(wide.x, 240);
    EXPECT_EQ(wide.y, 0);
    EXPECT_EQ(wide.width, 1440);
    EXPECT_EQ(wide.height, 1080);

    float x = -1, y = -1;
    // The window point (640, 512) maps to (640 / 1.25, (512 - 32) / 1.25) = (512, 384).
    tall.ToBackBuffer(640, 512, 1024, 768, x, y);
    EXPECT_FLOAT_EQ(x, 512);
    EXPECT_FLOAT_EQ(y, 384);
    tall.ToBackBuffer(0, 10, 1024, 768, x, y);  // on the top bar: the picture's edge
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 0);
    // 1279 / 1.25 = 1023.2 and (1023 - 32) / 1.25 = 792.8 both fall past the picture, so they
    // clamp to the last pixel (1023, 767).
    tall.ToBackBuffer(1279, 1023, 1024, 768, x, y);
    EXPECT_FLOAT_EQ(x, 1023);
    EXPECT_FLOAT_EQ(y, 767);
}

// Builds SDL events by hand and collects what the translator makes of them.
class SdlTranslatorTest : public ::testing::Test {
protected:
    // This is the window id the translator is built with; tests below show events carrying another
    // id are dropped.
    static constexpr uint32_t mainWindow = 7;

    // The window and back buffer start at the same size, so positions pass through unscaled unless
    // a test changes the state.
    SdlTranslatorTest() {
        state.windowWidth = state.backWidth = 800;
        state.windowHeight = state.backHeight = 600;
    }

    // Translate appends to `out`, so each helper returns only what its one event produced.
    std::deque<vk_WindowEvent> Send(const SDL_Event& event) {
        std::deque<vk_WindowEvent> out;
        translator.Translate(event, state, out);
        return out;
    }
    // Builds a zeroed key event with window, repeat flag, scancode, symbol and modifiers set.
    std::deque<vk_WindowEvent> Key(bool down, SDL_Scancode scancode, SDL_Keycode key, uint16_t modifiers = 0,
                                   bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = mainWindow;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        return Send(event);
    }
    // snprintf truncates to SDL's fixed text buffer and always terminates it.
    std::deque<vk_WindowEvent> Text(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = mainWindow;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
        return Send(event);
    }
    std::deque<vk_WindowEvent> Motion(int32_t x, int32_t y, uint32_t window = mainWindow) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = window;
        event.motion.x = x;
        event.motion.y = y;
        return Send(event);
    }
    std::deque<vk_WindowEvent> Button(bool down, uint8_t button, int32_t x, int32_t y) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = mainWindow;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        return Send(event);
    }
    // Both the precise and the whole-notch value are set; `flipped` marks a reversed wheel
    // direction.
    std::deque<vk_WindowEvent> Wheel(float notches, bool flipped = false) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = mainWindow;
        event.wheel.preciseY = notches;
        event.wheel.y = static_cast<int32_t>(notches);
        event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        return Send(event);
    }
    std::deque<vk_WindowEvent> Window(uint8_t what, uint32_t window = mainWindow) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window;
        event.window.event = what;
        return Send(event);
    }

    // Positions are compared as floats because the translator scales them to back-buffer pixels.
    static void ExpectEvent(const vk_WindowEvent& event, vk_WindowEventType type, int32_t code, float x = 0,
                            float y = 0) {
        EXPECT_EQ(event.type, type);
        EXPECT_EQ(event.code, code);
        EXPECT_FLOAT_EQ(event.x, x);
        EXPECT_FLOAT_EQ(event.y, y);
    }

    // Besides the event, the translator reads sizes, held buttons, modifiers and the minimised
    // flag from this state; tests set it directly.
    vk_SdlInputState state;
    vk_SdlEventTranslator translator{mainWindow};
};

TEST_F(SdlTranslatorTest, KeysGiveKeyEventsAndControlKeysAlsoACharacter) {
    // Escape, like Return, Backspace and Tab below, yields a KeyDown followed by a Character with
    // the same code.
    auto events = Key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_EQ(events.size(), 2u);
    ExpectEvent(events[0], vk_WindowEventType::KeyDown, 27);
    ExpectEvent(events[1], vk_WindowEventType::Character, 27);
    for (const auto& [scancode, key, code] :
         {KeyCase{SDL_SCANCODE_RETURN, SDLK_RETURN, 13}, KeyCase{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8},
          KeyCase{SDL_SCANCODE_TAB, SDLK_TAB, 9}}) {
        events = Key(true, scancode, key, KMOD_LSHIFT, true);  // repeats type again, Shift changes nothing
        ASSERT_EQ(events.size(), 2u);
        ExpectEvent(events[1], vk_WindowEventType::Character, code);
    }
    events = Key(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::KeyUp, 27);

    // A key outside the set: code 0, and its character still arrives through text input.
    events = Key(true, SDL_SCANCODE_INSERT, SDLK_INSERT);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::KeyDown, 0);
    // The e-acute arrives as the single UTF-16 unit 0xE9.
    events = Text("\xC3\xA9");
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::Character, 0xE9);
}

TEST_F(SdlTranslatorTest, AltAndF10AreSystemKeys) {
    // Left Alt down becomes AltKey with code 18 instead of a KeyDown.
    auto events = Key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::AltKey, 18);

    // Under Alt: no key events, no characters; Enter toggles once however long it is held.
    EXPECT_TRUE(Key(true, SDL_SCANCODE_A, SDLK_a, KMOD_LALT).empty());
    // Text input checks the modifiers kept in the state, not the event's, so Alt is set there for
    // this case and cleared afterwards.
    state.modifiers = KMOD_LALT;
    EXPECT_TRUE(Text("a").empty());
    state.modifiers = 0;
    events = Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::AltEnter, 0);
    EXPECT_TRUE(Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true).empty());
    EXPECT_TRUE(Key(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT).empty());
    EXPECT_TRUE(Key(false, SDL_SCANCODE_LALT, SDLK_LALT, 0).empty());

    // F10 gets its own event type with code 121, and its release yields nothing.
    events = Key(true, SDL_SCANCODE_F10, SDLK_F10);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::F10Key, 121);
    EXPECT_TRUE(Key(false, SDL_SCANCODE_F10, SDLK_F10).empty());

    // Ctrl with Alt (AltGr on many layouts) types as usual.
    events = Key(true, SDL_SCANCODE_Q, SDLK_q, KMOD_LALT | KMOD_LCTRL);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::KeyDown, 'Q');
    // With both Ctrl and Alt held in the state, the text still comes through.
    state.modifiers = KMOD_LALT | KMOD_LCTRL;
    events = Text("@");
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::Character, '@');
    // Right Alt is AltGr on many layouts: an ordinary key that does not silence the others.
    events = Key(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::KeyDown, 0);
}

TEST_F(SdlTranslatorTest, MouseButtonsWheelAndLeave) {
    auto events = Motion(10, 20);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::MouseMove, 0, 10, 20);
    events = Button(true, SDL_BUTTON_LEFT, 11, 21);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::ButtonDown, 0, 11, 21);
    events = Button(false, SDL_BUTTON_LEFT, 12, 22);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::ButtonUp, 0, 12, 22);
    // Right and middle buttons both give OtherButton; X1 gives nothing.
    for (const uint8_t button : {SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE}) {
        events = Button(true, button, 12, 22);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, vk_WindowEventType::OtherButton);
    }
    EXPECT_TRUE(Button(true, SDL_BUTTON_X1, 12, 22).empty());

    // The wheel reports at the last position, with the held buttons and modifiers.
    state.buttons = SDL_BUTTON_LMASK;
    state.modifiers = KMOD_LCTRL;
    events = Wheel(1.0f);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::Wheel, static_cast<int32_t>(0x00780009u), 12, 22);
    // A flipped wheel reverses the sign of the delta.
    events = Wheel(1.0f, true);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint32_t>(events[0].code) >> 16), -120);
    EXPECT_TRUE(Wheel(0.0f).empty());  // horizontal scrolling

    // Leave also reports the last known position.
    events = Window(SDL_WINDOWEVENT_LEAVE);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::MouseLeave, 0, 12, 22);

    // Another window of the process is not the game's.
    EXPECT_TRUE(Motion(1, 1, mainWindow + 1).empty());
    EXPECT_TRUE(Window(SDL_WINDOWEVENT_CLOSE, mainWindow + 1).empty());
}

TEST_F(SdlTranslatorTest, PositionsAreInBackBufferPixelsWhenTheWindowIsScaled) {
    // These are the PresentRect tall sizes: scale 1.25 with 32-pixel bars above and below.
    state.windowWidth = 1280;
    state.windowHeight = 1024;
    state.backWidth = 1024;
    state.backHeight = 768;
    auto events = Motion(640, 512);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::MouseMove, 0, 512, 384);
    // (1010 - 32) / 1.25 = 782.4 lies past the picture and clamps to 767. 1279 / 1.25 = 1023.2
    // clamps to 1023.
    events = Button(true, SDL_BUTTON_LEFT, 1279, 1010);  // on the bottom bar
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::ButtonDown, 0, 1023, 767);
}

TEST_F(SdlTranslatorTest, FocusAndQuit) {
    auto events = Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, vk_WindowEventType::FocusGained);
    // While the state says minimised, gaining focus is reported as losing it.
    state.minimised = true;
    events = Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, vk_WindowEventType::FocusLost);
    events = Window(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, vk_WindowEventType::FocusLost);

    // Closing the window also makes SDL quit: one Quit.
    events = Window(SDL_WINDOWEVENT_CLOSE);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, vk_WindowEventType::Quit);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The SDL_QUIT that follows a close yields nothing.
    EXPECT_TRUE(Send(quit).empty());
}

// Alt+F4 closes the window whether a window manager takes the key or the
// game hears it: no key event, one Quit, and the close that follows adds none.
TEST_F(SdlTranslatorTest, AltF4ClosesTheWindow) {
    // Releasing F4 with Alt yields nothing; only the press closes.
    EXPECT_TRUE(Key(false, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT).empty());
    auto events = Key(true, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, vk_WindowEventType::Quit);
    // Once Alt+F4 has sent Quit, its repeats and the window close that follows add nothing.
    EXPECT_TRUE(Key(true, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, true).empty());
    EXPECT_TRUE(Window(SDL_WINDOWEVENT_CLOSE).empty());
    // F4 alone is an ordinary key.
    events = Key(true, SDL_SCANCODE_F4, SDLK_F4);
    ASSERT_EQ(events.size(), 1u);
    ExpectEvent(events[0], vk_WindowEventType::KeyDown, 115);
}

// Without a display the error box cannot show: the text goes to standard error instead.
TEST(SdlWindowSystemHeadless, ErrorBoxFallsBackToStandardErrorAndNoWindowIsFound) {
    // EXPECT_EXIT runs the block in a child process, so the environment changes stay there. The
    // child must exit with 0 and write the message to standard error. It exits 1 if an existing
    // window was raised, a window or device was made, or the device error came back empty.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("SDL_VIDEODRIVER", "x11", 1);  // no console (KMS) driver either
            auto system = vk_CreateWindowSystem();
            system->ShowErrorBox("Game assets is corrupted.\nPlease reinstall the game to fix the problem.",
                                 "Loading Error");
            const bool found = system->RaiseExistingWindow("Varnok", "Game");
            const bool made = system->CreateMainWindow({false, 64, 48, "Game"});
            std::string error;
            const bool device = system->CreateDevice({false, 64, 48, "Game"}, error) != nullptr;
            std::exit(found || made || device || error.empty() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "Game assets is corrupted.\nPlease reinstall the game to fix the problem.");
}

}  // namespace
