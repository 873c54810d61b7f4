// Weather particle systems as their files drive them: the camera and its view
// volume, gusts, the motion of drops and flakes, their fades, rain streaks,
// drawing in one call, stopping and pausing, running ahead, and files whose
// camera or values cannot work.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "anim/ParticleSystem.h"
#include "anim/VertexLog.h"
#include "anim/Weather.h"
#include "scene/Scene.h"
#include "support/ImageFixtures.h"

namespace {

using Vector = vk_PartSysImpl_Atm::Vector;
using Particle = vk_PartSysImpl_Atm::Particle;
using Attributes = std::map<std::string, std::string>;

// Default step length for Step, one sixtieth of a second. The streak test steps four of these to
// reach where each tail was drawn.
constexpr float frame = 1.0f / 60.0f;

// A still 1024 x 768 view from the origin: nothing is born, no force moves a
// particle, nothing scatters it, no gust blows; particles are sized 1.
const Attributes still = {
    {"scr_clip_size_x", "1024"},  {"scr_clip_size_y", "768"},  {"dencity", "0"},
    {"particle_inv_mass", "0"},   {"air_counterforce", "0"},   {"deviation", "0"},
    {"rand_wind_max_force", "0"}, {"particle_scale", "1"},     {"type", "0"},
};

// Takes the base by value, so the caller's map is left untouched. Each entry in changes replaces
// or adds that attribute: With(still, {{"type", "1"}}) is still with only its type changed.
Attributes With(Attributes attributes, const Attributes& changes) {
    for (const auto& [name, value] : changes) attributes[name] = value;
    return attributes;
}

// Returns a + b x k, component by component. With k = -1 it subtracts, which the fade test uses to
// place a particle one step behind where it must end up.
Vector Add(const Vector& a, const Vector& b, float k = 1.0f) { return {a.x + b.x * k, a.y + b.y * k, a.z + b.z * k}; }

// The depth a point straight ahead at distance d gets between planes at 1 and 10.
float DepthAt(float d) { return 10.0f / 9.0f * (1.0f - 1.0f / d); }
// The distance ahead at which the depth is `depth` (planes at 1 and 10).
float DistanceFor(float depth) { return 1.0f / (1.0f - depth * 0.9f); }

// True when every vertex of every logged draw has a finite position, texture coordinates and
// alpha. Colours are not checked, and a log with no draws counts as finite.
bool FiniteDraws(const VertexLog& render) {
    for (const VertexLog::Draw& draw : render.draws)
        for (const vk_Vertex& v : draw.vertices.vertices)
            if (!(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v) &&
                  std::isfinite(v.alpha)))
                return false;
    return true;
}

// Combines the gtest base with TextureFixture, which supplies the folder, cache and log used
// below. Each test builds its weather systems through Load and keeps them alive in objects.
class WeatherTest : public ::testing::Test, public TextureFixture {
protected:
    // Writes a 4 x 8 opaque white image before each test, so the resource "assets/fx/flake"
    // resolves to a texture whose 4 by 8 sprite size the drawing test checks.
    WeatherTest() { folder.Write("assets/fx/flake.png", MakePng(4, 8, 4, Fill(4, 8, {255, 255, 255, 255}))); }

    // Writes an "atm" file whose first "emit" has `attributes` (none: no
    // "emit" at all) and loads and starts it through a particle system object.
    vk_PartSysImpl_Atm& Load(const Attributes* attributes, const std::string& name = "weather") {
        // Attribute values go between double quotes without escaping, so a value must not contain
        // a double quote, an ampersand or an angle bracket.
        std::string xml = "<ps type=\"atm\">";
        if (attributes) {
            xml += "<emit";
            for (const auto& [key, value] : *attributes) xml += " " + key + "=\"" + value + "\"";
            xml += "/>";
        }
        // The file is written with ".xml", but the resource is then set without the extension.
        folder.Write("assets/ps/" + name + ".xml", xml + "</ps>");
        // Creates an empty slot for a new name. Any reference returned by an earlier Load under
        // this name dangles once the old object is reset below.
        auto& object = objects[name];
        object.reset();  // the old one gives its name up first
        object = std::make_unique<vk_ParticleSystem>(name);
        object->SetRes("assets/ps/" + name);
        // Start already runs the file's fast start, so particles can exist before any Step. The
        // fast start test reads them straight after Load.
        object->Start();
        // If the file does not give the weather implementation, the cast yields null and the throw
        // fails the test with the system's name.
        auto* atm = dynamic_cast<vk_PartSysImpl_Atm*>(object->GetImpl());
        if (!atm) throw std::runtime_error("no weather system for " + name);
        return *atm;
    }
    // Reference overload for the usual case; only the pointer form can write a file with no
    // "emit".
    vk_PartSysImpl_Atm& Load(const Attributes& attributes, const std::string& name = "weather") {
        return Load(&attributes, name);
    }
    // Each step hands the same dt to Process in both of its first two fields. A count of zero
    // leaves the system untouched.
    static void Step(vk_PartSysImpl_Atm& atm, float dt = frame, int count = 1) {
        for (int i = 0; i < count; ++i) atm.Process({dt, dt, 0.0f});
    }
    // Renders the named object into a fresh log under the given parent state. at() throws for a
    // name never loaded, and the log leaves through its move constructor.
    VertexLog Draw(const std::string& name = "weather", const vk_DrawState& parent = {}) {
        VertexLog render;
        objects.at(name)->Draw(render, parent);
        return render;
    }
    vk_Scene scene;
    // Owns every loaded system by name. Loads under different names, such as "wind0" and "wind20",
    // live side by side, while reloading a name replaces only that one.
    std::map<std::string, std::unique_ptr<vk_ParticleSystem>> objects;
};

