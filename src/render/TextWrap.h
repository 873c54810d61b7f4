#pragma once
// Word wrapping of a run of measured characters. The font lays out its glyphs
// with it, and a text field places its caret on the very lines the font drew,
// so both break, drop spaces and count widths by the one rule here.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

struct vk_TextLayout {
    int32_t lines = 1;
    int32_t width = 0;  // of the widest line, in pixels
};

// Ideographs break after every character; Latin text after spaces and punctuation.
inline bool vk_IsBreakPoint(int32_t code) {
    switch (code) {
        case ' ':
        case '.':
        case ',':
        case '!':
        case '?':
        case ':':
        case ';':
            return true;
        default:
            return code > 0x2E80 && code < 0x9FFF;
    }
}

// Breaks `records` into lines no wider than `maxWidth` (no limit when 0 or
// less) by inserting records of code 10, and measures them. A Record has an
// int32 `code` (10 breaks a line; the last record ends the text) and an
// int32 `advance`. A word grows up to a break point (or the last record) and
// joins the line while the line stays narrower than `maxWidth`; otherwise the
// line ends before it, or after it when the word is alone on the line. A space
// where a line ends goes, so that lines end flush.
//
// `lineBreak(at, space)` makes the record inserted after `at`, or put in the
// place of `space` when that is not null. `dropped(space, out, position)` is
// told of a space removed from `out` at `position` with no break in its place.
template <typename Record, typename LineBreak, typename Dropped>
vk_TextLayout vk_WrapRecords(std::vector<Record>& records, int32_t maxWidth, LineBreak lineBreak, Dropped dropped) {
    // Each record adds at most one line break: the list is allocated once.
    std::vector<Record> out;
    out.reserve(records.size() * 2);
    int64_t lineWidth = 0, wordWidth = 0, widest = 0, lines = 1;
    bool lineEmpty = true;  // no word committed to the current line yet
    size_t lastBreak = 0;   // index in `out` of the last break point
    const size_t count = records.size();
    for (size_t i = 0; i < count; ++i) {
        const Record& record = records[i];
        out.push_back(record);
        wordWidth += record.advance;

        if (record.code == 10) {
            widest = std::max(widest, lineWidth + wordWidth);
            ++lines;
            lineWidth = wordWidth = 0;
            lineEmpty = true;
            continue;
        }
        if (i + 1 < count && !vk_IsBreakPoint(record.code)) continue;

        if (maxWidth <= 0 || lineWidth + wordWidth < maxWidth) {
            lineWidth += wordWidth;
            lineEmpty = false;
        } else if (lineEmpty) {
            // A word wider than the line stays alone on it; the break follows it.
            int64_t finished = wordWidth;
            const bool endsInSpace = out.back().code == ' ';
            const Record space = out.back();
            if (endsInSpace) {
                finished -= space.advance;
                out.pop_back();
            }
            widest = std::max(widest, finished);
            // No break before the end: it would only add an empty line.
            if (count - i > 2) {
                out.push_back(lineBreak(record, endsInSpace ? &space : nullptr));
                ++lines;
            } else if (endsInSpace) {
                dropped(space, out, out.size());
            }
            lineWidth = 0;
        } else {
            // The word moves to a new line: the break follows the last break point,
            // and a space there goes, so that lines end flush.
            int64_t finished = lineWidth;
            const bool nearEnd = (out.size() - 1 - lastBreak) + (count - 1 - i) <= 1;
            if (out[lastBreak].code == ' ') {
                finished -= out[lastBreak].advance;
                if (nearEnd) {
                    const Record space = out[lastBreak];
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(lastBreak));
                    dropped(space, out, lastBreak);
                } else {
                    out[lastBreak] = lineBreak(record, &out[lastBreak]);
                    ++lines;
                }
            } else if (!nearEnd) {
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(lastBreak) + 1, lineBreak(record, nullptr));
                ++lines;
            }
            widest = std::max(widest, finished);
            lineWidth = wordWidth;
            lineEmpty = false;
        }
        wordWidth = 0;
        lastBreak = out.size() - 1;
    }
    widest = std::max(widest, lineWidth + wordWidth);
    records.swap(out);
    constexpr int64_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    return {static_cast<int32_t>(std::clamp(lines, low, high)), static_cast<int32_t>(std::clamp(widest, low, high))};
}
