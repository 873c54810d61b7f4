// Random-emitter particle systems as content drives them: files in both
// forms, emission over time, links between emitters, masks, running ahead,
// free mode, drawing through the renderer's batching, script control, and
// the files that are broken or hostile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <sstream>

#include "anim/ParticleSystem.h"
#include "anim/RandomEmitter.h"
#include "anim/SerialBytes.h"
#include "anim/VertexLog.h"
#include "assets/StringStore.h"
#include "engine/EngineScriptApi.h"
#include "foundation/Mediator.h"
#include "render/Render.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "script/ScriptTestSupport.h"
#include "support/ImageFixtures.h"

namespace {

constexpr float step = 1.0f / 64.0f;  // exact in binary: emission counts come out whole

// ---- XML files ----------------------------------------------------------------------

using Keys = std::vector<std::pair<float, float>>;

std::string Number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// A curve element with keys (t, v); `attributes` may add "delta" or "loop".
std::string Curve(const std::string& name, const Keys& keys, const std::string& attributes = "") {
    std::string xml = "<" + name + " " + attributes + ">";
    for (const auto& [t, v] : keys) xml += "<p t=\"" + Number(t) + "\" v=\"" + Number(v) + "\"/>";
    return xml + "</" + name + ">";
}
std::string Const(const std::string& name, float value) { return Curve(name, {{0.0f, value}}); }

// What a visible particle needs: a size and an opacity, and white.
std::string Visible(float scaleX = 1.0f, float alpha = 1.0f) {
    return Const("scale_x", scaleX) + Const("scale_y", 1) + Const("alpha", alpha) + Const("color_r", 1) +
           Const("color_g", 1) + Const("color_b", 1);
}

std::string Emit(const std::string& attributes, const std::string& body) {
    return "<emit " + attributes + ">" + body + "</emit>";
}
std::string Particles(const std::string& body) { return "<particles>" + body + "</particles>"; }
// A new-format file unless `attributes` says otherwise.
std::string Ps(const std::string& emitters, const std::string& attributes = "ver=\"1.3\"") {
    return "<ps type=\"rnd\" " + attributes + ">" + emitters + "</ps>";
}

// ---- binary files, as the serialisation framework reads them ----------------------------

namespace prst {

using namespace serial_bytes;

// A curve: keys (t, v) without controls, which then equal the keys.
std::string Curve(uint8_t id, const Keys& keys, float delta = 0.0f) {
    std::vector<std::string> points;
    for (const auto& [t, v] : keys) points.push_back(Float(1, t) + Float(2, v));
    return Object(id, List(3, points) + Float(1, delta));
}
// The texture-name table: entries (id, name).
std::string Names(const std::vector<std::pair<uint16_t, std::string>>& entries) {
    std::string bytes = U8(5) + U8(1) + U16(static_cast<uint16_t>(entries.size()));
    for (const auto& [id, name] : entries) bytes += Word(1, id) + Text(2, name) + U8(0);
    return bytes + U8(0);
}
// A whole ".prst" file: header, type string "rnd", the system's fields.
std::string File(const std::string& fields, const std::string& type = "rnd") {
    return serial_bytes::File(fields, type);
}

}  // namespace prst

class ParticleTest : public ::testing::Test, public TextureFixture {
protected:
    ParticleTest() {
        RegisterSceneKinds(factory);
        RegisterParticleKinds(factory);
        RegisterEngineScriptApi(host);
        GetMediator()->PublishIds();
        folder.Write("assets/ps/spark.png", MakePng(4, 4, 4, Fill(4, 4, {255, 255, 255, 255})));
    }

