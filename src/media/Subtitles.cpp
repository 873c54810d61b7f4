/*
 * Parses SubRip text into timed string-table ids and shows them against a playback clock. Parse
 * splits the bytes into lines and gathers them four at a time (number, times, id, blank), turning
 * each group into an entry. Update walks `current` forward as time grows, sending a show message
 * when an entry starts and a hide message when it ends. Reset hides what is shown and rewinds;
 * `current` and `showing` are the state Update and Reset share.
 */
#include "media/Subtitles.h"

#include "assets/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"

namespace {

// The decimal number of `count` digits at `text[at]`; false when one is not a digit.
bool Digits(const std::string& text, size_t at, size_t count, int32_t& value) {
    value = 0;
    // The bounds are checked before any character is read, so a short line fails instead of
    // reading past its end.
    if (at + count > text.size()) return false;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "HH:MM:SS,mmm" at `at`: hours, minutes, seconds and milliseconds from the
// characters at 0, 3, 6 and 9 of the time.
bool Time(const std::string& line, size_t at, float& seconds) {
    // Only the digit positions are examined. Example: "01:02:03,450" gives 3600 + 120 + 3 + 0.45 =
    // 3723.45 seconds.
    int32_t hours = 0, minutes = 0, wholeSeconds = 0, milliseconds = 0;
    if (!Digits(line, at, 2, hours) || !Digits(line, at + 3, 2, minutes) || !Digits(line, at + 6, 2, wholeSeconds) ||
        !Digits(line, at + 9, 3, milliseconds))
        return false;
    seconds = static_cast<float>(hours * 3600 + minutes * 60 + wholeSeconds) +
              static_cast<float>(milliseconds) / 1000.0f;
    return true;
}

constexpr size_t timeLength = 12;  // "HH:MM:SS,mmm"
constexpr const char* arrow = " --> ";
constexpr size_t arrowLength = 5;

}  // namespace

void vk_SubtitleTrack::Load(const std::string& path) {
    entries.clear();
    current = 0;
    showing = false;
    vk_FileManager* files = GetFileManager();
    std::string bytes;
    // The fields were cleared above, so a file that cannot be read leaves an empty track.
    if (!files || files->ReadData(path, bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) return;
    Parse(bytes, path);
}

void vk_SubtitleTrack::Parse(const std::string& bytes, const std::string& label) {
    entries.clear();
    std::vector<std::string> group;
    bool cutLogged = false;
    int32_t number = 0;
    // Called only with three or four lines, so the times line and the id line exist. The number
    // and blank lines are not examined, and `number` counts every group, including skipped ones,
    // for the log line.
    auto finish = [&] {
        ++number;
        Entry entry;
        const std::string& times = group[1];
        // The arrow is compared only after the first time has parsed, which proves the line holds
        // at least 12 characters. Example: "00:00:01,000 --> 00:00:04,500" gives 1.0 to 4.5
        // seconds.
        if (Time(times, 0, entry.start) && times.compare(timeLength, arrowLength, arrow) == 0 &&
            Time(times, timeLength + arrowLength, entry.end)) {
            entry.text_id = group[2];
            entries.push_back(std::move(entry));
        } else {
            LogMessage("Error: subtitles %s: entry %d has no times \"HH:MM:SS,mmm --> HH:MM:SS,mmm\"; it is skipped.",
                       label.c_str(), number);
        }
        group.clear();
    };
    std::string line;
    // Groups are formed by count alone, blank lines included: every fourth line closes an entry.
    auto endLine = [&] {
        group.push_back(std::move(line));
        line.clear();
        if (group.size() == 4) finish();
    };
    for (const char c : bytes) {
        if (c == '\n') {
            endLine();
        } else if (c != '\r') {
            // Carriage returns are dropped, so CRLF files split like LF files. A cut line still
            // counts as one line, and the cut is logged once per parse.
            if (line.size() < maxLine) {
                line.push_back(c);
            } else if (!cutLogged) {
                LogMessage("Error: subtitles %s has a line longer than %zu bytes; it is cut there.", label.c_str(),
                           maxLine);
                cutLogged = true;
            }
        }
    }
    if (!line.empty()) endLine();
    // The last entry may end without its closing line.
    if (group.size() == 3) finish();
    current = 0;
    showing = false;
}

void vk_SubtitleTrack::Update(float time) {
    if (current < 0 || static_cast<size_t>(current) >= entries.size()) return;
    if (!showing) {
        // Entries whose end the clock has already passed are skipped, but never past the last one.
        // Example: with entries at 1-4 s and 5-8 s and time 6, `current` moves to 1, and since 6
        // >= 5 that entry is shown.
        while (static_cast<size_t>(current) + 1 < entries.size() && time > entries[static_cast<size_t>(current)].end)
            ++current;
        const Entry& entry = entries[static_cast<size_t>(current)];
        if (time >= entry.start) {
            Send(true, entry.text_id);
            showing = true;
        }
    }
    // This can hide an entry in the same call that showed it, when the time is already past its
    // end.
    if (showing && time >= entries[static_cast<size_t>(current)].end) {
        Send(false, std::string());
        // After the last entry, `current` equals the entry count and Update does nothing until
        // Reset or Parse.
        ++current;
        showing = false;
    }
}

void vk_SubtitleTrack::Reset() {
    if (showing) {
        if (vk_Mediator* mediator = GetMediator()) {
            vk_DataTable payload;
            payload.SetValue("show", int32_t{0});
            mediator->Send(msg::Command_ShowSubtitles, &payload);
        }
    }
    current = 0;
    showing = false;
}

void vk_SubtitleTrack::Send(bool show, const std::string& textId) const {
    vk_Mediator* mediator = GetMediator();
    if (!mediator) return;
    vk_DataTable payload;
    payload.SetValue("show", show);
    if (show) payload.SetValue("text_id", textId);
    mediator->Send(msg::Command_ShowSubtitles, &payload);
}
