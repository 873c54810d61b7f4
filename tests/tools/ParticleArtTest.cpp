// The sample game's particle files, as the art tool writes them: each is read
// by the kind of system it names without a word in the log, and makes
// particles within a few steps. The weather must stay steady: its forces act
// once a step, so a file with too strong a drag would swing and throw its
// drops out of view.

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "anim/EmitterTable.h"
#include "anim/RandomEmitter.h"
#include "anim/ScriptedParticles.h"
#include "anim/Weather.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"
#include "varnok-art/ParticleArt.h"

namespace {

std::unique_ptr<vk_PartSysImpl> MakeSystem(const std::string& type) {
    if (type == "rnd") return std::make_unique<vk_PartSysImpl_Rnd>();
    if (type == "complex") return std::make_unique<vk_PartSysImpl_Complex>();
    if (type == "jan") return std::make_unique<vk_PartSysImpl_Jan>();
    if (type == "atm") return std::make_unique<vk_PartSysImpl_Atm>();
    return nullptr;
}

TEST(ParticleArtTest, EveryFileLoadsCleanlyAndMakesParticles) {
    TempGameFolder folder;
    std::string error;
    ASSERT_TRUE(vk_MakeParticleArt(folder.root / "assets", error)) << error;
    const struct {
        const char* file;
        const char* type;
    } files[] = {{"dust", "rnd"}, {"sparkles", "complex"}, {"smoke", "jan"}, {"rain", "atm"}, {"snow", "atm"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        LogCapture log;
        tinyxml2::XMLDocument document;
        const std::string xml = TempGameFolder::ReadFile(folder.root / "assets/particles" / (std::string(f.file) + ".xml"));
        ASSERT_EQ(document.Parse(xml.data(), xml.size()), tinyxml2::XML_SUCCESS);
        const tinyxml2::XMLElement* ps = document.FirstChildElement("ps");
        ASSERT_NE(ps, nullptr);
        const char* type = ps->Attribute("type");
        ASSERT_STREQ(type ? type : "complex", f.type);
        auto system = MakeSystem(f.type);
        system->LoadXml(*ps);
        system->Start();
        for (int i = 0; i < 30; ++i) system->Process({1.0f / 60.0f, 1.0f / 60.0f, 0.0f});
        EXPECT_GT(system->GetParticleCount(), 0u);
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    }
}

// Drops settle at a steady speed, and at least half of them are in view: a
// file that made them swing would lose them at once.
TEST(ParticleArtTest, TheWeatherFallsSteadilyAndStaysInView) {
    TempGameFolder folder;
    std::string error;
    ASSERT_TRUE(vk_MakeParticleArt(folder.root / "assets", error)) << error;
    for (const char* file : {"rain", "snow"}) {
        SCOPED_TRACE(file);
        tinyxml2::XMLDocument document;
        const std::string xml = TempGameFolder::ReadFile(folder.root / "assets/particles" / (std::string(file) + ".xml"));
        ASSERT_EQ(document.Parse(xml.data(), xml.size()), tinyxml2::XML_SUCCESS);
        vk_PartSysImpl_Atm weather;
        weather.LoadXml(*document.FirstChildElement("ps"));
        ASSERT_TRUE(weather.IsUsable());
        for (int i = 0; i < 180; ++i) weather.Process({1.0f / 60.0f, 1.0f / 60.0f, 0.0f});
        ASSERT_GT(weather.GetParticleCount(), 50u);
        EXPECT_GT(weather.GetVisible().size() * 2, weather.GetParticleCount());
        float slowest = 1e9f, fastest = 0.0f;
        for (const auto& p : weather.GetParticles()) {
            if (p.age < 1.0f) continue;  // still speeding up
            const float speed = std::sqrt(p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y +
                                          p.velocity.z * p.velocity.z);
            slowest = std::min(slowest, speed);
            fastest = std::max(fastest, speed);
        }
        // Rain settles near three units a second, snow near half of one;
        // drops that swung would be hundreds of times as fast.
        EXPECT_GT(slowest, 0.2f);
        EXPECT_LT(fastest, 5.0f);
    }
}

}  // namespace
