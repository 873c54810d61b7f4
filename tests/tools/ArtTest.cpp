// The sample game's generated assets, checked on the very files the art tool
// writes: what the game's scenes and scripts rely on (clear backgrounds, solid
// centres, a curtain grid the engine reads, sounds that loop without a click).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/OggDecoder.h"
#include "render/ImageFile.h"
#include "scene/Grid.h"
#include "support/ImageFixtures.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"
#include "varnok-art/Art.h"

namespace {

// Generates the sample game's assets once into a temporary game folder with vk_MakeArt, then reads
// back the PNG and Ogg files it wrote and checks them against what the scenes and scripts rely on.
// The suite-wide setup records whether generation succeeded, and each test's SetUp stops at once
// with that recorded error, so no test inspects a folder the tool failed to fill. Pictures are
// read into Picture, whose Alpha returns element 3 of a pixel. Sounds are decoded whole into Sound
// as interleaved 16-bit samples. The checks look at alpha at chosen points, bounding boxes, the
// curtain grid's vertices, and sample peaks and steps.
struct Picture {
    vk_Image image;
    int Alpha(int x, int y) const { return ImagePixel(image, x, y)[3]; }
};

// samples holds `channels` values per frame, in the interleaved order the decoder gives them. When
// the file does not open, channels stays 0 and samples stays empty.
struct Sound {
    int channels = 0;
    long rate = 0;
    std::vector<int16_t> samples;
};

// Converts a sample magnitude to decibels relative to full scale. For example, a peak of 8192
// gives 20 * log10(0.25), about -12.04 dBFS, and 16384 gives about -6.02. A zero sample gives
// minus infinity, which fails any EXPECT_NEAR below.
double Dbfs(int sample) { return 20.0 * std::log10(std::abs(sample) / 32768.0); }

class ArtTest : public ::testing::Test {
protected:
    // The tool runs once for all the tests of a run.
    static void SetUpTestSuite() {
        folder = std::make_unique<TempGameFolder>();
        std::string error;
        // A failure here does not end the run. The error text is kept so that every test can
        // report it from SetUp.
        made = vk_MakeArt((folder->root / "assets").string(), error);
        madeError = error;
    }
    static void TearDownTestSuite() { folder.reset(); }

    // This runs before each test body. If generation failed, each test fails with the tool's
    // message instead of failing on missing files.
    void SetUp() override { ASSERT_TRUE(made) << madeError; }

    static std::string Path(const std::string& relative) { return (folder->root / "assets" / relative).string(); }

    static Picture Load(const std::string& relative) {
        Picture picture;
        // On a read failure the empty picture is still returned. The size ASSERTs in the callers
        // then stop the case before any pixel is read.
        EXPECT_TRUE(ReadPngFile(Path(relative), picture.image)) << relative;
        return picture;
    }

    static Sound Decode(const std::string& relative) {
        Sound sound;
        auto decoder = vk_OggDecoder::OpenFile(Path(relative), false);
        EXPECT_NE(decoder, nullptr) << relative;
        if (!decoder) return sound;
        sound.channels = decoder->GetChannels();
        sound.rate = decoder->GetRate();
        // The buffer holds 4096 frames, so it needs 4096 times the channel count samples. With
        // mono that is 4096 samples, and with stereo 8192.
        std::vector<int16_t> chunk(4096 * static_cast<size_t>(sound.channels));
        // The count Read returns is used as a number of frames, so it is multiplied by the channel
        // count to copy only the samples actually filled. The loop ends when Read returns 0.
        while (size_t got = decoder->Read(chunk.data(), 4096))
            sound.samples.insert(
                sound.samples.end(), chunk.begin(),
                chunk.begin() + static_cast<std::ptrdiff_t>(got * static_cast<size_t>(sound.channels)));
        return sound;
    }

