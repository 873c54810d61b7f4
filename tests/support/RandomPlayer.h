#pragma once
// A random player: input recordings, in the form VARNOK_REPLAY plays, made
// from a seed alone. It clicks, double-clicks, drags (short, long, off the
// window), turns the wheel, presses keys, types text with letters of many
// bytes, switches the display mode, loses and regains the focus and pauses,
// mostly where the game takes clicks; between random stretches it plays short
// goal steps the caller gives (make a player, take the key to the padlock),
// so that a short run still reaches every screen. The same seed and options
// always give the same recording.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct vk_RandomPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One thing the player does, taking a frame or more.
struct vk_RandomAction {
    enum class Kind { Click, DoubleClick, Drag, Wheel, Key, Text, AltEnter, Focus, Wait };
    Kind kind = Kind::Wait;
    vk_RandomPoint at;      // where it happens (the start of a drag)
    vk_RandomPoint to;      // the end of a drag
    int32_t value = 0;      // key code, wheel notches (up is positive), frames to wait or drag over
    std::u16string text;    // typed characters, as the window gives them (UTF-16 units)

    static vk_RandomAction Click(float x, float y) { return {Kind::Click, {x, y}, {}, 0, {}}; }
    static vk_RandomAction Drag(float x, float y, float toX, float toY, int32_t frames) {
        return {Kind::Drag, {x, y}, {toX, toY}, frames, {}};
    }
    static vk_RandomAction Wheel(float x, float y, int32_t notches) { return {Kind::Wheel, {x, y}, {}, notches, {}}; }
    static vk_RandomAction Key(int32_t code) { return {Kind::Key, {}, {}, code, {}}; }
    static vk_RandomAction Type(const std::u16string& text) { return {Kind::Text, {}, {}, 0, text}; }
    static vk_RandomAction Wait(int32_t frames) { return {Kind::Wait, {}, {}, frames, {}}; }
};

// A short scripted step the random player plays now and then, by its name.
struct vk_RandomGoal {
    std::string name;
    std::vector<vk_RandomAction> actions;
};

struct vk_RandomPlayOptions {
    uint64_t seed = 1;
    int32_t frames = 1200;            // the recording's length
    float step = 1.0f / 60.0f;        // each frame's time step
    float width = 1024.0f;            // the window, in its pixels
    float height = 768.0f;
    std::vector<vk_RandomPoint> hotSpots;  // where the game takes clicks
    std::vector<vk_RandomGoal> goals;
    float goalShare = 0.25f;          // how many of the actions are goal steps
    bool inOrder = false;             // the goals are a story, played in turn, not picked at random
};

// What a recording holds, for reports.
struct vk_RandomPlaySummary {
    int32_t events = 0;               // input lines
    int32_t actions = 0;
    std::vector<std::string> goals;   // the goal steps played, in order
};

// The recording's text.
std::string vk_MakeRandomRecording(const vk_RandomPlayOptions& options, vk_RandomPlaySummary* summary = nullptr);

// Where the objects of the module descriptions (".xml" files with a
// "module" root) under `folder` stand: every object with a picture, an input
// rectangle or a text, at the sum of its own and its ancestors' positions.
std::vector<vk_RandomPoint> vk_HotSpotsOfModules(const std::filesystem::path& folder);
