#pragma once
// Test double of the audio library: streams are records that tests inspect
// and end at will. A stream opens when its file exists as a loose file, as
// the real library reads it from the file system; without `Init` (or with
// `deviceAvailable` false) nothing opens, as without a sound card.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/AudioLibrary.h"

class FakeAudioLibrary : public vk_AudioLibrary {
public:
    struct Stream {
        std::string path;
        bool loop = false;
        vk_ChannelActivity activity = vk_ChannelActivity::Stopped;
        float volume = 1.0f;
        int starts = 0;  // plays from the beginning
        std::string decodeError;  // what the decoder would meet next
    };

    bool Init() override {
        calls->push_back("Init");
        initialised = deviceAvailable;
        return initialised;
    }
    void Free() override {
        calls->push_back("Free");
        initialised = false;
        streams.clear();
    }

    bool HasOutputDevice() const override { return initialised; }

    vk_StreamHandle StreamCreateFile(const std::string& path, bool loop) override {
        calls->push_back("Create " + path);
        createError.clear();
        if (!initialised) return 0;
        if (!std::filesystem::is_regular_file(path)) {
            createError = "the file could not be opened";
            return 0;
        }
        Stream made;
        made.path = path;
        made.loop = loop;
        streams[nextHandle] = made;
        return nextHandle++;
    }
    void ChannelPlay(vk_StreamHandle handle, bool restart) override {
        calls->push_back("Play " + std::to_string(handle) + (restart ? " restart" : ""));
        Stream* stream = Find(handle);
        if (!stream) return;
        if (restart) {
            stream->activity = vk_ChannelActivity::Playing;
            ++stream->starts;
        } else if (stream->activity == vk_ChannelActivity::Paused) {
            stream->activity = vk_ChannelActivity::Playing;
        }
    }
    void ChannelPause(vk_StreamHandle handle) override {
        calls->push_back("Pause " + std::to_string(handle));
        Stream* stream = Find(handle);
        if (stream && stream->activity == vk_ChannelActivity::Playing) stream->activity = vk_ChannelActivity::Paused;
    }
    void ChannelStop(vk_StreamHandle handle) override {
        calls->push_back("Stop " + std::to_string(handle));
        if (Stream* stream = Find(handle)) stream->activity = vk_ChannelActivity::Stopped;
    }
    void StreamFree(vk_StreamHandle handle) override {
        calls->push_back("Free " + std::to_string(handle));
        streams.erase(handle);
    }
    vk_ChannelActivity ChannelIsActive(vk_StreamHandle handle) override {
        Stream* stream = Find(handle);
        return stream ? stream->activity : vk_ChannelActivity::Stopped;
    }
    void ChannelSetVolume(vk_StreamHandle handle, float volume) override {
        if (Stream* stream = Find(handle)) stream->volume = volume;
    }

    std::string GetCreateError() const override { return createError; }
    std::string TakeDecodeError(vk_StreamHandle handle) override {
        Stream* stream = Find(handle);
        return stream ? std::exchange(stream->decodeError, std::string()) : std::string();
    }

    // The stream played to its end.
    void End(vk_StreamHandle handle) {
        if (Stream* stream = Find(handle)) stream->activity = vk_ChannelActivity::Stopped;
    }
    Stream* Find(vk_StreamHandle handle) {
        auto found = streams.find(handle);
        return found == streams.end() ? nullptr : &found->second;
    }

    bool deviceAvailable = true;
    std::string createError;
    bool initialised = false;
    std::map<vk_StreamHandle, Stream> streams;  // open streams
    // Every call, in order; shared so that it outlives the library.
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();

private:
    vk_StreamHandle nextHandle = 1;
};
