#pragma once
// A player's run written down and played back: every input event the engine
// receives, with the number of the frame it came before, and every frame's
// time step. Played back, the same events reach the game at the same frames
// with the same steps instead of the window's input, so a bug report shows
// exactly what the player saw. The file is text, one record a line:
//
//   input <frame> <kind> <code> <value> <x> <y> <flag>
//   altenter <frame>                           (the display mode switched)
//   focus <frame> <0 lost | 1 gained>          (only read: see below)
//   frame <frame> <step> <raw step> <time>     (as exact hexadecimal floats)
//
// Alt+Enter switches the display mode before any input event is made of it;
// it is written down in its place among the inputs, so that a replay runs in
// the modes the player's run did. The window's focus belongs to the desktop,
// not to the player's input, and is not written down; a recording made by a
// tool (a random player) may still hold focus changes, and a replay makes them.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Input.h"
#include "foundation/Types.h"

class vk_InputRecorder {
public:
    // False, with one log line, when the file cannot be made.
    bool Open(const std::string& path);
    void Input(int64_t frame, const vk_InputEvent& event);
    void DisplaySwitch(int64_t frame);
    void Frame(int64_t frame, const vk_FrameTime& frameTime);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file;
};

class vk_InputReplay {
public:
    // One thing that happens before a frame.
    struct Step {
        enum class Kind { Input, DisplaySwitch, FocusLost, FocusGained };
        Kind kind = Kind::Input;
        vk_InputEvent input;  // for Input
    };
    struct Frame {
        std::vector<Step> steps;  // in order, before the frame runs
        vk_FrameTime frameTime;
    };

    // Reads a recording; lines it cannot read are skipped with one log line
    // for the file. False when there is no file or no frame in it.
    bool Load(const std::string& path);
    // The next frame, or null when the recording has ended.
    const Frame* Next();

private:
    std::vector<Frame> frames;
    size_t next = 0;
};
