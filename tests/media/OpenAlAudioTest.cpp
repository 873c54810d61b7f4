// The audio library over OpenAL Soft and libvorbisfile. Playback runs on
// OpenAL's null output, which consumes audio in real time, so ends, pauses and
// stalls are observed as they happen; the decoder is checked sample by sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Settings.h"
#include "assets/FileManager.h"
#include "media/SoundHub.h"
#include "pack/ArchivePacker.h"
#include "platform/OggDecoder.h"
#include "platform/OpenAlAudio.h"
#include "support/LogCapture.h"
#include "support/OggWriter.h"
#include "support/TempGameFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every sample of a decoder, `frames` at a time.
// Samples of at least `limit` frames, or of every frame the decoder gives.
std::vector<int16_t> DecodeAll(vk_OggDecoder& decoder, size_t limit, size_t frames = 1000) {
    const size_t channels = static_cast<size_t>(decoder.GetChannels());
    std::vector<int16_t> samples;
    std::vector<int16_t> chunk(frames * channels);
    while (samples.size() < limit * channels) {
        const size_t got = decoder.Read(chunk.data(), frames);
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got * channels));
        if (got < frames) break;
    }
    return samples;
}

std::unique_ptr<vk_OggDecoder> OpenBytes(const TempGameFolder& folder, const std::string& bytes, bool loop) {
    folder.Write("sound.ogg", bytes);
    return vk_OggDecoder::OpenFile("sound.ogg", loop);
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(OggDecoderTest, LoopsWrapToTheFirstSampleWithoutAGap) {
    TempGameFolder folder;
    struct Case {
        int channels;
        long rate;
        double seconds;
    };
    for (const Case c : {Case{1, 22050, 0.3}, Case{2, 44100, 0.25}}) {
        SCOPED_TRACE(c.channels);
        const std::string bytes = MakeOggVorbis(c.channels, c.rate, c.seconds, 3);
        auto once = OpenBytes(folder, bytes, false);
        ASSERT_NE(once, nullptr);
        EXPECT_EQ(once->GetChannels(), c.channels);
        EXPECT_EQ(once->GetRate(), c.rate);
        const std::vector<int16_t> pass = DecodeAll(*once, 1u << 30);
        const size_t frames = static_cast<size_t>(c.seconds * static_cast<double>(c.rate));
        EXPECT_EQ(pass.size(), frames * static_cast<size_t>(c.channels));  // the file's exact length
        EXPECT_TRUE(once->AtEnd());

        // Read in pieces that do not divide the file: 2.5 passes are the file,
        // the file again and half of it, sample for sample.
        auto looping = OpenBytes(folder, bytes, true);
        const std::vector<int16_t> looped = DecodeAll(*looping, frames * 5 / 2, 777);
        std::vector<int16_t> expected = pass;
        expected.insert(expected.end(), pass.begin(), pass.end());
        const auto rest = static_cast<std::ptrdiff_t>(looped.size() - expected.size());
        expected.insert(expected.end(), pass.begin(), pass.begin() + rest);
        EXPECT_GE(looped.size(), frames * 5 / 2 * static_cast<size_t>(c.channels));
        EXPECT_TRUE(looped == expected);
        EXPECT_FALSE(looping->AtEnd());
    }
}

TEST(OggDecoderTest, ChainedSectionsPlayOnWhileTheFormatStays) {
    TempGameFolder folder;
    // The first section is long enough for the library to start in it: it
    // skips a short first section when the next one has another format.
    const std::vector<float> signal = MakeSignal(1, 22050, 3.0, 5);
    const std::string first = EncodeOggVorbis(signal, 1, 22050, 0.1f, 1);
    const std::string same = EncodeOggVorbis(signal, 1, 22050, 0.1f, 2);
    const std::string stereo = EncodeOggVorbis(MakeSignal(2, 44100, 0.5, 6), 2, 44100, 0.1f, 3);
    const size_t frames = signal.size();

    auto chained = OpenBytes(folder, first + same, false);
    ASSERT_NE(chained, nullptr);
    EXPECT_EQ(DecodeAll(*chained, 1u << 30).size(), 2 * frames);

    // Another format would play at the wrong speed: the stream ends before it,
    // and a loop goes back to the start instead.
    auto mixed = OpenBytes(folder, first + stereo, false);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(DecodeAll(*mixed, 1u << 30).size(), frames);
    auto alone = OpenBytes(folder, first, false);
    const std::vector<int16_t> pass = DecodeAll(*alone, 1u << 30);
    auto mixedLoop = OpenBytes(folder, first + stereo, true);
    const std::vector<int16_t> looped = DecodeAll(*mixedLoop, 2 * frames + 10);
    ASSERT_GE(looped.size(), 2 * frames + 10);
    ASSERT_EQ(pass.size(), frames);
    for (size_t i = 0; i < looped.size(); ++i) ASSERT_EQ(looped[i], pass[i % frames]) << "at " << i;
}

TEST(OggDecoderTest, BrokenFilesOpenToNothingOrEndEarly) {
    TempGameFolder folder;
    const std::string good = MakeOggVorbis(2, 22050, 2.0, 7);
    const size_t frames = 44100;
    // Garbage in the audio pages, well after the headers.
    std::string damaged = good;
    const size_t from = damaged.size() * 3 / 4;
    for (size_t i = from; i < from + 200; ++i) damaged[i] = static_cast<char>(i * 31);
    enum Opens { no, yes, either };  // whether a cut file opens is the library's choice
    struct Case {
        const char* what;
        std::string bytes;
        Opens opens;
    };
    const std::vector<Case> cases = {
        {"empty", "", no},
        {"text", "this is not a sound file at all", no},
        {"headers cut", good.substr(0, 200), no},
        {"three channels", EncodeOggVorbis(MakeSignal(3, 22050, 0.1), 3, 22050), no},
        {"cut in the middle", good.substr(0, good.size() / 2), either},
        {"damaged in the middle", damaged, yes},
        {"headers only", EncodeOggVorbis({}, 1, 22050), yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool loop : {false, true}) {
            auto decoder = OpenBytes(folder, c.bytes, loop);
            if (c.opens != either) {
                ASSERT_EQ(decoder != nullptr, c.opens == yes);
            }
            if (!decoder) continue;
            // Whatever is left decodes to at most the whole file; a loop over a
            // file that gives samples goes on, one that gives none ends.
            const std::vector<int16_t> samples = DecodeAll(*decoder, 4 * frames);
            if (!loop || samples.empty()) {
                EXPECT_LE(samples.size(), 2 * frames);
                EXPECT_TRUE(decoder->AtEnd());
            }
        }
    }
    EXPECT_EQ(vk_OggDecoder::OpenFile("no such file.ogg", false), nullptr);
    EXPECT_EQ(vk_OggDecoder::OpenFile(".", false), nullptr);  // a folder
}

TEST(OggDecoderTest, BrokenFilesSayWhatIsWrong) {
    TempGameFolder folder;
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } refused[] = {
        {"text", "this is not a sound file at all", "not Ogg Vorbis data"},
        {"three channels", EncodeOggVorbis(MakeSignal(3, 22050, 0.1), 3, 22050),
         "not one or two channels at a plausible rate"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        folder.Write("sound.ogg", c.bytes);
        std::string error;
        EXPECT_EQ(vk_OggDecoder::OpenFile("sound.ogg", false, &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_EQ(vk_OggDecoder::OpenFile("no such file.ogg", false, &error), nullptr);
    EXPECT_EQ(error, "the file could not be opened");

    // A file cut short plays what it has, and says so; a whole one says nothing.
    const std::string whole = MakeOggVorbis(2, 22050, 2.0, 7);
    auto cut = OpenBytes(folder, whole.substr(0, whole.size() / 2), false);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->TakeProblem(), "the file ends early");
    auto good = OpenBytes(folder, whole, true);
    ASSERT_NE(good, nullptr);
    DecodeAll(*good, 100000);
    EXPECT_EQ(good->TakeProblem(), "");

    // Garbage in the audio pages: the decoder goes on after them and says so once.
    std::string damaged = whole;
    const size_t from = damaged.size() * 3 / 4;
    for (size_t i = from; i < from + 200; ++i) damaged[i] = static_cast<char>(i * 31);
    auto decoder = OpenBytes(folder, damaged, false);
    ASSERT_NE(decoder, nullptr);
    DecodeAll(*decoder, 1u << 30);
    EXPECT_EQ(decoder->TakeProblem(), "a gap in the data");
    EXPECT_EQ(decoder->TakeProblem(), "");
}

// The library on OpenAL's null output device.
class OpenAlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read by OpenAL once, when it is first used in the process.
        setenv("ALSOFT_DRIVERS", "null", 1);
        audio = std::make_unique<vk_OpenAlAudio>();
        if (!audio->Init()) GTEST_SKIP() << "OpenAL cannot open its null output device here";
    }

    vk_StreamHandle Open(const std::string& bytes, bool loop) {
        folder.Write("sound.ogg", bytes);
        return audio->StreamCreateFile("sound.ogg", loop);
    }

    bool Ends(vk_StreamHandle stream, std::chrono::milliseconds timeout) {
        return WaitFor([&] { return audio->ChannelIsActive(stream) == vk_ChannelActivity::Stopped; }, timeout);
    }

    TempGameFolder folder;
    std::unique_ptr<vk_OpenAlAudio> audio;
};

TEST_F(OpenAlTest, StreamsPlayPauseResumeAndEnd) {
    const vk_StreamHandle stream = Open(MakeOggVorbis(1, 22050, 0.3), false);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Stopped);  // not started yet

    audio->ChannelPlay(stream, true);
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Playing);
    audio->ChannelPause(stream);
    std::this_thread::sleep_for(600ms);  // twice the file's length
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Paused);

    const auto resumed = Clock::now();
    audio->ChannelPlay(stream, false);
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Playing);
    ASSERT_TRUE(Ends(stream, 3000ms));
    EXPECT_GT(Clock::now() - resumed, 200ms);  // the rest of the file was played, not skipped

    // An ended stream stays ended unless restarted.
    audio->ChannelPlay(stream, false);
    audio->ChannelPause(stream);
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Stopped);
    audio->ChannelPlay(stream, true);
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Playing);
    EXPECT_TRUE(Ends(stream, 3000ms));

    audio->StreamFree(stream);
    audio->StreamFree(stream);
    audio->StreamFree(0);
    audio->ChannelPlay(stream, true);
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Stopped);
    EXPECT_EQ(audio->GetStreamCount(), 0u);
    EXPECT_EQ(audio->GetUnderrunCount(), 0u);
}

