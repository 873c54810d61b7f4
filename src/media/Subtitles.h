#pragma once
// The subtitle track of a video: entries of an ".srt" file, each a start and
// end time and a string-table id. While the video plays, the track announces
// on the message bus ("Command_ShowSubtitles") which id to show and when to
// hide it; the game's scripts draw the text.

#include <cstdint>
#include <string>
#include <vector>

class vk_SubtitleTrack {
public:
    struct Entry {
        float start = 0.0f;  // seconds
        float end = 0.0f;
        std::string text_id;
    };

    // Lines are kept up to this many bytes and cut there: a string-table id
    // is never that long, and cutting keeps the file's groups of four lines
    // in step where dropping the line would not.
    static constexpr size_t maxLine = 1023;

    // Reads `path` through the file manager (its message when it cannot) and parses it.
    void Load(const std::string& path);
    // Parses the bytes of an ".srt" file; `label` names it in log lines. An
    // entry whose times are not "HH:MM:SS,mmm --> HH:MM:SS,mmm" is skipped
    // with a log line.
    void Parse(const std::string& bytes, const std::string& label);
    // Shows or hides the entry due at `time` seconds.
    void Update(float time);
    // Hides a shown entry ("show" = 0) and starts over from the first entry.
    void Reset();

    int32_t current = 0;
    bool showing = false;
    std::vector<Entry> entries;

private:
    void Send(bool show, const std::string& textId) const;
};
