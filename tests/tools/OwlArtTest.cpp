// The sample game's owl as the art tool writes it, played by the engine: the
// complex animation writer's file parses without a word, the owl sits and
// blinks, flaps its wings out to both sides, loses feathers that settle
// before it does, and its body is a scene child that takes the clicks.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "anim/Animation.h"
#include "anim/ComplexAnimation.h"
#include "anim/RandomEmitter.h"
#include "anim/VertexLog.h"
#include "assets/StringStore.h"
#include "engine/EngineScriptApi.h"
#include "foundation/Mediator.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "script/ScriptTestSupport.h"
#include "support/ImageFixtures.h"
#include "support/PickAt.h"
#include "varnok-art/OwlArt.h"

namespace {

using Layout = vk_OwlLayout;

class OwlArtTest : public ::testing::Test, public TextureFixture {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(vk_MakeOwlArt(folder.root / "assets", error)) << error;
        RegisterSceneKinds(factory);
        RegisterAnimationKinds(factory);
        RegisterEngineScriptApi(host);
        GetMediator()->PublishIds();
        RunLua(host,
               "ObjCreate('owl', 'anim'); ObjSet('owl', {res = 'assets/anims/owl'}); ObjAttach('owl', 'vk_origin')");
    }

    vk_AnimImpl_Complex& Owl() {
        auto* animation = dynamic_cast<vk_Animation*>(scene.FindObject("owl"));
        auto* impl = animation ? dynamic_cast<vk_AnimImpl_Complex*>(animation->GetImpl()) : nullptr;
        if (!impl) throw std::runtime_error("the owl is no complex animation");
        return *impl;
    }
    // The sub-object of that name in the playing copy.
    const SAnimObject& Part(const std::string& name) {
        for (const auto& instance : Owl().GetInstances())
            if (const SAnimObject* found = Find(*instance, name)) return *found;
        throw std::runtime_error("no part " + name);
    }
    static const SAnimObject* Find(const SAnimObject& object, const std::string& name) {
        if (object.name == name) return &object;
        for (const auto& child : object.children)
            if (const SAnimObject* found = Find(*child, name)) return found;
        return nullptr;
    }
    // Where a point of a part, from its pivot, lands in the owl's space.
    std::pair<float, float> At(const std::string& name, float x, float y) {
        float sx = 0.0f, sy = 0.0f;
        Part(name).state.matrix.TransformPoint(x, y, sx, sy);
        return {sx, sy};
    }
    void Run(float seconds, float step = 0.02f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += step) {
            host.RunPending();
            scene.ProcessScene({step, step, 0.0f});
        }
        host.RunPending();
    }

    vk_StringStore strings;
    vk_Scene scene;
    vk_ObjectFactory factory;
    vk_ScriptHost host;
};