TEST_F(OpenAlTest, LoopingStreamsPlayOnUntilStopped) {
    const vk_StreamHandle stream = Open(MakeOggVorbis(2, 44100, 0.2), true);
    ASSERT_NE(stream, 0u);
    audio->ChannelPlay(stream, true);
    std::this_thread::sleep_for(1000ms);  // five times round
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Playing);

    audio->ChannelStop(stream);
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Stopped);
    audio->ChannelPlay(stream, false);
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Stopped);
    audio->ChannelPlay(stream, true);
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Playing);
    EXPECT_EQ(audio->GetUnderrunCount(), 0u);
}

TEST_F(OpenAlTest, VolumeGoesToTheSource) {
    const vk_StreamHandle stream = Open(MakeOggVorbis(1, 22050, 0.2), false);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(audio->GetSourceGain(stream), 1.0f);
    audio->ChannelSetVolume(stream, 0.25f);
    EXPECT_EQ(audio->GetSourceGain(stream), 0.25f);
    audio->ChannelSetVolume(stream, -0.5f);
    EXPECT_EQ(audio->GetSourceGain(stream), 0.0f);
}

TEST_F(OpenAlTest, BadFilesGiveNoStreamOrOneThatEndsAtOnce) {
    const std::string good = MakeOggVorbis(2, 22050, 0.5);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"text", "OggS but not really"},
        {"cut", good.substr(0, good.size() / 3)},
        {"headers only", EncodeOggVorbis({}, 1, 22050)},
        {"three channels", EncodeOggVorbis(MakeSignal(3, 22050, 0.1), 3, 22050)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool loop : {false, true}) {
            const vk_StreamHandle stream = Open(c.bytes, loop);
            audio->ChannelPlay(stream, true);
            audio->ChannelSetVolume(stream, 0.5f);
            EXPECT_TRUE(Ends(stream, 1000ms) || loop);  // a cut file loops what it has
            audio->StreamFree(stream);
        }
    }
    EXPECT_EQ(audio->StreamCreateFile("missing.ogg", false), 0u);
    EXPECT_EQ(audio->StreamCreateFile(folder.root.string(), false), 0u);
    EXPECT_EQ(audio->GetStreamCount(), 0u);
}

