// The sound hub over a fake audio library: channels, fades, pauses and the
// removal of finished sounds, frame by frame, without a sound card.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assets/FileManager.h"
#include "media/SoundHub.h"
#include "support/FakeAudioLibrary.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

namespace {

// Fixture giving each test a temporary asset folder, a captured log, a file manager and a hub that
// owns a fake audio library, so sounds can be played and advanced frame by frame and their streams
// inspected.
class SoundHubTest : public ::testing::Test {
protected:
    SoundHubTest() {
        // The fake library opens any loose file: the bytes do not matter.
        for (const char* name : {"door", "rain", "theme", "hello"})
            folder.Write(std::string("assets/") + name + ".ogg", "x");
        // The file manager is built after the four loose .ogg files are written, so it can see
        // them when the hub resolves "assets/door" and the others.
        files = std::make_unique<vk_FileManager>();
        auto fake = std::make_unique<FakeAudioLibrary>();
        // A raw pointer kept before ownership moves into the hub; it stays valid only while `hub`
        // lives.
        library = fake.get();
        hub = std::make_unique<vk_SoundHub_Impl>(std::move(fake));
        // Opens the fake device after the hub exists; the damaged-file test later calls Free to
        // simulate having no device.
        library->Init();
    }

    vk_Sound& Sound(size_t index) { return *hub->GetSounds().at(index); }
    // The stream handle is only on the implementation type, so the stored sound is cast down to
    // reach it.
    vk_StreamHandle StreamOf(size_t index) { return static_cast<vk_Sound_Impl&>(Sound(index)).GetStream(); }
    // Dereferences the lookup directly, so it must only be used while the sound's stream is still
    // held by the library.
    FakeAudioLibrary::Stream& StreamRecord(size_t index) { return *library->Find(StreamOf(index)); }

    // Delta and raw delta are set equal, so fade timing checks hold whichever of the two the hub
    // reads.
    void Frame(float delta) {
        vk_FrameTime frameTime;
        frameTime.delta = delta;
        frameTime.rawDelta = delta;
        hub->Update(frameTime);
    }
    void Frames(int count, float delta = 0.01f) {
        for (int i = 0; i < count; ++i) Frame(delta);
    }

    // Declaration order matters: the folder and log are built first and destroyed last, after the
    // hub and file manager.
    TempGameFolder folder;
    LogCapture log;
    std::unique_ptr<vk_FileManager> files;
    FakeAudioLibrary* library = nullptr;
    std::unique_ptr<vk_SoundHub_Impl> hub;
};

TEST_F(SoundHubTest, PlayStartsAtTheChannelVolumeAndNamesChannelsInFirstNamedOrder) {
    hub->SetChannelVolume("sfx", 0.3f);
    hub->Play("assets/door", "sfx", false, true, 0.0f);
    hub->Play("assets/rain", "env", true, false, 0.0f);  // a channel never named: 1.0
    // Only reading the volume of a channel never set registers "voice" at 1.0, giving the third
    // entry checked below.
    EXPECT_FLOAT_EQ(hub->GetChannelVolume("voice"), 1.0f);

    ASSERT_EQ(hub->GetSounds().size(), 2u);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::Playing);
    EXPECT_EQ(Sound(0).GetCurrent(), 0.3f);
    EXPECT_EQ(StreamRecord(0).volume, 0.3f);
    EXPECT_EQ(StreamRecord(0).path, "assets/door.ogg");
    EXPECT_FALSE(StreamRecord(0).loop);
    EXPECT_EQ(StreamRecord(0).starts, 1);
    EXPECT_TRUE(Sound(0).GetFlag());
    EXPECT_EQ(Sound(1).GetCurrent(), 1.0f);
    EXPECT_TRUE(StreamRecord(1).loop);
    EXPECT_TRUE(Sound(1).GetLoop());
    EXPECT_FALSE(Sound(1).GetFlag());
    EXPECT_TRUE(hub->IsPlaying("assets/door"));
    EXPECT_FALSE(hub->IsPlaying("assets/theme"));

