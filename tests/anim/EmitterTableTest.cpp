// Emitter-table particle systems as their files drive them: the tables and
// their units, bursts over time, rates and damping that give one motion at any
// frame rate, alpha and colour, free emitters, masks, drawing one list per
// emitter, script control, and the tables that are broken or absurd.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "anim/EmitterTable.h"
#include "anim/ParticleSystem.h"
#include "anim/VertexLog.h"
#include "assets/StringStore.h"
#include "engine/EngineScriptApi.h"
#include "foundation/Mediator.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "script/ScriptTestSupport.h"
#include "support/ImageFixtures.h"

namespace {

using Particle = vk_PartSysImpl_Jan::Particle;
using Attributes = std::map<std::string, std::string>;

constexpr float pi = 3.141592f;
constexpr float frame = 1.0f / 60.0f;

// Every attribute an emitter must have, with values that change nothing: no
// motion, no damping, scale 1, opaque white, a long life, one particle per
// burst every ten frames, bursting at once.
const std::vector<std::pair<std::string, std::string>> neutral = {
    {"lifetime", "1000"}, {"lifetime_delta", "0"}, {"delay", "10"}, {"delay_delta", "0"}, {"delay_init", "0"},
    {"born_count", "1"}, {"born_count_delta", "0"}, {"gflag", "0"}, {"course", "0"}, {"pos_x", "0"}, {"pos_y", "0"},
    {"pos_x_delta", "0"}, {"pos_y_delta", "0"}, {"speed_x", "0"}, {"speed_y", "0"}, {"speed_x_delta", "0"},
    {"speed_y_delta", "0"}, {"speed_xf", "1"}, {"speed_yf", "1"}, {"grav", "0"}, {"gravf", "1"}, {"grotate", "0"},
    {"grotate_delta", "0"}, {"grotate_speed", "0"}, {"grotate_speed_delta", "0"}, {"grotatef", "1"},
    {"scale_mode", "0"}, {"scale_x", "1"}, {"scale_y", "1"}, {"scale_x_delta", "0"}, {"scale_y_delta", "0"},
    {"scale_x_speed", "0"}, {"scale_y_speed", "0"}, {"scale_x_speed_delta", "0"}, {"scale_y_speed_delta", "0"},
    {"scale_xf", "1"}, {"scale_yf", "1"}, {"rotate", "0"}, {"rotate_delta", "0"}, {"rotate_speed", "0"},
    {"rotate_speed_delta", "0"}, {"rotatef", "1"}, {"alpha", "1"}, {"alpha_delta", "0"}, {"alpha_speed", "0"},
    {"alpha_speed_delta", "0"}, {"alpha_peak", "0"}, {"alpha_mode", "0"}, {"color_r", "255"}, {"color_r_delta", "0"},
    {"color_r_speed", "0"}, {"color_r_speed_delta", "0"}, {"color_g", "255"}, {"color_g_delta", "0"},
    {"color_g_speed", "0"}, {"color_g_speed_delta", "0"}, {"color_b", "255"}, {"color_b_delta", "0"},
    {"color_b_speed", "0"}, {"color_b_speed_delta", "0"}, {"blend", "0"}, {"res", "assets/ps/dot"},
};

// An "emit" element: the neutral table with `changes` (which may add the
// optional attributes) and without the attributes named in `without`.
std::string Emit(const Attributes& changes = {}, const std::set<std::string>& without = {}) {
    std::string xml = "<emit";
    std::set<std::string> written;
    for (const auto& [name, value] : neutral) {
        written.insert(name);
        if (without.count(name)) continue;
        const auto change = changes.find(name);
        xml += " " + name + "=\"" + (change != changes.end() ? change->second : value) + "\"";
    }
    for (const auto& [name, value] : changes)
        if (!written.count(name)) xml += " " + name + "=\"" + value + "\"";
    return xml + "/>";
}

std::string Ps(const std::string& emitters) { return "<ps type=\"jan\">" + emitters + "</ps>"; }

// Where the quad of particle `index` of a draw has its centre on the canvas.
std::pair<float, float> QuadCentre(const VertexLog::Draw& draw, size_t index) {
    const auto& v = draw.vertices.vertices;
    float x = 0.0f, y = 0.0f;
    draw.state.matrix.TransformPoint((v[6 * index].x + v[6 * index + 3].x) / 2,
                                     (v[6 * index].y + v[6 * index + 3].y) / 2, x, y);
    return {x, y};
}

class EmitterTableTest : public ::testing::Test, public TextureFixture {
protected:
    EmitterTableTest() {
        RegisterSceneKinds(factory);
        RegisterParticleKinds(factory);
        RegisterEngineScriptApi(host);
        GetMediator()->PublishIds();
        folder.Write("assets/ps/dot.png", MakePng(4, 2, 4, Fill(4, 2, {255, 255, 255, 255})));
        holder = scene.AddToOrigin(std::make_unique<vk_Object>("holder"));
    }