// The game's thread stalls for seconds while a level loads and makes no call:
// the feeder keeps every stream going.
TEST_F(OpenAlTest, StreamsPlayOnThroughAStalledFrame) {
    folder.Write("long.ogg", MakeOggVorbis(2, 44100, 4.0, 9));
    folder.Write("short.ogg", MakeOggVorbis(1, 44100, 0.5, 10));
    std::vector<vk_StreamHandle> streams;
    for (int i = 0; i < 8; ++i) streams.push_back(audio->StreamCreateFile("long.ogg", false));
    for (int i = 0; i < 4; ++i) streams.push_back(audio->StreamCreateFile("short.ogg", true));
    for (vk_StreamHandle stream : streams) {
        ASSERT_NE(stream, 0u);
        audio->ChannelPlay(stream, true);
    }
    std::this_thread::sleep_for(3000ms);
    for (vk_StreamHandle stream : streams) EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Playing);
    EXPECT_EQ(audio->GetUnderrunCount(), 0u);
    for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(Ends(streams[i], 3000ms));
    EXPECT_EQ(audio->ChannelIsActive(streams[8]), vk_ChannelActivity::Playing);
}

TEST_F(OpenAlTest, FreeReleasesEverythingAndInitOpensAgain) {
    const vk_StreamHandle stream = Open(MakeOggVorbis(1, 22050, 0.3), true);
    audio->ChannelPlay(stream, true);
    audio->Free();
    EXPECT_FALSE(audio->IsOpen());
    EXPECT_EQ(audio->ChannelIsActive(stream), vk_ChannelActivity::Stopped);
    EXPECT_EQ(audio->StreamCreateFile("sound.ogg", false), 0u);
    audio->StreamFree(stream);
    audio->Free();

    ASSERT_TRUE(audio->Init());
    const vk_StreamHandle again = audio->StreamCreateFile("sound.ogg", false);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, stream);  // an old handle never names a new stream
}

