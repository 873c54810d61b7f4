#pragma once
// The audio library the sound hub plays through: compressed streams read from
// files, each played, paused, stopped and given a volume on its own. The
// engine owns this interface; the platform layer implements it.
//
// Every call on a zero, released or unknown handle does nothing (the queries
// answer "stopped"), and so does every call before `Init` or after `Free`:
// without an audio device nothing can be opened, so nothing ever plays.

#include <cstdint>
#include <string>

// A stream; 0 is no stream.
using vk_StreamHandle = uint32_t;

enum class vk_ChannelActivity : uint32_t {
    Stopped = 0,  // ended, stopped, never started or no such stream
    Playing = 1,
    Paused = 2,
};

class vk_AudioLibrary {
public:
    // Output rate of the device.
    static constexpr int frequency = 44100;

    virtual ~vk_AudioLibrary() = default;

    // Opens the default output device at `frequency`. False when there is
    // none; callers need not look: every later call then simply fails.
    virtual bool Init() = 0;
    // Releases every stream and the device.
    virtual void Free() = 0;
    // Whether an output device is open (Init found one).
    virtual bool HasOutputDevice() const = 0;

    // A stream over the file at `path` (a file-system path), played over and
    // over without a gap when `loop` is set. 0 when the file cannot be opened
    // or decoded, or without a device.
    virtual vk_StreamHandle StreamCreateFile(const std::string& path, bool loop) = 0;
    // Starts playback from the beginning when `restart` is set. Without it a
    // paused stream resumes, a stream never started starts, and a playing,
    // stopped or ended one stays as it is.
    virtual void ChannelPlay(vk_StreamHandle stream, bool restart) = 0;
    // Halts playback where it is; the stream still counts as active.
    virtual void ChannelPause(vk_StreamHandle stream) = 0;
    // Ends playback; only a restart plays the stream again.
    virtual void ChannelStop(vk_StreamHandle stream) = 0;
    // Releases the stream; harmless on a released or zero handle.
    virtual void StreamFree(vk_StreamHandle stream) = 0;
    virtual vk_ChannelActivity ChannelIsActive(vk_StreamHandle stream) = 0;
    // The stream's own volume: 0.0 silent to 1.0 full.
    virtual void ChannelSetVolume(vk_StreamHandle stream, float volume) = 0;

    // Why the last StreamCreateFile answered 0, in the decoder's words; empty
    // when there was no device (that is not the file's fault).
    virtual std::string GetCreateError() const = 0;
    // The first problem the decoder met in the stream's data (a gap, a section
    // it cannot decode), answered once; empty otherwise.
    virtual std::string TakeDecodeError(vk_StreamHandle stream) = 0;
};

// The library of the sound hub, or null while there is no hub.
vk_AudioLibrary* GetAudioLibrary();