    static std::unique_ptr<TempGameFolder> folder;
    static bool made;
    static std::string madeError;
};

std::unique_ptr<TempGameFolder> ArtTest::folder;
bool ArtTest::made = false;
std::string ArtTest::madeError;

TEST_F(ArtTest, PicturesHaveTheirSizesAndTheirSolidAndClearPlaces) {
    struct Point {
        int x, y;
    };
    struct Case {
        std::string path;
        int width, height;
        bool opaque;               // every pixel
        std::vector<Point> solid;  // alpha 255
        std::vector<Point> clear;  // alpha 0
    };
    // Points are checked exactly, so each must lie inside the stated size. Corners must be clear
    // for every cut-out picture. Some points are clear in one picture and solid in its neighbour,
    // such as (48,30), which is solid in lock_closed and clear in lock_open.
    const std::vector<Case> cases = {
        {"pictures/room.png", 1024, 768, true, {}, {}},
        {"pictures/curtain.png", 128, 256, true, {}, {}},
        {"pictures/key.png", 112, 44, false, {{56, 22}, {22, 10}}, {{0, 0}, {111, 0}, {0, 43}, {111, 43}, {22, 22}}},
        {"pictures/lock_closed.png", 96, 120, false, {{48, 80}, {48, 30}}, {{0, 0}, {95, 0}, {0, 119}, {95, 119}}},
        {"pictures/lock_open.png", 96, 120, false, {{48, 80}}, {{0, 0}, {95, 0}, {0, 119}, {95, 119}, {48, 30}}},
        {"pictures/sparkle.png", 48, 48, false, {{24, 24}}, {{0, 0}, {47, 0}, {0, 47}, {47, 47}}},
        {"pictures/panel.png", 400, 56, false, {}, {{0, 0}, {399, 0}, {0, 55}, {399, 55}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Picture picture = Load(c.path);
        ASSERT_EQ(picture.image.width, c.width);
        ASSERT_EQ(picture.image.height, c.height);
        // An opaque picture is checked at every pixel. Counting the misses gives one failure with
        // a total instead of thousands of separate ones.
        if (c.opaque) {
            int notOpaque = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) notOpaque += picture.Alpha(x, y) != 255;
            EXPECT_EQ(notOpaque, 0);
        }
        for (const Point& p : c.solid) EXPECT_EQ(picture.Alpha(p.x, p.y), 255) << p.x << "," << p.y;
        for (const Point& p : c.clear) EXPECT_EQ(picture.Alpha(p.x, p.y), 0) << p.x << "," << p.y;
    }
    // The counter's panel is translucent inside, not solid.
    EXPECT_NEAR(Load("pictures/panel.png").Alpha(200, 28), 170, 5);
}

TEST_F(ArtTest, ItemsAreSolidInTheMiddleAndClearAroundTheShape) {
    for (const char* name : vk_artItemNames) {
        SCOPED_TRACE(name);
        const Picture item = Load(std::string("pictures/items/") + name + ".png");
        ASSERT_EQ(item.image.width, 64);
        ASSERT_EQ(item.image.height, 64);
        // The ring is left out of the centre check because its middle is a hole; that hole is
        // checked separately below.
        if (std::string(name) != "ring") {
            EXPECT_EQ(item.Alpha(32, 32), 255);
        }
        // The bounds start past the opposite edges. A fully clear item therefore leaves left at 64
        // and right at -1, giving an extent of -64, which fails the size check below.
        int left = 64, right = -1, top = 64, bottom = -1;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                if (item.Alpha(x, y) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        // Clear all around the edge, and the shape fills most of the picture.
        EXPECT_GT(left, 0);
        EXPECT_GT(top, 0);
        EXPECT_LT(right, 63);
        EXPECT_LT(bottom, 63);
        // The larger side of the bounding box must reach at least 50 of 64 pixels. For example,
        // left 7 and right 56 give 56 - 7 + 1 = 50, which just passes.
        EXPECT_GE(std::max(right - left, bottom - top) + 1, 50);
    }
}

TEST_F(ArtTest, RingHasAClearHoleInsideASolidBand) {
    const Picture ring = Load("pictures/items/ring.png");
    ASSERT_EQ(ring.image.width, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Every pixel within 11 pixels of the centre (32,32) must be fully clear. The
            // comparison uses squared distances, so no square root is needed.
            if ((x - 32) * (x - 32) + (y - 32) * (y - 32) <= 11 * 11) {
                EXPECT_EQ(ring.Alpha(x, y), 0) << x << "," << y;
            }
        }
    }
    // The band is sampled at radius 20 every 5 degrees, 72 points in all, each rounded to the
    // nearest pixel. For example, 90 degrees lands on (32,52).
    for (int degrees = 0; degrees < 360; degrees += 5) {
        const double angle = degrees * 3.14159265358979 / 180.0;
        const int x = 32 + static_cast<int>(std::lround(20.0 * std::cos(angle)));
        const int y = 32 + static_cast<int>(std::lround(20.0 * std::sin(angle)));
        EXPECT_EQ(ring.Alpha(x, y), 255) << x << "," << y;
    }
}

TEST_F(ArtTest, CurtainGridLoadsCleanlyAndSwaysInALoop) {
    LogCapture log;
    vk_Grid::vk_GridRes grid;
    const std::string xml = TempGameFolder::ReadFile(Path("pictures/curtain_sway.xml"));
    ASSERT_TRUE(grid.LoadFromText("pictures/curtain_sway", xml));
    // A grid that loads but logs warnings still fails here, so the tool's XML must be free of
    // anything the engine complains about.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_EQ(grid.texture, "curtain");
    EXPECT_TRUE(grid.loop);
    EXPECT_FLOAT_EQ(grid.fps, 6.0f);
    ASSERT_EQ(grid.frames.size(), 8u);
    // The grid has 4 columns by 8 rows of cells, each split into 2 triangles of 3 indices, giving
    // 192 indices. Every index must name one of the 5 x 9 = 45 vertices.
    EXPECT_EQ(grid.triangles.size(), 4u * 8u * 2u * 3u);
    for (int32_t index : grid.triangles) EXPECT_TRUE(index >= 0 && index < 45) << index;

    float largestStep = 0.0f;
    float widestSway = 0.0f;
    for (size_t f = 0; f < grid.frames.size(); ++f) {
        const auto& vertices = grid.frames[f].vertices;
        ASSERT_EQ(vertices.size(), 45u);
        EXPECT_EQ(grid.frames[f].interp, 0);
        for (int i = 0; i < 45; ++i) {
            const vk_Grid::SVertex& v = vertices[static_cast<size_t>(i)];
            EXPECT_EQ(v.id, i);
            // Vertex i sits in row i / 5 and column i % 5. For example, i = 23 is row 4 and column
            // 3, so y must be 128, tu 0.75 and tv 0.5. Only x may differ between frames.
            EXPECT_FLOAT_EQ(v.y, 32.0f * static_cast<float>(i / 5));
            EXPECT_FLOAT_EQ(v.tu, static_cast<float>(i % 5) / 4.0f);
            EXPECT_FLOAT_EQ(v.tv, static_cast<float>(i / 5) / 8.0f);
            if (i < 5) {
                EXPECT_FLOAT_EQ(v.x, 32.0f * static_cast<float>(i));  // the top hangs still
            }
        }
        // Vertex 40 is the bottom-left corner, row 8 and column 0. Its resting x is 0, so its |x|
        // is the sway, and its change between frames is one step of the motion.
        widestSway = std::max(widestSway, std::abs(vertices[40].x));
        if (f > 0) largestStep = std::max(largestStep, std::abs(vertices[40].x - grid.frames[f - 1].vertices[40].x));
    }
    EXPECT_GT(widestSway, 7.0f);
    EXPECT_LT(widestSway, 13.0f);
    // From the last frame back to the first is a step like any other: the sway has no jump.
    EXPECT_LE(std::abs(grid.frames.front().vertices[40].x - grid.frames.back().vertices[40].x), largestStep + 0.01f);
}

TEST_F(ArtTest, AmbienceIsFourSecondsThatLoopWithoutAClick) {
    const Sound sound = Decode("sounds/ambience.ogg");
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.rate, 44100);
    // Four seconds of mono at 44100 Hz is 4 * 44100 = 176400 samples.
    ASSERT_EQ(sound.samples.size(), 176400u);
    int peak = 0;
    int largestStep = 0;
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(sound.samples[i])));
        if (i > 0) largestStep = std::max(largestStep, std::abs(sound.samples[i] - sound.samples[i - 1]));
    }
    EXPECT_NEAR(Dbfs(peak), -12.0, 2.0);
    // The jump from the last sample back to the first, which is the loop seam, must be no larger
    // than the largest jump between neighbours inside the file.
    EXPECT_LE(std::abs(sound.samples.front() - sound.samples.back()), largestStep);
}

TEST_F(ArtTest, ClickIsAShortPling) {
    const Sound sound = Decode("sounds/click.ogg");
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.rate, 44100);
    // 0.18 s at 44100 Hz is about 7938 samples, and the tolerance allows about 441 either way.
    EXPECT_NEAR(static_cast<double>(sound.samples.size()) / 44100.0, 0.18, 0.01);
    int peak = 0;
    for (int16_t s : sound.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // -6 dBFS is a peak of about 16400, roughly half of full scale.
    EXPECT_NEAR(Dbfs(peak), -6.0, 2.0);
    // It starts and ends near silence, so it never clicks itself.
    ASSERT_GT(sound.samples.size(), 2u);
    EXPECT_LT(std::abs(sound.samples.front()), 2000);
    EXPECT_LT(std::abs(sound.samples.back()), 2000);
}

}  // namespace