// The hub on the real library: sounds go in the first update after their end,
// and a sound that exists only inside the archive cannot be opened.
class HubOnOpenAlTest : public OpenAlTest {
protected:
    void SetUp() override {
        OpenAlTest::SetUp();
        if (IsSkipped()) return;
        audio->Free();
        audio.reset();
        folder.Write("assets/click.ogg", MakeOggVorbis(1, 44100, 0.2, 11));
        folder.Write("assets/wind.ogg", MakeOggVorbis(2, 44100, 0.3, 12));
        ASSERT_EQ(vk_PackEntries("assets/data.pck", {{"assets/packed.ogg", MakeOggVorbis(1, 22050, 0.2)}},
                                 vk_settings::archivePassword),
                  "");
        files = std::make_unique<vk_FileManager>();
        library = new vk_OpenAlAudio();
        hub = std::make_unique<vk_SoundHub_Impl>(std::unique_ptr<vk_AudioLibrary>(library));
        ASSERT_TRUE(GetAudioLibrary()->Init());
    }

    void Frame() {
        vk_FrameTime frameTime;
        frameTime.delta = frameTime.rawDelta = 1.0f / 60.0f;
        hub->Update(frameTime);
    }

    LogCapture log;
    std::unique_ptr<vk_FileManager> files;
    vk_OpenAlAudio* library = nullptr;
    std::unique_ptr<vk_SoundHub_Impl> hub;
};

