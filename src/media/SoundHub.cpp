/*
 * Keeps the list of live sounds, the table of channel volumes, and one global pointer to the
 * current hub. Sounds are found by name or channel with linear scans over `sounds`. Channel
 * volumes are copied into sounds when they start, when a channel volume is set and when PauseAll
 * resumes. Update steps each sound and erases finished ones in place. The Impl owns the audio
 * library and shuts it down before its sounds are destroyed.
 */
#include "media/SoundHub.h"

#include <algorithm>

#include "assets/FileManager.h"
#include "foundation/Log.h"

namespace {
// Set by each constructor. A destructor clears it only while it still points at that hub, so a
// newer hub stays reachable when an older one goes.
vk_SoundHub* g_soundHub = nullptr;
}  // namespace

vk_SoundHub* GetSoundHub() { return g_soundHub; }

// Null when there is no hub or the hub is not a vk_SoundHub_Impl.
vk_AudioLibrary* GetAudioLibrary() {
    auto* hub = dynamic_cast<vk_SoundHub_Impl*>(GetSoundHub());
    return hub ? &hub->GetAudioLibrary() : nullptr;
}

vk_SoundHub::vk_SoundHub() { g_soundHub = this; }

vk_SoundHub::~vk_SoundHub() {
    vk_SoundHub::Clear();
    volumes.clear();
    if (g_soundHub == this) g_soundHub = nullptr;
}

void vk_SoundHub::Stop(const std::string& name, float fade) {
    for (auto& sound : sounds)
        if (sound->GetName() == name) sound->Stop(fade);
}

// A channel named here for the first time is appended. Each sound on it jumps to the new volume,
// which also ends its fade-in.
void vk_SoundHub::SetChannelVolume(const std::string& channel, float volume) {
    auto entry = std::find_if(volumes.begin(), volumes.end(), [&](const auto& e) { return e.channel == channel; });
    if (entry == volumes.end())
        volumes.push_back({channel, volume});
    else
        entry->volume = volume;
    for (auto& sound : sounds)
        if (sound->GetChannel() == channel) sound->SetVolume(volume);
}

// Not const: asking for an unknown channel registers it, so the channel list grows.
float vk_SoundHub::GetChannelVolume(const std::string& channel) {
    for (const auto& entry : volumes)
        if (entry.channel == channel) return entry.volume;
    volumes.push_back({channel, 1.0f});
    return 1.0f;
}

// Each Stop(0) finishes the sound and releases its stream at once; the object itself leaves at the
// next Update.
void vk_SoundHub::StopChannel(const std::string& channel) {
    for (auto& sound : sounds)
        if (sound->GetChannel() == channel) sound->Stop(0.0f);
}

void vk_SoundHub::StopAll(float fade) {
    for (auto& sound : sounds) sound->Stop(fade);
}

void vk_SoundHub::PauseSound(const std::string& name, bool pause) {
    for (auto& sound : sounds) {
        if (sound->GetName() == name) {
            sound->Pause(pause);
            return;
        }
    }
}

// Play registers each sound's channel, so every sound finds its entry in the loop below and gets
// its channel volume back.
void vk_SoundHub::PauseAll(bool pause) {
    for (auto& sound : sounds) sound->Pause(pause);
    if (pause) return;
    for (const auto& entry : volumes)
        for (auto& sound : sounds)
            if (sound->GetChannel() == entry.channel) sound->SetVolume(entry.volume);
}

void vk_SoundHub::Update(const vk_FrameTime& frameTime) {
    // A finished sound goes in the same frame, and the one after it moves up
    // into its place.
    for (size_t i = 0; i < sounds.size();) {
        sounds[i]->Update(frameTime);
        // Example: with A, B and C, where B has finished, B is erased at index 1. C, now at index
        // 1, is stepped next, because the index does not move on.
        if (sounds[i]->GetState() == vk_SoundState::Finished)
            sounds.erase(sounds.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

bool vk_SoundHub::IsPlaying(const std::string& name) const {
    for (const auto& sound : sounds)
        if (sound->GetName() == name && sound->GetState() == vk_SoundState::Playing) return true;
    return false;
}

void vk_SoundHub::Clear() {
    // Streams are stopped through the sounds before the objects are destroyed.
    StopAll(0.0f);
    sounds.clear();
}

vk_SoundHub_Impl::vk_SoundHub_Impl(std::unique_ptr<vk_AudioLibrary> audio) : library(std::move(audio)) {}

vk_SoundHub_Impl::~vk_SoundHub_Impl() {
    // The device goes first. The sounds still call the library on their way
    // out, so they are destroyed here, while it exists, not in the base.
    library->Free();
    Clear();
}

void vk_SoundHub_Impl::Play(const std::string& name, const std::string& channel, bool loop, bool flag, float fadeIn) {
    if (name.empty()) return;
    vk_FileManager* files = GetFileManager();
    if (!files || files->Exists(FileName(name)) != vk_FileStatus::Ok) {
        LogMessage("Error:: sound could not find \"%s\" file!", name.c_str());
        return;
    }
    auto sound = std::make_unique<vk_Sound_Impl>(*library, name, channel, flag);
    // Asking for the channel volume first registers the channel. SetVolume runs before Start so
    // that Start has the full volume to fade towards.
    sound->SetVolume(GetChannelVolume(channel));
    sound->Start(loop, fadeIn);
    sounds.push_back(std::move(sound));
}