    void Lua(const std::string& code) { RunLua(host, code); }
    // Makes a particle system under the origin from Lua.
    void Make(const std::string& name, const std::string& res) {
        Lua("ObjCreate('" + name + "', 'partsys'); ObjSet('" + name + "', {res = '" + res + "'}); ObjAttach('" +
            name + "', 'vk_origin')");
    }
    vk_ParticleSystem* Find(const std::string& name) {
        return dynamic_cast<vk_ParticleSystem*>(scene.FindObject(name));
    }
    vk_PartSysImpl_Rnd* Rnd(const std::string& name) {
        vk_ParticleSystem* system = Find(name);
        return system ? dynamic_cast<vk_PartSysImpl_Rnd*>(system->GetImpl()) : nullptr;
    }
    SEmitter& Template(const std::string& name, size_t index) { return *Rnd(name)->GetEmitters().at(index); }
    // One frame: queued handlers, then the scene.
    void Frame(float dt = step) {
        host.RunPending();
        scene.ProcessScene({dt, dt, 0.0f});
    }
    void Frames(int count, float dt = step) {
        for (int i = 0; i < count; ++i) Frame(dt);
    }
    // Log lines that contain `text`.
    int Count(const std::string& text) const {
        return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    vk_StringStore strings;
    vk_Scene scene;
    vk_ObjectFactory factory;
    vk_ScriptHost host;
};

// ---- curves -----------------------------------------------------------------------------

TEST_F(ParticleTest, CurvesAreCubicsWhoseControlsDependOnTheForm) {
    // (0, 0) to (1, 10): in XML the missing controls are 0, in a binary file they are the keys.
    folder.Write("assets/ps/curve.xml", Ps(Emit("name=\"e\"", Curve("pos_x", {{0, 0}, {1, 10}}))));
    folder.Write("assets/ps/curvebin.prst",
                 prst::File(prst::List(6, {prst::Curve(31, {{0, 0}, {1, 10}}) + prst::Object(32, "")})));
    Make("xml", "assets/ps/curve");
    Make("bin", "assets/ps/curvebin");
    EXPECT_FLOAT_EQ(Template("xml", 0).pos_x.Value(0.5f), 1.25f);
    EXPECT_FLOAT_EQ(Template("bin", 0).pos_x.Value(0.5f), 5.0f);
    // A binary curve without keys holds its default: 0, or 1 for scale, alpha and colour;
    // in XML it has no key and is 0.
    for (const char* name : {"bin", "xml"}) {
        const SEmitter& e = Template(name, 0);
        const float one = std::string(name) == "bin" ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(e.pos_y.Value(0.3f), 0.0f) << name;
        EXPECT_FLOAT_EQ(e.speed_x.Value(0.3f), 0.0f) << name;
        for (const SParam* curve : {&e.scale_x, &e.scale_y, &e.alpha, &e.color_r, &e.color_g, &e.color_b})
            EXPECT_FLOAT_EQ(curve->Value(0.3f), one) << name;
    }

    // Keys whose controls are their own values, evaluated anywhere.
    auto make = [](const Keys& keys, bool loop) {
        SParam curve;
        for (const auto& [t, v] : keys) {
            SPoint& point = curve.points.emplace_back();
            point.t = t;
            point.v = point.mf_v = point.mb_v = v;
        }
        curve.single = keys.size() == 1;
        curve.loop = loop;
        return curve;
    };
    struct Case {
        Keys keys;
        bool loop;
        float x;
        float value;
    };
    const Case cases[] = {
        {{{1, 2}, {2, 4}}, false, 0.5f, 0.0f},  // before the first key
        {{{1, 2}, {2, 4}}, false, 1.0f, 2.0f},
        {{{1, 2}, {2, 4}}, false, 1.5f, 3.0f},
        {{{1, 2}, {2, 4}}, false, 7.0f, 4.0f},  // after the last key
        {{{0, 0}, {1, 10}, {2, 20}}, true, 5.0f, 10.0f},  // 5 mod 2 = 1
        {{{0, 0}, {1, 10}, {2, 20}}, true, 2.5f, 5.0f},
        {{{0.3f, 7}}, false, 0.0f, 7.0f},  // one key holds everywhere
        {{}, false, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " keys " << c.keys.size());
        EXPECT_FLOAT_EQ(make(c.keys, c.loop).Value(c.x), c.value);
    }
}

// ---- emission ----------------------------------------------------------------------------

TEST_F(ParticleTest, TheCountCurveSpreadsParticlesOverTheEmitterLife) {
    struct Case {
        const char* label;
        const char* format;  // the "ps" attributes
        float lifetime;
        float count;
        bool loop;
        std::vector<uint32_t> particles;  // after 1, 16, 32, 64 and 100 steps of 1/64 s
    };
    const Case cases[] = {
        // One particle in the first step, then (11 - 1) / 2 = 5 per second.
        {"steady", "ver=\"1.3\"", 2.0f, 11.0f, false, {1, 2, 3, 6, 8}},
        {"one", "ver=\"1.3\"", 2.0f, 1.0f, false, {1, 1, 1, 1, 1}},
        // An old file counts per second: 5 over 2 s is 10 in a new one.
        {"old", "", 2.0f, 5.0f, false, {1, 2, 3, 5, 8}},
        {"new", "ver=\"1.3\"", 2.0f, 10.0f, false, {1, 2, 3, 5, 8}},
        // A quarter-second emitter stops after its life; a looping one starts over.
        {"short", "ver=\"1.3\"", 0.25f, 11.0f, false, {1, 11, 11, 11, 11}},
        {"looping", "ver=\"1.3\"", 0.25f, 11.0f, true, {1, 11, 22, 44, 69}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string attributes = "name=\"e\" playing=\"1\" lifetime=\"" + Number(c.lifetime) + "\" loop=\"" +
                                       (c.loop ? "1" : "0") + "\"";
        folder.Write("assets/ps/count.xml",
                     Ps(Emit(attributes, Const("part_count", c.count) + Const("part_lifetime", 100)), c.format));
        Make("count", "assets/ps/count");
        std::vector<uint32_t> counts;
        int done = 0;
        for (int steps : {1, 16, 32, 64, 100}) {
            Frames(steps - done);
            done = steps;
            counts.push_back(Rnd("count")->GetParticleCount());
        }
        EXPECT_EQ(counts, c.particles);
        Lua("ObjDelete('count')");
    }
}

// The particles of a system, for comparing runs.
std::vector<std::array<float, 4>> Snapshot(const vk_PartSysImpl_Rnd& system) {
    std::vector<std::array<float, 4>> all;
    for (const auto& emitter : system.GetEmitters())
        for (const SParticle& p : emitter->particles) all.push_back({p.x, p.y, p.age, p.life});
    return all;
}

TEST_F(ParticleTest, AFixedSeedGivesTheSameParticlesAgain) {
    folder.Write("assets/ps/noisy.xml",
                 Ps(Emit("name=\"e\" playing=\"1\" lifetime=\"1\" loop=\"1\"",
                         "<delta pos=\"3\" scope=\"2\" speed=\"5\" scale=\"0.2\"/>" +
                             Const("part_count", 40) + Curve("part_lifetime", {{0, 0.5f}}, "delta=\"0.2\"") +
                             Curve("spread", {{0, 1}}) + Curve("scope_x", {{0, 10}}) +
                             Particles(Curve("speed_x", {{0, 20}}, "delta=\"4\"") + Visible()))));
    Make("noisy", "assets/ps/noisy");
    vk_PartSysImpl_Rnd* system = Rnd("noisy");
    ASSERT_NE(system, nullptr);
    auto run = [&](uint64_t seed) {
        system->random.Seed(seed);
        Lua("PartSysRestart('noisy')");
        Frames(30);
        return Snapshot(*system);
    };
    const auto first = run(7);
    ASSERT_GT(first.size(), 10u);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
    // Generators made without a seed each take their own.
    vk_ParticleRandom a, b;
    EXPECT_NE(a.Next(), b.Next());
}

// ---- links -------------------------------------------------------------------------------

TEST_F(ParticleTest, ParticlesStartTheLinkedEmitterWhileTheyLiveOrWhenTheyDie) {
    // "a" sends one particle right at 40 px/s for a quarter of a second; "b"
    // emits one still particle wherever it is placed.
    struct Case {
        const char* label;
        std::string link;
        const char* bAttributes;
        size_t instances;  // after the particle of "a" died
        bool follows;      // the instance moves with the particle
    };
    const Case cases[] = {
        {"death", "startup_mode=\"1\" fraction=\"1\"", "playing=\"1\"", 1, false},
        // Half-way through its life, then every quarter of its life: at 0.125 and 0.1875 s.
        {"periodic", "startup_mode=\"0\" fraction=\"1\" start_time=\"0.5\" period_time=\"0.25\"", "playing=\"1\"", 2,
         false},
        {"follow", "startup_mode=\"0\" fraction=\"1\"", "playing=\"1\" pos_mode=\"1\"", 1, true},
        {"not playing", "startup_mode=\"1\" fraction=\"1\"", "playing=\"0\"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string a = Emit("name=\"a\" playing=\"1\" lifetime=\"10\"",
                                   Const("part_count", 1) + Const("part_lifetime", 0.25f) +
                                       Particles("<emit_link name=\"b\" " + c.link + "/>" + Const("speed_x", 40)));
        const std::string b = Emit(std::string("name=\"b\" level=\"1\" lifetime=\"10\" ") + c.bAttributes,
                                   Const("part_count", 1) + Const("part_lifetime", 100));
        folder.Write("assets/ps/link.xml", Ps(a + b));
        Make("link", "assets/ps/link");
        vk_PartSysImpl_Rnd& system = *Rnd("link");
        float lastX = 0.0f;
        bool followed = true;
        for (int i = 0; i < 40; ++i) {
            Frame();
            const SEmitter& sender = Template("link", 0);
            if (!sender.particles.empty()) lastX = sender.particles[0].x;
            for (const SEmitter* emitter : system.GetActive()) {
                SVec at;
                if (emitter->instance && emitter->GetLinkPos(at)) followed = followed && at.x == lastX;
            }
        }
        EXPECT_GT(lastX, 5.0f);
        EXPECT_EQ(system.GetInstanceCount(), c.instances);
        EXPECT_EQ(Template("link", 0).source, nullptr);
        EXPECT_EQ(Template("link", 1).source, &Template("link", 0));  // "b" is a's target
        EXPECT_TRUE(followed || !c.follows);
        // Each instance put its particle where it stood when it emitted; one
        // that follows went on with the particle and stays where it died.
        for (const SEmitter* emitter : system.GetActive()) {
            if (!emitter->instance) continue;
            ASSERT_EQ(emitter->particles.size(), 1u);
            SVec at;
            ASSERT_TRUE(emitter->GetLinkPos(at));
            if (c.follows) {
                EXPECT_FLOAT_EQ(at.x, lastX);
                EXPECT_LT(emitter->particles[0].x, at.x);
            } else {
                EXPECT_FLOAT_EQ(emitter->particles[0].x, at.x);
                EXPECT_FLOAT_EQ(emitter->particles[0].y, at.y);
            }
        }
        if (c.instances == 1 && !c.follows) {
            EXPECT_FLOAT_EQ(system.GetActive().back()->particles[0].x, lastX);
        }
        Lua("ObjDelete('link')");
    }
}

TEST_F(ParticleTest, AnEmitterLinkedToItselfIsBoundedAndSaysSoOnce) {
    // Every particle dies within two steps and starts a copy of its own emitter.
    folder.Write("assets/ps/loop.xml",
                 Ps(Emit("name=\"a\" playing=\"1\" lifetime=\"1\" loop=\"1\"",
                         Const("part_count", 2000) + Const("part_lifetime", 0.03f) +
                             Particles("<emit_link name=\"a\" startup_mode=\"1\" fraction=\"1\"/>"))));
    Make("loop", "assets/ps/loop");
    vk_PartSysImpl_Rnd& system = *Rnd("loop");
    const std::string emitterLimit = "Warning: the particle system assets/ps/loop reached its limit of 10000 emitters.";
    const std::string particleLimit =
        "Warning: the particle system assets/ps/loop reached its limit of 100000 particles.";
    // Until both bounds are met, and a few steps beyond.
    for (int i = 0, beyond = 0; i < 40 && beyond < 3; ++i) {
        Frame();
        size_t live = 0;
        for (const std::vector<SEmitter*>* list : {&system.GetActive(), &system.GetPending()})
            for (const SEmitter* emitter : *list) live += emitter->particles.size();
        ASSERT_LE(live, vk_PartSysImpl_Rnd::maxParticles);
        ASSERT_LE(system.GetInstanceCount(), vk_PartSysImpl_Rnd::maxInstances);
        // A new copy holds none of its template's particles, nor room for them.
        for (const SEmitter* emitter : system.GetPending()) ASSERT_EQ(emitter->particles.capacity(), 0u);
        if (Count(emitterLimit) && Count(particleLimit)) ++beyond;
    }
    EXPECT_EQ(system.GetInstanceCount(), vk_PartSysImpl_Rnd::maxInstances);
    EXPECT_EQ(Count(emitterLimit), 1);
    EXPECT_EQ(Count(particleLimit), 1);
    // Stopping with clearing ends it all.
    Lua("PartSysStop('loop', 1)");
    EXPECT_EQ(system.GetInstanceCount(), 0u);
    EXPECT_TRUE(system.GetActive().empty());
}

TEST_F(ParticleTest, ParticlesThatDieInTheStepOfTheirBirthStillCountAgainstIt) {
    // Every particle starts a copy of its emitter and dies in the step it was
    // made in: no step may make more than the bound, however many emitters run.
    folder.Write("assets/ps/flash.xml",
                 Ps(Emit("name=\"a\" playing=\"1\" loop=\"1\" lifetime=\"1\"",
                         Const("part_count", 1e22f) + Const("part_lifetime", 0.03f) +
                             Particles("<emit_link name=\"a\" startup_mode=\"0\" fraction=\"1\"/>"))));
    Make("flash", "assets/ps/flash");
    vk_PartSysImpl_Rnd& system = *Rnd("flash");
    for (float dt : {0.016f, 0.3f, 0.016f, 0.3f}) {
        const uint64_t before = system.GetEmittedCount();
        Frame(dt);
        EXPECT_LE(system.GetEmittedCount() - before, vk_PartSysImpl_Rnd::maxParticles) << dt;
    }
    EXPECT_EQ(system.GetInstanceCount(), vk_PartSysImpl_Rnd::maxInstances);
    EXPECT_EQ(system.GetParticleCount(), 0u);  // the long step outlived them all
}

// ---- masks -------------------------------------------------------------------------------

TEST_F(ParticleTest, MasksEmitFromTheirOpaquePixelsOnly) {
    // An 8 x 8 picture, opaque only at pixels (5..6, 1..2): drawn centred,
    // those are the points x 1..2, y -3..-2.
    std::vector<uint8_t> rgba = Fill(8, 8, {255, 255, 255, 0});
    for (int y : {1, 2})
        for (int x : {5, 6}) rgba[(y * 8 + x) * 4 + 3] = 255;
    folder.Write("assets/ps/dots.png", MakePng(8, 8, 4, rgba));
    folder.Write("assets/ps/clear.png", MakePng(8, 8, 4, Fill(8, 8, {255, 255, 255, 0})));
    struct Case {
        const char* mask;
        std::set<int> xs;  // where particles may be, rounded
        std::set<int> ys;
        const char* line;  // a log line the case must give once
    };
    const Case cases[] = {
        {"<mask res=\"dots\"/>", {1, 2}, {-3, -2}, nullptr},
        {"<mask res=\"dots\" scale_x=\"2\"/>", {2, 4}, {-3, -2}, nullptr},
        // A quarter turn takes (x, y) to (y, -x).
        {"<mask res=\"dots\" angle=\"1.5707964\"/>", {-3, -2}, {-1, -2}, nullptr},
        {"<mask res=\"missing\"/>", {0}, {0}, "Error: texture could not find \"assets/ps/missing\" file!"},
        {"<mask res=\"clear\"/>", {}, {},
         "Warning: the mask assets/ps/clear has no opaque pixel; its emitter emits nothing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        log.lines.clear();
        folder.Write("assets/ps/masked.xml", Ps(Emit("name=\"e\" playing=\"1\" lifetime=\"1\" loop=\"1\"",
                                                     std::string(c.mask) + Const("part_count", 200) +
                                                         Const("part_lifetime", 100))));
        Make("masked", "assets/ps/masked");
        Frames(64);
        std::set<int> xs, ys;
        for (const SParticle& p : Template("masked", 0).particles) {
            xs.insert(static_cast<int>(std::lround(p.x)));
            ys.insert(static_cast<int>(std::lround(p.y)));
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(ys, c.ys);
        if (c.line) {
            EXPECT_EQ(Count(c.line), 1);
        }
        Lua("ObjDelete('masked')");
    }
}

// ---- running ahead -----------------------------------------------------------------------

TEST_F(ParticleTest, RunningAheadGivesTheStateOfRunningThatLong) {
    const auto file = [](const char* preprocess) {
        return Ps(Emit(std::string("name=\"e\" playing=\"1\" lifetime=\"2\" loop=\"1\" preprocess_time=\"") +
                           preprocess + "\"",
                       Const("part_count", 41) + Const("part_lifetime", 0.5f) + Const("emitter_speed_x", 3) +
                           Particles(Const("speed_x", 30) + Const("gravity", 10))));
    };
    // 0.99 s is 24 steps of 1/24 s.
    folder.Write("assets/ps/ahead.xml", file("0.99"));
    folder.Write("assets/ps/live.xml", file("0"));
    Lua("ObjCreate('ahead', 'partsys'); ObjSet('ahead', {res = 'assets/ps/ahead'})");
    const auto ahead = Snapshot(*Rnd("ahead"));
    ASSERT_GT(ahead.size(), 5u);
    EXPECT_EQ(Rnd("ahead")->GetSnapshotCount(), 1u);
    Make("live", "assets/ps/live");
    Frames(24, vk_PartSysImpl_Rnd::preprocessStep);
    EXPECT_EQ(Snapshot(*Rnd("live")), ahead);
    EXPECT_FLOAT_EQ(Template("live", 0).age, Template("ahead", 0).age);
    // Every start puts the system back to that state.
    Lua("ObjAttach('ahead', 'vk_origin')");
    Frames(10);
    EXPECT_NE(Snapshot(*Rnd("ahead")), ahead);
    Lua("PartSysRestart('ahead')");
    EXPECT_EQ(Snapshot(*Rnd("ahead")), ahead);
}

TEST_F(ParticleTest, NewerFilesKeepTheStateOfEachLoopForTheNextStart) {
    for (const std::string version : {"1.3", "1.2"}) {
        SCOPED_TRACE(version);
        folder.Write("assets/ps/cycle.xml",
                     Ps(Emit("name=\"e\" playing=\"1\" loop=\"1\" lifetime=\"0.5\" preprocess_time=\"0.3\"",
                             Const("part_count", 31) + Const("part_lifetime", 0.4f) + Particles(Const("speed_x", 20))),
                        "ver=\"" + version + "\""));
        Make("cycle", "assets/ps/cycle");
        vk_PartSysImpl_Rnd& system = *Rnd("cycle");
        const auto ahead = Snapshot(system);
        auto atWrap = ahead;
        int wraps = 0;
        for (int i = 0; i < 100; ++i) {
            Frame();
            const SEmitter& e = Template("cycle", 0);
            if (e.age >= e.lifetime && e.cycleTime < step) {
                atWrap = Snapshot(system);
                ++wraps;
            }
        }
        ASSERT_EQ(wraps, 3);
        EXPECT_NE(atWrap, ahead);
        EXPECT_EQ(system.GetSnapshotCount(), 1u);  // each wrap replaced the one before
        Lua("PartSysRestart('cycle')");
        EXPECT_EQ(Snapshot(system), version == "1.3" ? atWrap : ahead);
        Lua("ObjDelete('cycle')");
    }
}

// ---- drawing -----------------------------------------------------------------------------

TEST_F(ParticleTest, EachEmitterDrawsItsParticlesAsOneListOfQuads) {
    folder.Write("assets/ps/one.xml",
                 Ps(Emit("name=\"e\" playing=\"1\" lifetime=\"10\" res=\"spark\" blendmode=\"2\"",
                         Const("part_count", 1) + Const("part_lifetime", 100) +
                             Particles(Visible(2.0f, 0.5f)))));
    Make("one", "assets/ps/one");
    Lua("ObjSet('one', {pos_x = 100, pos_y = 50, alp = 0.8})");
    Frame();
    VertexLog render;
    scene.Draw(render);
    ASSERT_EQ(render.draws.size(), 1u);
    const VertexLog::Draw& draw = render.draws[0];
    EXPECT_TRUE(draw.batching);
    EXPECT_FALSE(render.IsBatching());  // set for the draw and cleared after it
    EXPECT_EQ(draw.state.blendMode, vk_BlendMode::Additive);
    EXPECT_TRUE(draw.state.matrix.SameBits(vk_Matrix()));
    ASSERT_EQ(draw.vertices.Count(), 6u);
    // A 4 x 4 picture scaled 2 in x around the particle at the object's origin.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const vk_Vertex& v : draw.vertices.vertices) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        EXPECT_FLOAT_EQ(v.alpha, 0.4f);
    }
    EXPECT_FLOAT_EQ(minX, 96.0f);
    EXPECT_FLOAT_EQ(maxX, 104.0f);
    EXPECT_FLOAT_EQ(minY, 48.0f);
    EXPECT_FLOAT_EQ(maxY, 52.0f);
}

// Numbers that overflow (a scale of 3e38 on a 4-pixel picture puts its
// corners past the float range) leave those particles undrawn; the others
// still draw, and no vertex is ever NaN or infinite.
TEST_F(ParticleTest, ParticlesBeyondTheFloatRangeAreNotDrawn) {
    folder.Write("assets/ps/huge.xml",
                 Ps(Emit("name=\"sane\" playing=\"1\" lifetime=\"10\" res=\"spark\"",
                         Const("part_count", 1) + Const("part_lifetime", 100) + Particles(Visible())) +
                    Emit("name=\"scaled\" playing=\"1\" lifetime=\"10\" res=\"spark\"",
                         Const("part_count", 1) + Const("part_lifetime", 100) + Particles(Visible(3e38f)))));
    Make("huge", "assets/ps/huge");
    Frames(3);
    VertexLog render;
    scene.Draw(render);
    size_t drawn = 0;
    for (const VertexLog::Draw& draw : render.draws)
        for (const vk_Vertex& v : draw.vertices.vertices) {
            ++drawn;
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << v.x << ", " << v.y;
        }
    EXPECT_EQ(drawn, 6u);  // the sane emitter's one particle
}

TEST_F(ParticleTest, EmittersOfOnePictureAndBlendModeShareOneDeviceDraw) {
    vk_Render_Impl render{device, nullptr};
    render.Init(1024, 768);
    const std::pair<const char*, size_t> cases[] = {{"0", 1u}, {"2", 2u}};
    for (const auto& [secondBlend, calls] : cases) {
        SCOPED_TRACE(secondBlend);
        const std::string body = Const("part_count", 20) + Const("part_lifetime", 100) + Particles(Visible());
        folder.Write("assets/ps/two.xml",
                     Ps(Emit("name=\"a\" playing=\"1\" lifetime=\"1\" res=\"spark\"", body) +
                        Emit(std::string("name=\"b\" playing=\"1\" lifetime=\"1\" res=\"spark\" blendmode=\"") +
                                 secondBlend + "\"",
                             body)));
        Make("two", "assets/ps/two");
        Frames(10);
        device.submissions.clear();
        render.BeginDraw();
        scene.Draw(render);
        render.EndDraw();
        EXPECT_EQ(device.submissions.size(), calls);
        size_t vertices = 0;
        for (const auto& submission : device.submissions) vertices += submission.indices.size();
        EXPECT_EQ(vertices, 6u * (Template("two", 0).particles.size() + Template("two", 1).particles.size()));
        Lua("ObjDelete('two')");
    }
}

TEST_F(ParticleTest, FreeParticlesStayWhereTheyWereBornWhenTheObjectMoves) {
    for (bool free : {true, false}) {
        SCOPED_TRACE(free ? "free" : "attached");
        folder.Write("assets/ps/trail.xml",
                     Ps(Emit("name=\"e\" playing=\"1\" lifetime=\"10\" res=\"spark\"",
                             Const("part_count", 640) + Const("part_lifetime", 100) + Particles(Visible())),
                        std::string("ver=\"1.3\" free=\"") + (free ? "1" : "0") + "\""));
        Make("trail", "assets/ps/trail");
        Lua("ObjSet('trail', {pos_x = 100})");
        VertexLog render;
        Frames(5);
        scene.Draw(render);
        Frames(5);
        Lua("ObjSet('trail', {pos_x = 300})");
        scene.Draw(render);
        Frames(5);
        render.draws.clear();
        scene.Draw(render);
        std::set<long> particles, drawn;
        for (const SParticle& p : Template("trail", 0).particles) particles.insert(std::lround(p.x));
        ASSERT_EQ(render.draws.size(), 1u);
        // Each quad's centre is where its particle is drawn.
        const auto& vertices = render.draws[0].vertices.vertices;
        for (size_t i = 0; i + 5 < vertices.size(); i += 6)
            drawn.insert(std::lround((vertices[i].x + vertices[i + 1].x) / 2));
        if (free) {
            EXPECT_EQ(particles, (std::set<long>{100, 300}));
        } else {
            EXPECT_EQ(particles, (std::set<long>{0}));
        }
        EXPECT_EQ(drawn, free ? (std::set<long>{100, 300}) : (std::set<long>{300}));
        Lua("ObjDelete('trail')");
    }
}

// ---- script control ----------------------------------------------------------------------

TEST_F(ParticleTest, ScriptsPauseStopAndRestartSystems) {
    folder.Write("assets/ps/fire.xml", Ps(Emit("name=\"e\" playing=\"1\" lifetime=\"1\" loop=\"1\"",
                                               Const("part_count", 65) + Const("part_lifetime", 0.25f))));
    Make("fire", "assets/ps/fire");
    Lua("ObjCreate('sprite', 'spr')");
    vk_PartSysImpl_Rnd& system = *Rnd("fire");
    const auto count = [&] { return system.GetParticleCount(); };
    Frames(32);
    const uint32_t burning = count();
    ASSERT_GT(burning, 10u);

    Lua("PartSysPause('fire', 1)");
    const auto paused = Snapshot(system);
    const float age = Template("fire", 0).age;
    Frames(10);
    EXPECT_EQ(Snapshot(system), paused);
    EXPECT_EQ(Template("fire", 0).age, age);
    Lua("PartSysPause('fire', 2)");  // anything but 1 resumes
    Frame();
    EXPECT_EQ(Template("fire", 0).age, age + step);

    Lua("PartSysStop('fire', 0)");  // the particles live out their lives
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_GT(count(), 0u);
    Frames(8);
    EXPECT_GT(count(), 0u);
    EXPECT_LT(count(), burning);
    Frames(16);
    EXPECT_EQ(count(), 0u);

    Lua("PartSysStart('fire')");
    Frames(32);
    EXPECT_GT(count(), 10u);
    Lua("PartSysStop('fire', 1)");  // cleared at once
    EXPECT_EQ(count(), 0u);
    Lua("PartSysStart('fire')");
    Frames(32);
    ASSERT_GT(count(), 10u);
    Lua("PartSysStop('fire', 2)");  // any positive value clears at once too
    EXPECT_EQ(count(), 0u);
    Lua("PartSysRestart('fire')");
    EXPECT_TRUE(system.IsPlaying());
    Frame();
    EXPECT_EQ(count(), 2u);  // the first step: one, and one of the 64 per second

    // Unknown names and other kinds are ignored.
    Lua("PartSysStart('nobody'); PartSysStop('sprite', 1); PartSysPause('sprite', 1); PartSysRestart(); "
        "PartSysSetMaskObj('sprite', 'fire'); PartSysSetMaskObj('fire', 'nobody')");
    EXPECT_EQ(system.maskObject.Get(), nullptr);
}

TEST_F(ParticleTest, AMaskObjectThatIsDeletedIsNoLongerLinked) {
    folder.Write("assets/ps/fire.xml", Ps(Emit("name=\"e\" playing=\"1\" lifetime=\"1\" loop=\"1\" res=\"spark\"",
                                               Const("part_count", 65) + Const("part_lifetime", 0.25f))));
    Make("fire", "assets/ps/fire");
    Lua("ObjCreate('shape', 'spr'); ObjAttach('shape', 'vk_origin'); PartSysSetMaskObj('fire', 'shape')");
    vk_PartSysImpl& system = *Find("fire")->GetImpl();
    EXPECT_EQ(system.maskObject.Get(), scene.FindObject("shape"));
    Lua("ObjDelete('shape')");
    Frames(3);
    VertexLog render;
    scene.Draw(render);
    EXPECT_EQ(system.maskObject.Get(), nullptr);
    // An object that takes the name later is the one the system sees.
    Lua("ObjCreate('shape', 'spr')");
    EXPECT_EQ(system.maskObject.Get(), scene.FindObject("shape"));
    Lua("PartSysSetMaskObj('fire', 'nobody')");  // a missing object changes nothing
    EXPECT_EQ(system.maskObject.GetName(), "shape");
}

// ---- the binary form ---------------------------------------------------------------------

// A small ".prst": two emitters with names from the table, a mask and a link.
std::string SampleFile(const std::string& version = "1.3") {
    using namespace prst;
    const std::string mask = Object(72, Word(1, 9) + Word(2, 0) + Float(4, 2.0f) + Float(5, 0.5f) + Byte(6, 2));
    const std::string link = Word(1, 5) + Float(2, 1.0f) + Float(3, 0.0f) + Float(4, 0.0f) + Byte(5, 1);
    const std::string first = Word(1, 4) + Byte(7, 1) + Byte(8, 1) + Float(6, 1.0f) + Word(4, 3) + Byte(10, 2) +
                              Curve(43, {{0, 33}}) + Curve(44, {{0, 0.1f}}) + mask + List(71, {link});
    const std::string second = Word(1, 5) + Byte(3, 1) + Byte(2, 1) + Byte(7, 1) + Float(6, 2.0f) + Word(4, 3) +
                               Curve(43, {{0, 1}}) + Curve(44, {{0, 100}});
    return File(Text(1, "sparks") + Text(3, version) + Byte(4, 1) + Names({{3, "spark"}, {9, "dots"}, {3, "other"}}) +
                List(6, {first, second}));
}

TEST_F(ParticleTest, BinaryFilesReadEveryPartOfTheSystem) {
    folder.Write("assets/ps/sample.prst", SampleFile());
    folder.Write("assets/ps/sample.xml", Ps(""));  // the binary form comes first
    Make("sample", "assets/ps/sample");
    vk_PartSysImpl_Rnd* system = Rnd("sample");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->name, "sparks");
    EXPECT_EQ(system->versionMajor, 1);
    EXPECT_EQ(system->versionMinor, 3);
    EXPECT_TRUE(system->KeepsWrapSnapshots());
    EXPECT_TRUE(system->free);
    ASSERT_EQ(system->GetEmitters().size(), 2u);
    const SEmitter& first = Template("sample", 0);
    EXPECT_EQ(first.id, 4);
    EXPECT_EQ(first.res, "spark");  // the first entry with the id
    EXPECT_TRUE(first.playing);
    EXPECT_TRUE(first.loop);
    EXPECT_EQ(first.blendmode, 2);
    EXPECT_TRUE(first.texture);
    ASSERT_TRUE(first.mask.present);
    EXPECT_EQ(first.mask.res, "dots");
    EXPECT_FLOAT_EQ(first.mask.scale_x, 2.0f);
    EXPECT_FLOAT_EQ(first.mask.scale_y, 0.5f);
    EXPECT_EQ(first.mask.blendmode, 2);
    ASSERT_EQ(first.links.size(), 1u);
    EXPECT_EQ(first.links[0].id, 5);
    EXPECT_EQ(first.links[0].startup_mode, 1);
    const SEmitter& second = Template("sample", 1);
    EXPECT_EQ(second.level, 1);
    EXPECT_EQ(second.pos_mode, 1);
    EXPECT_EQ(second.source, &first);
    // It plays: the first emitter's short-lived particles start the second.
    Frames(20);
    EXPECT_GT(first.particles.size(), 0u);
    EXPECT_GT(system->GetInstanceCount(), 0u);

    folder.Write("assets/ps/old.prst", SampleFile("1.2"));
    Make("old", "assets/ps/old");
    ASSERT_NE(Rnd("old"), nullptr);
    EXPECT_EQ(Rnd("old")->versionMinor, 2);
    EXPECT_FALSE(Rnd("old")->KeepsWrapSnapshots());
}

TEST_F(ParticleTest, BrokenBinaryFilesLoadNothingAndNeverHang) {
    const std::string good = SampleFile();
    // Cut anywhere: the system loads or it does not, and it plays either way.
    for (size_t length = 0; length < good.size(); ++length) {
        folder.Write("assets/ps/cut.prst", good.substr(0, length));
        Make("cut", "assets/ps/cut");
        Frames(2);
        VertexLog render;
        scene.Draw(render);
        Lua("ObjDelete('cut')");
    }
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"other type", prst::File(prst::Text(1, "x"), "complex")},
        {"no header", std::string("\0", 1) + good.substr(1)},
        {"unknown field", prst::File(prst::Text(1, "x") + prst::Byte(99, 1))},
        {"unknown emitter field", prst::File(prst::List(6, {prst::Byte(99, 1)}))},
        {"empty name", prst::File(prst::Text(1, ""))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.lines.clear();
        folder.Write("assets/ps/bad.prst", c.bytes);
        folder.Write("assets/ps/bad.xml", Ps(Emit("name=\"e\"", "")));  // not read: the binary file exists
        Make("bad", "assets/ps/bad");
        EXPECT_EQ(Find("bad")->GetImpl(), nullptr);
        EXPECT_TRUE(log.lines.empty());
        Lua("ObjDelete('bad')");
    }
    // Absurd numbers: a lifetime of 0, hours of running ahead.
    folder.Write("assets/ps/absurd.prst",
                 prst::File(prst::List(6, {prst::Byte(7, 1) + prst::Float(6, 0.0f) + prst::Curve(43, {{0, 1e30f}}),
                                           prst::Byte(7, 1) + prst::Byte(8, 1) + prst::Float(6, 1.0f) +
                                               prst::Float(9, 1e9f) + prst::Curve(43, {{0, 10}})})));
    Make("absurd", "assets/ps/absurd");
    ASSERT_NE(Rnd("absurd"), nullptr);
    EXPECT_EQ(Count("Warning: the particle system assets/ps/absurd is run ahead by 60 s at most."), 1);
    Frames(3);
    EXPECT_TRUE(Template("absurd", 0).particles.empty());
}

// ---- broken XML --------------------------------------------------------------------------

TEST_F(ParticleTest, BrokenXmlLeavesNoSystemAndSaysWhatItMust) {
    struct Case {
        const char* name;
        const char* xml;   // null: no file
        bool made;
        const char* line;  // the expected log line, or null for none
    };
    const Case cases[] = {
        {"missing", nullptr, false, "Error: file not found assets/ps/missing.xml."},
        {"garbage", "<ps type=\"rnd\"", false, nullptr},
        {"other_root", "<grid/>", false, nullptr},
        {"unknown", "<ps type=\"fire\"/>", false, nullptr},
        {"odd_values", "<ps type=\"rnd\" ver=\"x\"><emit lifetime=\"soon\" playing=\"1\"><part_count><p/><p t=\"-1\"/>"
                       "</part_count><particles><emit_link name=\"nobody\" fraction=\"1\"/></particles></emit>"
                       "<unknown/></ps>",
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        const std::string res = std::string("assets/ps/") + c.name;
        if (c.xml) folder.Write(res + ".xml", c.xml);
        Make(c.name, res);
        Frames(3);
        VertexLog render;
        scene.Draw(render);
        EXPECT_EQ(Find(c.name)->GetImpl() != nullptr, c.made);
        if (c.line) {
            EXPECT_EQ(Count(c.line), 1);
        } else {
            EXPECT_TRUE(log.lines.empty());
        }
        Lua(std::string("ObjDelete('") + c.name + "')");
    }
}

}  // namespace