TEST_F(HubOnOpenAlTest, EndedSoundsGoInTheFirstUpdateAfterTheirEnd) {
    hub->Play("assets/wind", "env", true, false, 0.0f);
    hub->Play("assets/click", "sfx", false, true, 0.0f);
    ASSERT_EQ(hub->GetSounds().size(), 2u);
    const vk_StreamHandle click = static_cast<vk_Sound_Impl&>(*hub->GetSounds()[1]).GetStream();
    ASSERT_NE(click, 0u);
    EXPECT_TRUE(hub->IsPlaying("assets/click"));

    bool removed = false;
    for (int frame = 0; frame < 200 && !removed; ++frame) {
        const bool activeBefore = library->ChannelIsActive(click) != vk_ChannelActivity::Stopped;
        Frame();
        removed = hub->GetSounds().size() == 1;
        if (!activeBefore) {
            EXPECT_TRUE(removed) << "an inactive stream outlived an update";
        }
        std::this_thread::sleep_for(16ms);
    }
    EXPECT_TRUE(removed);
    EXPECT_TRUE(hub->IsPlaying("assets/wind"));  // the loop goes on
    EXPECT_TRUE(log.lines.empty());

    hub->StopAll(0.0f);
    Frame();
    EXPECT_TRUE(hub->GetSounds().empty());
    EXPECT_EQ(library->GetStreamCount(), 0u);
}

TEST_F(HubOnOpenAlTest, ASoundOnlyInsideTheArchiveStaysSilentSaysSoAndGoes) {
    ASSERT_EQ(files->Exists("assets/packed.ogg"), vk_FileStatus::Ok);
    hub->Play("assets/packed", "voice", false, false, 0.0f);
    ASSERT_EQ(hub->GetSounds().size(), 1u);
    EXPECT_EQ(static_cast<vk_Sound_Impl&>(*hub->GetSounds()[0]).GetStream(), 0u);
    Frame();
    EXPECT_TRUE(hub->GetSounds().empty());
    // The library reads loose files only.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Error: sound assets/packed.ogg could not be played: the file could not be opened"}));
    EXPECT_EQ(hub->GetChannelVolume("voice"), 1.0f);
}

// Without an audio device: initialisation fails quietly and every sound goes
// at the next update without a word. OpenAL picks its output once per
// process, so this runs in a fresh process of its own.
TEST(NoAudioDeviceTest, PlayLeavesNoSoundAndNoLogLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "varnok-no-such-output", 1);
            std::string failure;
            {
                TempGameFolder folder;
                LogCapture log;
                folder.Write("assets/click.ogg", MakeOggVorbis(1, 22050, 0.2));
                vk_FileManager files;
                vk_SoundHub_Impl hub(std::make_unique<vk_OpenAlAudio>());
                if (GetAudioLibrary()->Init()) failure += "an output device opened; ";
                hub.Play("assets/click", "sfx", false, true, 0.0f);
                if (hub.GetSounds().size() != 1) failure += "the sound was not kept until the update; ";
                hub.Update(vk_FrameTime{0.016f, 0.016f, 1.0f});
                if (!hub.GetSounds().empty()) failure += "the sound outlived the update; ";
                if (hub.GetVolumes().size() != 1) failure += "the channel was not registered; ";
                if (!log.lines.empty()) failure += "logged: " + log.lines[0];
            }
            std::cerr << failure;
            std::exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
