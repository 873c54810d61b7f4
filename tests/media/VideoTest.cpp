#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "Settings.h"
#include "foundation/Messages.h"
#include "media/Video.h"
#include "pack/ArchivePacker.h"
#include "render/Render.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "script/ScriptApi.h"
#include "support/ClipFixtures.h"
#include "support/FakeScriptHost.h"
#include "support/ImageFixtures.h"

namespace {

// Counts the textures made: one for every frame converted and uploaded.
class CountingDevice : public vk_RecordingDevice {
public:
    std::shared_ptr<vk_DeviceTexture> CreateTexture(int32_t width, int32_t height, vk_TextureUsage usage,
                                                    std::string& error) override {
        ++made;
        return vk_RecordingDevice::CreateTexture(width, height, usage, error);
    }
    int32_t made = 0;
};

// "Command_ShowSubtitles" as "show:<text id>", "hide" (show false) and "reset" (show = Int 0).
class SubtitleLog : public vk_Listener {
public:
    void OnMessage(const vk_MessageId&, vk_DataTable* payload) override {
        const vk_Data* show = payload ? payload->Find("show") : nullptr;
        std::string textId;
        if (payload) payload->GetValue("text_id", textId);
        if (!show)
            messages.push_back("?");
        else if (show->GetType() == vk_DataType::Int)
            messages.push_back(show->GetInt() == 0 ? "reset" : "?");
        else
            messages.push_back(show->GetBool() ? "show:" + textId : "hide");
    }
    std::vector<std::string> messages;
};

constexpr float frameTime = 1.0f / 25.0f;

class VideoTest : public ::testing::Test, public TextureFixture {
protected:
    VideoTest() {
        SetGraphicsDevice(&counting);
        GetMediator()->Subscribe(msg::Command_ShowSubtitles, &subtitles);
        folder.Write("assets/v/count.ogg", clips::CountingClip());
    }

    // A video of the resource under the origin (started), or under the storage root.
    vk_Video* Add(const std::string& res, bool underOrigin = true) {
        auto video = std::make_unique<vk_Video>("vid");
        video->SetRes(res);
        vk_Object& parent = underOrigin ? scene.GetOrigin() : scene.GetStorage();
        return static_cast<vk_Video*>(parent.AddChild(std::move(video)));
    }

    // One frame whose real time is `seconds`; the clamped step the main loop
    // would give never exceeds three minimum frame times.
    void Step(float seconds) {
        vk_FrameTime time;
        time.delta = std::min(seconds, 0.05f);
        time.rawDelta = seconds;
        scene.ProcessScene(time);
    }

    // The counting clip's frame the texture shows.
    static int32_t Shown(const vk_Video& video) {
        const auto& texture = video.GetTexture();
        if (!texture) return -1;
        return clips::FrameOfGrey(TexturePixel(texture->GetDeviceTexture(0), 5, 5)[2]);
    }

    static vk_DataScriptFunction Handler(const std::string& text) {
        return GetScriptHost()->MakeFunction(text);
    }

