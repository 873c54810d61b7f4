/*
 * Turns RGBA frames into clip data and writes it out. There are three outputs: an Ogg Theora
 * colour clip, a Theora clip whose luma carries the alpha channel, and a zlib stream of raw alpha
 * planes. SRT subtitle text is also produced. For each frame, the caller's frame source fills a
 * zeroed RGBA buffer, Planes converts it to Y'CbCr planes at the coded size (the picture rounded
 * up to 16), and Encoder feeds them to libtheora and collects the Ogg pages into one byte string.
 * CheckFormat runs before any encoding, and vk_WriteClipFile writes the finished bytes to disk.
 */
#include "clip/ClipWriter.h"

#include <theora/theoraenc.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Sides above this are not worth encoding for a game's clips and would only
// make a mistake in a caller's arguments slow.
constexpr int32_t maxSide = 8192;

uint8_t Clamp(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Studio-range Y'CbCr of an RGB pixel: the inverse of what the player computes.
uint8_t Luma(int32_t r, int32_t g, int32_t b) { return Clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }
// Worked example: white (255,255,255) gives Luma ((220*255+128)>>8)+16 = 235 and 128 for both
// differences; black gives 16 and 128.
int32_t BlueDifference(int32_t r, int32_t g, int32_t b) { return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128; }
int32_t RedDifference(int32_t r, int32_t g, int32_t b) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; }

// The alpha value a as a grey whose red the player computes back to a.
uint8_t AlphaLuma(int32_t a) { return Clamp(16 + (a * 219 + 127) / 255); }

// The checks run in order and only the first failure is reported. Zero frames passes, which gives
// a clip of headers only. 0 to 63 is libtheora's quality range.
bool CheckFormat(const vk_ClipFormat& format, int32_t frameCount, std::string& error) {
    if (format.width <= 0 || format.height <= 0 || format.width > maxSide || format.height > maxSide)
        error = "the picture size must be 1 to " + std::to_string(maxSide) + " on each side";
    else if (format.fpsNumerator <= 0 || format.fpsDenominator <= 0)
        error = "the frame rate must be positive";
    else if (frameCount < 0)
        error = "the frame count cannot be negative";
    else if (format.quality < 0 || format.quality > 63)
        error = "the quality must be 0 to 63";
    else
        return true;
    return false;
}

// One frame's planes at the coded size, filled from RGBA frames.
class Planes {
public:
    // The chroma shifts are 0,0 for 4:4:4, 1,0 for 4:2:2 and 1,1 for 4:2:0. Planes start as black
    // luma (16) and neutral chroma (128), and the padding past the picture keeps these values
    // because Fill never writes there. Example: a 100-pixel-wide 4:2:0 picture has coded width 112
    // and chroma width 56.
    Planes(const vk_ClipFormat& format, bool alphaOnly) : format(format), alphaOnly(alphaOnly) {
        codedWidth = vk_CodedSide(format.width);
        codedHeight = vk_CodedSide(format.height);
        chromaShiftX = format.pixels == vk_ClipPixels::Yuv444 ? 0 : 1;
        chromaShiftY = format.pixels == vk_ClipPixels::Yuv420 ? 1 : 0;
        Resize(0, codedWidth, codedHeight, 16);
        Resize(1, codedWidth >> chromaShiftX, codedHeight >> chromaShiftY, 128);
        Resize(2, codedWidth >> chromaShiftX, codedHeight >> chromaShiftY, 128);
    }

    // The rgba buffer must hold width*height*4 bytes, indexed with the picture width, while the
    // planes are indexed with the coded width.
    void Fill(const std::vector<uint8_t>& rgba) {
        auto at = [&](int32_t x, int32_t y) { return &rgba[(static_cast<size_t>(y) * format.width + x) * 4]; };
        for (int32_t y = 0; y < format.height; ++y)
            for (int32_t x = 0; x < format.width; ++x) {
                const uint8_t* p = at(x, y);
                data[0][static_cast<size_t>(y) * codedWidth + x] = alphaOnly ? AlphaLuma(p[3]) : Luma(p[0], p[1], p[2]);
            }
        if (alphaOnly) return;  // the chroma planes stay neutral
        // Each chroma sample is the mean over the pixels of the picture it covers.
        const int32_t chromaWidth = planes[1].width;
        // A chroma sample whose pixels all lie in the padding has count 0 and stays 128. Example:
        // width 100, coded 112, cx 50 covers x 100..101, which are past the picture. The mean
        // rounds: sums of 514 over 4 pixels give (514+2)/4 = 129.
        for (int32_t cy = 0; cy < planes[1].height; ++cy)
            for (int32_t cx = 0; cx < chromaWidth; ++cx) {
                int32_t u = 0, v = 0, count = 0;
                for (int32_t y = cy << chromaShiftY; y < std::min((cy + 1) << chromaShiftY, format.height); ++y)
                    for (int32_t x = cx << chromaShiftX; x < std::min((cx + 1) << chromaShiftX, format.width); ++x) {
                        const uint8_t* p = at(x, y);
                        u += BlueDifference(p[0], p[1], p[2]);
                        v += RedDifference(p[0], p[1], p[2]);
                        ++count;
                    }
                if (count == 0) continue;
                data[1][static_cast<size_t>(cy) * chromaWidth + cx] = Clamp((u + count / 2) / count);
                data[2][static_cast<size_t>(cy) * chromaWidth + cx] = Clamp((v + count / 2) / count);
            }
    }

