/*
 * Keeps one weak entry per kind and slash-normalized name, so every caller asking for the same
 * picture, atlas or font gets the one shared object while some holder keeps it; a request after
 * the last holder let go loads it afresh. GetResource finds, makes and loads, while Register and
 * FindCached share objects made elsewhere under texture-kind keys used exactly as given.
 * GetResourceCache answers the most recently constructed cache.
 */
#include "render/ResourceCache.h"

#include "assets/DataProvider.h"
#include "render/Font.h"
#include "render/FrameTexture.h"
#include "render/TextureImpl.h"

namespace {
vk_ResourceCache* g_resourceCache = nullptr;
}

vk_ResourceCache* GetResourceCache() { return g_resourceCache; }

vk_ResourceCache::vk_ResourceCache() { g_resourceCache = this; }

vk_ResourceCache::~vk_ResourceCache() {
    // Only the cache still registered clears the global, so destroying an older cache leaves a
    // newer one reachable.
    if (g_resourceCache == this) g_resourceCache = nullptr;
}

std::shared_ptr<vk_Resource> vk_ResourceCache::GetResource(const std::string& name, vk_ResourceKind kind) {
    // The counter is bumped before any other check, so empty-name calls count too; with an
    // interval of 200, calls 200, 400 and so on sweep first.
    if (++requests % sweepInterval == 0) Sweep();
    if (name.empty()) return nullptr;
    const Key key{kind, vk_NormalizeSlashes(name)};

    auto entry = entries.find(key);
    // An expired entry locks to null and is then treated as not cached.
    std::shared_ptr<vk_Resource> cached = entry != entries.end() ? entry->second.lock() : nullptr;
    // A resource of another type registered under the name is never handed out as this kind.
    if (cached && IsOfKind(*cached, kind)) return cached;

    std::shared_ptr<vk_Resource> resource = MakeResource(kind);
    // A failed load stores nothing, and a dead entry under the key stays until a sweep.
    if (!resource || !resource->Load(key.name)) return nullptr;
    // A live entry of another type stays: its owner may still look it up.
    if (!cached) entries[key] = resource;
    return resource;
}

std::shared_ptr<vk_Texture> vk_ResourceCache::GetTexture(const std::string& name) {
    return std::static_pointer_cast<vk_Texture>(GetResource(name, vk_ResourceKind::Texture));
}

std::shared_ptr<vk_Texture> vk_ResourceCache::GetFrameTexture(const std::string& name) {
    return std::static_pointer_cast<vk_Texture>(GetResource(name, vk_ResourceKind::FrameTexture));
}

std::shared_ptr<vk_Font> vk_ResourceCache::GetFont(const std::string& name) {
    return std::static_pointer_cast<vk_Font>(GetResource(name, vk_ResourceKind::Font));
}

std::shared_ptr<vk_Resource> vk_ResourceCache::FindCached(const std::string& key) const {
    if (key.empty()) return nullptr;
    // The key is used as given, under the texture kind Register writes, without slash normalizing.
    auto entry = entries.find(Key{vk_ResourceKind::Texture, key});
    return entry != entries.end() ? entry->second.lock() : nullptr;
}

std::unique_ptr<vk_Resource> vk_ResourceCache::MakeResource(vk_ResourceKind kind) {
    switch (kind) {
        case vk_ResourceKind::Texture:
            return std::make_unique<vk_Texture_Impl>();
        case vk_ResourceKind::FrameTexture:
            return std::make_unique<vk_FrameTexture_Impl>();
        case vk_ResourceKind::Font:
            return std::make_unique<vk_Font>();
    }
    return nullptr;
}

bool vk_ResourceCache::IsOfKind(const vk_Resource& resource, vk_ResourceKind kind) {
    switch (kind) {
        case vk_ResourceKind::Texture:
            return dynamic_cast<const vk_Texture*>(&resource) != nullptr;
        case vk_ResourceKind::FrameTexture:
            return dynamic_cast<const vk_FrameTexture*>(&resource) != nullptr;
        case vk_ResourceKind::Font:
            return dynamic_cast<const vk_Font*>(&resource) != nullptr;
    }
    return false;
}

void vk_ResourceCache::Sweep() {
    // Only expired weak pointers go; entries whose objects are still held stay.
    std::erase_if(entries, [](const auto& entry) { return entry.second.expired(); });
}