    CountingDevice counting;
    SubtitleLog subtitles;
    FakeScriptHost host;
    vk_Scene scene;
};

TEST_F(VideoTest, StartingShowsTheFirstFrameAtTheCodedSize) {
    vk_Video* video = Add("assets/v/count");
    ASSERT_TRUE(video->GetImpl());
    ASSERT_TRUE(video->GetTexture());
    EXPECT_EQ(Shown(*video), 0);
    EXPECT_EQ(video->GetTexture()->name, "vid_tex");
    const vk_Rect rect = video->GetDrawRect();
    EXPECT_FLOAT_EQ(rect.w, 48.0f);
    EXPECT_FLOAT_EQ(rect.h, 32.0f);
    // Without an input rectangle of its own, the video is hit where its frame lies.
    const vk_DrawState identity;
    EXPECT_TRUE(video->HitTest(23.0f, 15.0f, identity));
    EXPECT_FALSE(video->HitTest(25.0f, 0.0f, identity));
    EXPECT_FALSE(video->IsPlaying());
    // The texture goes with the stop; the object draws nothing then.
    video->Stop();
    EXPECT_FALSE(video->GetTexture());
    EXPECT_FALSE(video->GetImpl());
}

// After one second of real time at 25 frames a second the video has decoded
// 25 frames and shows the 25th, however the second was cut into steps.
TEST_F(VideoTest, TheClockFollowsTheRealFrameTimeWhateverTheSteps) {
    const std::vector<std::vector<float>> runs = {
        {1.0f},
        {0.5f, 0.5f},
        {0.25f, 0.125f, 0.0625f, 0.0625f, 0.5f},
        {0.03125f, 0.03125f, 0.03125f, 0.03125f, 0.875f},
        std::vector<float>(16, 0.0625f),
        {0.1f, 0.9f},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(::testing::PrintToString(run));
        vk_Video* video = Add("assets/v/count");
        video->Play({});
        for (float step : run) Step(step);
        EXPECT_EQ(video->GetFrame(), 25);
        EXPECT_EQ(Shown(*video), 24);
        video->Detach();
    }
}

TEST_F(VideoTest, AStepShowsAtMostOneFrameAndSkippedFramesAreNotConverted) {
    vk_Video* video = Add("assets/v/count");
    video->Play({});
    // Steps of a tenth of a second show every second or third frame.
    int32_t previous = video->GetFrame();
    for (int i = 0; i < 5; ++i) {
        counting.made = 0;
        Step(0.1f);
        EXPECT_EQ(counting.made, 1);
        EXPECT_GE(video->GetFrame() - previous, 2);
        EXPECT_LE(video->GetFrame() - previous, 3);
        EXPECT_EQ(Shown(*video), video->GetFrame() - 1);
        previous = video->GetFrame();
    }
    // A stall of 0.8 s (its clamped delta is far shorter): the clip catches
    // up to the wall clock with one conversion.
    counting.made = 0;
    Step(0.8f);
    EXPECT_EQ(video->GetFrame(), 32);
    EXPECT_EQ(Shown(*video), 31);
    EXPECT_EQ(counting.made, 1);
}

TEST_F(VideoTest, AClipThatIsNotLoopedEndsOnceOnItsLastFrame) {
    vk_Video* video = Add("assets/v/count");
    video->Play(Handler("onEnd"));
    for (int i = 0; i < 60; ++i) Step(0.05f);
    EXPECT_EQ(host.TakePosted(), (std::vector<std::string>{"vid:onEnd"}));
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(Shown(*video), clips::countingFrames - 1);
    for (int i = 0; i < 10; ++i) Step(0.05f);
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(VideoTest, ALoopedClipPostsItsEndAtEveryWrapAndPlaysOn) {
    vk_Video* video = Add("assets/v/count");
    video->SetLooped(true);
    video->Play(Handler("onWrap"));
    // Three times the clip and a little more.
    for (int i = 0; i < 3 * clips::countingFrames + 10; ++i) Step(frameTime);
    EXPECT_EQ(host.TakePosted(), (std::vector<std::string>(3, "vid:onWrap")));
    EXPECT_TRUE(video->IsPlaying());
    EXPECT_LT(Shown(*video), 12);
}

TEST_F(VideoTest, PauseFreezesTheClockAndStopPlaybackRewinds) {
    vk_Video* video = Add("assets/v/count");
    video->Play(Handler("onEnd"));
    Step(0.25f);
    Step(0.25f);
    EXPECT_EQ(video->GetFrame(), 12);
    video->Pause(true);
    for (int i = 0; i < 4; ++i) Step(0.25f);
    EXPECT_EQ(video->GetFrame(), 12);
    EXPECT_FLOAT_EQ(video->GetTime(), 0.5f);
    video->Pause(false);
    Step(0.25f);
    EXPECT_EQ(video->GetFrame(), 18);

    video->StopPlayback();
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(video->GetFrame(), 0);
    EXPECT_EQ(Shown(*video), 0);
    Step(0.5f);
    EXPECT_EQ(Shown(*video), 0);
    // Played again, the clip starts from its beginning; playing, Play does nothing.
    video->Play(Handler("onEnd"));
    Step(0.25f);
    video->Play(Handler("other"));
    Step(0.25f);
    EXPECT_EQ(video->GetFrame(), 12);
    EXPECT_EQ(Shown(*video), 11);
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(VideoTest, SetFrameStopsOnThatFrameAndTheClockStartsFromZero) {
    vk_Video* video = Add("assets/v/count");
    video->Play({});
    Step(0.3f);
    video->SetFrame(40);
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(Shown(*video), 40);
    EXPECT_EQ(video->GetTime(), 0.0f);
    // Going on shows nothing new until the clock has passed frame 40's time.
    video->Pause(false);
    counting.made = 0;
    for (int i = 0; i < 16; ++i) Step(0.1f);
    EXPECT_EQ(counting.made, 0);
    EXPECT_EQ(Shown(*video), 40);
    Step(0.1f);
    EXPECT_EQ(counting.made, 1);
    EXPECT_GT(Shown(*video), 40);
    // The same frame again changes nothing.
    counting.made = 0;
    video->SetFrame(video->GetFrame());
    EXPECT_EQ(counting.made, 0);
}

TEST_F(VideoTest, ADisplayModeChangeUploadsTheFrameAgain) {
    vk_Video* video = Add("assets/v/count");
    video->Play({});
    Step(0.2f);
    ASSERT_EQ(video->GetFrame(), 5);
    const auto before = video->GetTexture();
    counting.made = 0;
    scene.GetOrigin().OnDisplayModeChanged(true);
    EXPECT_EQ(counting.made, 1);
    EXPECT_NE(video->GetTexture(), before);
    EXPECT_EQ(Shown(*video), 5);
    EXPECT_EQ(video->GetFrame(), 6);
    EXPECT_FLOAT_EQ(video->GetTime(), 6 * frameTime);
}

TEST_F(VideoTest, SubtitlesAreShownAndHiddenOnTimeAndResetOnStop) {
    // 4.8 seconds of small frames.
    folder.Write("assets/v/talk.ogg",
                 clips::Encoded(clips::Format(16, 16), 120, [](int32_t k, auto& rgba) { clips::FillGrey(k % 40, rgba); }));
    folder.Write("assets/v/talk.srt", vk_EncodeSrt({{1.0, 2.5, "line_one"}, {3.0, 4.0, "line_two"}}));
    vk_Video* video = Add("assets/v/talk");
    ASSERT_TRUE(video->GetSubtitles());
    video->Play({});
    std::vector<std::pair<float, std::string>> seen;
    for (int i = 1; i <= 18; ++i) {
        Step(0.25f);
        for (const std::string& message : subtitles.messages) seen.emplace_back(0.25f * static_cast<float>(i), message);
        subtitles.messages.clear();
    }
    EXPECT_EQ(seen, (std::vector<std::pair<float, std::string>>{
                        {1.0f, "show:line_one"}, {2.5f, "hide"}, {3.0f, "show:line_two"}, {4.0f, "hide"}}));

    // Stopping while an entry is shown sends the hide with "show" = 0; so does
    // taking the video out of the scene.
    video->StopPlayback();
    video->Play({});
    for (int i = 0; i < 5; ++i) Step(0.25f);
    EXPECT_EQ(subtitles.messages, (std::vector<std::string>{"show:line_one"}));
    video->StopPlayback();
    EXPECT_EQ(subtitles.messages.back(), "reset");
    video->Play({});
    for (int i = 0; i < 5; ++i) Step(0.25f);
    subtitles.messages.clear();
    video->Stop();
    EXPECT_EQ(subtitles.messages, (std::vector<std::string>{"reset"}));
}

// A clip that cannot be played ends at once, so that content waiting for its
// end (an intro that then starts the game) goes on; once, even when looped.
TEST_F(VideoTest, AVideoWithoutItsClipEndsAtOnce) {
    // Only in the archive: it exists, but cannot be streamed.
    std::filesystem::create_directories("assets");
    ASSERT_EQ(vk_PackEntries("assets/data.pck", {{"assets/v/packed.ogg", clips::CountingClip()}},
                             vk_settings::archivePassword),
              "");
    vk_FileManager withArchive;
    for (const char* res : {"assets/v/none", "assets/v/packed"}) {
        SCOPED_TRACE(res);
        log.lines.clear();
        vk_Video* video = Add(res);
        EXPECT_FALSE(video->GetImpl());
        video->SetLooped(true);
        video->Play(Handler("onEnd"));
        for (int i = 0; i < 5; ++i) Step(0.1f);
        EXPECT_EQ(host.TakePosted(), (std::vector<std::string>{"vid:onEnd"}));
        EXPECT_FALSE(video->IsPlaying());
        EXPECT_FALSE(video->GetTexture());
        video->StopPlayback();
        video->SetFrame(12);
        if (std::string(res) == "assets/v/packed")
            EXPECT_EQ(log.lines, (std::vector<std::string>{
                                     "Error: video vid could not find \"assets/v/packed\" ogg file!"}));
        else
            EXPECT_TRUE(log.lines.empty());
        video->Detach();
    }
}

TEST_F(VideoTest, ScriptFunctionsAndPropertiesReachVideosOnly) {
    vk_ObjectFactory factory;
    RegisterVideoKinds(factory);
    auto made = factory.Create("video");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetTypeName(), "video");

    RegisterScriptFamily(host, vk_VideoFunctions());
    auto call = [&](const std::string& function, const std::string& object, std::optional<int32_t> number = {},
                    const char* text = nullptr) {
        vk_DataArray args, results;
        args.PushValue(object);
        if (number) args.PushValue(*number);
        if (text) args.PushValue(text);
        host.registered.at(function)(args, 0, results);
        EXPECT_EQ(results.Count(), 0u);
    };
    vk_Video* video = Add("assets/v/count");
    scene.AddToOrigin(std::make_unique<vk_Sprite>("picture"));
    call("VidPlay", "vid", {}, "onEnd");
    EXPECT_TRUE(video->IsPlaying());
    Step(0.2f);
    call("VidPause", "vid", 1);
    EXPECT_FALSE(video->IsPlaying());
    call("VidPause", "vid", 0);
    EXPECT_TRUE(video->IsPlaying());
    call("VidStop", "vid");
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(video->GetFrame(), 0);
    // Unknown names and objects of another kind are ignored.
    for (const char* other : {"nobody", "picture"}) {
        call("VidPlay", other, {}, "x");
        call("VidPause", other, 1);
        call("VidStop", other);
    }
    call("VidPlay", "vid", {}, "onEnd");
    for (int i = 0; i < 50; ++i) Step(0.05f);
    EXPECT_EQ(host.TakePosted(), (std::vector<std::string>{"vid:onEnd"}));

    // The properties: set from a table, read back into one.
    vk_DataTable set;
    set.SetValue("looped", true);
    set.SetValue("frame", int32_t{7});
    set.SetValue("endtrig", "onLoop");
    video->SetProperties(set);
    EXPECT_EQ(Shown(*video), 7);
    vk_DataTable got;
    video->GetProperties(got, true);
    bool looped = false, playing = true;
    int32_t frame = 0;
    vk_DataScriptFunction endtrig;
    EXPECT_TRUE(got.GetValue("looped", looped) && looped);
    EXPECT_TRUE(got.GetValue("playing", playing) && !playing);
    EXPECT_TRUE(got.GetValue("frame", frame) && frame == 7);
    EXPECT_TRUE(got.GetValue("endtrig", endtrig) && endtrig.chunk && endtrig.chunk->GetSource() == "onLoop");
    set.SetValue("playing", true);
    video->SetProperties(set);
    EXPECT_TRUE(video->IsPlaying());
}

}  // namespace
