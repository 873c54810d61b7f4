/*
 * Writes and reads input recordings, which are line-based text files holding, for each frame, its
 * event lines followed by one frame line with the frame's time step. vk_InputRecorder appends
 * lines while the game runs and flushes at each frame line. vk_InputReplay::Load parses a whole
 * file into frames, and Next hands them back one at a time in file order.
 */
#include "engine/InputRecording.h"

#include <cmath>
#include <fstream>

#include "foundation/FileSystem.h"
#include "foundation/Log.h"

namespace {

// Numbers a hand-edited recording may hold that the game must not be fed.
bool Usable(float value) { return std::isfinite(value); }

}  // namespace

bool vk_InputRecorder::Open(const std::string& path) {
    // Binary: the same bytes on every system, a recording made on one replays on another.
    file.reset(vk_OpenFile(path, "wb"));
    if (!file) {
        LogMessage("Error: the input recording %s cannot be written.", path.c_str());
        return false;
    }
    std::fputs("# Varnok input recording\n", file.get());
    return true;
}

void vk_InputRecorder::Input(int64_t frame, const vk_InputEvent& event) {
    if (!file) return;
    // %a writes each float as an exact hexadecimal value (0.5 as 0x1p-1), so replay reads back the
    // same bits.
    std::fprintf(file.get(), "input %lld %d %d %d %a %a %u\n", static_cast<long long>(frame),
                 static_cast<int>(event.kind), event.code, event.value, static_cast<double>(event.x),
                 static_cast<double>(event.y), static_cast<unsigned>(event.flag));
}

void vk_InputRecorder::DisplaySwitch(int64_t frame) {
    if (!file) return;
    std::fprintf(file.get(), "altenter %lld\n", static_cast<long long>(frame));
}

void vk_InputRecorder::Frame(int64_t frame, const vk_FrameTime& frameTime) {
    if (!file) return;
    std::fprintf(file.get(), "frame %lld %a %a %a\n", static_cast<long long>(frame),
                 static_cast<double>(frameTime.delta), static_cast<double>(frameTime.rawDelta),
                 static_cast<double>(frameTime.time));
    // A recording must survive the game it records ending badly.
    std::fflush(file.get());
}

bool vk_InputReplay::Load(const std::string& path) {
    std::ifstream in(vk_Path(path));
    if (!in) {
        LogMessage("Error: the input recording %s cannot be read.", path.c_str());
        return false;
    }
    frames.clear();
    next = 0;
    Frame pending;
    // Frames are numbered from 1, and every line must carry the number of the frame being
    // collected.
    int64_t expected = 1;
    bool damaged = false;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and comments, such as the header Open writes, are skipped without marking
        // the file damaged.
        if (line.empty() || line[0] == '#') continue;
        long long frame = 0;
        int kind = 0, code = 0, value = 0;
        double x = 0.0, y = 0.0, step = 0.0, rawStep = 0.0, time = 0.0;
        unsigned flag = 0;
        if (std::sscanf(line.c_str(), "input %lld %d %d %d %la %la %u", &frame, &kind, &code, &value, &x, &y, &flag) == 7 &&
            frame == expected && kind >= 0 && kind <= static_cast<int>(vk_InputKind::Wheel) &&
            Usable(static_cast<float>(x)) && Usable(static_cast<float>(y))) {
            vk_InputEvent event;
            event.kind = static_cast<vk_InputKind>(kind);
            event.code = code;
            event.value = value;
            event.x = static_cast<float>(x);
            event.y = static_cast<float>(y);
            event.flag = static_cast<uint8_t>(flag);
            pending.steps.push_back({Step::Kind::Input, event});
        } else if (std::sscanf(line.c_str(), "altenter %lld", &frame) == 1 && frame == expected) {
            pending.steps.push_back({Step::Kind::DisplaySwitch, {}});
        } else if (std::sscanf(line.c_str(), "focus %lld %d", &frame, &value) == 2 && frame == expected &&
                   (value == 0 || value == 1)) {
            pending.steps.push_back({value == 1 ? Step::Kind::FocusGained : Step::Kind::FocusLost, {}});
        } else if (std::sscanf(line.c_str(), "frame %lld %la %la %la", &frame, &step, &rawStep, &time) == 4 &&
                   frame == expected && Usable(static_cast<float>(step)) && step >= 0.0 &&
                   Usable(static_cast<float>(rawStep)) && rawStep >= 0.0 && Usable(static_cast<float>(time))) {
            // The frame line closes the frame: every step gathered since the previous frame line
            // belongs to it.
            pending.frameTime = {static_cast<float>(step), static_cast<float>(rawStep), static_cast<float>(time)};
            frames.push_back(std::move(pending));
            pending = Frame();
            ++expected;
        } else {
            // A skipped line leaves the expected frame number unchanged.
            damaged = true;
        }
    }
    if (damaged) LogMessage("Warning: the input recording %s has lines that cannot be read; they are skipped.", path.c_str());
    // Steps after the last frame line stay in pending and are dropped, and a file with no complete
    // frame is refused.
    if (frames.empty()) {
        LogMessage("Error: the input recording %s holds no frame.", path.c_str());
        return false;
    }
    return true;
}

// Hands out frames in file order and null once all have been used; Load resets the position to the
// start.
const vk_InputReplay::Frame* vk_InputReplay::Next() { return next < frames.size() ? &frames[next++] : nullptr; }
