#include "platform/OpenAlAudio.h"

#ifdef __EMSCRIPTEN__
// The browser's OpenAL (on Web Audio): no threads, no extension header.
#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten/eventloop.h>
#ifndef AL_DIRECT_CHANNELS_SOFT
#define AL_DIRECT_CHANNELS_SOFT 0x1033
#endif
#ifndef ALC_CONNECTED
#define ALC_CONNECTED 0x313  // not known there: the device simply stays connected
#endif
#else
#include <pthread.h>

#include <al.h>
#include <alc.h>
#include <alext.h>
#endif

#include <array>
#include <chrono>
#include <vector>

#include "platform/OggDecoder.h"

namespace {

// Four buffers of 8192 frames queue about 0.75 s of 44.1 kHz audio per stream,
// refilled every 25 ms: the feeder may be kept off the processor for over half
// a second before a stream runs dry.
constexpr size_t bufferCount = 4;
constexpr size_t bufferFrames = 8192;
constexpr auto feedPeriod = std::chrono::milliseconds(25);

}  // namespace

struct vk_OpenAlAudio::Output {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool directChannels = false;  // stereo files can go to the speakers as they are
};

// One source with its queue. Every member is guarded by `mutex`: the game's
// thread and the feeder both work on it.
struct vk_OpenAlAudio::Stream {
    enum class State { Idle, Playing, Paused, Stopped };

    std::mutex mutex;
    std::unique_ptr<vk_OggDecoder> decoder;
    ALuint source = 0;
    std::array<ALuint, bufferCount> buffers{};
    std::vector<ALuint> idle;  // buffers outside the queue
    ALenum format = AL_FORMAT_MONO16;
    State state = State::Idle;
    bool fresh = true;     // nothing decoded yet: starting needs no seek
    bool drained = false;  // everything the decoder gives has been queued
    bool released = false;

    ALint SourceState() const {
        ALint value = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &value);
        return value;
    }

    // Decodes into idle buffers and queues them, at most `limit` of them.
    void Fill(std::vector<int16_t>& scratch, size_t limit) {
        const size_t channels = static_cast<size_t>(decoder->GetChannels());
        scratch.resize(bufferFrames * channels);
        for (size_t n = 0; n < limit && !idle.empty() && !drained; ++n) {
            const size_t frames = decoder->Read(scratch.data(), bufferFrames);
            fresh = false;
            if (decoder->AtEnd()) drained = true;
            if (frames == 0) break;
            const ALuint buffer = idle.back();
            alBufferData(buffer, format, scratch.data(), static_cast<ALsizei>(frames * channels * sizeof(int16_t)),
                         static_cast<ALsizei>(decoder->GetRate()));
            alSourceQueueBuffers(source, 1, &buffer);
            idle.pop_back();
        }
    }

    // Takes `count` buffers from the head of the queue back.
    void Unqueue(ALint count) {
        for (; count > 0; --count) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            if (buffer != 0) idle.push_back(buffer);
        }
    }

    // Empties the queue of a halted source.
    void Detach() {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        idle.assign(buffers.begin(), buffers.end());
    }

    // Playback from the first sample, with one buffer decoded at once; the
    // feeder queues the rest.
    void Start(std::vector<int16_t>& scratch) {
        Detach();
        drained = false;
        if (!fresh && !decoder->Rewind()) drained = true;
        Fill(scratch, 1);
        alSourcePlay(source);
        state = State::Playing;
    }

    // Refills the queue of a playing stream. A source that ran dry before the
    // end has played everything queued before this refill: that part is taken
    // back and playback goes on with the new buffers. Returns whether it ran dry.
    bool Refill(std::vector<int16_t>& scratch) {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        Unqueue(processed);
        const ALint before = static_cast<ALint>(bufferCount - idle.size());
        Fill(scratch, bufferCount);
        const ALint added = static_cast<ALint>(bufferCount - idle.size()) - before;
        if (SourceState() != AL_STOPPED || added == 0) return false;  // playing, or at its natural end
        Unqueue(before);
        alSourcePlay(source);
        return true;
    }

    // A playing stream whose last sample has been heard is stopped.
    bool Ended() {
        if (state == State::Playing && drained && SourceState() == AL_STOPPED) state = State::Stopped;
        return state == State::Stopped;
    }

    void Release() {
        if (released) return;
        Detach();
        alDeleteSources(1, &source);
        alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
        decoder.reset();
        released = true;
    }
};