// ---- settings and camera -------------------------------------------------------------------

TEST_F(WeatherTest, FileGivesEverySettingAndMissingOnesKeepTheirDefaults) {
    // Every setting the file can give. Those whose defaults the sparse file checks below are all
    // set to other values, so a setting read from the wrong attribute or left at its default shows
    // up.
    const Attributes all = {
        {"res", "assets/fx/flake"}, {"cam_pos_x", "1"}, {"cam_pos_y", "2"}, {"cam_pos_z", "3"},
        {"cam_ang_x", "0.1"}, {"cam_ang_y", "0.2"}, {"cam_ang_z", "0.3"}, {"near_z", "0.5"}, {"far_z", "20"},
        {"scr_clip_size_x", "640"}, {"scr_clip_size_y", "480"}, {"floor_clip", "4"}, {"particle_inv_mass", "2"},
        {"dencity", "3"}, {"deviation", "0.4"}, {"particle_life_time", "5"}, {"particle_scale", "6"}, {"type", "0"},
        {"rain_length_factor", "7"}, {"fast_start", "0"}, {"gravity_force_x", "0.5"}, {"gravity_force_y", "8"},
        {"gravity_force_z", "0.25"}, {"wind_force_x", "1.5"}, {"wind_force_y", "-1"}, {"wind_force_z", "2.5"},
        {"air_counterforce", "0.125"}, {"rand_wind_min_force", "1"}, {"rand_wind_max_force", "9"},
        {"rand_wind_min_wait_time", "2"}, {"rand_wind_max_wait_time", "11"},
    };
    const auto& s = Load(all).GetSettings();
    EXPECT_EQ(s.res, "assets/fx/flake");
    // read and written must list the settings in the same order. The size assertion catches an
    // entry added to only one array, and the streamed index names the value that differs.
    const float read[] = {s.camPos.x, s.camPos.y, s.camPos.z, s.camAngX, s.camAngY, s.camAngZ, s.nearZ, s.farZ,
                          s.scrClipSizeX, s.scrClipSizeY, s.floorClip, s.particleInvMass, s.dencity, s.deviation,
                          s.particleLifeTime, s.particleScale, s.rainLengthFactor, s.fastStart, s.gravityForce.x,
                          s.gravityForce.y, s.gravityForce.z, s.windForce.x, s.windForce.y, s.windForce.z,
                          s.airCounterforce, s.randWindMinForce, s.randWindMaxForce, s.randWindMinWaitTime,
                          s.randWindMaxWaitTime};
    const float written[] = {1, 2, 3, 0.1f, 0.2f, 0.3f, 0.5f, 20, 640, 480, 4, 2, 3, 0.4f, 5, 6, 7, 0, 0.5f, 8, 0.25f,
                             1.5f, -1, 2.5f, 0.125f, 1, 9, 2, 11};
    ASSERT_EQ(std::size(read), std::size(written));
    for (size_t i = 0; i < std::size(read); ++i) EXPECT_FLOAT_EQ(read[i], written[i]) << "value " << i;
    EXPECT_EQ(s.type, 0);

    // Only the visible area given: everything else is the default.
    const auto& d = Load(Attributes{{"scr_clip_size_x", "1024"}, {"scr_clip_size_y", "768"}}, "sparse").GetSettings();
    // These come from a file giving only the visible area, so each is the value a setting takes
    // when its attribute is absent.
    EXPECT_EQ(d.res, "");
    EXPECT_EQ(d.type, 1);
    EXPECT_FLOAT_EQ(d.nearZ, 1.0f);
    EXPECT_FLOAT_EQ(d.farZ, 10.0f);
    EXPECT_FLOAT_EQ(d.floorClip, 2.2f);
    EXPECT_FLOAT_EQ(d.particleInvMass, 100.0f);
    EXPECT_FLOAT_EQ(d.dencity, 1.0f);
    EXPECT_FLOAT_EQ(d.deviation, 0.3f);
    EXPECT_FLOAT_EQ(d.particleLifeTime, 20.0f);
    EXPECT_FLOAT_EQ(d.rainLengthFactor, 4.0f);
    EXPECT_FLOAT_EQ(d.gravityForce.y, 9.8f);
    EXPECT_FLOAT_EQ(d.airCounterforce, 0.05f);
    EXPECT_FLOAT_EQ(d.randWindMaxForce, 10.0f);
    EXPECT_FLOAT_EQ(d.randWindMaxWaitTime, 10.0f);
    // Neither file logged a warning, since both have a usable camera and finite values.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(WeatherTest, CameraLooksAlongItsYawAndPitchFromItsPosition) {
    // s and c belong to the pitch of 0.5 used in the last two cases; pi / 2 and pi are the yaw
    // turns.
    const float s = std::sin(0.5f), c = std::cos(0.5f);
    const float pi = std::numbers::pi_v<float>;
    const struct {
        const char* name;
        Vector position;
        float yaw, pitch;
        Vector forward, right, down;  // the camera's axes in the world, worked out by hand
    } cases[] = {
        {"straight", {0, 0, 0}, 0, 0, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"yaw quarter turn", {0, 0, 0}, pi / 2, 0, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"turned round, moved", {3, -1, 2}, pi, 0, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {"pitched up, moved", {1, -2, 3}, 0, 0.5f, {0, -s, c}, {1, 0, 0}, {0, c, s}},
        {"pitched, then turned", {0, 1, -1}, pi / 2, 0.5f, {c, -s, 0}, {0, 0, -1}, {s, c, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        log.lines.clear();
        // std::to_string writes six decimals, so pi / 2 reaches the file as 1.570796. The 1e-2
        // pixel tolerance below absorbs that rounding.
        auto& atm = Load(With(still, {{"cam_pos_x", std::to_string(k.position.x)},
                                      {"cam_pos_y", std::to_string(k.position.y)},
                                      {"cam_pos_z", std::to_string(k.position.z)},
                                      {"cam_ang_y", std::to_string(k.yaw)},
                                      {"cam_ang_x", std::to_string(k.pitch)}}));
        // Points given in the camera's terms: (right, down, ahead).
        const Vector local[] = {{0, 0, 5}, {1, 0, 5}, {0, -1, 2}, {-2, 1.5f, 8}};
        // The world point is the camera position, plus ahead times forward, plus across times
        // right, plus down times down.
        for (const Vector& l : local)
            atm.AddParticle(Add(Add(Add(k.position, k.forward, l.z), k.right, l.x), k.down, l.y), {});
        // Under "still" nothing moves or is born, so one step only projects the four placed
        // particles. They keep the order they were added in, which the indexing below relies on.
        Step(atm);
        ASSERT_EQ(atm.GetVisible().size(), std::size(local));
        for (size_t i = 0; i < std::size(local); ++i) {
            const Particle& p = atm.GetParticles()[i];
            // Worked: the local point (1, 0, 5) expects screenX 0.75 x 1 / 5 x 768 = 115.2,
            // screenY 0, and depth DepthAt(5) = 10/9 x 0.8, about 0.889.
            EXPECT_NEAR(p.screenX, 0.75f * local[i].x / local[i].z * 768.0f, 1e-2f) << i;
            EXPECT_NEAR(p.screenY, local[i].y / local[i].z * 768.0f, 1e-2f) << i;
            EXPECT_NEAR(p.depth, DepthAt(local[i].z), 1e-5f) << i;
        }
    }

    // Looking straight ahead, the spawn box is the view volume's bounding box.
    const auto& box = Load(With(still, {{"cam_pos_y", "-1"}, {"scr_clip_size_x", "1536"}})).GetSpawnBox();
    EXPECT_FLOAT_EQ(box.min.x, -10.0f);
    EXPECT_FLOAT_EQ(box.max.x, 10.0f);
    EXPECT_FLOAT_EQ(box.min.y, -6.0f);
    EXPECT_FLOAT_EQ(box.max.y, 4.0f);
    EXPECT_FLOAT_EQ(box.min.z, 1.0f);
    EXPECT_FLOAT_EQ(box.max.z, 10.0f);
}

TEST_F(WeatherTest, ParticlesAreBornInTheBoxAndShowOnlyInsideTheViewVolume) {
    // Runs the same lively file under both type values the tests use. Wind, gusts and a tilted,
    // moved camera mean the checks meet particles that travel.
    for (const char* type : {"1", "0"}) {
        SCOPED_TRACE(std::string("type ") + type);
        auto& atm = Load(Attributes{
            {"type", type}, {"scr_clip_size_x", "800"}, {"scr_clip_size_y", "600"}, {"cam_pos_x", "2"},
            {"cam_pos_y", "-1"}, {"cam_pos_z", "5"}, {"cam_ang_x", "0.3"}, {"cam_ang_y", "0.8"}, {"near_z", "0.5"},
            {"far_z", "12"}, {"particle_inv_mass", "0.05"}, {"dencity", "0.5"}, {"wind_force_x", "3"},
            {"rand_wind_min_force", "2"}, {"rand_wind_max_force", "6"}, {"rand_wind_max_wait_time", "0.5"},
            {"particle_scale", "2"}, {"floor_clip", "8"}});
        // The box holds the eight corners of the view volume placed by the camera, and touches them.
        const auto& box = atm.GetSpawnBox();
        // Inverting the view matrix gives the camera-to-world transform that places the view
        // volume's corners. A singular view matrix fails here.
        vk_Matrix camera;
        ASSERT_TRUE(atm.GetViewMatrix().Invert(camera));
        Vector low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
        for (const float d : {0.5f, 12.0f})
            for (const float sx : {-1.0f, 1.0f})
                for (const float sy : {-1.0f, 1.0f}) {
                    // A corner at distance d lies d x 800 / 1536 across and d x 600 / 1536 down,
                    // on either side. At the far plane 12 that is 6.25 and 4.6875.
                    const Vector v{sx * d * 800.0f / 1536.0f, sy * d * 600.0f / 1536.0f, d};
                    float w[3];
                    for (int j = 0; j < 3; ++j)
                        w[j] = v.x * camera.m[0][j] + v.y * camera.m[1][j] + v.z * camera.m[2][j] + camera.m[3][j];
                    low = {std::min(low.x, w[0]), std::min(low.y, w[1]), std::min(low.z, w[2])};
                    high = {std::max(high.x, w[0]), std::max(high.y, w[1]), std::max(high.z, w[2])};
                }
        EXPECT_NEAR(box.min.x, low.x, 1e-4f);
        EXPECT_NEAR(box.min.y, low.y, 1e-4f);
        EXPECT_NEAR(box.min.z, low.z, 1e-4f);
        EXPECT_NEAR(box.max.x, high.x, 1e-4f);
        EXPECT_NEAR(box.max.y, high.y, 1e-4f);
        EXPECT_NEAR(box.max.z, high.z, 1e-4f);

        size_t shown = 0, born = 0;
        for (int step = 0; step < 240; ++step) {
            Step(atm);
            for (const Particle& p : atm.GetParticles()) {
                // Age exactly 0 marks a particle born in this step that has not yet moved, so it
                // must still lie inside the spawn box.
                if (p.age != 0.0f) continue;
                ++born;
                ASSERT_TRUE(p.position.x >= box.min.x && p.position.x <= box.max.x);
                ASSERT_TRUE(p.position.y >= box.min.y && p.position.y <= box.max.y);
                ASSERT_TRUE(p.position.z >= box.min.z && p.position.z <= box.max.z);
            }
            // The screen bounds below are asymmetric: a shown particle may reach further past the
            // top (negative y) than past the bottom or the sides.
            for (const uint32_t index : atm.GetVisible()) {
                const Particle& p = atm.GetParticles()[index];
                ++shown;
                ASSERT_TRUE(p.depth >= 0.0f && p.depth <= 1.0f) << p.depth;
                // Tail depth is only checked while raining, since only streaks use a tail.
                if (atm.IsRaining()) {
                    ASSERT_TRUE(p.tailDepth >= 0.0f && p.tailDepth <= 1.0f) << p.tailDepth;
                }
                ASSERT_LE(std::fabs(p.screenX), 400.0f + 76.8f + 1e-3f);
                ASSERT_GE(p.screenY, -300.0f - 153.6f - 1e-3f);
                ASSERT_LE(p.screenY, 300.0f + 76.8f + 1e-3f);
                // In the camera's own terms the particle lies between the planes.
                const auto& v = atm.GetViewMatrix().m;
                const Vector& q = p.position;
                // The third column of the view matrix gives the distance ahead of the camera. It
                // must lie between the near plane 0.5 and the far plane 12, with slack for
                // rounding.
                const float ahead = q.x * v[0][2] + q.y * v[1][2] + q.z * v[2][2] + v[3][2];
                ASSERT_TRUE(ahead >= 0.5f - 1e-4f && ahead <= 12.0f + 1e-3f) << ahead;
            }
        }
        // Both counts over 240 steps show the checks above ran on many particles rather than
        // passing on none.
        EXPECT_GT(born, 1000u);
        EXPECT_GT(shown, 1000u);
    }
}

// ---- motion ----------------------------------------------------------------------------------

TEST_F(WeatherTest, StreaksRunFromEachDropToWhereItWillBe) {
    // The inverse mass of 0 in "still" keeps each drop at its given velocity. Worked: the drop at
    // (0, -1, 5) falling at 6 has its tail at y = -1 + 6 x 4 / 60 = -0.6, so on screen it runs
    // from -153.6 to -92.16.
    auto& atm = Load(With(still, {{"type", "1"}, {"rain_length_factor", "4"}, {"res", "assets/fx/flake"}}));
    const Vector start[] = {{0, -1, 5}, {-1, 0, 6}, {0.5f, 0.5f, 4}, {0, 0, 3}};
    const Vector velocity[] = {{0, 6, 0}, {3, 2, 0}, {0, 3, -6}, {-1, 2, 9}};
    for (size_t i = 0; i < std::size(start); ++i) atm.AddParticle(start[i], velocity[i]);
    Step(atm);
    ASSERT_EQ(atm.GetVisible().size(), std::size(start));
    // A copy, because the later steps overwrite the particles that these expectations compare
    // against.
    std::vector<Particle> before = atm.GetParticles();
    const VertexLog render = Draw();
    ASSERT_EQ(render.draws.size(), 1u);
    // Six vertices make the two triangles of each particle. 6i and 6i+1 are the upper corners,
    // 6i+2 and 6i+4 the lower ones, and 6i+3 repeats 6i+2.
    const auto& v = render.draws[0].vertices.vertices;
    for (size_t i = 0; i < before.size(); ++i) {
        const Particle& p = before[i];
        // The upper corners sit around the drop, the lower ones around the tail.
        EXPECT_NEAR((v[6 * i].x + v[6 * i + 1].x) / 2, p.screenX, 1e-3f) << i;
        EXPECT_NEAR((v[6 * i + 2].x + v[6 * i + 4].x) / 2, p.tailX, 1e-3f) << i;
        // A tail more than one pixel from its drop keeps each streak a visible line rather than a
        // point.
        EXPECT_GT(std::hypot(p.tailX - p.screenX, p.tailY - p.screenY), 1.0f) << i;
    }
    // Four sixtieths of a second later each drop is where its tail was.
    Step(atm, frame, 4);
    for (size_t i = 0; i < before.size(); ++i) {
        const Particle& now = atm.GetParticles()[i];
        EXPECT_NEAR(now.screenX, before[i].tailX, 1e-2f) << i;
        EXPECT_NEAR(now.screenY, before[i].tailY, 1e-2f) << i;
        EXPECT_NEAR(now.depth, before[i].tailDepth, 1e-5f) << i;
    }
}

TEST_F(WeatherTest, WithoutScatterOrWindDropsFallStraightUntilDragBalancesGravity) {
    // The forces act once a step whatever its length: short steps keep the drops in view.
    constexpr float dt = 0.001f;
    // Only the inverse mass and the drag differ from "still", so gravity alone accelerates the
    // drops and nothing pushes them sideways.
    auto& atm = Load(With(still, {{"particle_inv_mass", "1"}, {"air_counterforce", "0.05"}}));
    const Vector start[] = {{0, -1, 5}, {2, -1, 8}, {-1, -1, 3}};
    for (const Vector& s : start) atm.AddParticle(s, {});
    Step(atm, dt);
    EXPECT_FLOAT_EQ(atm.GetParticles()[0].velocity.y, 9.8f);  // gravity x inverse mass, once a step
    float previous = 0.0f;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(atm.GetParticles().size(), std::size(start));
        for (size_t j = 0; j < std::size(start); ++j) {
            const Particle& p = atm.GetParticles()[j];
            // Exact equality: without scatter or wind, not even rounding may shift a drop
            // sideways.
            EXPECT_EQ(p.position.x, start[j].x);
            EXPECT_EQ(p.position.z, start[j].z);
            EXPECT_EQ(p.velocity.x, 0.0f);
            EXPECT_EQ(p.velocity.z, 0.0f);
        }
        // previous holds the speed one step before the last. Both final readings being near 14
        // shows the speed has settled there rather than passing through it.
        previous = atm.GetParticles()[0].velocity.y;
        Step(atm, dt);
    }
    // The speed where drag (speed squared x 0.05) meets gravity: 14.
    EXPECT_NEAR(atm.GetParticles()[0].velocity.y, 14.0f, 1e-3f);
    EXPECT_NEAR(previous, 14.0f, 1e-3f);

    // Scatter pushes sideways only, by at most the speed x "deviation" a step.
    auto& scattered = Load(With(still, {{"deviation", "0.3"}}), "scattered");
    // Fifty drops at speed 10 give the scatter many chances. Its sideways limit per step is 10 x
    // 0.3 = 3.
    for (int i = 0; i < 50; ++i) scattered.AddParticle({0, 0, 5}, {0, 10, 0});
    // A tiny step keeps positions in place, and the inverse mass of 0 keeps the falling speed at
    // exactly 10.
    Step(scattered, 1e-6f);
    int moved = 0;
    for (const Particle& p : scattered.GetParticles()) {
        EXPECT_FLOAT_EQ(p.velocity.y, 10.0f);
        const float side = std::hypot(p.velocity.x, p.velocity.z);
        EXPECT_LE(side, 3.0f + 1e-4f);
        moved += side > 0.0f;
    }
    // More than 40 of the 50 drops getting a sideways push shows that scatter reaches most drops,
    // not a rare few.
    EXPECT_GT(moved, 40);
}

TEST_F(WeatherTest, WindMovesTheWholeField) {
    // Placed particles: every one drifts by the same amount, the wind's force a step, summed.
    auto& field = Load(With(still, {{"particle_inv_mass", "2"}, {"wind_force_x", "0.25"}, {"gravity_force_y", "0"}}));
    std::vector<Vector> start;
    // A 5 x 3 grid at distances 4 to 8, all in front of the camera.
    for (float x = -2; x <= 2; x += 1)
        for (float y = -1; y <= 1; y += 1) start.push_back({x, y, 6 + x});
    for (const Vector& s : start) field.AddParticle(s, {});
    Step(field, 0.01f, 10);  // velocity 0.5, 1, ... 5: the drift is 27.5 x 0.01
    ASSERT_EQ(field.GetParticles().size(), start.size());
    for (size_t i = 0; i < start.size(); ++i) {
        const Particle& p = field.GetParticles()[i];
        // Every particle drifts the same 0.275, wherever it sits in the field.
        EXPECT_NEAR(p.position.x - start[i].x, 0.275f, 1e-5f) << i;
        EXPECT_EQ(p.position.y, start[i].y);
        EXPECT_EQ(p.position.z, start[i].z);
    }

    // Born particles, the same draws with and without a wind: the picture moves right.
    const Attributes falling =
        With(still, {{"dencity", "1"}, {"particle_inv_mass", "0.05"}, {"air_counterforce", "0.05"}, {"type", "1"}});
    // meanX[i] is the mean screen x of the visible particles in run i.
    float meanX[2] = {0, 0};
    const char* winds[2] = {"0", "20"};
    for (int i = 0; i < 2; ++i) {
        auto& atm = Load(With(falling, {{"wind_force_x", winds[i]}}), std::string("wind") + winds[i]);
        // Both runs are seeded alike, so they start from the same random sequence and differ in
        // the wind of 20.
        atm.random.Seed(7);
        Step(atm, frame, 120);
        ASSERT_GT(atm.GetVisible().size(), 100u);
        for (const uint32_t index : atm.GetVisible()) meanX[i] += atm.GetParticles()[index].screenX;
        meanX[i] /= static_cast<float>(atm.GetVisible().size());
    }
    // The windy picture must sit more than 50 pixels further right on average.
    EXPECT_GT(meanX[1] - meanX[0], 50.0f) << meanX[0] << " " << meanX[1];
}

TEST_F(WeatherTest, GustsComeAfterTheCalmAndHoldTheirStrength) {
    // Calms last 1 to 3 s and gusts have a strength of 2 to 4.
    auto& atm = Load(With(still, {{"rand_wind_min_force", "2"}, {"rand_wind_max_force", "4"},
                                  {"rand_wind_min_wait_time", "1"}, {"rand_wind_max_wait_time", "3"}}));
    constexpr float dt = 0.01f;
    Step(atm, dt);
    ASSERT_TRUE(atm.IsGustBlowing());  // the first gust does not wait
    // since counts seconds since the last change between blowing and calm. blowing and held track
    // that state and the last gust seen.
    float since = 0.0f;
    bool blowing = true;
    int gusts = 0;
    Vector held = atm.GetGust();
    for (int i = 0; i < 6000; ++i) {
        Step(atm, dt);
        since += dt;
        const Vector gust = atm.GetGust();
        EXPECT_EQ(gust.y, 0.0f);  // gusts blow horizontally
        // No change this step. During a calm, the gust vector must stay exactly the last one.
        if (atm.IsGustBlowing() == blowing) {
            if (!blowing) {
                EXPECT_TRUE(gust.x == held.x && gust.z == held.z) << "a calm keeps the last gust";
            }
            continue;
        }
        // A change from blowing to calm ends a gust. It lasted 0.5 to 2 s, and its horizontal
        // strength lies between 2 and 4. The 2 x dt slack allows the change to show up a step
        // late.
        if (blowing) {
            // Blown up to its full strength within its blow time.
            ++gusts;
            EXPECT_GE(since, 0.5f - 1e-3f);
            EXPECT_LE(since, 2.0f + 2 * dt);
            const float strength = std::hypot(gust.x, gust.z);
            EXPECT_GE(strength, 2.0f - 1e-4f);
            EXPECT_LE(strength, 4.0f + 1e-4f);
            held = gust;
        } else {
            // The calm lasted its wait time.
            EXPECT_GE(since, 1.0f - 1e-3f);
            EXPECT_LE(since, 3.0f + 2 * dt);
        }
        // Records the new state and restarts the timer for the next period.
        blowing = atm.IsGustBlowing();
        since = 0.0f;
    }
    // 6000 steps of 0.01 are 60 s. A calm of at most 3 s plus a gust of at most 2 s makes each
    // cycle at most about 5 s, so roughly twelve gusts or more end.
    EXPECT_GT(gusts, 10);
}

TEST_F(WeatherTest, DropsFadeOverLifeNearTheFloorAndAtTheEndsOfTheView) {
    const float middle = 2.0f;  // depth 0.56: no fade at the ends of the view
    const struct {
        const char* name;
        const char* life;
        const char* type;
        Vector position;  // after the step
        Vector velocity;  // with "rain_length_factor" 60 the tail is one second ahead
        float age;        // after the step
        float lifeAlpha, edgeFade;
        bool shown;
    } cases[] = {
        {"0.2 s old", "20", "0", {0, 0, middle}, {}, 0.2f, 0.5f, 1, true},
        {"grown", "20", "0", {0, 0, middle}, {}, 3, 1, 1, true},
        {"0.1 s before its end", "20", "0", {0, 0, middle}, {}, 19.9f, 0.25f, 1, true},
        {"past its end", "20", "0", {0, 0, middle}, {}, 20.5f, 0, 1, false},
        {"floor fade", "20", "0", {0, 0.45f, middle}, {}, 3, 0.5f, 1, true},
        {"below the floor", "20", "0", {0, 0.55f, middle}, {}, 3, 0, 1, false},
        {"near plane", "20", "0", {0, 0, DistanceFor(0.08f)}, {}, 3, 1, 0.5f, true},
        {"far plane", "20", "0", {0, 0, DistanceFor(0.9f)}, {}, 3, 1, 0.6875f, true},
        {"streak into the near fade", "20", "1", {0, 0, middle}, {0, 0, DistanceFor(0.08f) - middle}, 3, 1, 0.5f,
         true},
        {"streak into both fades", "20", "1", {0, 0, DistanceFor(0.1f)}, {0, 0, DistanceFor(0.9f) - DistanceFor(0.1f)},
         3, 1, 0.625f * 0.6875f, true},
        {"short life, fading in", "0.5", "0", {0, 0, middle}, {}, 0.3f, 0.75f, 1, true},
        {"short life, fading out", "0.5", "0", {0, 0, middle}, {}, 0.45f, 0.125f, 1, true},
    };
    constexpr float dt = 0.01f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With floor_clip 0.5, a particle at y 0.45 is half faded and one at 0.55 is gone. The
        // inverse mass of 0 in "still" leaves its velocity unchanged.
        auto& atm = Load(With(still, {{"particle_life_time", c.life}, {"type", c.type}, {"rain_length_factor", "60"},
                                      {"floor_clip", "0.5"}, {"res", "assets/fx/flake"}}));
        // The particle is placed one step back along its velocity and dt younger, so after the
        // step it sits exactly at the table's position and age. Worked: "past its end" enters at
        // age 20.49 and leaves at 20.5, beyond its life of 20.
        atm.AddParticle(Add(c.position, c.velocity, -dt), c.velocity, c.age - dt);
        Step(atm, dt);
        // A hidden particle is neither visible nor drawn, and the following step removes it.
        if (!c.shown) {
            EXPECT_TRUE(atm.GetVisible().empty());
            EXPECT_TRUE(Draw().draws.empty());
            Step(atm, dt);
            EXPECT_EQ(atm.GetParticleCount(), 0u);
            continue;
        }
        ASSERT_EQ(atm.GetParticleCount(), 1u);
        const Particle& p = atm.GetParticles()[0];
        ASSERT_EQ(atm.GetVisible().size(), 1u);
        EXPECT_NEAR(p.lifeAlpha, c.lifeAlpha, 1e-4f);
        EXPECT_NEAR(p.edgeFade, c.edgeFade, 1e-4f);
        // Drawn at the product of the fades and the owner's alpha.
        vk_DrawState parent;
        parent.alpha = 0.5f;
        const VertexLog render = Draw("weather", parent);
        ASSERT_EQ(render.draws.size(), 1u);
        for (const vk_Vertex& v : render.draws[0].vertices.vertices)
            EXPECT_NEAR(v.alpha, c.lifeAlpha * c.edgeFade * 0.5f, 1e-4f);
    }
}

// ---- drawing and control ------------------------------------------------------------------------

TEST_F(WeatherTest, DrawsEveryShownParticleInOneCallInTheOwnersSpace) {
    // Runs once with the 4 x 8 texture and once with no resource, where sprites are untextured.
    for (const char* res : {"assets/fx/flake", ""}) {
        SCOPED_TRACE(std::string("res '") + res + "'");
        auto& atm = Load(With(still, {{"res", res}, {"particle_scale", "2"}}));
        // The owner's position reaches the draw only through its matrix, checked below as row 3.
        objects.at("weather")->SetPosition(512, 384, 0);
        const Vector start[] = {{0, 0, 2}, {1, -0.5f, 4}, {-2, 1, 8}, {0, 0, 30}};  // the last lies beyond the view
        // Age 1 and zero velocity, so each particle stays where it is placed.
        for (const Vector& s : start) atm.AddParticle(s, {}, 1.0f);
        Step(atm);
        ASSERT_EQ(atm.GetVisible().size(), 3u);
        const VertexLog render = Draw();
        ASSERT_EQ(render.draws.size(), 1u);
        const VertexLog::Draw& draw = render.draws[0];
        // The renderer places the points by the owner's matrix, once.
        EXPECT_FLOAT_EQ(draw.state.matrix.m[3][0], 512.0f);
        EXPECT_FLOAT_EQ(draw.state.matrix.m[3][1], 384.0f);
        const bool textured = *res != '\0';
        EXPECT_EQ(draw.texture != nullptr, textured);
        // Without a texture the sprite is 10 x 10 and its coordinates reach 1. With one, it is the
        // image's 4 x 8, and u and v reach 4 / texWidth and 8 / texHeight of the cached texture.
        const float w = textured ? 4.0f : 10.0f, h = textured ? 8.0f : 10.0f;
        const float u = textured ? 4.0f / cache.GetTexture(res)->texWidth : 1.0f;
        const float v = textured ? 8.0f / cache.GetTexture(res)->texHeight : 1.0f;
        EXPECT_FLOAT_EQ(atm.GetUMax(), u);
        ASSERT_EQ(draw.vertices.vertices.size(), 6u * 3u);
        for (size_t i = 0; i < 3; ++i) {
            const Particle& p = atm.GetParticles()[atm.GetVisible()[i]];
            // Half-size is size x scale 2 / (9 x depth + 1) / 2. Worked: a particle 2 ahead has
            // depth 10/9 x 0.5 = 0.556, so the divisor is 6 and the textured half-width is 4 x 2 /
            // 6 / 2 = 0.667.
            const float hw = w * 2 / (9 * p.depth + 1) / 2, hh = h * 2 / (9 * p.depth + 1) / 2;
            // Upper left, upper right, lower right twice, lower left, upper left.
            const float corners[6][4] = {{-hw, -hh, 0, 0}, {hw, -hh, u, 0}, {hw, hh, u, v},
                                         {hw, hh, u, v},   {-hw, hh, 0, v}, {-hw, -hh, 0, 0}};
            for (size_t j = 0; j < 6; ++j) {
                const vk_Vertex& vertex = draw.vertices.vertices[6 * i + j];
                EXPECT_NEAR(vertex.x, p.screenX + corners[j][0], 1e-3f) << i << "," << j;
                EXPECT_NEAR(vertex.y, p.screenY + corners[j][1], 1e-3f) << i << "," << j;
                EXPECT_FLOAT_EQ(vertex.u, corners[j][2]);
                EXPECT_FLOAT_EQ(vertex.v, corners[j][3]);
                EXPECT_EQ(vertex.red + vertex.green + vertex.blue, 3.0f);
            }
        }
    }
    // Nothing shown: no draw at all.
    Load(still, "empty");
    EXPECT_TRUE(Draw("empty").draws.empty());
}

TEST_F(WeatherTest, StopFreezesOrClearsAndPauseHolds) {
    // Births at dencity 0.5, and an inverse mass of 0.05 lets gravity move the particles, so a
    // held picture is a real check.
    auto& atm = Load(With(still, {{"particle_inv_mass", "0.05"}, {"dencity", "0.5"}, {"type", "1"},
                                  {"res", "assets/fx/flake"}}));
    Step(atm, frame, 30);
    auto positions = [&] {
        std::vector<float> ys;
        for (const Particle& p : atm.GetParticles()) ys.push_back(p.position.y);
        return ys;
    };
    auto drawn = [&] {
        const VertexLog render = Draw();
        return render.draws.empty() ? std::vector<vk_Vertex>{} : render.draws[0].vertices.vertices;
    };
    ASSERT_GT(atm.GetVisible().size(), 10u);
    // Six vertices for each shown particle.
    EXPECT_EQ(drawn().size(), 6 * atm.GetVisible().size());

    // Paused and stopped without clearing, the picture holds still.
    for (int stop = 0; stop < 2; ++stop) {
        SCOPED_TRACE(stop ? "stopped" : "paused");
        if (stop) {
            atm.Stop(false);
        } else {
            atm.Pause(true);
        }
        const auto heldPositions = positions();
        const auto heldVertices = drawn();
        // Ten frames while held must change neither the positions nor the drawn heights.
        Step(atm, frame, 10);
        EXPECT_EQ(positions(), heldPositions);
        const auto again = drawn();
        ASSERT_EQ(again.size(), heldVertices.size());
        // Only y is compared, the direction in which gravity would move the vertices.
        for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].y, heldVertices[i].y);
        if (stop) {
            atm.Start();
        } else {
            atm.Pause(false);
        }
        Step(atm);
        // A single step after resuming must move at least one particle.
        EXPECT_NE(positions(), heldPositions);
    }

    // Stop(true) empties the system at once. Stepping while stopped births nothing, and Start
    // brings births back within five frames.
    atm.Stop(true);
    EXPECT_EQ(atm.GetParticleCount(), 0u);
    EXPECT_TRUE(drawn().empty());
    Step(atm, frame, 5);
    EXPECT_EQ(atm.GetParticleCount(), 0u);
    atm.Start();
    Step(atm, frame, 5);
    EXPECT_GT(atm.GetParticleCount(), 0u);
}

