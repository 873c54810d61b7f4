// Scripted particle systems as their files drive them: scripts that make
// emitters and particles and animate them, the engine's ageing, tracks and
// deaths, drawing in one call, and the scripts that are broken or never end.
// Each system's Lua state is its own, apart from the game's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <lua.hpp>
#include <tinyxml2.h>

#include "anim/ParticleSystem.h"
#include "anim/ScriptedParticles.h"
#include "render/Render.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "script/ScriptTestSupport.h"
#include "support/ImageFixtures.h"

namespace {

using Particle = vk_PartSysImpl_Complex::Particle;

// One emitter definition with its hooks (empty: none).
std::string Definition(const std::string& name, const std::string& bornpart, const std::string& processpart = "",
                       const std::string& diepart = "", const std::string& process = "",
                       const std::string& res = "assets/fx/dot") {
    auto hook = [](const char* tag, const std::string& text) {
        return text.empty() ? std::string() : "<" + std::string(tag) + "><![CDATA[" + text + "]]></" + tag + ">";
    };
    return "<" + name + " res=\"" + res + "\">" + hook("bornpart", bornpart) + hook("processpart", processpart) +
           hook("diepart", diepart) + hook("process", process) + "</" + name + ">";
}

// A particle file: `definitions` inside "emit", then the system script.
std::string ParticleFile(const std::string& definitions, const std::string& system,
                         const std::string& head = "<!-- Blend: 0 -->") {
    return head + "<ps type=\"complex\"><emit>" + definitions + "</emit><process><![CDATA[" + system +
           "]]></process></ps>";
}

// The system script most files use: one emitter made in the first step.
std::string OneEmitter(const std::string& name = "spark", float x = 0.0f, float y = 0.0f) {
    return "if ps_state == 0 then CreateEmitter('" + name + "', " + std::to_string(x) + ", " + std::to_string(y) +
           "); ps_state = 1 end";
}

// An emitter script that makes `count` particles in its first run only.
std::string Once(int count) { return "if not made then made = true; CreateParticles(" + std::to_string(count) + ") end"; }

class ScriptedParticleTest : public ::testing::Test, public TextureFixture {
protected:
    ScriptedParticleTest() {
        folder.Write("assets/fx/dot.png", MakePng(4, 2, 4, Fill(4, 2, {255, 255, 255, 255})));
    }

    // A system of `owner` loaded from the file text, as the object's loader does it.
    vk_PartSysImpl_Complex& Load(const std::string& xml) {
        system = std::make_unique<vk_PartSysImpl_Complex>();
        system->owner = &owner;
        document.Clear();
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
        if (const tinyxml2::XMLElement* ps = document.FirstChildElement("ps")) system->LoadXml(*ps);
        return *system;
    }
    void Step(float dt) { system->Process({dt, dt, 0.0f}); }
    const std::vector<std::unique_ptr<Particle>>& Particles() const { return system->GetParticles(); }
    // A global of the system's own Lua state, as data ("null" when it is not set).
    std::string Global(const std::string& name) const {
        lua_State* L = system->GetLuaState();
        if (!L) return "<no state>";
        lua_getglobal(L, name.c_str());
        return Describe(vk_ScriptHost::ToData(L).get());
    }
    std::string HostValue(const std::string& expression) { return Describe(Evaluate(host, expression).get()); }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    vk_Scene scene;
    vk_ScriptHost host;
    vk_ParticleSystem owner{"sparks"};
    tinyxml2::XMLDocument document;
    std::unique_ptr<vk_PartSysImpl_Complex> system;
};

float Field(const Particle& p, int32_t property) {
    const float fields[] = {p.pos_x, p.pos_y, 0.0f, p.scale_x, p.scale_y, p.angle, p.alpha, p.red, p.green, p.blue};
    return fields[property];
}

TEST_F(ScriptedParticleTest, FileGivesDefinitionsScriptsAndTheOwnersBlendMode) {
    Load(ParticleFile(Definition("spark", "DieAfter(1)", "a()", "b()", "c()") +
                          "<smoke res=\"fx/puff\"><bornpart/><diepart>d()</diepart></smoke>",
                      "x = 1", "<!-- Blend: 2 -->"));
    const auto& definitions = system->GetDefinitions();
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions[0].name, "spark");
    EXPECT_EQ(definitions[0].res, "assets/fx/dot");
    EXPECT_EQ(definitions[0].bornpart, "DieAfter(1)");
    EXPECT_EQ(definitions[0].processpart, "a()");
    EXPECT_EQ(definitions[0].diepart, "b()");
    EXPECT_EQ(definitions[0].process, "c()");
    EXPECT_EQ(definitions[1].name, "smoke");
    EXPECT_EQ(definitions[1].res, "fx/puff");
    EXPECT_EQ(definitions[1].bornpart, "");  // an element without text is no hook
    EXPECT_EQ(definitions[1].diepart, "d()");
    EXPECT_EQ(system->GetProcessScript(), "x = 1");
    EXPECT_EQ(owner.GetDrawState().blendMode, vk_BlendMode::Additive);