TEST_F(OwlArtTest, EveryFileIsWrittenAndTheOwlParsesWithoutAWord) {
    for (const char* file : vk_artOwlFiles) EXPECT_TRUE(std::filesystem::exists(folder.root / "assets" / file)) << file;
    const auto& functions = Owl().GetResource()->functions;
    EXPECT_TRUE(functions.count("idle") && functions.at("idle")->loop);
    EXPECT_TRUE(functions.count("flap") && !functions.at("flap")->loop);
    EXPECT_NEAR(functions.at("flap")->length, Layout::flapLength, 1e-4);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(OwlArtTest, SittingItTurnsItsHeadAboutItsNeckAndBlinks) {
    RunLua(host, "AnimPlay('owl', 'idle', '')");
    const auto neck = At("owl_head", 0.0f, 0.0f);
    // Every part is shown, the lids drawn up out of sight.
    for (const char* part : {"owl_body", "owl_wing_l", "owl_wing_r", "owl_head", "owl_lids"})
        EXPECT_TRUE(Part(part).changed) << part;
    EXPECT_FALSE(Part("owl_feathers").changed);
    EXPECT_EQ(Part("owl_lids").scaleY, 0.0f);

    Run(1.6f);  // looking to one side
    EXPECT_GT(std::abs(Part("owl_head").angle), 0.2f);
    const auto turnedNeck = At("owl_head", 0.0f, 0.0f);
    EXPECT_NEAR(turnedNeck.first, neck.first, 0.5f);
    EXPECT_NEAR(turnedNeck.second, neck.second, 1.5f);  // only the breathing moves it
    Run(0.46f);                                         // the eyes shut for a moment
    EXPECT_NEAR(Part("owl_lids").scaleY, 1.0f, 1e-4);
    Run(0.3f);
    EXPECT_EQ(Part("owl_lids").scaleY, 0.0f);
}

TEST_F(OwlArtTest, FlappingRaisesBothWingsOutwardAndLosesFeathersThatSettleFirst) {
    RunLua(host, "settled = 0; AnimPlay('owl', 'flap', function() settled = settled + 1 end)");
    const auto leftShoulder = At("owl_wing_l", 0.0f, 0.0f);
    const auto rightShoulder = At("owl_wing_r", 0.0f, 0.0f);
    EXPECT_NEAR(leftShoulder.first, -Layout::shoulderX, 1e-3);
    EXPECT_NEAR(rightShoulder.first, Layout::shoulderX, 1e-3);

    Run(Layout::flapBeat * 0.5f);  // the top of the first beat
    const float tip = Layout::wingLength - 2.0f;
    const auto leftTip = At("owl_wing_l", 0.0f, tip);
    const auto rightTip = At("owl_wing_r", 0.0f, tip);
    EXPECT_LT(leftTip.first, leftShoulder.first - tip * 0.9f);
    EXPECT_GT(rightTip.first, rightShoulder.first + tip * 0.9f);
    EXPECT_NEAR(leftTip.second, rightTip.second, 1e-3);
    EXPECT_LT(At("owl_body", 0.0f, 0.0f).second, Layout::bodyY);  // a hop

    // Feathers come loose from the breast and drift there, in the owl's space.
    Run(0.6f);
    const SAnimObject& feathers = Part("owl_feathers");
    ASSERT_TRUE(feathers.ps);
    EXPECT_TRUE(feathers.psRunning);
    EXPECT_GE(feathers.ps->GetParticleCount(), 4u);
    EXPECT_NEAR(feathers.ps->position.y, At("owl_feathers", 0.0f, 0.0f).second, 12.0f);
    // They are drawn last, around the breast and not at the owl's feet.
    VertexLog draws;
    scene.Draw(draws);
    ASSERT_FALSE(draws.draws.empty());
    const auto& particles = draws.draws.back().vertices.vertices;
    ASSERT_EQ(particles.size(), 6u * feathers.ps->GetParticleCount());
    float middleY = 0.0f;
    for (const auto& vertex : particles) middleY += vertex.y / static_cast<float>(particles.size());
    EXPECT_NEAR(middleY, At("owl_feathers", 0.0f, 0.0f).second, 25.0f);

    Run(Layout::flapLength - Layout::flapBeat * 0.5f - 0.6f - 0.1f);
    EXPECT_EQ(feathers.ps->GetParticleCount(), 0u);  // gone before the owl settles
    EXPECT_EQ(Describe(Evaluate(host, "settled").get()), "i:0");
    Run(0.2f);
    EXPECT_EQ(Describe(Evaluate(host, "settled").get()), "i:1");
    EXPECT_FALSE(Owl().IsPlaying());
    EXPECT_NEAR(Part("owl_wing_l").angle, 0.0f, 1e-4);
}

TEST_F(OwlArtTest, ItsBodyIsASceneChildThatTakesTheClicks) {
    RunLua(host,
           "ObjCreate('owl_body', 'spr'); ObjSet('owl_body', {res = 'assets/anims/owl_body'}); "
           "ObjAttach('owl_body', 'owl'); ObjSet('owl', {pos_x = 300, pos_y = 200}); AnimPlay('owl', 'idle', '')");
    Run(0.1f);
    // The breast, and the wall above the owl's head.
    EXPECT_EQ(PickAt(scene.GetOrigin(), 300.0f, 200.0f + Layout::bodyY), scene.FindObject("owl_body"));
    EXPECT_NE(PickAt(scene.GetOrigin(), 300.0f, 200.0f - 120.0f), scene.FindObject("owl_body"));
}

}  // namespace