    // A started particle system object under `holder` playing the file; with
    // a seed it is restarted from that seed, so that its draws are known.
    vk_PartSysImpl_Jan& Load(const std::string& xml, std::optional<uint64_t> seed = 1) {
        if (owner) holder->RemoveChild(owner, false);
        folder.Write("assets/ps/table.xml", xml);
        auto made = std::make_unique<vk_ParticleSystem>("sparks");
        made->SetRes("assets/ps/table");
        owner = static_cast<vk_ParticleSystem*>(holder->AddChild(std::move(made)));
        StartTree(owner);
        system = dynamic_cast<vk_PartSysImpl_Jan*>(owner->GetImpl());
        EXPECT_NE(system, nullptr) << xml;
        if (system && seed) {
            system->Stop(true);
            system->random.Seed(*seed);
            system->Start();
        }
        return *system;
    }
    void Step(float dt) { scene.ProcessScene({dt, dt, 0.0f}); }
    void Steps(int count, float dt) {
        for (int i = 0; i < count; ++i) Step(dt);
    }
    const std::vector<Particle>& Particles(size_t emitter = 0) const {
        return system->GetEmitters().at(emitter).particles;
    }
    // Particles made in each of `count` steps (lives long enough not to end).
    std::vector<int> Made(int count, float dt) {
        std::vector<int> made;
        for (int i = 0; i < count; ++i) {
            const uint32_t before = system->GetParticleCount();
            Step(dt);
            made.push_back(static_cast<int>(system->GetParticleCount() - before));
        }
        return made;
    }
    std::vector<VertexLog::Draw> Draws() {
        VertexLog render;
        scene.Draw(render);
        return render.draws;
    }