    // A reference to the hub's own list, so the later size check sees entries added after this
    // line.
    const auto& volumes = hub->GetVolumes();
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0].channel, "sfx");
    EXPECT_EQ(volumes[0].volume, 0.3f);
    EXPECT_EQ(volumes[1].channel, "env");
    EXPECT_EQ(volumes[1].volume, 1.0f);
    EXPECT_EQ(volumes[2].channel, "voice");
    // Channel names are exact: another case is another channel.
    EXPECT_EQ(hub->GetChannelVolume("SFX"), 1.0f);
    // Reading "SFX" added it as a fourth channel, which the live reference now shows.
    EXPECT_EQ(volumes.size(), 4u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SoundHubTest, EmptyNamesAndMissingFilesPlayNothing) {
    // The call log is emptied first, so the final check proves none of the three Play calls
    // reached the library.
    library->calls->clear();
    // An empty name is dropped silently, with no log line and no sound entry.
    hub->Play("", "sfx", false, true, 0.0f);
    EXPECT_TRUE(log.lines.empty());

    hub->Play("assets/missing", "env", false, false, 1.0f);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error:: sound could not find \"assets/missing\" file!");
    // A name with a formatting sequence is logged as it is.
    hub->Play("assets/%s%n", "env", false, false, 0.0f);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "Error:: sound could not find \"assets/%s%n\" file!");

    EXPECT_TRUE(hub->GetSounds().empty());
    EXPECT_TRUE(hub->GetVolumes().empty());
    // Failed plays also leave the channel list empty, unlike a successful Play, which registers
    // its channel.
    EXPECT_TRUE(library->calls->empty());
}

TEST_F(SoundHubTest, AFileTheDecoderRefusesOrFindsDamagedIsNamedOnce) {
    // A folder where the file should be: it exists, and the library cannot open it.
    std::filesystem::create_directories(folder.root / "assets" / "folder.ogg");
    // The path exists, so this reports an open failure from the library rather than the "could not
    // find" message.
    hub->Play("assets/folder", "sfx", false, false, 0.0f);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Error: sound assets/folder.ogg could not be played: the file could not be opened"}));

    log.lines.clear();
    hub->Play("assets/rain", "env", true, false, 0.0f);
    const size_t rain = hub->GetSounds().size() - 1;
    // Sets a decode error on the looping rain stream; three frames pass, yet only one log line is
    // expected.
    StreamRecord(rain).decodeError = "a gap in the data";
    Frames(3);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error: sound assets/rain.ogg is damaged: a gap in the data"}));

    // Without a device nothing opens, and that is not the file's fault.
    log.lines.clear();
    // With the device freed, opening fails without any error being logged.
    library->Free();
    hub->Play("assets/door", "sfx", false, false, 0.0f);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SoundHubTest, FadeInReachesTheChannelVolumeAtFullScaleRate) {
    // Volume 0.3 at 1 / 1.5 per second: 0.45 s.
    hub->SetChannelVolume("env", 0.3f);
    hub->Play("assets/rain", "env", true, false, 1.5f);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::FadingIn);
    EXPECT_EQ(Sound(0).GetCurrent(), 0.0f);
    EXPECT_EQ(StreamRecord(0).volume, 0.0f);
    EXPECT_FLOAT_EQ(Sound(0).GetRate(), 1.0f / 1.5f);

    int frames = 0;
    // The 1000-frame bound stops the loop if the fade never finishes; a sound still fading in does
    // not count as playing.
    while (Sound(0).GetState() == vk_SoundState::FadingIn && frames < 1000) {
        EXPECT_FALSE(hub->IsPlaying("assets/rain"));
        Frame(0.01f);
        ++frames;
        // The stream volume must match the sound's current volume after every frame, not only when
        // the fade ends.
        EXPECT_EQ(StreamRecord(0).volume, Sound(0).GetCurrent());
    }
    EXPECT_GE(frames, 45);
    EXPECT_LE(frames, 46);  // float steps may need one more
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::Playing);
    EXPECT_EQ(Sound(0).GetCurrent(), 0.3f);
    EXPECT_TRUE(hub->IsPlaying("assets/rain"));
}