    // These are public because Encode passes the planes to th_encode_ycbcr_in and reads the coded
    // sides for th_info.
    th_ycbcr_buffer planes;
    int32_t codedWidth = 0, codedHeight = 0;

private:
    // The stride equals the plane width and data points into the plane's vector. Each vector is
    // sized only here in the constructor, so those pointers stay valid for every later Fill.
    void Resize(int plane, int32_t width, int32_t height, uint8_t neutral) {
        data[plane].assign(static_cast<size_t>(width) * height, neutral);
        planes[plane].width = width;
        planes[plane].height = height;
        planes[plane].stride = width;
        planes[plane].data = data[plane].data();
    }

    // This is held by reference, so a Planes must not outlive the format it was built from.
    const vk_ClipFormat& format;
    bool alphaOnly;
    int32_t chromaShiftX = 1, chromaShiftY = 1;
    std::vector<uint8_t> data[3];
};

void AppendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

// The encoder, the Ogg stream and the comment record, released together.
struct Encoder {
    th_enc_ctx* context = nullptr;
    th_comment comment;
    ogg_stream_state stream;

    Encoder() {
        th_comment_init(&comment);
        ogg_stream_init(&stream, 0x56494430);  // any serial: the clip has one stream
    }
    ~Encoder() {
        if (context) th_encode_free(context);
        th_comment_clear(&comment);
        ogg_stream_clear(&stream);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // With flush, every buffered packet goes out, even on a short page. Without it, only full
    // pages go out, so later frames can share a page.
    void PagesOut(std::string& out, bool flush) {
        ogg_page page;
        while (flush ? ogg_stream_flush(&stream, &page) > 0 : ogg_stream_pageout(&stream, &page) > 0)
            AppendPage(out, page);
    }
};

// On any failure the Encoder's destructor releases libtheora and Ogg state, and bytes keep
// whatever pages were already written.
bool Encode(const vk_ClipFormat& format, int32_t frameCount, const vk_ClipFrameSource& source, bool alphaOnly,
            std::string& bytes, std::string& error) {
    bytes.clear();
    if (!CheckFormat(format, frameCount, error)) return false;
    Planes planes(format, alphaOnly);
    th_info info;
    th_info_init(&info);
    // The frame is the coded size and the picture is the real size at offset 0,0, so the padding
    // lies right and below, as Planes fills it.
    info.frame_width = static_cast<ogg_uint32_t>(planes.codedWidth);
    info.frame_height = static_cast<ogg_uint32_t>(planes.codedHeight);
    info.pic_width = static_cast<ogg_uint32_t>(format.width);
    info.pic_height = static_cast<ogg_uint32_t>(format.height);
    info.pic_x = info.pic_y = 0;
    info.fps_numerator = static_cast<ogg_uint32_t>(format.fpsNumerator);
    info.fps_denominator = static_cast<ogg_uint32_t>(format.fpsDenominator);
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    // An alpha clip is always 4:2:0 because its chroma stays neutral.
    info.pixel_fmt = alphaOnly ? TH_PF_420
                     : format.pixels == vk_ClipPixels::Yuv444 ? TH_PF_444
                     : format.pixels == vk_ClipPixels::Yuv422 ? TH_PF_422
                                                              : TH_PF_420;
    // A bitrate of 0 makes libtheora encode by quality alone.
    info.target_bitrate = 0;
    info.quality = format.quality;
    // A granule shift of 6 leaves room for up to 2^6 = 64 frames between key frames.
    info.keyframe_granule_shift = 6;

    Encoder encoder;
    encoder.context = th_encode_alloc(&info);
    // libtheora's allocator keeps its own copy, so the info can be cleared here.
    th_info_clear(&info);
    if (!encoder.context) {
        error = "the encoder refused the format";
        return false;
    }
    // The first header goes alone on the first page; the others end the header pages.
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(encoder.context, &encoder.comment, &packet) > 0) {
        ogg_stream_packetin(&encoder.stream, &packet);
        if (first) encoder.PagesOut(bytes, true);
        first = false;
    }
    encoder.PagesOut(bytes, true);

    std::vector<uint8_t> rgba(static_cast<size_t>(format.width) * format.height * 4, 0);
    for (int32_t index = 0; index < frameCount; ++index) {
        // Zeroing before each call leaves any pixel the source does not write transparent black.
        // The source may also replace the whole vector, as vk_WriteTheoraClip's does.
        std::fill(rgba.begin(), rgba.end(), 0);
        source(index, rgba);
        planes.Fill(rgba);
        if (th_encode_ycbcr_in(encoder.context, planes.planes) != 0) {
            error = "the encoder refused frame " + std::to_string(index);
            return false;
        }
        // Passing last as true on the final frame lets the encoder mark the end of the stream.
        while (th_encode_packetout(encoder.context, index + 1 == frameCount, &packet) > 0)
            ogg_stream_packetin(&encoder.stream, &packet);
        encoder.PagesOut(bytes, false);
    }
    encoder.PagesOut(bytes, true);
    return true;
}

