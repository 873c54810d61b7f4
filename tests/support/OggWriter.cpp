/*
 * Makes Ogg Vorbis bytes in memory: MakeSignal builds an interleaved test signal, EncodeOggVorbis
 * passes it through libvorbis and appends each finished Ogg page to one string, and MakeOggVorbis
 * chains the two. Encoding runs in a fixed order: header packets, audio chunks, an end-of-stream
 * mark, then a final flush, and the codec states are cleared before it returns.
 */
#include "support/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

std::vector<float> MakeSignal(int channels, long rate, double seconds, unsigned seed) {
    // Fractions of a frame are dropped: 0.5 s at 44100 gives 22050 frames.
    const size_t frames = static_cast<size_t>(seconds * static_cast<double>(rate));
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    // The seed picks one of seven base frequencies, from 110 to 770: seed 1 gives 220, seed 7
    // gives 110. Channel 1 sounds at half again the base.
    const double base = 110.0 * (1.0 + seed % 7);
    uint32_t noise = seed * 2654435761u + 1;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(rate);
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1103515245u + 12345u;
            // Sixteen bits of the generator scaled to at most 0.025 either way; with tone
            // amplitudes 0.3, 0.15 and 0.1 the sum stays within 0.575 of zero.
            const double hiss = (static_cast<double>((noise >> 8) & 0xFFFF) / 65535.0 - 0.5) * 0.05;
            const double tones = 0.3 * std::sin(2 * std::numbers::pi * base * (1 + c * 0.5) * t) +
                                 0.15 * std::sin(2 * std::numbers::pi * base * 2.5 * t) * std::sin(2 * std::numbers::pi * 3 * t) +
                                 0.1 * std::sin(2 * std::numbers::pi * base * 4.01 * t);
            samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<float>(tones + hiss);
        }
    }
    return samples;
}

namespace {

void AppendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

std::string EncodeOggVorbis(const std::vector<float>& interleaved, int channels, long rate, float quality,
                            int serial) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbis_encode_init_vbr refused the format");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::string out;
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

    // Takes every block the analysis can form, turns it into packets and writes out only the pages
    // that are full; pageout leaves a partial page for later.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) AppendPage(out, page);
            }
        }
    };
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    constexpr size_t chunk = 4096;
    // Samples go in at most 4096 frames at a time, split into one buffer per channel: 10000 frames
    // make chunks of 4096, 4096 and 1808.
    for (size_t start = 0; start < frames; start += chunk) {
        const size_t count = std::min(chunk, frames - start);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = interleaved[(start + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain();
    }
    // A zero-length write marks the end of the stream; the last drain and flush then emit the
    // final partial page. An empty signal reaches here directly.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::string MakeOggVorbis(int channels, long rate, double seconds, unsigned seed) {
    return EncodeOggVorbis(MakeSignal(channels, rate, seconds, seed), channels, rate);
}