TEST_F(SoundHubTest, FadeOutFromHalfVolumeTakesOneSecondAndRemovesTheSound) {
    hub->SetChannelVolume("soundtrack", 0.5f);
    hub->Play("assets/theme", "soundtrack", true, false, 0.0f);
    const vk_StreamHandle stream = StreamOf(0);
    // A 2-second fade gives a rate of 0.5 of full scale per second. Starting from 0.5, the volume
    // reaches 0.25 after 50 frames of 0.01 s and 0 after 100 frames, which is one second rather
    // than two.
    hub->Stop("assets/theme", 2.0f);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::FadingOut);
    EXPECT_FALSE(hub->IsPlaying("assets/theme"));

    Frames(50);
    ASSERT_EQ(hub->GetSounds().size(), 1u);
    EXPECT_NEAR(Sound(0).GetCurrent(), 0.25f, 1e-4);
    EXPECT_NEAR(library->Find(stream)->volume, 0.25f, 1e-4);

    int frames = 50;
    while (!hub->GetSounds().empty() && frames < 1000) {
        Frame(0.01f);
        ++frames;
    }
    EXPECT_GE(frames, 100);
    EXPECT_LE(frames, 101);
    EXPECT_EQ(library->Find(stream), nullptr);  // the stream was released when the fade reached 0
}

TEST_F(SoundHubTest, PausedFadesStandStillAndResumingSetsChannelVolumes) {
    hub->SetChannelVolume("env", 0.8f);
    hub->Play("assets/rain", "env", true, false, 1.0f);      // fading in
    hub->Play("assets/theme", "env", true, false, 0.0f);
    hub->Stop("assets/theme", 4.0f);                         // fading out
    // After 20 frames of 0.01 s, rain has risen 0.2 at 1.0 per second. Theme has fallen 0.2 × 0.25
    // = 0.05 from 0.8, leaving 0.75.
    Frames(20);
    const float fadingIn = Sound(0).GetCurrent();
    const float fadingOut = Sound(1).GetCurrent();
    EXPECT_NEAR(fadingIn, 0.2f, 1e-4);
    EXPECT_NEAR(fadingOut, 0.75f, 1e-4);

    hub->PauseAll(true);
    EXPECT_TRUE(Sound(0).IsPaused());
    EXPECT_EQ(StreamRecord(0).activity, vk_ChannelActivity::Paused);
    // The window is inactive for three seconds, yet both fades must keep the volumes they had when
    // paused.
    Frames(300);  // three seconds with the window inactive
    ASSERT_EQ(hub->GetSounds().size(), 2u);
    EXPECT_EQ(Sound(0).GetCurrent(), fadingIn);
    EXPECT_EQ(Sound(1).GetCurrent(), fadingOut);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::FadingIn);

    // Resuming ends the fade-in at the channel volume at once and restarts the
    // fade-out from it; the states move on at the next update.
    hub->PauseAll(false);
    EXPECT_FALSE(Sound(0).IsPaused());
    EXPECT_EQ(StreamRecord(0).activity, vk_ChannelActivity::Playing);
    EXPECT_EQ(StreamRecord(0).starts, 1);  // resumed, not restarted
    EXPECT_EQ(Sound(0).GetCurrent(), 0.8f);
    EXPECT_EQ(StreamRecord(0).volume, 0.8f);
    EXPECT_EQ(Sound(1).GetCurrent(), 0.8f);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::FadingIn);
    Frame(0.01f);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::Playing);
    EXPECT_EQ(Sound(0).GetCurrent(), 0.8f);
    EXPECT_EQ(Sound(1).GetState(), vk_SoundState::FadingOut);
    // The fade-out restarted from 0.8 drops 0.01 × 0.25 = 0.0025 in one frame.
    EXPECT_NEAR(Sound(1).GetCurrent(), 0.8f - 0.01f / 4.0f, 1e-5);
}