TEST_F(WeatherTest, FastStartRunsAheadAtMostFiftyStepsOfATenth) {
    const struct {
        const char* fastStart;
        const char* res;
        int steps;
    } cases[] = {
        {"0", "assets/fx/flake", 0}, {"5", "", 5}, {"5", "assets/fx/flake", 5}, {"2.5", "", 3},
        {"1e9", "assets/fx/flake", 50}, {"-3", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fastStart) + " '" + c.res + "'");
        // Particles that stand still: the oldest was born in the first step.
        auto& atm = Load(With(still, {{"fast_start", c.fastStart}, {"res", c.res}, {"dencity", "0.5"}}));
        float oldest = 0.0f;
        for (const Particle& p : atm.GetParticles()) oldest = std::max(oldest, p.age);
        // Worked: "5" runs five steps, so the oldest particle, born in the first, has aged four
        // times to 0.4 s.
        EXPECT_NEAR(oldest, c.steps > 0 ? (c.steps - 1) * 0.1f : 0.0f, 1e-4f);
        EXPECT_EQ(atm.GetParticleCount() > 0, c.steps > 0);
    }
}

// ---- files that cannot work ---------------------------------------------------------------------

TEST_F(WeatherTest, BadFilesAreReportedOnceAndNeverDrawWhatIsNotANumber) {
    // log.lines must equal the expected list exactly, so the wording, order and count of these
    // warnings all matter.
    const std::string camera =
        "Warning: the particle system assets/ps/weather has an unusable camera; it draws nothing.";
    const std::string notANumber =
        "Warning: the particle system assets/ps/weather has a value that is not a finite number; it draws nothing.";
    const std::string limit = "Warning: the particle system assets/ps/weather reached its limit of 100000 particles.";
    const std::string perStep = "Warning: the particle system assets/ps/weather makes at most 10000 particles a step.";
    // The lively base includes fast start 50, so even the fast start path meets each bad value.
    const Attributes lively = With(still, {{"dencity", "0.5"}, {"particle_inv_mass", "0.05"}, {"type", "1"},
                                           {"deviation", "0.3"}, {"rand_wind_max_force", "5"},
                                           {"fast_start", "50"}, {"res", "assets/fx/flake"}});
    // noEmit writes a file with no "emit". lines are the warnings expected in order, each
    // appearing once across the ten steps. runs says whether anything is ever drawn.
    const struct {
        const char* name;
        Attributes changes;
        bool noEmit;
        std::vector<std::string> lines;
        bool runs;
    } cases[] = {
        {"no emit element", {}, true, {camera}, false},
        {"near plane at the camera", {{"near_z", "0"}}, false, {camera}, false},
        {"near plane behind", {{"near_z", "-1"}}, false, {camera}, false},
        {"far plane at the near one", {{"near_z", "2"}, {"far_z", "2"}}, false, {camera}, false},
        {"far plane before the near one", {{"far_z", "0.5"}}, false, {camera}, false},
        {"no width", {{"scr_clip_size_x", "0"}}, false, {camera}, false},
        {"negative height", {{"scr_clip_size_y", "-5"}}, false, {camera}, false},
        {"not a number", {{"near_z", "nan"}}, false, {notANumber}, false},
        {"infinite gravity", {{"gravity_force_y", "inf"}}, false, {notANumber}, false},
        {"beyond float", {{"wind_force_x", "1e39"}}, false, {notANumber}, false},
        {"infinite fast start", {{"fast_start", "inf"}}, false, {notANumber}, false},
        {"absurd density", {{"dencity", "1e30"}, {"particle_inv_mass", "0"}}, false, {perStep, limit}, true},
        {"view volume beyond float", {{"scr_clip_size_x", "3e38"}, {"far_z", "3e38"}}, false, {camera}, false},
        {"negative density", {{"dencity", "-5"}}, false, {}, false},
        {"huge sprites", {{"particle_scale", "3e38"}, {"near_z", "1e-30"}}, false, {}, true},
        {"huge forces", {{"particle_inv_mass", "1e30"}, {"air_counterforce", "1e30"}}, false, {}, true},
        {"huge scatter", {{"deviation", "1e30"}}, false, {}, true},
        {"huge gusts", {{"rand_wind_min_force", "-3e38"}, {"rand_wind_max_force", "3e38"}}, false, {}, true},
        {"endless streaks", {{"rain_length_factor", "3e38"}}, false, {}, true},
        {"no calm", {{"rand_wind_min_wait_time", "-5"}, {"rand_wind_max_wait_time", "-1"}}, false, {}, true},
        {"another type", {{"type", "7"}}, false, {}, true},
        {"short life", {{"particle_life_time", "0.3"}}, false, {}, true},
        {"no life", {{"particle_life_time", "-1"}}, false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so only this file's warnings are compared.
        log.lines.clear();
        const Attributes attributes = With(lively, c.changes);
        auto& atm = Load(c.noEmit ? nullptr : &attributes);
        bool drew = false;
        for (int i = 0; i < 10; ++i) {
            Step(atm);
            const VertexLog render = Draw();
            // Whatever the file, no drawn vertex may hold a NaN or an infinity. Each Draw makes at
            // most one call, and the particle count never passes the limit.
            ASSERT_TRUE(FiniteDraws(render));
            ASSERT_LE(render.draws.size(), 1u);
            drew = drew || !render.draws.empty();
            ASSERT_LE(atm.GetParticleCount(), vk_PartSysImpl_Atm::maxParticles);
        }
        EXPECT_EQ(log.lines, c.lines);
        EXPECT_EQ(drew, c.runs);
        // A system judged unusable must also hold no particles.
        if (!atm.IsUsable()) {
            EXPECT_EQ(atm.GetParticleCount(), 0u);
        }
    }
}

}  // namespace