vk_OpenAlAudio::vk_OpenAlAudio() = default;

vk_OpenAlAudio::~vk_OpenAlAudio() { Free(); }

bool vk_OpenAlAudio::Init() {
    if (output) return true;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return false;
    const ALCint attributes[] = {ALC_FREQUENCY, frequency, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    output = std::make_unique<Output>();
    output->device = device;
    output->context = context;
    output->directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    feederQuit = false;
#ifdef __EMSCRIPTEN__
    // A page has one thread: the browser runs the feeder's rounds between frames.
    feederTimer = emscripten_set_interval(
        [](void* audio) { static_cast<vk_OpenAlAudio*>(audio)->FeedRound(); },
        static_cast<double>(feedPeriod.count()), this);
#else
    feeder = std::thread(&vk_OpenAlAudio::Feed, this);
    pthread_setname_np(feeder.native_handle(), feederName);  // for profilers and the benchmark
#endif
    return true;
}

void vk_OpenAlAudio::Free() {
    if (!output) return;
    {
        std::lock_guard lock(feederMutex);
        feederQuit = true;
    }
    feederWake.notify_all();
#ifdef __EMSCRIPTEN__
    emscripten_clear_interval(feederTimer);
#else
    feeder.join();
#endif
    {
        std::lock_guard lock(streamsMutex);
        for (auto& [handle, stream] : streams) {
            std::lock_guard streamLock(stream->mutex);
            stream->Release();
        }
        streams.clear();
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(output->context);
    alcCloseDevice(output->device);
    output.reset();
}

vk_StreamHandle vk_OpenAlAudio::StreamCreateFile(const std::string& path, bool loop) {
    createError.clear();
    if (!output) return 0;
    auto stream = std::make_shared<Stream>();
    stream->decoder = vk_OggDecoder::OpenFile(path, loop, &createError);
    if (!stream->decoder) return 0;

    alGenSources(1, &stream->source);
    if (stream->source == 0) return 0;  // out of sources
    alGenBuffers(static_cast<ALsizei>(bufferCount), stream->buffers.data());
    for (ALuint buffer : stream->buffers) {
        if (buffer == 0) {
            alDeleteSources(1, &stream->source);
            return 0;
        }
    }
    stream->idle.assign(stream->buffers.begin(), stream->buffers.end());
    const bool stereo = stream->decoder->GetChannels() == 2;
    stream->format = stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // Sounds are not placed in space: centred at the listener, never attenuated.
    alSourcei(stream->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(stream->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(stream->source, AL_ROLLOFF_FACTOR, 0.0f);
    if (stereo && output->directChannels) alSourcei(stream->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);

    std::lock_guard lock(streamsMutex);
    const vk_StreamHandle handle = nextHandle++;
    if (nextHandle == 0) nextHandle = 1;
    streams[handle] = std::move(stream);
    return handle;
}

std::shared_ptr<vk_OpenAlAudio::Stream> vk_OpenAlAudio::Find(vk_StreamHandle handle) {
    if (handle == 0) return nullptr;
    std::lock_guard lock(streamsMutex);
    auto found = streams.find(handle);
    return found == streams.end() ? nullptr : found->second;
}

void vk_OpenAlAudio::ChannelPlay(vk_StreamHandle handle, bool restart) {
    auto stream = Find(handle);
    if (!stream) return;
    {
        std::lock_guard lock(stream->mutex);
        if (stream->released) return;
        std::vector<int16_t> scratch;
        if (restart || stream->state == Stream::State::Idle) {
            stream->Start(scratch);
        } else if (stream->state == Stream::State::Paused) {
            stream->state = Stream::State::Playing;
            // A source that ran dry just before the pause is refilled instead.
            if (stream->SourceState() == AL_PAUSED)
                alSourcePlay(stream->source);
            else if (stream->Refill(scratch))
                ++underruns;
        } else {
            return;  // playing, stopped or ended
        }
    }
    feederWake.notify_one();
}

void vk_OpenAlAudio::ChannelPause(vk_StreamHandle handle) {
    auto stream = Find(handle);
    if (!stream) return;
    std::lock_guard lock(stream->mutex);
    if (stream->released || stream->Ended() || stream->state != Stream::State::Playing) return;
    alSourcePause(stream->source);
    stream->state = Stream::State::Paused;
}

void vk_OpenAlAudio::ChannelStop(vk_StreamHandle handle) {
    auto stream = Find(handle);
    if (!stream) return;
    std::lock_guard lock(stream->mutex);
    if (stream->released) return;
    stream->Detach();
    stream->state = Stream::State::Stopped;
}

void vk_OpenAlAudio::StreamFree(vk_StreamHandle handle) {
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard lock(streamsMutex);
        auto found = streams.find(handle);
        if (found == streams.end()) return;
        stream = std::move(found->second);
        streams.erase(found);
    }
    std::lock_guard lock(stream->mutex);
    stream->Release();
}

vk_ChannelActivity vk_OpenAlAudio::ChannelIsActive(vk_StreamHandle handle) {
    auto stream = Find(handle);
    if (!stream) return vk_ChannelActivity::Stopped;
    std::lock_guard lock(stream->mutex);
    if (stream->released || stream->Ended() || stream->state == Stream::State::Idle) return vk_ChannelActivity::Stopped;
    return stream->state == Stream::State::Paused ? vk_ChannelActivity::Paused : vk_ChannelActivity::Playing;
}

void vk_OpenAlAudio::ChannelSetVolume(vk_StreamHandle handle, float volume) {
    auto stream = Find(handle);
    if (!stream) return;
    std::lock_guard lock(stream->mutex);
    if (stream->released) return;
    // OpenAL refuses a negative gain; NaN is silence too.
    alSourcef(stream->source, AL_GAIN, volume > 0.0f ? volume : 0.0f);
}

std::string vk_OpenAlAudio::TakeDecodeError(vk_StreamHandle handle) {
    auto stream = Find(handle);
    if (!stream) return {};
    std::lock_guard lock(stream->mutex);
    return stream->decoder ? stream->decoder->TakeProblem() : std::string();
}

float vk_OpenAlAudio::GetSourceGain(vk_StreamHandle handle) {
    auto stream = Find(handle);
    if (!stream) return -1.0f;
    std::lock_guard lock(stream->mutex);
    if (stream->released) return -1.0f;
    ALfloat gain = -1.0f;
    alGetSourcef(stream->source, AL_GAIN, &gain);
    return gain;
}

size_t vk_OpenAlAudio::GetStreamCount() {
    std::lock_guard lock(streamsMutex);
    return streams.size();
}

void vk_OpenAlAudio::Feed() {
    std::unique_lock wakeLock(feederMutex);
    while (!feederQuit) {
        feederWake.wait_for(wakeLock, feedPeriod);
        if (feederQuit) break;
        wakeLock.unlock();
        FeedRound();
        wakeLock.lock();
    }
}

void vk_OpenAlAudio::FeedRound() {
    {
        std::lock_guard lock(streamsMutex);
        for (auto& [handle, stream] : streams) feedPlaying.push_back(stream);
    }
    // A device that went away (unplugged) stops every source at once and
    // at every restart: the streams end rather than being refilled forever.
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(output->device, ALC_CONNECTED, 1, &connected);
    for (auto& stream : feedPlaying) {
        std::lock_guard lock(stream->mutex);
        if (stream->released) continue;
        const bool started = stream->state == Stream::State::Playing || stream->state == Stream::State::Paused;
        if (connected == ALC_FALSE && started) {
            stream->Detach();
            stream->state = Stream::State::Stopped;
        } else if (stream->state == Stream::State::Playing && stream->Refill(feedScratch)) {
            ++underruns;
        }
    }
    feedPlaying.clear();  // a stream freed meanwhile goes here, on the feeder's thread
}