TEST_F(SoundHubTest, SetChannelVolumeSetsEverySoundOfThatChannel) {
    hub->Play("assets/door", "sfx", false, true, 0.0f);
    hub->Play("assets/rain", "env", true, false, 2.0f);
    hub->Play("assets/hello", "sfx", false, true, 0.0f);
    // Setting a channel's volume also sets the current volume of its sounds at once, including
    // rain, which is fading in.
    hub->SetChannelVolume("sfx", 0.4f);
    hub->SetChannelVolume("env", 0.6f);
    EXPECT_EQ(StreamRecord(0).volume, 0.4f);
    EXPECT_EQ(StreamRecord(2).volume, 0.4f);
    EXPECT_EQ(Sound(1).GetVolume(), 0.6f);
    EXPECT_EQ(Sound(1).GetCurrent(), 0.6f);
    EXPECT_EQ(StreamRecord(1).volume, 0.6f);
    EXPECT_EQ(Sound(1).GetState(), vk_SoundState::FadingIn);  // the state stays until the next update
    Frame(0.01f);
    EXPECT_EQ(Sound(1).GetState(), vk_SoundState::Playing);
    // The hub keeps whatever the settings give it.
    hub->SetChannelVolume("sfx", 1.5f);
    EXPECT_EQ(hub->GetChannelVolume("sfx"), 1.5f);
}

TEST_F(SoundHubTest, EndedSoundsGoAtTheFirstUpdateAndLoopingOnesStay) {
    hub->Play("assets/door", "sfx", false, true, 0.0f);
    hub->Play("assets/hello", "voice", false, false, 0.0f);
    hub->Play("assets/rain", "env", true, false, 0.0f);
    // The handles are saved now, because after removal the sounds no longer exist to ask.
    const vk_StreamHandle door = StreamOf(0), hello = StreamOf(1);
    Frames(10);
    ASSERT_EQ(hub->GetSounds().size(), 3u);

    // Two neighbours end in the same frame: both go in one update.
    library->End(door);
    library->End(hello);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::Playing);  // not before the update
    Frame(0.01f);
    ASSERT_EQ(hub->GetSounds().size(), 1u);
    EXPECT_EQ(Sound(0).GetName(), "assets/rain");
    EXPECT_EQ(library->Find(door), nullptr);
    EXPECT_EQ(library->Find(hello), nullptr);

    // A looping sound outlives 1000 more frames; only an explicit Stop removes it.
    Frames(1000);
    ASSERT_EQ(hub->GetSounds().size(), 1u);
    // With a zero fade time the sound finishes at once and is removed at the next update, together
    // with its stream.
    hub->Stop("assets/rain", 0.0f);
    Frame(0.01f);
    EXPECT_TRUE(hub->GetSounds().empty());
    EXPECT_TRUE(library->streams.empty());
}

