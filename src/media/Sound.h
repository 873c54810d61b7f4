#pragma once
// One playing sound of the sound hub: a stream with its own volume, fade and
// pause, known by the name it was started under and the channel it plays on.

#include <cstdint>
#include <string>

#include "foundation/Types.h"
#include "media/AudioLibrary.h"

enum class vk_SoundState : int32_t {
    Idle = 0,       // constructed, not yet started
    FadingIn = 1,   // `current` rising towards `volume`
    Playing = 2,    // `current` = `volume`
    FadingOut = 3,  // `current` falling towards 0
    Finished = 4,   // ended or stopped; the hub destroys it at its next update
};

class vk_Sound {
public:
    vk_Sound(std::string name, std::string channel, bool flag);
    virtual ~vk_Sound() = default;
    vk_Sound(const vk_Sound&) = delete;
    vk_Sound& operator=(const vk_Sound&) = delete;

    void MarkFinished() { state = vk_SoundState::Finished; }
    // Full and current volume both become `v`; the state stays.
    void SetVolume(float v);
    virtual void Start(bool loop, float fadeIn) = 0;
    // Without a fade the sound ends at once, else it fades out at 1 / `fade`
    // volume units per second.
    void Stop(float fade);
    virtual void Pause(bool pause) { paused = pause; }
    // The fade step; a paused sound stands still.
    virtual void Update(const vk_FrameTime& frameTime);

    bool GetLoop() const { return loop; }
    const std::string& GetChannel() const { return channel; }
    const std::string& GetName() const { return name; }
    float GetVolume() const { return volume; }
    float GetCurrent() const { return current; }
    float GetRate() const { return rate; }
    vk_SoundState GetState() const { return state; }
    bool IsPaused() const { return paused; }
    bool GetFlag() const { return flag; }

protected:
    virtual void ReleaseStream() {}
    virtual void ApplyVolume(float v) = 0;

    bool loop = false;
    std::string channel;
    std::string name;              // the file path without ".ogg"
    float volume = 1.0f;           // full volume: the channel volume when last set
    float current = 1.0f;          // volume applied to the stream now
    float rate = 0.0f;             // fade speed in volume units per second
    vk_SoundState state = vk_SoundState::Idle;
    bool paused = false;
    bool flag = false;             // kept for the caller; nothing reads it
};

// A sound played by the audio library from the loose file `name` + ".ogg".
class vk_Sound_Impl : public vk_Sound {
public:
    // `library` outlives the sound (the hub owns both).
    vk_Sound_Impl(vk_AudioLibrary& library, std::string name, std::string channel, bool flag);
    ~vk_Sound_Impl() override;

    void Start(bool loop, float fadeIn) override;
    void Pause(bool pause) override;
    // The fade step, then a stream that has ended (or never opened) finishes the sound.
    void Update(const vk_FrameTime& frameTime) override;

    vk_StreamHandle GetStream() const { return stream; }

protected:
    void ReleaseStream() override;
    void ApplyVolume(float v) override;

private:
    vk_AudioLibrary& library;
    vk_StreamHandle stream = 0;
};