    vk_StringStore strings;
    vk_Scene scene;
    vk_ObjectFactory factory;
    vk_ScriptHost host;
    vk_Object* holder = nullptr;
    vk_ParticleSystem* owner = nullptr;
    vk_PartSysImpl_Jan* system = nullptr;
};

// ---- the table ------------------------------------------------------------------------------

TEST_F(EmitterTableTest, TheTableIsReadInSecondsRadiansAndUnitColours) {
    Load(Ps(Emit({{"lifetime", "60"}, {"lifetime_delta", "10"}, {"delay", "30"}, {"delay_init", "5"},
                  {"grotate", "180"}, {"rotate_speed", "-90"}, {"color_r", "255"}, {"color_g_speed", "51"},
                  {"color_b_delta", "25.5"}, {"scale_mode", "1"}, {"scale_xf", "0.5"}, {"scale_yf", "0.9"},
                  {"free", "1"}, {"blend", "2"}}) +
            "<other/>" + Emit({{"free", "2"}, {"preproc", "7"}, {"autooff", "3"}, {"scale_yf", "0.9"}})));
    const auto& emitters = system->GetEmitters();
    ASSERT_EQ(emitters.size(), 2u);
    const auto& e = emitters[0];
    EXPECT_NEAR(e.lifetime, 1.02f, 1e-6f);  // 60 frames of 0.017 s
    EXPECT_NEAR(e.lifetime_delta, 0.17f, 1e-6f);
    EXPECT_NEAR(e.delay, 0.51f, 1e-6f);
    EXPECT_NEAR(e.delay_init, 0.085f, 1e-6f);
    EXPECT_FLOAT_EQ(e.grotate, pi);
    EXPECT_FLOAT_EQ(e.rotate_speed, -pi / 2);
    EXPECT_FLOAT_EQ(e.color_r, 1.0f);
    EXPECT_FLOAT_EQ(e.color_g_speed, 0.2f);
    EXPECT_FLOAT_EQ(e.color_b_delta, 0.1f);
    EXPECT_FLOAT_EQ(e.scale_yf, 0.5f);  // any scale mode takes the x damping for y
    EXPECT_TRUE(e.free);
    EXPECT_EQ(e.blend, 2);
    EXPECT_EQ(e.res, "assets/ps/dot");
    EXPECT_NE(e.texture, nullptr);  // the path as written, not under the file's folder
    EXPECT_EQ(e.preproc, 0);
    EXPECT_EQ(e.autooff, -1);
    EXPECT_FALSE(emitters[1].free);  // only 1 is free
    EXPECT_EQ(emitters[1].preproc, 7);
    EXPECT_EQ(emitters[1].autooff, 3);
    EXPECT_FLOAT_EQ(emitters[1].scale_yf, 0.9f);
    // Only the first emitter's "preproc" runs ahead; its 0 runs nothing.
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_TRUE(log.lines.empty());

    // "lifetime" 60: a particle lives 1.02 s.
    Load(Ps(Emit({{"lifetime", "60"}, {"autooff", "1"}})));
    Steps(100, 0.01f);
    EXPECT_EQ(system->GetParticleCount(), 1u);
    EXPECT_NEAR(Particles()[0].lifetime, 1.02f, 1e-6f);
    Steps(3, 0.01f);
    EXPECT_EQ(system->GetParticleCount(), 0u);
}

// ---- bursts ---------------------------------------------------------------------------------

TEST_F(EmitterTableTest, BurstsFollowTheirDelaysCountsAndAutooff) {
    const struct {
        const char* name;
        Attributes attributes;
        float dt;
        int steps;
        std::set<int> bursts;  // 1-based steps; empty: every step
        int perBurst;
        bool playing;
    } cases[] = {
        // 0.085 s, then 0.17 s apart: the overshoot of a step is not carried.
        {"three bursts", {{"delay_init", "5"}, {"delay", "10"}, {"autooff", "3"}}, 0.05f, 40, {2, 6, 10}, 1, false},
        {"autooff 0 is forever", {{"delay", "1"}, {"autooff", "0"}}, 0.05f, 200, {}, 1, true},
        {"autooff -1 is forever", {{"delay", "1"}, {"autooff", "-1"}}, 0.05f, 200, {}, 1, true},
        {"2.7 makes two", {{"born_count", "2.7"}}, 0.2f, 5, {}, 2, true},
        {"0.3 makes one", {{"born_count", "0.3"}}, 0.2f, 5, {}, 1, true},
        {"negative makes one", {{"born_count", "-4"}}, 0.2f, 5, {}, 1, true},
        // However short the delay, one burst per step.
        {"delay 0", {{"delay", "0"}, {"born_count", "3"}}, 0.05f, 5, {}, 3, true},
        {"negative delay", {{"delay", "-30"}}, 0.05f, 5, {}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Ps(Emit(c.attributes)));
        const std::vector<int> made = Made(c.steps, c.dt);
        std::vector<int> expected;
        for (int i = 1; i <= c.steps; ++i) expected.push_back(c.bursts.empty() || c.bursts.count(i) ? c.perBurst : 0);
        EXPECT_EQ(made, expected);
        EXPECT_EQ(system->IsPlaying(), c.playing);
    }

    // Two emitters: the system plays until both have used their bursts.
    Load(Ps(Emit({{"autooff", "1"}}) + Emit({{"autooff", "2"}, {"delay", "1"}})));
    Step(0.05f);
    EXPECT_TRUE(system->IsPlaying());
    Step(0.05f);
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_EQ(system->GetParticleCount(), 3u);
}

TEST_F(EmitterTableTest, RandomDelaysAndCountsStayInTheirRangeAndRepeatForASeed) {
    const std::string file = Ps(Emit({{"delay", "10"}, {"delay_delta", "5"}, {"born_count", "2"},
                                      {"born_count_delta", "1"}}));
    auto schedule = [&](uint64_t seed) {
        Load(file, seed);
        return Made(400, 0.01f);
    };
    const std::vector<int> made = schedule(5);
    std::vector<int> gaps;
    std::set<int> counts;
    int last = -1;
    for (int i = 0; i < static_cast<int>(made.size()); ++i) {
        if (made[i] == 0) continue;
        counts.insert(made[i]);
        if (last >= 0) gaps.push_back(i - last);
        last = i;
    }
    ASSERT_GT(gaps.size(), 15u);
    // 0.17 s plus or minus 0.085 s, in steps of 0.01 s.
    EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), 8);
    EXPECT_LE(*std::max_element(gaps.begin(), gaps.end()), 27);
    EXPECT_NE(*std::min_element(gaps.begin(), gaps.end()), *std::max_element(gaps.begin(), gaps.end()));
    EXPECT_EQ(counts, (std::set<int>{1, 2}));  // 2 plus or minus 1, whole particles
    EXPECT_EQ(schedule(5), made);
    EXPECT_NE(schedule(6), made);
}

// ---- motion -------------------------------------------------------------------------------

