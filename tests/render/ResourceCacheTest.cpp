/*
 * Tests the resource cache through the fixture's cache member. The cache acts as the global cache
 * while it lives, and it keys entries by name, treating backslashes as slashes. It holds entries
 * weakly, so a name reloads after its last holder lets go, and it sweeps dead entries after a set
 * number of requests. It also keeps registered resources apart from textures loaded by name. The
 * constructor writes three small PNGs, which the tests then ask for by name without an extension.
 */
#include <gtest/gtest.h>

#include "render/GeneratedTexture.h"
#include "support/ImageFixtures.h"

namespace {

class ResourceCacheTest : public ::testing::Test, public TextureFixture {
protected:
    ResourceCacheTest() {
        // Each picture is 2 x 2 with four channels and an opaque fill, so each of a, b and c loads
        // as a texture.
        for (const char* name : {"a", "b", "c"})
            folder.Write(std::string("assets/img/") + name + ".png", MakePng(2, 2, 4, Fill(2, 2, {1, 2, 3, 255})));
    }
};

// A parsed resource made elsewhere (as animations and grids are).
struct Parsed : vk_Resource {
    // Load reports failure, so in these tests an instance reaches the cache only through Register.
    bool Load(const std::string&) override { return false; }
};

TEST_F(ResourceCacheTest, IsTheGlobalCacheWhileItLives) {
    EXPECT_EQ(GetResourceCache(), &cache);
    {
        vk_ResourceCache other;
        EXPECT_EQ(GetResourceCache(), &other);
    }
    // Destroying the inner cache leaves no global cache at all, not the outer one restored.
    EXPECT_EQ(GetResourceCache(), nullptr);
}

TEST_F(ResourceCacheTest, BackslashesAndSlashesNameTheSameEntry) {
    auto slashed = cache.GetTexture("assets/img/a");
    auto backslashed = cache.GetTexture("assets\\img\\a");
    ASSERT_TRUE(slashed);
    EXPECT_EQ(slashed, backslashed);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.FindCached("assets/img/a"), slashed);
    EXPECT_FALSE(cache.GetTexture(""));
}

TEST_F(ResourceCacheTest, EntriesAreWeakAndReloadAfterTheLastHolderLetGo) {
    auto first = cache.GetTexture("assets/img/a");
    ASSERT_TRUE(first);
    std::weak_ptr<vk_Texture> watch = first;
    auto second = cache.GetTexture("assets/img/a");
    EXPECT_EQ(first, second);
    first.reset();
    second.reset();
    EXPECT_TRUE(watch.expired()) << "the cache keeps nothing alive";
    EXPECT_FALSE(cache.FindCached("assets/img/a"));
    auto again = cache.GetTexture("assets/img/a");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetDeviceTexture(0) != nullptr, true);
    // The count stays at 1 because the reload takes the expired entry's place instead of adding a
    // second entry.
    EXPECT_EQ(cache.GetEntryCount(), 1u) << "the dead entry was replaced";
}

TEST_F(ResourceCacheTest, EveryTwoHundredthRequestSweepsDeadEntries) {
    auto kept = cache.GetTexture("assets/img/a");
    cache.GetTexture("assets/img/b");
    cache.GetTexture("assets/img/c");
    EXPECT_EQ(cache.GetEntryCount(), 3u);
    // Every request counts, empty names and hits included; 3 so far.
    for (uint32_t request = 3; request < vk_ResourceCache::sweepInterval - 1; ++request) {
        if (request % 2)
            cache.GetTexture("");
        else
            cache.GetTexture("assets/img/a");
    }
    EXPECT_EQ(cache.GetEntryCount(), 3u);
    // This request is the sweepInterval-th, so it drops b and c, which nothing holds, and keeps a,
    // which kept still owns.
    cache.GetTexture("");
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.FindCached("assets/img/a"), kept);
}

TEST_F(ResourceCacheTest, RegisteredResourcesAreFoundButNeverHandedOutAsTextures) {
    EXPECT_FALSE(cache.FindCached("assets/img/a_grd"));
    std::shared_ptr<Parsed> parsed = cache.Register("assets/img/a", std::make_unique<Parsed>());
    EXPECT_EQ(cache.FindCached("assets/img/a"), parsed);
    EXPECT_FALSE(cache.FindCached(""));

    // Asked for as a texture, the name loads the picture but leaves the live entry alone.
    auto texture = cache.GetTexture("assets/img/a");
    ASSERT_TRUE(texture);
    // Loading the name gives a new texture object, and FindCached still returns the registered
    // entry afterwards.
    EXPECT_NE(texture.get(), static_cast<vk_Resource*>(parsed.get()));
    EXPECT_EQ(cache.FindCached("assets/img/a"), parsed);

    // A texture made elsewhere can be shared by name like a loaded one.
    auto generated = std::make_unique<vk_GeneratedTexture>();
    ASSERT_TRUE(generated->CreateFilled(2, 2, nullptr));
    auto shared = cache.Register("generated/white", std::move(generated));
    // A registered resource that is a texture is what GetTexture returns for its name.
    EXPECT_EQ(cache.GetTexture("generated/white"), shared);
}

TEST_F(ResourceCacheTest, FailedLoadsAndUnknownKindsGiveNothingAndAreNotCached) {
    EXPECT_FALSE(cache.GetTexture("assets/img/missing"));
    // A name that exists only as a PNG gives nothing when asked for as a Font.
    EXPECT_FALSE(cache.GetResource("assets/img/a", vk_ResourceKind::Font));
    EXPECT_EQ(cache.GetEntryCount(), 0u);
}

}  // namespace