    // Only the document's first node says the blend mode; anything else gives 0.
    const struct {
        const char* head;
        int32_t blend;
    } heads[] = {
        {"<!--Blend:4-->", 4},
        {"<!--   Blend:  3 and more -->", 3},
        {"<!-- blend: 2 -->", 0},
        {"<!-- Blend: two -->", 0},
        {"", 0},
        {"<?xml version=\"1.0\"?><!-- Blend: 2 -->", 0},
    };
    for (const auto& c : heads) {
        SCOPED_TRACE(c.head);
        owner.GetDrawState().blendMode = vk_BlendMode::Darken;
        Load(ParticleFile("", "", c.head));
        EXPECT_EQ(static_cast<int32_t>(owner.GetDrawState().blendMode), c.blend);
    }
}

TEST_F(ScriptedParticleTest, TracksPlayOverTheParticlesLifeOneKeyPerStep) {
    const struct {
        const char* name;
        const char* animate;     // the birth script's "Animate" call
        int32_t property;
        std::vector<float> dts;  // steps after the one that makes the particle at age 0
        std::vector<float> values;
    } cases[] = {
        // Made and aged in its first step: 0.5 s of a 1 s life is half way.
        {"fade", "Animate(vk_alpha, {0, 1, 100, 0})", 6, {0.5f, 0.25f}, {0.5f, 0.25f}},
        // The pair played moves by one key per step: the first step still
        // plays 10..20 (and runs past it), the next 20..100.
        {"one key per step", "Animate(vk_pos_x, {0, 0, 10, 10, 20, 0, 100, 80})", 0, {0.5f, 0.1f}, {-30.0f, 40.0f}},
        // Past the last key its value holds.
        {"hold", "Animate(vk_scale_x, {0, 0, 50, 4})", 3, {0.25f, 0.5f, 0.2f}, {2.0f, 4.0f, 4.0f}},
        // An odd list is closed by a 0.
        {"odd", "Animate(vk_angle, {0, 2, 100})", 5, {0.25f}, {1.5f}},
        {"clamped colour", "Animate(vk_color_g, {0, 3, 100, -1})", 8, {0.1f, 0.8f}, {1.0f, 0.0f}},
        {"z is no field", "Animate(vk_pos_z, {0, 5, 100, 5})", 2, {0.5f}, {0.0f}},
        {"keys end at the first non-number", "Animate(vk_color_b, {0, 0.5, 'x', 100, 1})", 9, {0.5f}, {0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(ParticleFile(Definition("spark", std::string("DieAfter(1); ") + c.animate, "", "", Once(1)),
                          OneEmitter()));
        Step(0.0f);  // made at age 0; a lifetime of 1 s keeps it
        ASSERT_EQ(Particles().size(), 1u);
        for (size_t i = 0; i < c.dts.size(); ++i) {
            Step(c.dts[i]);
            ASSERT_EQ(Particles().size(), 1u);
            EXPECT_NEAR(Field(*Particles()[0], c.property), c.values[i], 1e-4f) << "after step " << i + 1;
        }
    }
}

TEST_F(ScriptedParticleTest, ParticlesDieAtTheEndOfTheirLifeAfterTheirDeathScript) {
    Load(ParticleFile(Definition("spark", "DieAfter(life); life = life + 1", "", "deaths = deaths + 1", Once(2)),
                      "if ps_state == 0 then life = 1; deaths = 0; CreateEmitter('spark', 0, 0); ps_state = 1 end"));
    Step(0.5f);
    EXPECT_EQ(Particles().size(), 2u);
    Step(0.5f);  // the first lived its 1 s
    ASSERT_EQ(Particles().size(), 1u);
    EXPECT_FLOAT_EQ(Particles()[0]->lifetime, 2.0f);
    EXPECT_EQ(Global("deaths"), "i:1");
    Step(1.0f);
    EXPECT_TRUE(Particles().empty());
    EXPECT_EQ(Global("deaths"), "i:2");

    // Without "DieAfter" a particle lives no longer than its first step, even
    // a step of no time.
    Load(ParticleFile(Definition("spark", "", "", "deaths = (deaths or 0) + 1", Once(1)), OneEmitter()));
    Step(0.0f);
    EXPECT_TRUE(Particles().empty());
    EXPECT_EQ(Global("deaths"), "i:1");
}

TEST_F(ScriptedParticleTest, FractionsOfParticlesCarryOverToLaterCalls) {
    Load(ParticleFile(Definition("spark", "DieAfter(10)", "", "", "CreateParticles(amount)"),
                      OneEmitter() + "; amount = amount or 0.5"));
    Step(0.1f);
    EXPECT_TRUE(Particles().empty());
    Step(0.1f);
    EXPECT_EQ(Particles().size(), 1u);  // the second half makes one
    EXPECT_FLOAT_EQ(system->GetEmitters()[0].pending, 0.0f);
    ASSERT_EQ(luaL_dostring(system->GetLuaState(), "amount = 2.75"), 0);
    Step(0.1f);
    EXPECT_EQ(Particles().size(), 3u);
    EXPECT_FLOAT_EQ(system->GetEmitters()[0].pending, 0.75f);
}

TEST_F(ScriptedParticleTest, AParticleMadeInAParticleScriptLeavesThatScriptWithoutACurrentParticle) {
    Load(ParticleFile(Definition("spark", "DieAfter(10); born = (born or 0) + 1; SetProperty('n', born)",
                                 "if GetProperty('n') == 1 and not spawned then spawned = true; CreateParticles(1); "
                                 "after = GetProperty('n'); SetProperty(vk_alpha, 0.25) end",
                                 "", Once(1)),
                      OneEmitter()));
    Step(0.1f);
    ASSERT_EQ(Particles().size(), 2u);
    EXPECT_EQ(Global("after"), "i:0");
    EXPECT_FLOAT_EQ(Particles()[0]->alpha, 1.0f);
    EXPECT_FLOAT_EQ(Particles()[0]->custom.at("n"), 1.0f);
    EXPECT_FLOAT_EQ(Particles()[1]->custom.at("n"), 2.0f);
}

TEST_F(ScriptedParticleTest, PropertiesByNumberAndByName) {
    const struct {
        const char* bornpart;  // leaves its answer in "result"
        const char* result;
    } cases[] = {
        {"SetProperty(vk_alpha, 1.5); result = GetProperty(vk_alpha)", "i:1"},
        {"SetProperty(vk_color_g, -2); result = GetProperty(vk_color_g)", "i:0"},
        {"SetProperty(vk_scale_x, 2.5); result = GetProperty(3.2)", "f:2.5"},
        {"SetProperty('heat', 3); result = GetProperty('heat')", "i:3"},
        {"result = GetProperty('cold')", "i:0"},
        {"SetProperty(vk_pos_z, 5); result = GetProperty(vk_pos_z)", "i:0"},
        {"SetProperty(12, 4); SetProperty(-1, 4); result = GetProperty(12) + GetProperty(-1)", "i:0"},
        {"SetProperty('6', 0.5); result = GetProperty(vk_alpha)", "f:0.5"},  // a numeric string is a number
        {"SetProperty(vk_pos_y, 'x'); result = GetProperty(vk_pos_y)", "i:0"},
        {"result = vk_pos_x + vk_pos_y + vk_pos_z + vk_scale_x + vk_scale_y + vk_angle + vk_alpha + vk_color_r + "
         "vk_color_g + vk_color_b",
         "i:45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bornpart);
        Load(ParticleFile(Definition("spark", std::string("DieAfter(1); ") + c.bornpart, "", "", Once(1)),
                          OneEmitter()));
        Step(0.1f);
        EXPECT_EQ(Global("result"), c.result);
    }

    // With no particle the particle functions do nothing, and "GetProperty" answers 0.
    Load(ParticleFile(Definition("spark", ""),
                      "SetProperty('heat', 3); DieAfter(5); SetIndependent(); Animate(vk_alpha, {0, 1}); "
                      "result = GetProperty('heat') + GetProperty(vk_alpha)"));
    Step(0.1f);
    EXPECT_EQ(Global("result"), "i:0");
}

TEST_F(ScriptedParticleTest, EmittersComeFromTheirDefinitionAtTheirPoint) {
    Load(ParticleFile(Definition("spark", "DieAfter(10)", "") +
                          Definition("smoke", "DieAfter(10); SetProperty(vk_pos_x, 3); SetIndependent(); "
                                              "CreateEmitter('spark', 1, 2)"),
                      "if ps_state == 0 then CreateEmitter('smoke', 10, 20); CreateEmitter('nothing', 5, 6); "
                      "ps_state = 1 end"));
    owner.SetPosition(100.0f, 200.0f, 0.0f);
    Step(0.1f);
    auto emitters = system->GetEmitters();
    ASSERT_EQ(emitters.size(), 2u);
    EXPECT_EQ(emitters[0].definition, 1u);
    EXPECT_EQ(emitters[1].definition, 0u);  // an unknown name takes the first definition
    EXPECT_FLOAT_EQ(emitters[1].x, 5.0f);
    EXPECT_FLOAT_EQ(emitters[1].y, 6.0f);

    // "CreateParticles" in the system script is for the emitter whose script
    // ran last (there are none here): the second one.
    ASSERT_EQ(luaL_dostring(system->GetLuaState(), "CreateParticles(1)"), 0);
    ASSERT_EQ(Particles().size(), 1u);
    EXPECT_EQ(Particles()[0]->definition, 0u);
    EXPECT_FLOAT_EQ(Particles()[0]->x, 5.0f);

    // A smoke particle's birth script makes an emitter at its offset; being
    // independent, it takes the owner's position at its birth.
    Load(ParticleFile(Definition("spark", "DieAfter(10)") +
                          Definition("smoke", "DieAfter(10); SetProperty(vk_pos_x, 3); SetIndependent(); "
                                              "CreateEmitter('spark', 1, 2)",
                                     "", "", Once(1)),
                      OneEmitter("smoke", 10, 20)));
    Step(0.1f);
    emitters = system->GetEmitters();
    ASSERT_EQ(emitters.size(), 2u);
    EXPECT_FLOAT_EQ(emitters[1].x, 4.0f);
    EXPECT_FLOAT_EQ(emitters[1].y, 2.0f);
    ASSERT_EQ(Particles().size(), 1u);
    EXPECT_TRUE(Particles()[0]->independent);
    EXPECT_FLOAT_EQ(Particles()[0]->x, 110.0f);
    EXPECT_FLOAT_EQ(Particles()[0]->y, 220.0f);

    // Without emitters the system script's "CreateParticles" makes nothing,
    // and without definitions there is no emitter to make.
    Load(ParticleFile("", "CreateEmitter('spark', 0, 0); CreateParticles(3)"));
    Step(0.1f);
    EXPECT_TRUE(system->GetEmitters().empty());
    EXPECT_TRUE(Particles().empty());
}

TEST_F(ScriptedParticleTest, AnEmitterThatDeletesItselfGoesAfterItsScriptAndItsParticlesLiveOn) {
    Load(ParticleFile(Definition("spark", "DieAfter(10)", "", "", "CreateParticles(1); DeleteMe()") +
                          Definition("smoke", "DieAfter(10)", "", "", "CreateParticles(1)"),
                      "if ps_state == 0 then CreateEmitter('spark', 0, 0); CreateEmitter('smoke', 0, 0); "
                      "ps_state = 1 end"));
    Step(0.1f);
    ASSERT_EQ(system->GetEmitters().size(), 1u);
    EXPECT_EQ(system->GetEmitters()[0].definition, 1u);
    EXPECT_EQ(Particles().size(), 2u);  // the next emitter ran in the same step
    Step(0.1f);
    ASSERT_EQ(Particles().size(), 3u);
    EXPECT_FLOAT_EQ(Particles()[0]->age, 0.2f);
}

TEST_F(ScriptedParticleTest, RandomIsWithinItsRangeAndRepeatsForTheSameSeed) {
    const std::string file = ParticleFile("", "values = {} for i = 1, 2000 do values[i] = Random(2, 4) end");
    auto draws = [&](uint64_t seed) {
        Load(file);
        system->random.Seed(seed);
        Step(0.1f);
        std::vector<double> values;
        lua_State* L = system->GetLuaState();
        lua_getglobal(L, "values");
        for (int i = 1; i <= 2000; ++i) {
            lua_rawgeti(L, -1, i);
            values.push_back(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return values;
    };
    const std::vector<double> first = draws(7);
    for (double value : first) {
        ASSERT_GE(value, 2.0);
        ASSERT_LT(value, 4.0);
        const double steps = (value - 2.0) / 0.0002;
        ASSERT_NEAR(steps, std::round(steps), 1e-2) << value;  // in steps of 0.0002
    }
    EXPECT_LT(*std::min_element(first.begin(), first.end()), 2.01);
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 3.99);
    EXPECT_EQ(draws(7), first);
    EXPECT_NE(draws(8), first);
}

TEST_F(ScriptedParticleTest, StoppedParticlesDieOutAndStartBeginsAfresh) {
    Load(ParticleFile(Definition("spark", "DieAfter(1); Animate(vk_alpha, {0, 1, 100, 0})", "moved = (moved or 0) + 1",
                                 "died = (died or 0) + 1", "CreateParticles(1)"),
                      "steps = (steps or 0) + 1; " + OneEmitter()));
    Step(0.25f);
    Step(0.25f);
    ASSERT_EQ(Particles().size(), 2u);
    system->Stop(false);
    EXPECT_FALSE(system->IsPlaying());
    Step(0.25f);  // no system or emitter script: nothing new
    EXPECT_EQ(Global("steps"), "i:2");
    ASSERT_EQ(Particles().size(), 2u);
    EXPECT_FLOAT_EQ(Particles()[0]->alpha, 0.25f);  // still animating
    Step(0.25f);
    EXPECT_EQ(Particles().size(), 1u);
    EXPECT_EQ(Global("died"), "i:1");
    Step(0.25f);
    EXPECT_TRUE(Particles().empty());
    EXPECT_EQ(Global("died"), "i:2");
    EXPECT_EQ(Global("moved"), "i:6");

    system->Stop(true);  // not playing: nothing to do
    EXPECT_NE(system->GetLuaState(), nullptr);
    system->Start();
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_EQ(Global("steps"), "null");
    EXPECT_EQ(Global("ps_state"), "null");
    EXPECT_TRUE(system->GetEmitters().empty());
    Step(0.25f);
    EXPECT_EQ(Global("steps"), "i:1");
    EXPECT_EQ(Particles().size(), 1u);

    system->Stop(true);
    EXPECT_EQ(system->GetLuaState(), nullptr);
    EXPECT_TRUE(Particles().empty());
    EXPECT_TRUE(system->GetEmitters().empty());
    Step(0.25f);  // nothing runs without a state
    EXPECT_TRUE(Particles().empty());

    system->Start();
    system->Pause(true);
    Step(0.25f);
    EXPECT_EQ(Global("steps"), "null");
    system->Pause(false);
    Step(0.25f);
    EXPECT_EQ(Global("steps"), "i:1");
}

TEST_F(ScriptedParticleTest, BrokenAndEndlessScriptsEndTheirStepAndTheRestGoesOn) {
    const struct {
        const char* name;
        const char* broken;  // the script of an emitter made in the first step, run once
        bool tooLong;
    } cases[] = {
        {"does not compile", "this is not Lua", false},
        {"raises an error", "error('boom')", false},
        {"raises a table", "error({})", false},
        {"reaches for the file system", "io.open('x', 'w'); os.exit(1)", false},
        {"never returns", "while true do end", true},
        {"catches its stop", "while true do pcall(function() while true do end end) end", true},
        {"recurses in a coroutine",
         "local function f() return f() + 1 end; coroutine.wrap(function() while true do pcall(f) end end)()", true},
        {"owes endless particles", "CreateParticles(1e9)", true},
        {"animates endlessly", "CreateEmitter('grow', 0, 0)", true},
        {"births nest without end", "CreateEmitter('nest', 0, 0)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        Load(ParticleFile(
            Definition("broken", "", "", "", std::string("if not ran then ran = true; ") + c.broken + " end") +
                Definition("good", "DieAfter(10); good = (good or 0) + 1", "", "",
                           "if not goodMade then goodMade = true; CreateParticles(1) end") +
                Definition("grow", "DieAfter(10); local k = {} for i = 1, 1000 do k[i] = i end; "
                                   "while true do Animate(vk_alpha, k) end",
                           "", "", "if not grown then grown = true; CreateParticles(1) end") +
                Definition("nest", "DieAfter(10); CreateParticles(1)", "", "",
                           "if not nested then nested = true; CreateParticles(1) end"),
            "steps = (steps or 0) + 1; if steps == 1 then CreateEmitter('broken', 0, 0) end; "
            "if steps == 2 then CreateEmitter('good', 0, 0) end"));
        for (int i = 0; i < 3; ++i) Step(0.1f);
        EXPECT_EQ(Global("steps"), "i:3");  // the system script ran in every step
        EXPECT_EQ(Global("good"), "i:1");   // the emitter made in the second step made its particle
        EXPECT_EQ(Count("ran too long"), c.tooLong ? 1 : 0);
        if (c.tooLong) {
            EXPECT_TRUE(log.Contains("Warning: a script of the particle system sparks ran too long and was stopped."));
        }
        EXPECT_EQ(log.lines.size(), c.tooLong ? 1u : 0u);
        // The game's own scripts are untouched.
        RunLua(host, "hostStill = 'fine'");
        EXPECT_EQ(HostValue("hostStill"), "s:fine");
    }
}

TEST_F(ScriptedParticleTest, TheSystemsLuaStateIsItsOwn) {
    RunLua(host, "fromGame = 1");
    Load(ParticleFile("", "seen = fromGame; fromParticles = 2; "
                          "libraries = (io == nil and os == nil and debug == nil and package == nil and require == nil) "
                          "and (string ~= nil and math ~= nil and table ~= nil)"));
    Step(0.1f);
    EXPECT_EQ(Global("fromParticles"), "i:2");
    EXPECT_EQ(Global("seen"), "null");
    EXPECT_EQ(Global("libraries"), "b:1");
    EXPECT_EQ(HostValue("fromParticles"), "null");
    EXPECT_EQ(HostValue("pointer"), "null");
    EXPECT_EQ(HostValue("CreateParticles"), "null");
    EXPECT_EQ(HostValue("vk_alpha"), "null");
    // Two systems do not share either.
    auto other = std::make_unique<vk_PartSysImpl_Complex>();
    lua_getglobal(other->GetLuaState(), "fromParticles");
    EXPECT_TRUE(lua_isnil(other->GetLuaState(), -1));
    lua_pop(other->GetLuaState(), 1);
}

TEST_F(ScriptedParticleTest, ObjGetReadsTheOwnerAndMaskPointsComeFromOpaquePixels) {
    owner.SetPosition(12.0f, 34.0f, 0.0f);
    Load(ParticleFile("", "o = ObjGet(); ox = o.pos_x; oy = o.pos_y; oname = o.name; "
                          "p = GetPosFromMask(); px = p.x; py = p.y"));
    Step(0.1f);
    EXPECT_EQ(Global("ox"), "i:12");
    EXPECT_EQ(Global("oy"), "i:34");
    EXPECT_EQ(Global("oname"), "s:sparks");
    EXPECT_EQ(Global("px"), "i:0");  // no mask
    EXPECT_EQ(Global("py"), "i:0");

    // A 10 x 10 mask whose only opaque pixel is (7, 2): the point is that
    // pixel of the centred picture, mapped by the mask's own transform.
    std::vector<uint8_t> pixels = Fill(10, 10, {0, 0, 0, 0});
    pixels[(2 * 10 + 7) * 4 + 3] = 255;
    folder.Write("assets/fx/mask.png", MakePng(10, 10, 4, pixels));
    folder.Write("assets/fx/clear.png", MakePng(10, 10, 4, Fill(10, 10, {0, 0, 0, 0})));
    auto* mask = static_cast<vk_Sprite*>(scene.AddToOrigin(std::make_unique<vk_Sprite>("mask")));
    mask->SetTexture(cache.GetTexture("assets/fx/mask"));
    mask->SetPosition(100.0f, 50.0f, 0.0f);
    mask->SetScale(2.0f, 2.0f);
    system->maskObject = mask;
    system->random.Seed(3);
    Step(0.1f);
    EXPECT_EQ(Global("px"), "i:104");
    EXPECT_EQ(Global("py"), "i:44");

    // A picture without an opaque pixel gives up and answers (0, 0).
    mask->SetTexture(cache.GetTexture("assets/fx/clear"));
    Step(0.1f);
    EXPECT_EQ(Global("px"), "i:0");
    EXPECT_EQ(Global("py"), "i:0");
}

TEST_F(ScriptedParticleTest, TheParticlesOfASystemAreOneDraw) {
    folder.Write("assets/fx/fire.xml",
                 ParticleFile(Definition("spark",
                                         "DieAfter(10); n = (n or 0) + 1; SetProperty(vk_pos_x, n * 10); "
                                         "SetProperty(vk_scale_x, 2); SetProperty(vk_alpha, 0.5)",
                                         "", "", Once(3)),
                              OneEmitter("spark", 100, 200), "<!-- Blend: 2 -->"));
    auto* fire = static_cast<vk_ParticleSystem*>(scene.AddToOrigin(std::make_unique<vk_ParticleSystem>("fire")));
    fire->SetRes("assets/fx/fire");
    fire->SetPosition(5.0f, 7.0f, 0.0f);
    fire->GetDrawState().red = 0.5f;
    StartTree(fire);
    scene.ProcessScene({0.1f, 0.1f, 0.0f});
    const auto* impl = dynamic_cast<const vk_PartSysImpl_Complex*>(fire->GetImpl());
    ASSERT_NE(impl, nullptr);
    ASSERT_EQ(impl->GetParticleCount(), 3u);

    vk_Render_Impl render(device, [] { return 1.0f; });
    render.Init(1024, 768);
    device.submissions.clear();
    render.BeginFrame();
    render.BeginDraw();
    scene.Draw(render);
    render.EndDraw();
    render.EndFrame();
    ASSERT_EQ(device.submissions.size(), 1u);
    const auto& draw = device.submissions[0];
    EXPECT_EQ(draw.vertices.size(), 18u);
    EXPECT_EQ(draw.call.texture, impl->GetDefinitions()[0].texture->GetDeviceTexture(0));
    EXPECT_EQ(draw.call.destinationColor, vk_BlendFactor::One);  // additive, from the file's comment
    // The 4 x 2 picture centred, scaled by 2 in x, at the emitter's point plus
    // the particle's offset, under the owner's matrix; the first corner first.
    EXPECT_FLOAT_EQ(draw.vertices[0].x, -4.0f + 100.0f + 10.0f + 5.0f);
    EXPECT_FLOAT_EQ(draw.vertices[0].y, -1.0f + 200.0f + 7.0f);
    EXPECT_FLOAT_EQ(draw.vertices[13].x, 4.0f + 100.0f + 30.0f + 5.0f);
    EXPECT_EQ(draw.vertices[0].color, vk_PackColor(0.5f, 1.0f, 1.0f, 0.5f));

    // Without its textures the system draws nothing.
    StopTree(fire);
    device.submissions.clear();
    render.BeginFrame();
    render.BeginDraw();
    scene.Draw(render);
    render.EndDraw();
    render.EndFrame();
    EXPECT_TRUE(device.submissions.empty());
}

}  // namespace