TEST_F(SoundHubTest, PauseSoundTakesTheFirstOfANameAndStopTakesAll) {
    hub->Play("assets/door", "sfx", false, true, 0.0f);
    hub->Play("assets/rain", "env", true, false, 0.0f);
    hub->Play("assets/door", "sfx", false, true, 0.0f);  // the same name again: both play
    ASSERT_EQ(hub->GetSounds().size(), 3u);

    // Only the first sound with this name is paused; the second door at index 2 keeps playing.
    hub->PauseSound("assets/door", true);
    EXPECT_TRUE(Sound(0).IsPaused());
    EXPECT_EQ(StreamRecord(0).activity, vk_ChannelActivity::Paused);
    EXPECT_FALSE(Sound(2).IsPaused());
    EXPECT_EQ(StreamRecord(2).activity, vk_ChannelActivity::Playing);
    EXPECT_TRUE(hub->IsPlaying("assets/door"));  // a paused sound still counts

    const vk_StreamHandle first = StreamOf(0), second = StreamOf(2);
    // Stop matches every sound with the name and releases their streams at once, but the finished
    // entries stay in the list until the next Frame.
    hub->Stop("assets/door", 0.0f);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::Finished);
    EXPECT_EQ(Sound(2).GetState(), vk_SoundState::Finished);
    EXPECT_EQ(library->Find(first), nullptr);  // released in the same call
    EXPECT_EQ(library->Find(second), nullptr);
    EXPECT_EQ(Sound(1).GetState(), vk_SoundState::Playing);
    Frame(0.01f);
    ASSERT_EQ(hub->GetSounds().size(), 1u);
    EXPECT_EQ(Sound(0).GetName(), "assets/rain");
}

TEST_F(SoundHubTest, StopChannelEndsAtOnceAndStopAllFades) {
    hub->Play("assets/door", "sfx", false, true, 0.0f);
    hub->Play("assets/rain", "env", true, false, 0.0f);
    hub->Play("assets/theme", "env", true, false, 0.0f);
    // Stopping a channel takes no fade time: both env sounds finish immediately, and the sfx sound
    // is untouched.
    hub->StopChannel("env");
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::Playing);
    EXPECT_EQ(Sound(1).GetState(), vk_SoundState::Finished);
    EXPECT_EQ(Sound(2).GetState(), vk_SoundState::Finished);
    Frame(0.01f);
    ASSERT_EQ(hub->GetSounds().size(), 1u);

    // A 2-second fade gives a rate of 1 / 2.0 = 0.5 of full scale per second.
    hub->StopAll(2.0f);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::FadingOut);
    EXPECT_FLOAT_EQ(Sound(0).GetRate(), 0.5f);
}

TEST_F(SoundHubTest, NegativeFadeTimesActAsNoFade) {
    // A negative fade time gives the same result as zero, both on Play and on Stop.
    hub->Play("assets/rain", "env", true, false, -1.0f);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::Playing);
    EXPECT_EQ(Sound(0).GetCurrent(), 1.0f);
    hub->Stop("assets/rain", -2.0f);
    EXPECT_EQ(Sound(0).GetState(), vk_SoundState::Finished);
    Frame(0.01f);
    EXPECT_TRUE(hub->GetSounds().empty());
}

TEST_F(SoundHubTest, ClearKeepsChannelsAndTheHubFreesTheLibraryFirst) {
    // While the fixture's hub lives, it and its library are the ones the global accessors return.
    EXPECT_EQ(GetSoundHub(), hub.get());
    EXPECT_EQ(GetAudioLibrary(), library);
    hub->SetChannelVolume("voice", 0.7f);
    hub->Play("assets/hello", "voice", false, false, 0.0f);
    // Clear releases every sound and its stream but keeps the channel volumes, so 0.7 still
    // applies to the next play.
    hub->Clear();
    EXPECT_TRUE(hub->GetSounds().empty());
    EXPECT_TRUE(library->streams.empty());
    EXPECT_EQ(hub->GetChannelVolume("voice"), 0.7f);

    hub->Play("assets/hello", "voice", false, false, 0.0f);
    const std::string stream = std::to_string(StreamOf(0));
    // A copy of the call-log handle, kept so the log can still be read after the hub destroys the
    // library.
    const auto calls = library->calls;
    calls->clear();
    // Destroying the hub calls the library's Free first, then stops and frees the remaining
    // stream; it also clears both global accessors.
    hub.reset();
    const std::vector<std::string> expected = {"Free", "Stop " + stream, "Free " + stream};
    EXPECT_EQ(*calls, expected);
    EXPECT_EQ(GetSoundHub(), nullptr);
    EXPECT_EQ(GetAudioLibrary(), nullptr);
}

}  // namespace
