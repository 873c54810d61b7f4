#pragma once
// The sound hub: every sound the game plays (apart from video), grouped into
// named channels whose volume is set as a whole. Sounds fade in and out, pause
// and resume together, and are forgotten at the first update after they end.
//
// A channel exists from the first time it is named and is never removed.
// Sounds are stopped and paused by the name they were started under; several
// sounds of one name may play at once.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Types.h"
#include "media/AudioLibrary.h"
#include "media/Sound.h"

struct vk_ChannelVolume {
    std::string channel;  // compared exactly
    float volume = 1.0f;  // not clamped here
};

class vk_SoundHub {
public:
    // The hub becomes the one reached through GetSoundHub().
    vk_SoundHub();
    // Clears, then forgets the channels.
    virtual ~vk_SoundHub();
    vk_SoundHub(const vk_SoundHub&) = delete;
    vk_SoundHub& operator=(const vk_SoundHub&) = delete;

    // The loose file a sound of this name plays: `name` + ".ogg".
    static std::string FileName(const std::string& name) { return name + ".ogg"; }

    // Plays the loose file `name` + ".ogg" on `channel` at the channel's
    // volume, fading in over `fadeIn` seconds when that is not 0.
    virtual void Play(const std::string& name, const std::string& channel, bool loop, bool flag, float fadeIn) = 0;
    // Every sound of that name.
    void Stop(const std::string& name, float fade);
    void SetChannelVolume(const std::string& channel, float volume);
    // An unknown channel is registered with 1.0.
    float GetChannelVolume(const std::string& channel);
    // Every sound of that channel, at once.
    void StopChannel(const std::string& channel);
    void StopAll(float fade);
    // Only the first sound of that name.
    void PauseSound(const std::string& name, bool pause);
    // Resuming also sets every sound to its channel's volume, which ends a
    // fade-in at once and restarts a fade-out from the channel volume.
    void PauseAll(bool pause);
    // Steps every sound and destroys the ones that have finished.
    void Update(const vk_FrameTime& frameTime);
    // True when some sound of that name is `Playing`; fading ones do not count.
    bool IsPlaying(const std::string& name) const;
    // Stops and destroys every sound; channel volumes stay.
    virtual void Clear();

    const std::vector<vk_ChannelVolume>& GetVolumes() const { return volumes; }
    // In start order.
    const std::vector<std::unique_ptr<vk_Sound>>& GetSounds() const { return sounds; }

protected:
    std::vector<vk_ChannelVolume> volumes;  // in the order channels were first named
    std::vector<std::unique_ptr<vk_Sound>> sounds;
};

// The hub bound to an audio library, which it owns and shuts down first when
// it goes.
class vk_SoundHub_Impl : public vk_SoundHub {
public:
    explicit vk_SoundHub_Impl(std::unique_ptr<vk_AudioLibrary> library);
    ~vk_SoundHub_Impl() override;

    // An empty name does nothing; a file that no data provider has is logged.
    // A sound whose stream cannot be opened is still kept, and goes at the
    // next update.
    void Play(const std::string& name, const std::string& channel, bool loop, bool flag, float fadeIn) override;

    vk_AudioLibrary& GetAudioLibrary() { return *library; }

private:
    std::unique_ptr<vk_AudioLibrary> library;
};

// The one sound hub, or null outside its lifetime.
vk_SoundHub* GetSoundHub();
