#pragma once
// Clips for the video tests, made at run time with the clip writer: a
// counting clip whose frame k is one grey, colour bars, and alpha halves;
// and a rewriter of a clip's packets for damaged headers.

#include <ogg/ogg.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "clip/ClipWriter.h"

namespace clips {

// The counting clip: 36 x 20 pictures (a 48 x 32 coded frame) at 25 frames a
// second; frame k is the grey 16 + 5 k everywhere.
constexpr int32_t countingFrames = 48;
constexpr int32_t countingWidth = 36, countingHeight = 20;
inline int32_t Grey(int32_t frame) { return 16 + 5 * frame; }
// The frame a grey (as decoded, within the codec's error) stands for.
inline int32_t FrameOfGrey(int32_t grey) { return (grey - 16 + 2) / 5; }

inline std::string Encoded(const vk_ClipFormat& format, int32_t frames, const vk_ClipFrameSource& source,
                           bool alphaClip = false) {
    std::string bytes, error;
    const bool made = alphaClip ? vk_EncodeAlphaClip(format, frames, source, bytes, error)
                                : vk_EncodeTheoraClip(format, frames, source, bytes, error);
    if (!made) throw std::runtime_error("clip writer: " + error);
    return bytes;
}

inline vk_ClipFormat Format(int32_t width, int32_t height, vk_ClipPixels pixels = vk_ClipPixels::Yuv420,
                            int32_t fps = 25) {
    vk_ClipFormat format;
    format.width = width;
    format.height = height;
    format.pixels = pixels;
    format.fpsNumerator = fps;
    return format;
}

inline void FillGrey(int32_t frame, std::vector<uint8_t>& rgba) {
    const auto grey = static_cast<uint8_t>(Grey(frame));
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = grey, rgba[i + 3] = 255;
}

inline const std::string& CountingClip() {
    static const std::string bytes =
        Encoded(Format(countingWidth, countingHeight), countingFrames, [](int32_t k, auto& rgba) { FillGrey(k, rgba); });
    return bytes;
}

// Eight bars 16 pixels wide: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::array<std::array<uint8_t, 3>, 8> barColours{{{255, 255, 255},
                                                             {255, 255, 0},
                                                             {0, 255, 255},
                                                             {0, 255, 0},
                                                             {255, 0, 255},
                                                             {255, 0, 0},
                                                             {0, 0, 255},
                                                             {0, 0, 0}}};
constexpr int32_t barWidth = 16;

inline void FillBars(int32_t width, std::vector<uint8_t>& rgba) {
    for (size_t pixel = 0; pixel * 4 < rgba.size(); ++pixel) {
        const auto& colour = barColours[std::min<size_t>(pixel % static_cast<size_t>(width) / barWidth, 7)];
        std::copy(colour.begin(), colour.end(), rgba.begin() + static_cast<std::ptrdiff_t>(pixel * 4));
        rgba[pixel * 4 + 3] = 255;
    }
}

// Frames whose left half is transparent, with a middle column at half alpha;
// the colour is the counting grey of the frame.
inline void FillAlphaHalves(int32_t width, int32_t frame, std::vector<uint8_t>& rgba) {
    FillGrey(frame, rgba);
    for (size_t pixel = 0; pixel * 4 < rgba.size(); ++pixel) {
        const auto x = static_cast<int32_t>(pixel % static_cast<size_t>(width));
        rgba[pixel * 4 + 3] = x < width / 2 - 4 ? 0 : x < width / 2 + 4 ? 128 : 255;
    }
}

// Every packet of a one-stream Ogg file through `change` (packet number,
// bytes), packed again into pages: a header that says what no encoder writes.
inline std::string RewritePackets(const std::string& clip,
                                  const std::function<void(int32_t, std::vector<uint8_t>&)>& change) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(clip.size()));
    std::copy(clip.begin(), clip.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(clip.size()));
    ogg_stream_state in, out;
    bool started = false;
    std::string result;
    ogg_page page;
    int32_t number = 0;
    auto pagesOut = [&](bool flush) {
        ogg_page written;
        while (flush ? ogg_stream_flush(&out, &written) > 0 : ogg_stream_pageout(&out, &written) > 0) {
            result.append(reinterpret_cast<const char*>(written.header), static_cast<size_t>(written.header_len));
            result.append(reinterpret_cast<const char*>(written.body), static_cast<size_t>(written.body_len));
        }
    };
    while (ogg_sync_pageout(&sync, &page) > 0) {
        if (!started) {
            ogg_stream_init(&in, ogg_page_serialno(&page));
            ogg_stream_init(&out, ogg_page_serialno(&page));
            started = true;
        }
        ogg_stream_pagein(&in, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&in, &packet) > 0) {
            std::vector<uint8_t> bytes(packet.packet, packet.packet + packet.bytes);
            change(number, bytes);
            ogg_packet copy = packet;
            copy.packet = bytes.data();
            copy.bytes = static_cast<long>(bytes.size());
            ogg_stream_packetin(&out, &copy);
            pagesOut(number++ < 3);  // the headers end their pages
        }
    }
    if (started) {
        pagesOut(true);
        ogg_stream_clear(&in);
        ogg_stream_clear(&out);
    }
    ogg_sync_clear(&sync);
    return result;
}

}  // namespace clips