// Example: 300 becomes the bytes 0x2C, 0x01, 0x00, 0x00.
void AppendLittleEndian32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Negative times become 0 and times round to the millisecond. Example: 3725.5 s gives 3725500 ms,
// which prints as 01:02:05,500.
std::string SrtTime(double seconds) {
    const auto total = static_cast<int64_t>(std::max(0.0, seconds) * 1000.0 + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", static_cast<long long>(total / 3600000),
                  static_cast<long long>(total / 60000 % 60), static_cast<long long>(total / 1000 % 60),
                  static_cast<long long>(total % 1000));
    return text;
}

}  // namespace

// Rounds up to a multiple of 16: 1 gives 16, 16 gives 16, 100 gives 112.
int32_t vk_CodedSide(int32_t side) { return (side + 15) & ~15; }

bool vk_EncodeTheoraClip(const vk_ClipFormat& format, int32_t frameCount, const vk_ClipFrameSource& source,
                         std::string& bytes, std::string& error) {
    return Encode(format, frameCount, source, false, bytes, error);
}

bool vk_EncodeAlphaClip(const vk_ClipFormat& format, int32_t frameCount, const vk_ClipFrameSource& source,
                        std::string& bytes, std::string& error) {
    return Encode(format, frameCount, source, true, bytes, error);
}

// Each frame's alpha channel is copied into a coded-size plane, deflated at level 9, and appended
// after its compressed length as 32 bits little-endian. The stream stores no sides or frame count.
// Padding bytes are zeroed once and never written afterwards.
bool vk_EncodeZAlpha(const vk_ClipFormat& format, int32_t frameCount, const vk_ClipFrameSource& source,
                     std::string& bytes, std::string& error) {
    bytes.clear();
    if (!CheckFormat(format, frameCount, error)) return false;
    const int32_t codedWidth = vk_CodedSide(format.width), codedHeight = vk_CodedSide(format.height);
    std::vector<uint8_t> rgba(static_cast<size_t>(format.width) * format.height * 4, 0);
    std::vector<uint8_t> plane(static_cast<size_t>(codedWidth) * codedHeight, 0);
    // compressBound gives the worst-case deflated size, so one buffer serves every frame.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(plane.size())));
    for (int32_t index = 0; index < frameCount; ++index) {
        std::fill(rgba.begin(), rgba.end(), 0);
        source(index, rgba);
        for (int32_t y = 0; y < format.height; ++y)
            for (int32_t x = 0; x < format.width; ++x)
                plane[static_cast<size_t>(y) * codedWidth + x] = rgba[(static_cast<size_t>(y) * format.width + x) * 4 + 3];
        uLongf packedSize = static_cast<uLongf>(packed.size());
        if (compress2(packed.data(), &packedSize, plane.data(), static_cast<uLong>(plane.size()), 9) != Z_OK) {
            error = "zlib could not compress plane " + std::to_string(index);
            return false;
        }
        AppendLittleEndian32(bytes, static_cast<uint32_t>(packedSize));
        bytes.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    }
    return true;
}

// Entries are numbered from 1, the text line is the entry's textId, and a blank line ends each
// entry.
std::string vk_EncodeSrt(const std::vector<vk_SubtitleEntry>& entries) {
    std::string out;
    for (size_t i = 0; i < entries.size(); ++i)
        out += std::to_string(i + 1) + "\n" + SrtTime(entries[i].start) + " --> " + SrtTime(entries[i].end) + "\n" +
               entries[i].textId + "\n\n";
    return out;
}

bool vk_WriteClipFile(const std::string& path, const std::string& bytes, std::string& error) {
    // A directory that cannot be made is not reported here. It shows up instead when the file
    // cannot be opened or written.
    std::error_code ignored;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    if (file) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Quality and the frame-rate denominator keep vk_ClipFormat's defaults. Example: a 4x2 clip needs
// 32 bytes per frame. Negative sides expect 0 bytes, and CheckFormat then rejects the size.
bool vk_WriteTheoraClip(const std::string& path, int32_t width, int32_t height, int32_t fps,
                        const std::vector<std::vector<uint8_t>>& frames, vk_ClipPixels pixels, std::string& error) {
    vk_ClipFormat format;
    format.width = width;
    format.height = height;
    format.fpsNumerator = fps;
    format.pixels = pixels;
    const size_t frameBytes = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4;
    for (const auto& frame : frames)
        if (frame.size() != frameBytes) {
            error = "every frame must hold width x height RGBA pixels";
            return false;
        }
    std::string bytes;
    return vk_EncodeTheoraClip(
               format, static_cast<int32_t>(frames.size()),
               [&](int32_t index, std::vector<uint8_t>& rgba) { rgba = frames[static_cast<size_t>(index)]; }, bytes,
               error) &&
           vk_WriteClipFile(path, bytes, error);
}
