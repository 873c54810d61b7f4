/*
 * Tests a Theora clip decoder, its YUV-to-BGRA converter and a subtitle parser, with the clips
 * written to disk by shared fixtures. Open writes the colour clip and any zalpha or alpha clip
 * under "assets/c.*", opens them as streams and hands them to vk_ClipDecoder::Open. Each test then
 * decodes, seeks or reads to the end, and reads the kept frame back through Pixels and At. The
 * converter test works alone and checks every output byte against fixed-point BT.601 formulas
 * written inline. The damaged-file cases use the log capture to check that each failure writes
 * exactly one line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "media/ClipDecoder.h"
#include "media/Subtitles.h"
#include "media/YuvConverter.h"
#include "support/ClipFixtures.h"
#include "support/ImageFixtures.h"
#include "support/OggWriter.h"

namespace {

using clips::Format;

// The folder, files and log used below are not declared here, so they come from TextureFixture.
class ClipDecoderTest : public ::testing::Test, public TextureFixture {
protected:
    // The decoder over the clip files written under "assets/c".
    std::unique_ptr<vk_ClipDecoder> Open(const std::string& colour, const std::string& zalpha = "",
                                         const std::string& alphaClip = "") {
        // Streams that are not supplied keep their defaults, which tells the decoder there is no
        // zalpha or alpha clip.
        vk_ClipStreams streams;
        // Each stream is written to disk and then opened through the file manager. If it cannot be
        // opened, the test records a non-fatal failure and still calls Open.
        auto stream = [&](const std::string& name, const std::string& bytes,
                          std::shared_ptr<vk_InStreamInterface>& out, std::string& label) {
            label = "assets/c." + name;
            folder.Write(label, bytes);
            EXPECT_EQ(files.OpenStream(label, out), vk_FileStatus::Ok);
        };
        stream("ogg", colour, streams.colour, streams.colourName);
        // An empty string means "no such file", so a zalpha or alpha clip of zero bytes cannot be
        // passed through this helper.
        if (!zalpha.empty()) stream("zalpha", zalpha, streams.zalpha, streams.zalphaName);
        if (!alphaClip.empty()) stream("oggalpha", alphaClip, streams.alphaVideo, streams.alphaVideoName);
        // The tests below treat a null result as the decoder refusing the clip.
        return vk_ClipDecoder::Open(std::move(streams));
    }

    // The frame just kept, as pixels.
    static std::vector<uint8_t> Pixels(const vk_ClipDecoder& decoder) {
        // The buffer is zero-filled because the converter leaves transparent pixels untouched; the
        // alpha test expects them to read back as all zeros. The size_t cast before multiplying
        // keeps the size out of int overflow.
        std::vector<uint8_t> pixels(static_cast<size_t>(decoder.GetWidth()) * decoder.GetHeight() * 4, 0);
        decoder.GetPixels(pixels.data());
        return pixels;
    }

    static std::array<int, 4> At(const vk_ClipDecoder& decoder, const std::vector<uint8_t>& pixels, int32_t x,
                                 int32_t y) {
        // Pixels are row-major, four bytes each. For example, width 128 at x=8, y=20 gives
        // (2560+8)*4 = 10272.
        const size_t i = (static_cast<size_t>(y) * decoder.GetWidth() + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    // The frames decoded before the clip ends, at most `limit`.
    static int32_t CountFrames(vk_ClipDecoder& decoder, int32_t limit = 1000) {
        // The limit is checked before DecodeFrame, so no frame is decoded past it. It also stops a
        // decoder that never reports its end.
        int32_t frames = 0;
        while (frames < limit && decoder.DecodeFrame()) ++frames;
        return frames;
    }

    // Builds the same alpha test pattern either as an ordinary clip or as a zalpha stream. When
    // zalpha encoding fails, its error text goes into the test failure and whatever bytes were
    // produced are returned.
    static std::string AlphaHalves(vk_ClipPixels pixels, bool zalpha, int32_t width = clips::countingWidth,
                                   int32_t height = clips::countingHeight, int32_t frames = 4) {
        const vk_ClipFormat format = Format(width, height, pixels);
        auto source = [width](int32_t k, std::vector<uint8_t>& rgba) { clips::FillAlphaHalves(width, k, rgba); };
        if (!zalpha) return clips::Encoded(format, frames, source, true);
        std::string bytes, error;
        EXPECT_TRUE(vk_EncodeZAlpha(format, frames, source, bytes, error)) << error;
        return bytes;
    }
};

TEST_F(ClipDecoderTest, ColourBarsComeOutInTheirColoursInEveryPixelFormat) {
    // Covers all three chroma layouts, so every subsampling path of the converter is exercised.
    for (vk_ClipPixels pixels : {vk_ClipPixels::Yuv420, vk_ClipPixels::Yuv422, vk_ClipPixels::Yuv444}) {
        SCOPED_TRACE(static_cast<int>(pixels));
        // 128 x 40: the coded frame is 128 x 48.
        const std::string clip =
            clips::Encoded(Format(128, 40, pixels), 2, [](int32_t, auto& rgba) { clips::FillBars(128, rgba); });
        // The picture is 40 rows high. GetHeight reports the coded height instead: 40 rounded up
        // to the 16-pixel macroblock, which is 48.
        auto decoder = Open(clip);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->GetWidth(), 128);
        EXPECT_EQ(decoder->GetHeight(), 48);
        EXPECT_FLOAT_EQ(decoder->GetFps(), 25.0f);
        ASSERT_TRUE(decoder->DecodeFrame());
        const std::vector<uint8_t> image = Pixels(*decoder);
        for (size_t bar = 0; bar < clips::barColours.size(); ++bar) {
            const auto& rgb = clips::barColours[bar];
            // Samples 8 pixels into each bar, away from the edges where subsampled chroma mixes
            // neighbouring bars.
            const auto pixel = At(*decoder, image, static_cast<int32_t>(bar) * clips::barWidth + 8, 20);
            // Blue, green, red in memory; the codec and the studio range cost a few levels.
            EXPECT_NEAR(pixel[0], rgb[2], 8) << "bar " << bar;
            EXPECT_NEAR(pixel[1], rgb[1], 8) << "bar " << bar;
            EXPECT_NEAR(pixel[2], rgb[0], 8) << "bar " << bar;
            // With no alpha source, every pixel comes out fully opaque.
            EXPECT_EQ(pixel[3], 255);
        }
    }
}

// The fast conversion against the formula written out pixel by pixel, over
// random planes with the extreme values, for every chroma layout, odd widths
// and each source of alpha.
TEST(YuvConverterTest, GivesExactlyTheFormulaForEveryPixel) {
    // A fixed seed makes every run draw the same planes, so a failing pixel can be reproduced.
    std::mt19937 random(7);
    auto plane = [&](int32_t w, int32_t h, int32_t stride, std::vector<uint8_t>& data) {
        data.resize(static_cast<size_t>(stride) * h);
        for (uint8_t& byte : data) {
            // About one byte in ten is 0 and one in ten is 255. This forces the extremes that
            // drive the formulas into clamping.
            const uint32_t draw = random() % 10;
            byte = draw == 0 ? 0 : draw == 1 ? 255 : static_cast<uint8_t>(random());
        }
        // The returned plane points into data, so that vector must outlive it and must not be
        // resized afterwards.
        return vk_YuvPlane{data.data(), w, h, stride};
    };
    auto clamp = [](int32_t v) { return std::clamp(v, 0, 255); };
    const vk_YuvConverter converter;
    for (int32_t shiftX : {0, 1})
        for (int32_t shiftY : {0, 1})
            for (int32_t width : {32, 33})
                for (int alphaKind : {0, 1, 2}) {
                    SCOPED_TRACE(::testing::Message() << shiftX << shiftY << " w" << width << " alpha" << alphaKind);
                    const int32_t height = 7;
                    // Chroma sizes round up. For example, width 33 with shiftX 1 gives (33+1)>>1 =
                    // 17.
                    const int32_t chromaWidth = (width + shiftX) >> shiftX, chromaHeight = (height + shiftY) >> shiftY;
                    // Seven buffers: three colour planes, three alpha-clip planes and one plain
                    // alpha plane.
                    std::vector<uint8_t> data[7];
                    vk_YuvImage colour, alphaClip;
                    colour.chromaShiftX = alphaClip.chromaShiftX = shiftX;
                    colour.chromaShiftY = alphaClip.chromaShiftY = shiftY;
                    // The colour strides are padded beyond the width (width+3 and chromaWidth+1),
                    // so a converter that ignored stride would read the wrong samples.
                    colour.planes = {plane(width, height, width + 3, data[0]),
                                     plane(chromaWidth, chromaHeight, chromaWidth + 1, data[1]),
                                     plane(chromaWidth, chromaHeight, chromaWidth, data[2])};
                    alphaClip.planes = {plane(width, height, width, data[3]),
                                        plane(chromaWidth, chromaHeight, chromaWidth, data[4]),
                                        plane(chromaWidth, chromaHeight, chromaWidth, data[5])};
                    const vk_YuvPlane alphaPlane = plane(width, height, width, data[6]);

                    std::vector<uint8_t> fast(static_cast<size_t>(width) * height * 4, 0);
                    // alphaKind 0 passes no alpha, 1 passes a bare plane, and 2 passes a full
                    // alpha clip.
                    converter.Convert(colour, alphaKind == 1 ? alphaPlane.data : nullptr,
                                      alphaKind == 2 ? &alphaClip : nullptr, fast.data());
                    for (int32_t y = 0; y < height; ++y)
                        for (int32_t x = 0; x < width; ++x) {
                            auto sample = [&](const vk_YuvImage& image, int p, int32_t sx, int32_t sy) {
                                return static_cast<int32_t>(image.planes[p].data[sy * image.planes[p].stride + sx]);
                            };
                            // Studio range: luma is offset by 16 and chroma by 128 before the
                            // fixed-point multipliers, which are scaled by 256.
                            const int32_t Y = sample(colour, 0, x, y) - 16;
                            const int32_t U = sample(colour, 1, x >> shiftX, y >> shiftY) - 128;
                            const int32_t V = sample(colour, 2, x >> shiftX, y >> shiftY) - 128;
                            int32_t a = 255;
                            if (alphaKind == 1) a = alphaPlane.data[y * width + x];
                            // Alpha from a clip is that clip's red value, using the same formula
                            // as the red channel below; its U plane is never read.
                            if (alphaKind == 2)
                                a = clamp((298 * (sample(alphaClip, 0, x, y) - 16) +
                                           409 * (sample(alphaClip, 2, x >> shiftX, y >> shiftY) - 128) + 128) >>
                                          8);
                            std::array<int, 4> expected{0, 0, 0, 0};
                            // A pixel with alpha 0 is expected to be all zeros, colour included.
                            if (a != 0)
                                expected = {clamp((298 * Y + 516 * U + 128) >> 8),
                                            clamp((298 * Y - 208 * V - 100 * U + 128) >> 8),
                                            clamp((298 * Y + 409 * V + 128) >> 8), a};
                            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
                            // ASSERT leaves the whole test at the first mismatch, so a broken
                            // converter reports one pixel instead of thousands.
                            ASSERT_EQ((std::array<int, 4>{fast[i], fast[i + 1], fast[i + 2], fast[i + 3]}), expected)
                                << "pixel " << x << ", " << y;
                        }
                }
}

TEST_F(ClipDecoderTest, AlphaComesFromZAlphaPlanesOrAnAlphaClip) {
    // Each colour frame k is a flat grey, Grey(k), so a pixel's value identifies the frame.
    const std::string colour = clips::Encoded(Format(clips::countingWidth, clips::countingHeight), 4,
                                              [](int32_t k, auto& rgba) { clips::FillGrey(k, rgba); });
    for (bool zalpha : {true, false}) {
        SCOPED_TRACE(zalpha ? "zalpha" : "oggalpha");
        const std::string alpha = AlphaHalves(vk_ClipPixels::Yuv420, zalpha);
        // A zalpha goes in as the second argument and an alpha clip as the third.
        auto decoder = zalpha ? Open(colour, alpha) : Open(colour, "", alpha);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->HasZAlpha(), zalpha);
        EXPECT_EQ(decoder->HasAlphaVideo(), !zalpha);
        // After Seek(2), the next DecodeFrame yields frame 2, whose grey the opaque check expects.
        decoder->Seek(2);
        ASSERT_TRUE(decoder->DecodeFrame());
        const std::vector<uint8_t> image = Pixels(*decoder);
        for (int32_t y : {1, 10, 18}) {
            // Transparent pixels are left as they were: zero.
            EXPECT_EQ(At(*decoder, image, 2, y), (std::array<int, 4>{0, 0, 0, 0}));
            const auto opaque = At(*decoder, image, 33, y);
            // Channel 0 is blue, and for a grey frame it equals the grey level.
            EXPECT_NEAR(opaque[0], clips::Grey(2), 3);
            EXPECT_GE(opaque[3], 252);
            EXPECT_NEAR(At(*decoder, image, 18, y)[3], 128, zalpha ? 0 : 8);
        }
    }
}

TEST_F(ClipDecoderTest, SeekingGoesForwardAndBackAndTheEndIsFalse) {
    auto decoder = Open(clips::CountingClip());
    ASSERT_TRUE(decoder);
    // Reads red (index 2) at (5,5) and turns its grey back into a frame number.
    auto shown = [&] { return clips::FrameOfGrey(At(*decoder, Pixels(*decoder), 5, 5)[2]); };
    decoder->Seek(30);
    ASSERT_TRUE(decoder->DecodeFrame());
    EXPECT_EQ(shown(), 30);
    // GetDecoded reports 5 right after the seek, before anything is decoded; the next DecodeFrame
    // produces frame 5.
    decoder->Seek(5);
    EXPECT_EQ(decoder->GetDecoded(), 5);
    ASSERT_TRUE(decoder->DecodeFrame());
    EXPECT_EQ(shown(), 5);
    // Frame 5 has already been decoded, so frames 6 up to countingFrames-1 remain:
    // countingFrames-6 of them.
    EXPECT_EQ(CountFrames(*decoder), clips::countingFrames - 6);
    EXPECT_TRUE(decoder->HasEnded());
    EXPECT_FALSE(decoder->SkipFrame());
    // Seeking past the end stops at the end.
    decoder->Seek(1000);
    // A seek beyond the clip is clamped to countingFrames.
    EXPECT_EQ(decoder->GetDecoded(), clips::countingFrames);
    // Seeking back to the start clears the ended state, and the whole clip decodes again.
    decoder->Seek(0);
    EXPECT_FALSE(decoder->HasEnded());
    EXPECT_EQ(CountFrames(*decoder), clips::countingFrames);
}

// Damaged files: one line each, a bounded number of frames, no crash.
TEST_F(ClipDecoderTest, DamagedClipsAreRefusedOrEndEarlyWithOneLine) {
    // header rewrites only packet 0 and leaves every other packet of the good clip as it is.
    const std::string& good = clips::CountingClip();
    auto header = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
        return clips::RewritePackets(good, [&](int32_t number, std::vector<uint8_t>& packet) {
            if (number == 0) change(packet);
        });
    };
    auto setField = [](std::vector<uint8_t>& packet, size_t at, size_t bytes, uint32_t value) {
        // Writes value big-endian across bytes bytes. For example, 0xFFFF over 2 bytes sets
        // packet[10] and packet[11] to 0xFF.
        for (size_t i = 0; i < bytes; ++i) packet[at + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    };
    const std::string colourZalpha = AlphaHalves(vk_ClipPixels::Yuv420, true, clips::countingWidth,
                                                 clips::countingHeight, clips::countingFrames);
    std::string hugeLength = colourZalpha;
    // Overwrites the first four bytes so the zalpha stream declares the length that the "beyond
    // any plane" case expects.
    hugeLength[0] = hugeLength[1] = hugeLength[2] = '\xF0';
    hugeLength[3] = '\x7F';

    struct Case {
        const char* name;
        std::string colour, zalpha, alphaClip;
        // Whether Open returns a decoder for this input.
        bool opens;
        int32_t maxFrames;  // frames decoded before the end, at most
        const char* line;   // in the log
    };
    // A null line skips the log check. A width of 0xFFFF macroblocks gives 65535*16 = 1048560
    // pixels, the number in the expected line.
    const std::vector<Case> cases = {
        {"noise", std::string(5000, '\x5A'), "", "", false, 0, "Error: video file assets/c.ogg has no Theora stream."},
        {"vorbis", MakeOggVorbis(1, 8000, 0.2), "", "", false, 0, "has no Theora stream"},
        {"cut in the headers", good.substr(0, 200), "", "", false, 0, "ends inside its Theora headers"},
        // Frame width in macroblocks (bytes 10 and 11 of the first header).
        {"huge frames", header([&](auto& p) { setField(p, 10, 2, 0xFFFF); }), "", "", false, 0,
         "declares frames of 1048560 x 32; at most 4096 x 4096 are played"},
        {"cut in the frames", good.substr(0, good.size() - 40), "", "", true, clips::countingFrames - 1, nullptr},
        {"zalpha cut short", good, colourZalpha.substr(0, colourZalpha.size() / 2 + 7), "", true, clips::countingFrames - 1,
         "is cut short; the clip ends there"},
        {"zalpha of another size", good, AlphaHalves(vk_ClipPixels::Yuv420, true, 16, 16), "", true, 0,
         "Error: alpha plane 0 of assets/c.zalpha does not inflate to 48 x 32; the clip ends there."},
        {"zalpha length beyond any plane", good, hugeLength, "", true, 0, "is longer than any plane of its size"},
        {"alpha clip of another size", good, "", AlphaHalves(vk_ClipPixels::Yuv420, false, 16, 16), true,
         clips::countingFrames, "Error: alpha clip assets/c.oggalpha is 16 x 16, not 48 x 32 as its colour clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing per case makes the one-line check count only this case's output.
        log.lines.clear();
        auto decoder = Open(c.colour, c.zalpha, c.alphaClip);
        // An open that goes the wrong way stops the loop, because the rest of the checks depend on
        // the decoder.
        ASSERT_EQ(decoder != nullptr, c.opens);
        if (decoder) {
            // The default limit of 1000 bounds a damaged clip that never reports its end.
            const int32_t frames = CountFrames(*decoder);
            EXPECT_LE(frames, c.maxFrames);
            EXPECT_TRUE(decoder->HasEnded());
            // Pixels of whatever was kept, and none past the end.
            Pixels(*decoder);
        }
        if (c.line) {
            // Exactly one line is required; the first line is printed when the count is wrong.
            ASSERT_EQ(log.lines.size(), 1u) << (log.lines.empty() ? "" : log.lines[0]);
            EXPECT_TRUE(log.Contains(c.line)) << log.lines[0];
        }
    }
}

// ---- subtitles ------------------------------------------------------------------------

TEST_F(ClipDecoderTest, SubtitleFilesAreReadInGroupsOfFourLines) {
    vk_SubtitleTrack track;
    // Mixes CRLF and LF endings, and the last entry has no closing blank line; both must parse.
    track.Parse("1\r\n00:00:01,000 --> 00:00:02,500\r\nintro_line_1\r\n\r\n"
                "2\n01:02:03,040 --> 01:02:04,000\nintro_line_2",  // the last entry without its closing line
                "assets/c.srt");
    ASSERT_EQ(track.entries.size(), 2u);
    EXPECT_FLOAT_EQ(track.entries[0].start, 1.0f);
    EXPECT_FLOAT_EQ(track.entries[0].end, 2.5f);
    EXPECT_EQ(track.entries[0].text_id, "intro_line_1");
    // 01:02:03,040 is 3600+120+3+0.04 = 3723.04 seconds.
    EXPECT_FLOAT_EQ(track.entries[1].start, 3723.04f);
    EXPECT_EQ(track.entries[1].text_id, "intro_line_2");
    // A well-formed file logs nothing.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ClipDecoderTest, BrokenSubtitleTimesSkipTheirEntryAndLongLinesAreCut) {
    vk_SubtitleTrack track;
    // 5000 bytes, well beyond the longest line kept.
    const std::string longId(5000, 'x');
    track.Parse("1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n"
                "2\n00:0x:01,000 --> 00:00:02,000\nbroken_digits\n\n"
                "3\n00:00:01,000 -> 00:00:02,000\nbroken_arrow\n\n"
                "4\n00:00:01\nshort_line\n\n"
                "5\n00:00:05,000 --> 00:00:06,000\n" +
                    longId + "\n\n",
                "assets/c.srt");
    // Only entries 1 and 5 survive. Entries 2, 3 and 4 have unreadable times and are dropped.
    ASSERT_EQ(track.entries.size(), 2u);
    EXPECT_EQ(track.entries[0].text_id, "first");
    EXPECT_EQ(track.entries[1].text_id, longId.substr(0, vk_SubtitleTrack::maxLine));
    // Four lines: one for each of entries 2, 3 and 4, plus one for the cut line. Entry 3's line is
    // only counted here, not matched.
    EXPECT_EQ(log.lines.size(), 4u);
    EXPECT_TRUE(log.Contains("Error: subtitles assets/c.srt: entry 2 has no times"));
    EXPECT_TRUE(log.Contains("entry 4 has no times"));
    EXPECT_TRUE(log.Contains("Error: subtitles assets/c.srt has a line longer than 1023 bytes; it is cut there."));
}

}  // namespace
