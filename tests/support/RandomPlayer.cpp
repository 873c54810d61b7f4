/*
 * Turns a seed and options into the text of an input recording. Dice is the only source of
 * choices: each action is either drawn by SomeAction or taken from a caller's goal, and Play
 * writes its events into a Recording and returns the frame where the next action starts. The
 * finished text is passed once more to mark each focus line as a loss or a gain.
 * vk_HotSpotsOfModules reads module descriptions for the points most clicks aim near.
 */
#include "support/RandomPlayer.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <system_error>

#include "foundation/Input.h"

namespace {

// The engine's input kinds as a recording numbers them.
constexpr int kKeyDown = 0, kCharacter = 1, kKeyUp = 2, kButtonDown = 3, kButtonUp = 4, kMove = 5, kWheel = 7;

// A generator whose numbers depend on the seed alone, on every compiler and
// library (the standard distributions are not pinned down that far).
class Dice {
public:
    explicit Dice(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t Next() {  // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A whole number from `low` to `high`, both included.
    int32_t Between(int32_t low, int32_t high) {
        // The remainder of Next() picks the offset: Between(-16, 16) takes Next() % 33 and
        // subtracts 16.
        return low + static_cast<int32_t>(Next() % static_cast<uint64_t>(high - low + 1));
    }
    // A number from 0 up to, not including, 1.
    float Unit() { return static_cast<float>(static_cast<double>(Next() >> 11) * 0x1.0p-53); }
    // Chance(0.25f) is true for about a quarter of the draws; each call uses up one draw.
    bool Chance(float share) { return Unit() < share; }

private:
    uint64_t state;
};

// The events of each frame, and the recording written from them.
class Recording {
public:
    // One text per frame, indexed by frame number; Inside limits writes to frames 1 through
    // `frames`, so whatever an action would place past the end is dropped.
    explicit Recording(const vk_RandomPlayOptions& options) : options(options), lines(options.frames + 2) {}

    void Input(int32_t frame, int kind, int32_t code, int32_t value, float x, float y) {
        if (!Inside(frame)) return;
        char line[160];
        // %a writes x and y in hexadecimal floating point, so they read back exactly.
        std::snprintf(line, sizeof line, "input %d %d %d %d %a %a 0\n", frame, kind, code, value, static_cast<double>(x),
                      static_cast<double>(y));
        lines[static_cast<size_t>(frame)] += line;
        // Only input lines are counted; the marks written by Line are not.
        ++events;
    }
    void Line(int32_t frame, const std::string& text) {
        if (Inside(frame)) lines[static_cast<size_t>(frame)] += text + " " + std::to_string(frame) + "\n";
    }
    void Pointer(int32_t frame, int kind, vk_RandomPoint at) { Input(frame, kind, vk_mouseCode, 0, at.x, at.y); }

    // Each frame's events come before its frame line, which carries the step twice and the time so
    // far: frame 60 with a step of 1/60 carries about 1.
    std::string Text() const {
        std::string text = "# Varnok input recording, made by the random player from seed " +
                           std::to_string(options.seed) + "\n";
        for (int32_t frame = 1; frame <= options.frames; ++frame) {
            text += lines[static_cast<size_t>(frame)];
            char line[128];
            const double step = options.step;
            std::snprintf(line, sizeof line, "frame %d %a %a %a\n", frame, step, step, step * frame);
            text += line;
        }
        return text;
    }

    int32_t events = 0;

private:
    bool Inside(int32_t frame) const { return frame >= 1 && frame <= options.frames; }
    const vk_RandomPlayOptions& options;
    std::vector<std::string> lines;
};

bool IsLetter(int32_t code) { return code >= 'A' && code <= 'Z'; }
// Keys whose press also types a character, as the window reports them.
bool TypesCharacter(int32_t code) { return code == 8 || code == 9 || code == 13 || code == 27; }

// Plays `action` from `frame` on; answers the frame after it.
int32_t Play(const vk_RandomAction& action, int32_t frame, Recording& out) {
    using Kind = vk_RandomAction::Kind;
    switch (action.kind) {
        // A click moves the pointer, presses on its frame and releases one frame later; a double
        // click repeats the press and release, taking four frames instead of two.
        case Kind::Click:
        case Kind::DoubleClick: {
            const int clicks = action.kind == Kind::DoubleClick ? 2 : 1;
            out.Pointer(frame, kMove, action.at);
            for (int i = 0; i < clicks; ++i) {
                out.Pointer(frame, kButtonDown, action.at);
                out.Pointer(frame + 1, kButtonUp, action.at);
                frame += 2;
            }
            return frame;
        }
        case Kind::Drag: {
            // Presses at the start, moves once per frame along a straight line and releases at
            // `to` one frame after: value 4 from (0, 0) to (8, 4) passes (2, 1), (4, 2), (6, 3),
            // (8, 4) and takes six frames.
            const int32_t steps = std::max(1, action.value);
            out.Pointer(frame, kMove, action.at);
            out.Pointer(frame, kButtonDown, action.at);
            for (int32_t i = 1; i <= steps; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(steps);
                out.Pointer(frame + i, kMove,
                            {action.at.x + (action.to.x - action.at.x) * t, action.at.y + (action.to.y - action.at.y) * t});
            }
            out.Pointer(frame + steps + 1, kButtonUp, action.to);
            return frame + steps + 2;
        }
        case Kind::Wheel: {
            out.Pointer(frame, kMove, action.at);
            // One notch per frame; zero notches still move the pointer and take one frame.
            const int32_t notches = std::abs(action.value);
            const int32_t delta = action.value > 0 ? 120 : -120;
            // The window's wheel word: the signed notch in its high half.
            const auto word = static_cast<int32_t>(static_cast<uint32_t>(delta & 0xFFFF) << 16);
            // The signed delta sits in the high 16 bits: -120 masks to 0xFF88, giving the word
            // 0xFF880000.
            for (int32_t i = 0; i < notches; ++i) out.Input(frame + i, kWheel, 0, word, action.at.x, action.at.y);
            return frame + std::max(1, notches);
        }
        case Kind::Key: {
            out.Input(frame, kKeyDown, action.value, 0, 0.0f, 0.0f);
            if (TypesCharacter(action.value)) out.Input(frame, kCharacter, 0, action.value, 0.0f, 0.0f);
            // A letter is pressed by its capital code but types the small letter: 'Q' types 'q'.
            if (IsLetter(action.value)) out.Input(frame, kCharacter, 0, action.value - 'A' + 'a', 0.0f, 0.0f);
            out.Input(frame + 1, kKeyUp, action.value, 0, 0.0f, 0.0f);
            return frame + 2;
        }
        case Kind::Text:
            // One UTF-16 unit per frame, so a character beyond sixteen bits takes two frames.
            for (const char16_t unit : action.text) out.Input(frame++, kCharacter, 0, unit, 0.0f, 0.0f);
            return frame;
        case Kind::AltEnter:
            // Alt goes down first, as on the keyboard; the mode switches back
            // after a while, so that the game goes on in its window.
            out.Input(frame, kKeyDown, vk_keyAlt, 0, 0.0f, 0.0f);
            out.Line(frame, "altenter");
            out.Line(frame + std::max(1, action.value), "altenter");
            return frame + std::max(1, action.value) + 1;
        case Kind::Focus:
            // Lost now, gained `value` frames later (the marks are numbered
            // lost and gained in turn once the recording is whole).
            out.Line(frame, "focus");
            out.Line(frame + std::max(1, action.value), "focus");
            return frame + std::max(1, action.value) + 1;
        case Kind::Wait:
            return frame + std::max(1, action.value);
    }
    return frame + 1;
}

// A point where the player might click: mostly near something that takes
// clicks, sometimes anywhere in the window, now and then off it.
vk_RandomPoint SomePoint(Dice& dice, const vk_RandomPlayOptions& options) {
    // With hot spots, 60% of points fall within 16 pixels of one, 35% anywhere in the window, and
    // 5% in an area reaching a fifth of the size past each edge (width 1024 gives x from -204.8 to
    // 1228.8). Without hot spots the window gets 95%.
    const float roll = dice.Unit();
    if (roll < 0.6f && !options.hotSpots.empty()) {
        const vk_RandomPoint spot =
            options.hotSpots[static_cast<size_t>(dice.Between(0, static_cast<int32_t>(options.hotSpots.size()) - 1))];
        return {spot.x + static_cast<float>(dice.Between(-16, 16)), spot.y + static_cast<float>(dice.Between(-16, 16))};
    }
    if (roll < 0.95f) return {dice.Unit() * options.width, dice.Unit() * options.height};
    return {dice.Unit() * options.width * 1.4f - options.width * 0.2f,
            dice.Unit() * options.height * 1.4f - options.height * 0.2f};
}

// Typed text: plain letters, letters of two and three bytes, and a
// character beyond sixteen bits (a pair of halves).
std::u16string SomeText(Dice& dice) {
    static const std::u16string pieces[] = {u"a",  u"Zo", u"\u00e9", u"\u0142", u"\u00df", u"\u0416",
                                            u"\u65e5", u"\u20ac", u" ", u"\U0001F600", u"x"};
    std::u16string text;
    // One to six pieces, repeats allowed.
    const int32_t count = dice.Between(1, 6);
    for (int32_t i = 0; i < count; ++i) text += pieces[dice.Between(0, static_cast<int32_t>(std::size(pieces)) - 1)];
    return text;
}

int32_t SomeKey(Dice& dice) {
    static const int32_t keys[] = {13, 27, 9, 8, 37, 38, 39, 40, 46, 32, 'A', 'E', 'P', 'Q', 'Z', 112, 121};
    return keys[dice.Between(0, static_cast<int32_t>(std::size(keys)) - 1)];
}

vk_RandomAction SomeAction(Dice& dice, const vk_RandomPlayOptions& options) {
    using Kind = vk_RandomAction::Kind;
    // Shares of the roll, out of 100: click 34, double click 6, drag 14, wheel 6, key 10, text 6,
    // display mode 2, focus 2 and wait 20.
    const int32_t roll = dice.Between(0, 99);
    vk_RandomAction action;
    if (roll < 34) {
        action.kind = Kind::Click;
    } else if (roll < 40) {
        action.kind = Kind::DoubleClick;
    } else if (roll < 54) {
        action.kind = Kind::Drag;
        const bool longDrag = dice.Chance(0.4f);
        // Long drags (40%) last 10 to 40 frames and end at a new point; short ones last 1 to 6
        // frames and end within 30 pixels of the start.
        action.value = longDrag ? dice.Between(10, 40) : dice.Between(1, 6);
        action.to = longDrag ? SomePoint(dice, options)
                             : vk_RandomPoint{static_cast<float>(dice.Between(-30, 30)), static_cast<float>(dice.Between(-30, 30))};
    } else if (roll < 60) {
        action.kind = Kind::Wheel;
        action.value = dice.Between(1, 4) * (dice.Chance(0.5f) ? 1 : -1);
    } else if (roll < 70) {
        action.kind = Kind::Key;
        action.value = SomeKey(dice);
    } else if (roll < 76) {
        action.kind = Kind::Text;
        action.text = SomeText(dice);
    } else if (roll < 78) {
        action.kind = Kind::AltEnter;
        action.value = dice.Between(5, 90);
    } else if (roll < 80) {
        action.kind = Kind::Focus;
        action.value = dice.Between(2, 60);
    } else {
        action.kind = Kind::Wait;
        action.value = dice.Chance(0.8f) ? dice.Between(1, 20) : dice.Between(30, 240);
    }
    // The start is drawn after the kind's own values; reordering any draw here changes every later
    // choice for the same seed.
    action.at = SomePoint(dice, options);
    // Only short drags have a `value` of 6 or less, so this turns their offset into an end point
    // near the start.
    if (action.kind == Kind::Drag && action.value <= 6) action.to = {action.at.x + action.to.x, action.at.y + action.to.y};
    return action;
}

}  // namespace

std::string vk_MakeRandomRecording(const vk_RandomPlayOptions& options, vk_RandomPlaySummary* summary) {
    Dice dice(options.seed);
    Recording out(options);
    vk_RandomPlaySummary made;
    int32_t frame = dice.Between(1, 30);
    size_t story = 0;  // the next goal of a story
    while (frame <= options.frames) {
        if (!options.goals.empty() && dice.Chance(options.goalShare)) {
            // In order, the goals repeat in a cycle: with three goals the fourth pick is the first
            // again.
            const size_t pick = options.inOrder ? story++ % options.goals.size()
                                                : static_cast<size_t>(dice.Between(
                                                      0, static_cast<int32_t>(options.goals.size()) - 1));
            const vk_RandomGoal& goal = options.goals[pick];
            made.goals.push_back(goal.name);
            // A goal's actions follow one another with no pause between them.
            for (const vk_RandomAction& action : goal.actions) {
                frame = Play(action, frame, out);
                ++made.actions;
            }
            continue;
        }
        frame = Play(SomeAction(dice, options), frame, out);
        ++made.actions;
        frame += dice.Between(0, 3);  // a breath between actions
    }
    made.events = out.events;
    if (summary) *summary = made;
    std::string text = out.Text();
    // The focus marks, in frame order, are a loss and a gain in turn; a loss
    // whose gain fell past the end is followed by one on the last frame.
    bool lost = false;
    // The first line is the header comment, so every focus line follows a newline; the marks
    // alternate 0 and 1, so focus lines at frames 100 and 130 become "focus 100 0" and "focus 130
    // 1".
    for (size_t at = text.find("\nfocus "); at != std::string::npos; at = text.find("\nfocus ", at + 1)) {
        const size_t end = text.find('\n', at + 1);
        text.insert(end, lost ? " 1" : " 0");
        lost = !lost;
    }
    if (lost) {
        // The closing gain goes at the start of the last frame line, after that frame's other
        // events.
        const size_t last = text.rfind("\nframe ");
        text.insert(last + 1, "focus " + std::to_string(options.frames) + " 1\n");
    }
    return text;
}

namespace {

float Number(const tinyxml2::XMLElement& element, const char* name) {
    return element.FloatAttribute(name, 0.0f);
}

void CollectSpots(const tinyxml2::XMLElement& element, vk_RandomPoint origin, std::vector<vk_RandomPoint>& out) {
    // Positions add up down the tree, starting with the objs element's own.
    const vk_RandomPoint at{origin.x + Number(element, "pos_x"), origin.y + Number(element, "pos_y")};
    // An input rectangle gives its centre: an object at (100, 50) with inputrect_x 10 and
    // inputrect_w 40 gives x = 100 + 10 + 20 = 130.
    if (element.BoolAttribute("inputrect_init", false)) {
        out.push_back({at.x + Number(element, "inputrect_x") + Number(element, "inputrect_w") / 2.0f,
                       at.y + Number(element, "inputrect_y") + Number(element, "inputrect_h") / 2.0f});
    } else if (element.Attribute("res") && !element.Attribute("input", "0")) {
        // Otherwise an object with a res attribute counts at its own position, unless its input
        // attribute is exactly "0".
        out.push_back(at);
    }
    for (const auto* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        CollectSpots(*child, at, out);
}

}  // namespace

std::vector<vk_RandomPoint> vk_HotSpotsOfModules(const std::filesystem::path& folder) {
    std::vector<vk_RandomPoint> spots;
    // With the error_code form, a folder that cannot be opened yields no files rather than an
    // exception.
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    std::sort(files.begin(), files.end());  // the same order on every machine
    for (const auto& path : files) {
        tinyxml2::XMLDocument document;
        // Files that fail to parse, and files without a module root holding objs, add nothing.
        if (document.LoadFile(path.string().c_str()) != tinyxml2::XML_SUCCESS) continue;
        const tinyxml2::XMLElement* module = document.FirstChildElement("module");
        const tinyxml2::XMLElement* objects = module ? module->FirstChildElement("objs") : nullptr;
        if (objects) CollectSpots(*objects, {}, spots);
    }
    return spots;
}
