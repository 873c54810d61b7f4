// The pictures and the clip around the sample game's rooms, checked on the
// very files the art tool writes: what the levels' scripts and modules rely
// on (the layouts' sizes and places, a door that shows whether it is open, an
// intro clip the engine plays at its size and rate, whose emblem comes up out
// of the dark, and one subtitle line).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/ClipDecoder.h"
#include "media/Subtitles.h"
#include "render/ImageFile.h"
#include "support/ImageFixtures.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"
#include "varnok-art/IntroClip.h"
#include "varnok-art/ShellArt.h"

namespace {

class ShellArtTest : public ::testing::Test {
protected:
    // The tool runs once for all the tests of a run: the clip takes a moment.
    static void SetUpTestSuite() {
        folder = std::make_unique<TempGameFolder>();
        std::string error;
        made = vk_MakeShellArt(folder->root / "assets", error);
        madeError = error;
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override { ASSERT_TRUE(made) << madeError; }

    static std::filesystem::path Path(const std::string& relative) { return folder->root / "assets" / relative; }

    static vk_Image Load(const std::string& relative) {
        vk_Image image;
        EXPECT_TRUE(ReadPngFile(Path(relative), image)) << relative;
        return image;
    }

    // The mean brightness of a square of a decoded clip frame (blue, green, red, alpha pixels).
    static double Brightness(const std::vector<uint8_t>& frame, int32_t width, int cx, int cy, int half) {
        double sum = 0.0;
        int count = 0;
        for (int y = cy - half; y < cy + half; ++y)
            for (int x = cx - half; x < cx + half; ++x) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 4;
                sum += frame[i] + frame[i + 1] + frame[i + 2];
                count += 3;
            }
        return sum / count;
    }

    static inline std::unique_ptr<TempGameFolder> folder;
    static inline bool made = false;
    static inline std::string madeError;
};

TEST_F(ShellArtTest, EveryFileIsWritten) {
    for (const char* file : vk_artShellFiles) {
        SCOPED_TRACE(file);
        std::error_code ignored;
        EXPECT_GT(std::filesystem::file_size(Path(file), ignored), 0u);
        EXPECT_FALSE(ignored);
    }
}

// Both doors are the layout's size and solid where the padlock hangs; the
// open one shows the dark stairwell where the closed one shows its planks.
TEST_F(ShellArtTest, TheDoorsHaveTheLayoutsSizeAndTheOpenOneDiffersInItsMiddle) {
    const vk_Image closed = Load("pictures/door_closed.png");
    const vk_Image open = Load("pictures/door_open.png");
    for (const vk_Image* door : {&closed, &open}) {
        ASSERT_EQ(door->width, vk_DoorLayout::width);
        ASSERT_EQ(door->height, vk_DoorLayout::height);
    }
    const int lockX = static_cast<int>(808.0f - (vk_DoorLayout::x - vk_DoorLayout::width * 0.5f));
    const int lockY = static_cast<int>(455.0f - (vk_DoorLayout::y - vk_DoorLayout::height * 0.5f));
    EXPECT_EQ(ImagePixel(closed, lockX, lockY)[3], 255);
    int difference = 0;
    const int middleX = vk_DoorLayout::width / 2;
    const int middleY = vk_DoorLayout::height / 2;
    for (int y = middleY - 10; y < middleY + 10; ++y)
        for (int x = middleX - 10; x < middleX + 10; ++x)
            for (int k = 0; k < 3; ++k) difference += std::abs(ImagePixel(closed, x, y)[k] - ImagePixel(open, x, y)[k]);
    EXPECT_GT(difference / 400, 10) << "mean difference per pixel over the middle";
}

// Every hidden thing's spot is on an opaque pixel of the study, none covers
// another (the things are 64 pixels wide), and the way back is on the canvas.
TEST_F(ShellArtTest, TheStudysSpotsLieOnTheRoomApartFromEachOther) {
    using Study = vk_StudyLayout;
    const vk_Image study = Load("pictures/study.png");
    ASSERT_EQ(study.width, 1024);
    ASSERT_EQ(study.height, 768);
    for (int i = 0; i < Study::spotCount; ++i) {
        SCOPED_TRACE(i);
        const int x = static_cast<int>(Study::spotX[i]);
        const int y = static_cast<int>(Study::spotY[i]);
        ASSERT_TRUE(x >= 32 && x < 1024 - 32 && y >= 32 && y < 768 - 32);
        EXPECT_EQ(ImagePixel(study, x, y)[3], 255);
        for (int j = 0; j < i; ++j)
            EXPECT_TRUE(std::abs(Study::spotX[i] - Study::spotX[j]) >= 64.0f ||
                        std::abs(Study::spotY[i] - Study::spotY[j]) >= 64.0f)
                << "overlaps spot " << j;
    }
    EXPECT_GE(Study::backX - Study::backHalfWidth, 0.0f);
    EXPECT_LE(Study::backX + Study::backHalfWidth, 1024.0f + 8.0f);
    EXPECT_GE(Study::backY - Study::backHalfHeight, 0.0f);
    EXPECT_LE(Study::backY + Study::backHalfHeight, 768.0f);
}

// The engine's decoder plays the clip at its size and rate for four seconds;
// the first frame is dark and the emblem stands out in a late one.
TEST_F(ShellArtTest, TheIntroClipPlaysWithItsEmblemComingUp) {
    using Layout = vk_IntroClipLayout;
    LogCapture log;
    vk_FileManager files;
    vk_ClipStreams streams;
    streams.colourName = "assets/videos/intro.ogg";
    ASSERT_EQ(files.OpenStream(streams.colourName, streams.colour), vk_FileStatus::Ok);
    auto decoder = vk_ClipDecoder::Open(std::move(streams));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->GetWidth(), Layout::width);
    EXPECT_EQ(decoder->GetHeight(), Layout::height);
    EXPECT_FLOAT_EQ(decoder->GetFps(), static_cast<float>(Layout::fps));

    std::vector<uint8_t> first, late;
    auto pixels = [&](std::vector<uint8_t>& out) {
        out.assign(static_cast<size_t>(Layout::width) * Layout::height * 4, 0);
        decoder->GetPixels(out.data());
    };
    int frames = 0;
    while (frames < 1000 && decoder->DecodeFrame()) {
        if (frames == 0) pixels(first);
        if (frames == 90) pixels(late);
        ++frames;
    }
    EXPECT_EQ(frames, Layout::frames);
    ASSERT_FALSE(late.empty());
    const int ex = static_cast<int>(Layout::emblemX);
    const int ey = static_cast<int>(Layout::emblemY);
    const double emblemFirst = Brightness(first, Layout::width, ex, ey, 40);
    const double emblemLate = Brightness(late, Layout::width, ex, ey, 40);
    EXPECT_GT(emblemLate, emblemFirst + 40.0);
    EXPECT_LT(Brightness(first, Layout::width, Layout::width / 2, Layout::height / 2, 180),
              Brightness(late, Layout::width, Layout::width / 2, Layout::height / 2, 180));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();

    vk_SubtitleTrack track;
    track.Parse(TempGameFolder::ReadFile(Path("videos/intro.srt")), "intro.srt");
    ASSERT_EQ(track.entries.size(), 1u);
    EXPECT_FLOAT_EQ(track.entries[0].start, static_cast<float>(Layout::subtitleStart));
    EXPECT_FLOAT_EQ(track.entries[0].end, static_cast<float>(Layout::subtitleEnd));
    EXPECT_EQ(track.entries[0].text_id, vk_introSubtitleId);
}

}  // namespace
