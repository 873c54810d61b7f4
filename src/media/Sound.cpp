/*
 * Runs the volume fade of a sound and ties it to an audio-library stream. Start opens the stream
 * and picks FadingIn or Playing. Each Update moves `current` towards `volume` or towards 0 at
 * `rate` units per second and pushes it through ApplyVolume. Stop either finishes at once or
 * begins FadingOut. A fade-out that reaches 0, a stop without fade and the destructor all release
 * the stream, and ReleaseStream zeroes the handle so later calls do nothing.
 */
#include "media/Sound.h"

#include <algorithm>

#include "foundation/Log.h"
#include "media/SoundHub.h"

vk_Sound::vk_Sound(std::string soundName, std::string channelName, bool soundFlag)
    : channel(std::move(channelName)), name(std::move(soundName)), flag(soundFlag) {}

// Setting `current` too means a running fade-in ends at the next Update, because the min gives
// `volume` at once, and a fade-out starts again from `v`.
void vk_Sound::SetVolume(float v) {
    volume = v;
    current = v;
    ApplyVolume(v);
}

void vk_Sound::Stop(float fade) {
    // A negative (or NaN) fade time would fade the wrong way and never end:
    // it stops at once, like no fade.
    if (!(fade > 0.0f)) {
        rate = 0.0f;
        state = vk_SoundState::Finished;
        ReleaseStream();
        return;
    }
    state = vk_SoundState::FadingOut;
    // Example: Stop(0.5) gives a rate of 2, so from volume 1.0 the sound is silent after 0.5 s of
    // updates.
    rate = 1.0f / fade;
}

void vk_Sound::Update(const vk_FrameTime& frameTime) {
    // Returning before the switch freezes both `current` and the fade while paused.
    if (paused) return;
    const float dt = frameTime.delta;
    switch (state) {
    case vk_SoundState::FadingIn:
        // Clamping to `volume` makes the equality below exact. With volume 0.8, rate 2 and dt
        // 0.25, current goes 0, 0.5, 0.8, and the state becomes Playing.
        current = std::min(current + rate * dt, volume);
        ApplyVolume(current);
        if (current == volume) state = vk_SoundState::Playing;
        break;
    case vk_SoundState::FadingOut:
        current = std::max(current - rate * dt, 0.0f);
        ApplyVolume(current);
        if (current == 0.0f) {
            state = vk_SoundState::Finished;
            ReleaseStream();
        }
        break;
    default:
        break;
    }
}

vk_Sound_Impl::vk_Sound_Impl(vk_AudioLibrary& audio, std::string soundName, std::string channelName, bool soundFlag)
    : vk_Sound(std::move(soundName), std::move(channelName), soundFlag), library(audio) {}

vk_Sound_Impl::~vk_Sound_Impl() { ReleaseStream(); }

void vk_Sound_Impl::Start(bool shouldLoop, float fadeIn) {
    loop = shouldLoop;
    // The library reads the loose file itself, at the path the hub checked.
    stream = library.StreamCreateFile(vk_SoundHub::FileName(name), loop);
    // A reason is logged only when the library gives one; the sound object is kept either way.
    if (stream == 0) {
        const std::string why = library.GetCreateError();
        if (!why.empty()) LogMessage("Error: sound %s.ogg could not be played: %s", name.c_str(), why.c_str());
    }
    library.ChannelPlay(stream, true);
    // A negative (or NaN) fade time would never reach the volume: no fade.
    if (fadeIn > 0.0f) {
        state = vk_SoundState::FadingIn;
        rate = 1.0f / fadeIn;
        current = 0.0f;
    } else {
        rate = 0.0f;
        state = vk_SoundState::Playing;
        current = volume;
    }
    ApplyVolume(current);
}

void vk_Sound_Impl::Pause(bool pause) {
    vk_Sound::Pause(pause);
    if (pause)
        library.ChannelPause(stream);
    else
        library.ChannelPlay(stream, false);
}

void vk_Sound_Impl::Update(const vk_FrameTime& frameTime) {
    // The base fade runs first and may already have finished the sound and released its stream.
    vk_Sound::Update(frameTime);
    if (const std::string why = library.TakeDecodeError(stream); !why.empty())
        LogMessage("Error: sound %s.ogg is damaged: %s", name.c_str(), why.c_str());
    if (library.ChannelIsActive(stream) == vk_ChannelActivity::Stopped) MarkFinished();
}

// A zero handle means no stream is held; zeroing it below lets Stop and then the destructor both
// call this.
void vk_Sound_Impl::ReleaseStream() {
    if (stream == 0) return;
    library.ChannelStop(stream);
    library.StreamFree(stream);
    stream = 0;
}

void vk_Sound_Impl::ApplyVolume(float v) { library.ChannelSetVolume(stream, v); }
