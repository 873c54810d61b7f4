#pragma once
// The audio library over OpenAL Soft (output) and libvorbisfile (decoding).
//
// Every stream is an OpenAL source fed from a short queue of buffers that the
// library's own feeder thread refills, decoding a little ahead of playback.
// A thread rather than a deep buffer: the game's thread can stall for seconds
// (loading a level) and no operation of the library runs per frame, so
// something has to keep the queues filled without it. Buffering enough for the
// longest stall would mean decoding whole seconds of every stream ahead, and no
// length is safe. With the feeder, about 0.75 s is queued per stream; volume,
// pause and stop act on the source at once, so the queue adds no latency to
// them.
//
// A looping stream wraps in the decoder, in the middle of a buffer, to the
// exact first sample: the seam is as seamless as the file itself.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/AudioLibrary.h"

class vk_OpenAlAudio : public vk_AudioLibrary {
public:
    vk_OpenAlAudio();
    ~vk_OpenAlAudio() override;
    vk_OpenAlAudio(const vk_OpenAlAudio&) = delete;
    vk_OpenAlAudio& operator=(const vk_OpenAlAudio&) = delete;

    bool Init() override;
    void Free() override;
    bool HasOutputDevice() const override { return IsOpen(); }

    vk_StreamHandle StreamCreateFile(const std::string& path, bool loop) override;
    void ChannelPlay(vk_StreamHandle stream, bool restart) override;
    void ChannelPause(vk_StreamHandle stream) override;
    void ChannelStop(vk_StreamHandle stream) override;
    void StreamFree(vk_StreamHandle stream) override;
    vk_ChannelActivity ChannelIsActive(vk_StreamHandle stream) override;
    void ChannelSetVolume(vk_StreamHandle stream, float volume) override;
    std::string GetCreateError() const override { return createError; }
    std::string TakeDecodeError(vk_StreamHandle stream) override;

    // The feeder thread's name.
    static constexpr const char* feederName = "vk-audio-feed";

    // Diagnostics for tests and benchmarks.
    bool IsOpen() const { return output != nullptr; }
    // The gain OpenAL holds for the stream's source; -1 without one.
    float GetSourceGain(vk_StreamHandle stream);
    // How often a playing stream's queue ran dry before its end.
    uint64_t GetUnderrunCount() const { return underruns.load(); }
    size_t GetStreamCount();

private:
    struct Output;
    struct Stream;

    std::shared_ptr<Stream> Find(vk_StreamHandle stream);
    // The feeder thread: a round every feedPeriod, or sooner when woken.
    void Feed();
    // One round: refills the queue of every playing stream.
    void FeedRound();

    std::unique_ptr<Output> output;  // the device and its context, while open
    std::string createError;         // why the last stream could not be made

    std::mutex streamsMutex;  // guards `streams` and `nextHandle`; taken before a stream's own
    std::map<vk_StreamHandle, std::shared_ptr<Stream>> streams;
    vk_StreamHandle nextHandle = 1;

    std::thread feeder;
    std::mutex feederMutex;
    std::condition_variable feederWake;
    bool feederQuit = false;
    std::vector<int16_t> feedScratch;                   // the feeder's decoding buffer
    std::vector<std::shared_ptr<Stream>> feedPlaying;  // the streams of the feeder's round
    long feederTimer = 0;              // in a browser: the timer that runs the rounds
    std::atomic<uint64_t> underruns{0};
};
