#pragma once
// The one cache of shared resources by name. It holds weak entries only: a
// resource lives as long as some holder keeps a shared reference, and the next
// request after the last holder let go loads it again.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "render/Texture.h"

class vk_Font;

// What GetResource makes for a name that is not cached.
enum class vk_ResourceKind : int32_t {
    Texture = 0,       // a picture file, vk_Texture_Impl
    FrameTexture = 1,  // an atlas file, vk_FrameTexture_Impl
    Font = 3,          // the style files of a font, vk_Font
};

class vk_ResourceCache {
public:
    // The new cache becomes the one GetResourceCache() answers until it is destroyed.
    vk_ResourceCache();
    ~vk_ResourceCache();
    vk_ResourceCache(const vk_ResourceCache&) = delete;
    vk_ResourceCache& operator=(const vk_ResourceCache&) = delete;

    // The live resource of the kind cached under the name (backslashes read
    // as slashes), or a new one of the kind loaded from the name; empty for an
    // empty name, a failed load, or a kind this cache cannot make. A picture
    // and an atlas of the same name are two entries.
    std::shared_ptr<vk_Resource> GetResource(const std::string& name, vk_ResourceKind kind);
    std::shared_ptr<vk_Texture> GetTexture(const std::string& name);
    std::shared_ptr<vk_Texture> GetFrameTexture(const std::string& name);
    std::shared_ptr<vk_Font> GetFont(const std::string& name);

    // Resources made elsewhere (parsed grids and animations, generated
    // textures) share the entries of plain textures: a texture registered
    // under a name is what GetTexture gives for it.
    // The live resource under exactly this key, without loading; empty otherwise.
    std::shared_ptr<vk_Resource> FindCached(const std::string& key) const;
    // Shares a resource made elsewhere under `key`, replacing any entry there.
    template <class T>
    std::shared_ptr<T> Register(const std::string& key, std::unique_ptr<T> resource) {
        std::shared_ptr<T> shared = std::move(resource);
        entries[Key{vk_ResourceKind::Texture, key}] = shared;
        return shared;
    }

    // Forgets every entry (engine shutdown); holders keep what they hold.
    void Clear() { entries.clear(); }

    // Entries, dead ones included until the next sweep.
    size_t GetEntryCount() const { return entries.size(); }

    // Every this many requests the entries of resources nobody holds are removed.
    static constexpr uint32_t sweepInterval = 200;

private:
    struct Key {
        vk_ResourceKind kind;
        std::string name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return std::hash<std::string>()(key.name) ^ static_cast<size_t>(key.kind);
        }
    };

    static std::unique_ptr<vk_Resource> MakeResource(vk_ResourceKind kind);
    static bool IsOfKind(const vk_Resource& resource, vk_ResourceKind kind);
    void Sweep();

    std::unordered_map<Key, std::weak_ptr<vk_Resource>, KeyHash> entries;
    uint32_t requests = 0;
};

// The one resource cache, or null outside its lifetime.
vk_ResourceCache* GetResourceCache();
