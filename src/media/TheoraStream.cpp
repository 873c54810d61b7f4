/*
 * Wraps libogg and libtheora decoding. The sync, info and comment states live as long as the
 * object; Open or Rewind fill them by reading headers. Release frees only the per-stream parts
 * (decoder, setup, stream state), so it can run on failure and again on rewind. Bytes move from
 * the input in 16 KiB chunks through NextPage into the Theora stream state; NextPacket takes
 * packets from it, and NextFrame gives them to the decoder, which exists only after a successful
 * Open or Rewind.
 */
#include "media/TheoraStream.h"

#include "assets/InStream.h"
#include "foundation/Log.h"

namespace {

// Bytes handed to the page reader at a time.
constexpr size_t readChunk = 16384;

}  // namespace

vk_TheoraStream::vk_TheoraStream(std::shared_ptr<vk_InStreamInterface> input, std::string name)
    : stream(std::move(input)), label(std::move(name)) {
    ogg_sync_init(&sync);
    th_info_init(&info);
    th_comment_init(&comment);
}

// Release runs first because it frees the decoder and stream state; the long-lived states are
// cleared after it.
vk_TheoraStream::~vk_TheoraStream() {
    Release();
    ogg_sync_clear(&sync);
    th_info_clear(&info);
    th_comment_clear(&comment);
}

// Each part is nulled or flagged off, so a second call, such as in the destructor after a failure,
// does nothing.
void vk_TheoraStream::Release() {
    if (decoder) th_decode_free(decoder);
    decoder = nullptr;
    if (setup) th_setup_free(setup);
    setup = nullptr;
    if (haveStream) ogg_stream_clear(&theora);
    haveStream = false;
    hasImage = false;
}

bool vk_TheoraStream::Fail(bool quiet, const char* why) {
    if (!quiet) LogMessage("Error: video file %s %s.", label.c_str(), why);
    Release();
    return false;
}

bool vk_TheoraStream::Open() {
    if (!stream) return false;
    return ReadHeaders(false);
}

bool vk_TheoraStream::Rewind() {
    // Size and format are saved before `info` is cleared. Example: a file that first declared 640
    // x 480 and now declares 800 x 600 makes this return false.
    const ogg_uint32_t width = info.frame_width, height = info.frame_height;
    const th_pixel_fmt format = info.pixel_fmt;
    Release();
    // Drops any bytes buffered from the old read position.
    ogg_sync_reset(&sync);
    th_info_clear(&info);
    th_info_init(&info);
    th_comment_clear(&comment);
    th_comment_init(&comment);
    if (!stream || !stream->Seek(0) || !ReadHeaders(true)) return false;
    // The file changed under the player: what was sized for it no longer fits.
    if (info.frame_width != width || info.frame_height != height || info.pixel_fmt != format) {
        Release();
        return false;
    }
    return true;
}

bool vk_TheoraStream::ReadHeaders(bool quiet) {
    // Counts the three header packets. The first comes from the beginning page that opened the
    // stream, the rest from packets pulled while `haveStream` is set.
    int headers = 0;
    ogg_page page;
    ogg_packet packet;
    while (headers < 3) {
        if (haveStream) {
            const int got = ogg_stream_packetout(&theora, &packet);
            if (got < 0) return Fail(quiet, "has a broken Theora header");
            if (got > 0) {
                // Zero is a frame before the last header; below zero a damaged header.
                if (th_decode_headerin(&info, &comment, &setup, &packet) <= 0)
                    return Fail(quiet, "has a broken Theora header");
                ++headers;
                continue;
            }
        }
        if (!NextPage(page)) return Fail(quiet, haveStream ? "ends inside its Theora headers" : "has no Theora stream");
        if (haveStream) {
            ogg_stream_pagein(&theora, &page);  // pages of other streams are refused
            continue;
        }
        // Every stream begins on the pages before the first page that begins none.
        if (!ogg_page_bos(&page)) return Fail(quiet, "has no Theora stream");
        // Each beginning page is tried as Theora: its first packet must be accepted as a header,
        // which means a result above zero.
        ogg_stream_init(&theora, ogg_page_serialno(&page));
        ogg_stream_pagein(&theora, &page);
        if (ogg_stream_packetout(&theora, &packet) > 0 && th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
            haveStream = true;
            headers = 1;
            // Checked before the decoder is allocated, so an oversized declared frame never
            // reaches it.
            if (info.frame_width == 0 || info.frame_height == 0 || info.frame_width > maxSide ||
                info.frame_height > maxSide) {
                if (!quiet)
                    LogMessage("Error: video file %s declares frames of %u x %u; at most %u x %u are played.",
                               label.c_str(), info.frame_width, info.frame_height, maxSide, maxSide);
                Release();
                return false;
            }
            if (info.fps_numerator == 0 || info.fps_denominator == 0) return Fail(quiet, "declares no frame rate");
        } else {
            // Not Theora: this stream's state is dropped and `info` is reset, so the next
            // beginning page starts clean.
            ogg_stream_clear(&theora);
            th_info_clear(&info);
            th_info_init(&info);
        }
    }
    decoder = th_decode_alloc(&info, setup);
    // The setup data is needed only to make the decoder, so it is freed whether or not that
    // worked.
    th_setup_free(setup);
    setup = nullptr;
    if (!decoder) return Fail(quiet, "has Theora headers the decoder refuses");
    return true;
}

bool vk_TheoraStream::NextPage(ogg_page& page) {
    for (;;) {
        const int got = ogg_sync_pageout(&sync, &page);
        if (got > 0) return true;
        if (got < 0) continue;  // bytes that were no page were skipped
        char* buffer = ogg_sync_buffer(&sync, readChunk);
        // A null buffer or an empty read counts as the end of the file, which bounds the loop.
        const size_t read = buffer ? stream->Read(readChunk, buffer) : 0;
        if (read == 0) return false;
        ogg_sync_wrote(&sync, static_cast<long>(read));
    }
}

bool vk_TheoraStream::NextPacket(ogg_packet& packet) {
    for (;;) {
        const int got = ogg_stream_packetout(&theora, &packet);
        if (got > 0) return true;
        if (got < 0) continue;  // a gap in the stream: the packet after it
        ogg_page page;
        if (!NextPage(page)) return false;
        ogg_stream_pagein(&theora, &page);
    }
}

bool vk_TheoraStream::NextFrame(bool keep) {
    ogg_packet packet;
    if (!decoder || !NextPacket(packet)) return false;
    ogg_int64_t granule = 0;
    // A refused packet still counts as a frame. The log line is written once per object, since
    // `refusalLogged` is never reset.
    if (th_decode_packetin(decoder, &packet, &granule) < 0) {
        if (!refusalLogged) LogMessage("Error: video file %s has frames the decoder refuses.", label.c_str());
        refusalLogged = true;
        return true;
    }
    // Only kept frames are fetched, so skipped frames do not change `image`.
    if (keep) {
        th_decode_ycbcr_out(decoder, image);
        hasImage = true;
    }
    return true;
}

float vk_TheoraStream::GetFps() const {
    if (info.fps_denominator == 0) return 0.0f;
    // Example: 30000 / 1001 gives about 29.97 frames per second.
    return static_cast<float>(static_cast<double>(info.fps_numerator) / info.fps_denominator);
}