TEST_F(EmitterTableTest, OneStepAppliesTheRatesForTheFramesItLasts) {
    const struct {
        const char* name;
        Attributes attributes;
        float dt;
        std::function<void(const Particle&)> check;
    } cases[] = {
        // About two frames: 0.9 squared.
        {"speed_xf at 1/30 s",
         {{"speed_x", "3"}, {"speed_xf", "0.9"}},
         1.0f / 30.0f,
         [](const Particle& p) {
             EXPECT_NEAR(p.vx, 3.0f * 0.81f, 3.0f * 0.81f * 1e-4f);
             EXPECT_NEAR(p.x, 6.0f, 2e-3f);
         }},
        {"gflag turns the velocity",
         {{"gflag", "1"}, {"grotate", "90"}, {"speed_x", "2"}, {"speed_y", "5"}},
         0.01667f,
         [](const Particle& p) {
             EXPECT_FLOAT_EQ(p.x, 2.0f);
             EXPECT_NEAR(p.y, 0.0f, 1e-5f);
         }},
        {"gravity and its damping",
         {{"grav", "1.5"}, {"gravf", "0.5"}},
         0.01667f,
         [](const Particle& p) {
             EXPECT_FLOAT_EQ(p.y, 1.5f);
             EXPECT_FLOAT_EQ(p.grav, 0.75f);
         }},
        {"course faces the global rotation",
         {{"course", "1"}, {"grotate", "90"}, {"rotate", "10"}},
         0.01667f,
         [](const Particle& p) { EXPECT_FLOAT_EQ(p.rot, 10.0f * pi / 180 - (pi - 90.0f * pi / 180)); }},
        {"spins",
         {{"rotate", "10"}, {"rotate_speed", "5"}, {"rotatef", "0.5"}, {"grotate_speed", "4"}, {"grotatef", "0.25"}},
         0.01667f,
         [](const Particle& p) {
             EXPECT_FLOAT_EQ(p.rot, 15.0f * pi / 180);
             EXPECT_FLOAT_EQ(p.rotSpeed, 2.5f * pi / 180);
             EXPECT_FLOAT_EQ(p.grot, 4.0f * pi / 180);
             EXPECT_FLOAT_EQ(p.grotSpeed, 1.0f * pi / 180);
         }},
        {"scale mode 1: one scale",
         {{"scale_mode", "1"}, {"scale_x_delta", "0.5"}, {"scale_y", "3"}, {"scale_x_speed", "0.1"},
          {"scale_x_speed_delta", "0.05"}, {"scale_y_speed", "7"}},
         0.01667f,
         [](const Particle& p) {
             EXPECT_FLOAT_EQ(p.sy, p.sx);
             EXPECT_FLOAT_EQ(p.sySpeed, p.sxSpeed);
         }},
        {"scale mode 2: one speed variation",
         {{"scale_mode", "2"}, {"scale_x_speed", "0.1"}, {"scale_x_speed_delta", "0.05"}, {"scale_y_speed", "0.3"},
          {"scale_y_speed_delta", "0.05"}},
         0.01667f,
         [](const Particle& p) {
             EXPECT_NE(p.sxSpeed, 0.1f);  // a variation was drawn
             EXPECT_NEAR(p.sySpeed - 0.3f, p.sxSpeed - 0.1f, 1e-6f);
             EXPECT_NEAR(p.sy - p.sx, 0.2f, 1e-6f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Ps(Emit(c.attributes)));
        Step(c.dt);
        ASSERT_EQ(Particles().size(), 1u);
        c.check(Particles()[0]);
    }
}

TEST_F(EmitterTableTest, DampingGivesOneMotionAtAnyFrameRate) {
    const float speedF = 0.98f, gravF = 0.95f, scaleXF = 0.97f, scaleYF = 0.99f, grotF = 0.96f, rotF = 0.99f;
    const std::string file =
        Ps(Emit({{"autooff", "1"},
                 {"lifetime", "200"},
                 {"speed_x", "3"},
                 {"speed_x_delta", "1"},
                 {"speed_xf", "0.98"},
                 {"speed_y", "0"},
                 {"grav", "0.5"},
                 {"gravf", "0.95"},
                 {"scale_x_speed", "0.01"},
                 {"scale_xf", "0.97"},
                 {"scale_y_speed", "0.02"},
                 {"scale_y_speed_delta", "0.01"},
                 {"scale_yf", "0.99"},
                 {"grotate_speed", "2"},
                 {"grotatef", "0.96"},
                 {"rotate_speed", "3"},
                 {"rotate_speed_delta", "1"},
                 {"rotatef", "0.99"},
                 {"alpha", "0.2"},
                 {"alpha_speed", "0.01"},
                 {"color_r", "0"},
                 {"color_r_speed", "2"}}));
    Load(file);
    Steps(60, 1.0f / 60.0f);
    ASSERT_EQ(Particles().size(), 1u);
    const Particle a = Particles()[0];
    Load(file);
    Steps(30, 1.0f / 30.0f);
    ASSERT_EQ(Particles().size(), 1u);
    const Particle b = Particles()[0];

    // Rates after one second are the factors raised to the same number of
    // frames either way: equal but for float rounding.
    auto same = [](float x, float y) { EXPECT_NEAR(x, y, std::fabs(x) * 1e-4f); };
    same(a.vx, b.vx);
    same(a.grav, b.grav);
    same(a.sxSpeed, b.sxSpeed);
    same(a.sySpeed, b.sySpeed);
    same(a.grotSpeed, b.grotSpeed);
    same(a.rotSpeed, b.rotSpeed);
    EXPECT_NEAR(a.grav, 0.5f * std::pow(gravF, 60.0f), 1e-4f);
    // Undamped rates add up alike.
    same(a.alpha, b.alpha);
    EXPECT_NEAR(a.alpha, 0.8f, 1e-3f);
    same(a.red, b.red);
    EXPECT_NEAR(a.age, 1.0f, 1e-5f);
    EXPECT_NEAR(b.age, 1.0f, 1e-5f);
    // What a damped rate moves: a step of two frames applies the rate at its
    // start for both, so the distance comes out larger by (1 - f) / (1 + f)
    // of itself (a geometric series of f squared against one of f). The test
    // allows (1 - f), twice that.
    auto near = [](float x, float y, float f) { EXPECT_NEAR(x, y, std::fabs(x) * (1.0f - f)); };
    near(a.x, b.x, speedF);
    near(a.y, b.y, gravF);
    near(a.sx - 1.0f, b.sx - 1.0f, scaleXF);
    near(a.sy - 1.0f, b.sy - 1.0f, scaleYF);
    near(a.grot, b.grot, grotF);
    near(a.rot0, b.rot0, rotF);
}

// ---- alpha and colour ----------------------------------------------------------------------

TEST_F(EmitterTableTest, ColourAndAlphaRatesAreClampedToZeroAndOne) {
    const struct {
        Attributes attributes;
        float Particle::*field;
        float expected;
    } cases[] = {
        {{{"color_r", "200"}, {"color_r_speed", "100"}}, &Particle::red, 1.0f},
        {{{"color_g", "10"}, {"color_g_speed", "-300"}}, &Particle::green, 0.0f},
        {{{"color_b", "300"}}, &Particle::blue, 1.0f},
        {{{"color_b", "51"}, {"color_b_speed", "51"}}, &Particle::blue, 0.4f},  // within range: no clamp
        {{{"alpha", "0.5"}, {"alpha_speed", "0.7"}}, &Particle::alpha, 1.0f},
        {{{"alpha", "0.5"}, {"alpha_speed", "-2"}}, &Particle::alpha, 0.0f},
        {{{"alpha", "-3"}}, &Particle::alpha, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes.begin()->first + "=" + c.attributes.begin()->second);
        Load(Ps(Emit(c.attributes)));
        Step(0.01667f);
        ASSERT_EQ(Particles().size(), 1u);
        const Particle& p = Particles()[0];
        EXPECT_NEAR(p.*c.field, c.expected, 1e-6f);
        for (float value : {p.alpha, p.red, p.green, p.blue}) {
            EXPECT_GE(value, 0.0f);
            EXPECT_LE(value, 1.0f);
        }
    }
}

TEST_F(EmitterTableTest, AlphaRisesToItsPeakAndFallsToZeroOrFadesOverTheLife) {
    // A peak at 25 % of a 2 s life: the alpha of each step is the one of the
    // age the particle had when the step began.
    Load(Ps(Emit({{"alpha_peak", "25"}, {"lifetime", "117.647059"}, {"autooff", "1"}})));
    std::vector<float> alpha;
    for (int i = 0; i < 6; ++i) {
        Step(0.25f);
        ASSERT_EQ(Particles().size(), 1u);
        alpha.push_back(Particles()[0].alpha);
    }
    const float expected[] = {0.0f, 0.5f, 1.0f, 5.0f / 6, 4.0f / 6, 0.5f};  // ages 0, 0.25 ... 1.25 s
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(alpha[i], expected[i], 1e-4f) << "step " << i + 1;

    // "alpha_mode" 1 fades to 0 over the 60 frames of the life, in place of
    // "alpha_speed"; 2 fades to 1.
    const std::pair<const char*, float> modes[] = {{"1", 0.4f}, {"2", 0.9f}};
    for (const auto& [mode, halfway] : modes) {
        SCOPED_TRACE(mode);
        Load(Ps(Emit({{"alpha_mode", mode}, {"alpha", "0.8"}, {"alpha_speed", "5"}, {"lifetime", "60"},
                      {"autooff", "1"}})));
        Steps(30, frame);
        ASSERT_EQ(Particles().size(), 1u);
        EXPECT_NEAR(Particles()[0].alpha, halfway, 1e-3f);
        Steps(31, frame);
        ASSERT_EQ(Particles().size(), 1u);  // 1.0167 s of 1.02 s
        EXPECT_FLOAT_EQ(Particles()[0].alpha, std::string(mode) == "1" ? 0.0f : 1.0f);
        Step(frame);
        EXPECT_TRUE(Particles().empty());
    }
}

// ---- where particles are and how they are drawn ------------------------------------------------

TEST_F(EmitterTableTest, FreeParticlesStayWhereTheyWereBornWhenTheOwnerMoves) {
    holder->SetPosition(0.0f, 50.0f, 0.0f);
    Load(Ps(Emit({{"free", "1"}, {"autooff", "2"}, {"delay", "5"}, {"pos_x", "5"}}) +
            Emit({{"autooff", "2"}, {"delay", "5"}, {"pos_x", "5"}})));
    owner->SetPosition(100.0f, 0.0f, 0.0f);
    Step(0.05f);  // the first bursts
    owner->SetPosition(300.0f, 0.0f, 0.0f);
    Steps(2, 0.05f);  // the second bursts, 0.085 s later
    ASSERT_EQ(Particles(0).size(), 2u);
    ASSERT_EQ(Particles(1).size(), 2u);
    EXPECT_FLOAT_EQ(Particles(0)[0].x, 105.0f);  // the owner's place at birth, in the parent's space
    EXPECT_FLOAT_EQ(Particles(0)[1].x, 305.0f);
    EXPECT_FLOAT_EQ(Particles(1)[0].x, 5.0f);  // in the owner's space
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    const std::pair<float, float> free[] = {QuadCentre(draws[0], 0), QuadCentre(draws[0], 1)};
    const std::pair<float, float> attached[] = {QuadCentre(draws[1], 0), QuadCentre(draws[1], 1)};
    EXPECT_FLOAT_EQ(free[0].first, 105.0f);
    EXPECT_FLOAT_EQ(free[1].first, 305.0f);
    for (const auto& [x, y] : attached) EXPECT_FLOAT_EQ(x, 305.0f);
    for (const auto& centres : {free, attached})
        for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(centres[i].second, 50.0f);
}

TEST_F(EmitterTableTest, EachEmitterIsOneDrawOfItsParticlesWithItsBlendMode) {
    Load(Ps(Emit({{"born_count", "3"}, {"pos_x", "10"}, {"pos_y", "20"}, {"scale_x", "2"}, {"blend", "2"},
                  {"rotate", "90"}, {"color_g", "127.5"}, {"alpha", "0.5"}, {"autooff", "1"}}) +
            Emit({{"born_count", "2"}, {"autooff", "1"}}) + Emit({{"res", "assets/ps/none"}, {"autooff", "1"}}) +
            Emit({{"delay_init", "100"}})));
    owner->SetPosition(7.0f, 0.0f, 0.0f);
    owner->GetDrawState().red = 0.5f;
    Step(0.05f);
    ASSERT_EQ(system->GetParticleCount(), 6u);  // the last emitter has not burst yet
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);  // no texture, or no particles: no draw
    EXPECT_EQ(draws[0].texture, system->GetEmitters()[0].texture);
    EXPECT_EQ(draws[0].state.blendMode, vk_BlendMode::Additive);
    EXPECT_EQ(draws[1].state.blendMode, vk_BlendMode::Alpha);
    ASSERT_EQ(draws[0].vertices.Count(), 18u);
    EXPECT_EQ(draws[1].vertices.Count(), 12u);
    // The owner's matrix is the draw's; the particles are in its space.
    EXPECT_FLOAT_EQ(draws[0].state.matrix.m[3][0], 7.0f);
    // The 4 x 2 picture scaled by 2 in x, turned a quarter, at (10, 20): the
    // first corner (-4, -1) goes to (-1, 4) in the row-vector convention.
    const vk_Vertex& first = draws[0].vertices.vertices[0];
    EXPECT_NEAR(first.x, 10.0f - 1.0f, 1e-5f);
    EXPECT_NEAR(first.y, 20.0f + 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(first.red, 0.5f);
    EXPECT_FLOAT_EQ(first.green, 0.5f);
    EXPECT_FLOAT_EQ(first.blue, 1.0f);
    EXPECT_FLOAT_EQ(first.alpha, 0.5f);
    EXPECT_FLOAT_EQ(QuadCentre(draws[0], 2).first, 17.0f);

    // Without textures nothing is drawn.
    StopTree(owner);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(EmitterTableTest, MaskedParticlesAreBornOnTheMasksOpaquePixels) {
    // A 10 x 10 mask whose only opaque pixel is (7, 2), at (100, 50) scaled 2:
    // its point is (104, 44).
    std::vector<uint8_t> pixels = Fill(10, 10, {0, 0, 0, 0});
    pixels[(2 * 10 + 7) * 4 + 3] = 255;
    folder.Write("assets/ps/mask.png", MakePng(10, 10, 4, pixels));
    folder.Write("assets/ps/clear.png", MakePng(10, 10, 4, Fill(10, 10, {0, 0, 0, 0})));
    auto* mask = static_cast<vk_Sprite*>(scene.AddToOrigin(std::make_unique<vk_Sprite>("mask")));
    mask->SetTexture(cache.GetTexture("assets/ps/mask"));
    mask->SetPosition(100.0f, 50.0f, 0.0f);
    mask->SetScale(2.0f, 2.0f);

    const struct {
        const char* name;
        const char* picture;
        float x, y;
    } cases[] = {
        {"opaque pixel", "assets/ps/mask", 105.0f, 46.0f},
        // No opaque point is found: the mask answers (0, 0).
        {"all transparent", "assets/ps/clear", 1.0f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mask->SetTexture(cache.GetTexture(c.picture));
        // Free, but with a mask the owner's place is not added.
        Load(Ps(Emit({{"free", "1"}, {"born_count", "5"}, {"pos_x", "1"}, {"pos_y", "2"}})));
        owner->SetPosition(40.0f, 30.0f, 0.0f);
        system->maskObject = mask;
        Step(0.05f);
        ASSERT_EQ(Particles().size(), 5u);
        for (const Particle& p : Particles()) {
            EXPECT_FLOAT_EQ(p.x, c.x);
            EXPECT_FLOAT_EQ(p.y, c.y);
        }
    }
}

// ---- control ---------------------------------------------------------------------------------

TEST_F(EmitterTableTest, ScriptsPauseStopAndStartTheSystem) {
    // Three steps of 0.17 s ahead: three bursts before the first frame, of
    // particles that live 0.68 s.
    folder.Write("assets/ps/fire.xml", Ps(Emit({{"lifetime", "40"}, {"delay", "1"}, {"preproc", "3"}})));
    RunLua(host, "ObjCreate('fire', 'partsys'); ObjSet('fire', {res = 'assets/ps/fire'}); "
                 "ObjAttach('fire', 'vk_origin')");
    auto* fire = dynamic_cast<vk_ParticleSystem*>(scene.FindObject("fire"));
    ASSERT_NE(fire, nullptr);
    auto* impl = dynamic_cast<vk_PartSysImpl_Jan*>(fire->GetImpl());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->GetParticleCount(), 3u);
    EXPECT_TRUE(impl->IsPlaying());

    RunLua(host, "PartSysPause('fire', 1)");
    const float age = impl->GetEmitters()[0].particles[0].age;
    Steps(5, 0.1f);
    EXPECT_EQ(impl->GetEmitters()[0].particles[0].age, age);
    RunLua(host, "PartSysPause('fire', 0)");
    Step(0.1f);
    EXPECT_FLOAT_EQ(impl->GetEmitters()[0].particles[0].age, age + 0.1f);

    RunLua(host, "PartSysStop('fire', 0)");  // no more bursts; the particles live out their lives
    EXPECT_FALSE(impl->IsPlaying());
    const uint32_t alive = impl->GetParticleCount();
    ASSERT_GT(alive, 0u);
    Steps(2, 0.1f);
    EXPECT_LT(impl->GetParticleCount(), alive);
    Steps(5, 0.1f);
    EXPECT_EQ(impl->GetParticleCount(), 0u);

    RunLua(host, "PartSysStart('fire')");  // from the start, running ahead again
    EXPECT_TRUE(impl->IsPlaying());
    EXPECT_EQ(impl->GetParticleCount(), 3u);
    RunLua(host, "PartSysStop('fire', 1)");
    EXPECT_EQ(impl->GetParticleCount(), 0u);
    EXPECT_FALSE(impl->IsPlaying());
}

// ---- bad tables ------------------------------------------------------------------------------

TEST_F(EmitterTableTest, BadTablesAreReportedOnceAndNeverDrawNaN) {
    const std::string file = "the particle system assets/ps/table";
    const std::string removed =
        "Warning: " + file + " makes particles whose values are not finite numbers; they are removed.";
    const struct {
        const char* name;
        std::string emitters;
        std::string line;  // the one log line, or none
        bool drawn;        // particles live to be drawn
    } cases[] = {
        {"missing numbers", Emit({}, {"speed_x", "gflag"}) + Emit({}, {"lifetime"}),
         "Warning: " + file + " has an emitter without \"speed_x\"; it counts as 0.", true},
        {"missing texture", Emit({}, {"res"}),
         "Warning: " + file + " has an emitter without \"res\"; it draws nothing.", false},
        {"infinite", Emit({{"speed_y", "inf"}, {"grav", "nan"}}),
         "Warning: " + file + " has an emitter whose \"speed_y\" is not a finite number; it counts as 0.", true},
        {"beyond float once in radians", Emit({{"grotate", "2e38"}}),
         "Warning: " + file + " has an emitter whose \"grotate\" is not a finite number; it counts as 0.", true},
        {"zero lifetime", Emit({{"lifetime", "0"}, {"alpha_mode", "1"}}), "", false},
        {"negative lifetime", Emit({{"lifetime", "-5"}, {"alpha_mode", "2"}, {"alpha_peak", "50"}}), "", false},
        {"peak at the end", Emit({{"alpha_peak", "100"}, {"lifetime", "10"}}), "", true},
        {"peak beyond the end", Emit({{"alpha_peak", "300"}, {"lifetime", "10"}}), "", true},
        {"negative peak", Emit({{"alpha_peak", "-50"}, {"lifetime", "10"}}), "", true},
        // A negative factor for part of a frame is not a number: such
        // particles go after a step or two.
        {"negative damping", Emit({{"speed_x", "1"}, {"speed_xf", "-0.5"}}), removed, true},
        {"overflowing motion", Emit({{"speed_x", "3e38"}, {"speed_x_delta", "3e38"}}), removed, false},
    };
    const float dts[] = {0.0f, frame, 0.04f, 0.001f, 0.1f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        Load(Ps(c.emitters));
        bool drawnOnce = false;
        for (int i = 0; i < 100; ++i) {
            Step(dts[i % 5]);
            for (const auto& draw : Draws()) {
                drawnOnce = true;
                for (const vk_Vertex& v : draw.vertices.vertices)
                    for (float value : {v.x, v.y, v.u, v.v, v.red, v.green, v.blue, v.alpha})
                        ASSERT_TRUE(std::isfinite(value)) << "step " << i;
            }
        }
        EXPECT_TRUE(system->IsPlaying());
        EXPECT_EQ(drawnOnce, c.drawn);
        if (c.line.empty()) {
            EXPECT_TRUE(log.lines.empty()) << (log.lines.empty() ? "" : log.lines[0]);
        } else {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0], c.line);
        }
    }
}

TEST_F(EmitterTableTest, AbsurdCountsAndRunningAheadAreBounded) {
    const std::string file = "the particle system assets/ps/table";
    const std::string limit = "Warning: " + file + " reached its limit of 100000 particles.";
    const std::string ahead = "Warning: " + file + " is run ahead by 600 steps at most.";
    const std::string updates = "Warning: " + file + " stops running ahead after 10000000 particle updates.";
    constexpr uint32_t most = vk_PartSysImpl_Jan::maxParticles;
    const struct {
        const char* name;
        Attributes attributes;
        std::vector<std::string> lines;
        uint32_t loaded;  // particles after loading and after 20 more steps
        uint32_t later;
    } cases[] = {
        {"huge bursts", {{"born_count", "1e9"}}, {limit}, 0u, most},
        // A burst in each of the 600 steps run ahead and in each step after.
        {"huge preproc", {{"preproc", "1000000000"}}, {ahead}, 600u, 620u},
        // 100 steps of 100,000 particles.
        {"both", {{"born_count", "1e9"}, {"preproc", "1000000000"}}, {ahead, limit, updates}, most,
         most},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        Attributes attributes = c.attributes;
        attributes["delay"] = "1";
        attributes["lifetime"] = "100000";
        Load(Ps(Emit(attributes)), std::nullopt);
        EXPECT_EQ(system->GetParticleCount(), c.loaded);
        Steps(20, 0.2f);
        EXPECT_EQ(system->GetParticleCount(), c.later);
        system->Stop(true);
        system->Start();  // runs ahead again; the bounds are reported once per system
        EXPECT_EQ(system->GetParticleCount(), c.loaded);
        EXPECT_EQ(log.lines, c.lines);
    }
}

}  // namespace
