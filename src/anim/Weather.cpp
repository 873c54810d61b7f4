/*
 * Simulates and draws the rain or snow of a particle file of type "atm". LoadXml reads the first
 * "emit" element into the settings and checks them. From them it builds, once, the camera, its
 * inverse the view, the projection and the spawn box; a failed check clears usable, and then
 * Process and Draw do nothing. Each Process runs one Step in a fixed order: gusts, motion and
 * fades, removal of the dead, spawning, then projection. Projection fills the visible index list,
 * which Draw turns into two triangles per particle, and OnActivate takes the texture and may run
 * steps ahead before the first frame.
 */
#include "anim/Weather.h"

#include <algorithm>
#include <cmath>

#include <tinyxml2.h>

#include "assets/XmlAttributes.h"
#include "foundation/Log.h"
#include "render/ResourceCache.h"

namespace {

using Vector = vk_PartSysImpl_Atm::Vector;

// Pixels of the screen to one unit of the projection, and the projection's
// horizontal factor: a 90-degree vertical field of view at 4:3.
constexpr float pixelsPerUnit = 768.0f;
constexpr float aspectFactor = 0.75f;
// Fades over life, near the floor and near the ends of the view.
constexpr float lifeFadeTime = 0.4f;
constexpr float floorFadeDepth = 0.1f;
constexpr float nearFadeEnd = 0.16f;
constexpr float farFadeStart = 0.85f;
// 6.25 is 1 / nearFadeEnd, so the near fade rises from 0 at depth 0 to exactly 1 at depth 0.16.
constexpr float edgeFadeRate = 6.25f;

Vector operator+(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector operator*(const Vector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Length(const Vector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The point (v, 1) mapped by m, without the division by w.
void Transform(const vk_Matrix& m, const Vector& v, float out[4]) {
    // Row vector times matrix: out[j] is the dot product with column j, and out[3] is the w that
    // callers divide by themselves.
    for (int j = 0; j < 4; ++j) out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + m.m[3][j];
}

// Rotation by roll about z, then pitch about x, then yaw about y, for row
// vectors in a left-handed space.
vk_Matrix YawPitchRoll(float yaw, float pitch, float roll) {
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cr = std::cos(roll), sr = std::sin(roll);
    const vk_Matrix z{{{cr, sr, 0, 0}, {-sr, cr, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const vk_Matrix x{{{1, 0, 0, 0}, {0, cp, sp, 0}, {0, -sp, cp, 0}, {0, 0, 0, 1}}};
    const vk_Matrix y{{{cy, 0, -sy, 0}, {0, 1, 0, 0}, {sy, 0, cy, 0}, {0, 0, 0, 1}}};
    // With row vectors the leftmost matrix acts first, which gives the roll, pitch, yaw order.
    return z * x * y;
}

// A left-handed perspective projection: depth 0 at the near plane and 1 at
// the far one, w the distance in front of the camera.
vk_Matrix Perspective(float nearZ, float farZ) {
    // Example: near 1, far 10 gives q = 10/9; a point at z 1 maps to (q - q) / 1 = 0, and one at z
    // 10 to (10q - q) / 10 = 1.
    const float q = farZ / (farZ - nearZ);
    return vk_Matrix{{{aspectFactor, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, q, 1}, {0, 0, -q * nearZ, 0}}};
}

// Catches matrices that overflowed, such as a projection whose far plane lies so close to the near
// one that q is no longer finite.
bool Finite(const vk_Matrix& m) {
    for (const auto& row : m.m)
        for (const float value : row)
            if (!std::isfinite(value)) return false;
    return true;
}

Vector ReadVector(const tinyxml2::XMLElement& emit, const char* x, const char* y, const char* z,
                  const Vector& fallback) {
    // Each component falls back on its own, so a file may set a single axis.
    return {vk_XmlFloat(emit, x, fallback.x), vk_XmlFloat(emit, y, fallback.y), vk_XmlFloat(emit, z, fallback.z)};
}

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

vk_PartSysImpl_Atm::vk_PartSysImpl_Atm() = default;
vk_PartSysImpl_Atm::~vk_PartSysImpl_Atm() = default;

// Empty when there is no owner, so log lines still format.
std::string vk_PartSysImpl_Atm::LogName() const { return owner ? owner->GetRes() : std::string(); }

// ---- loading ---------------------------------------------------------------------------

void vk_PartSysImpl_Atm::LoadXml(const tinyxml2::XMLElement& ps) {
    // A file without an "emit" element keeps the defaults, whose zero visible area makes the
    // camera check fail.
    ReadSettings(ps.FirstChildElement("emit"));
    particles.clear();
    visible.clear();
    blowing = false;
    // A timer of 1 already past a wait of 0 makes the first step start a gust at once.
    gustTimer = 1.0f;
    gustWait = gustBlowTime = 0.0f;
    gust = gustStart = gustTarget = Vector{};
    const char* problem = Unusable();
    // PlaceCamera runs only on values that passed the checks, since it builds matrices from them.
    if (!problem && !PlaceCamera()) problem = "an unusable camera";
    usable = problem == nullptr;
    if (!usable) {
        // Zeroed so the getters show nothing left over from an earlier load.
        camera = view = projection = vk_Matrix();
        spawnBox = Box();
        LogMessage("Warning: the particle system %s has %s; it draws nothing.", LogName().c_str(), problem);
    }
    // Start runs even for an unusable system; Process still returns before any step.
    Start();
}

void vk_PartSysImpl_Atm::ReadSettings(const tinyxml2::XMLElement* emit) {
    // Reset first, so a reload does not keep values from the previous file.
    settings = Settings();
    if (!emit) return;
    const tinyxml2::XMLElement& e = *emit;
    Settings& s = settings;
    if (const char* res = e.Attribute("res")) s.res = res;
    s.camPos = ReadVector(e, "cam_pos_x", "cam_pos_y", "cam_pos_z", s.camPos);
    s.camAngX = vk_XmlFloat(e, "cam_ang_x", s.camAngX);
    s.camAngY = vk_XmlFloat(e, "cam_ang_y", s.camAngY);
    s.camAngZ = vk_XmlFloat(e, "cam_ang_z", s.camAngZ);
    s.nearZ = vk_XmlFloat(e, "near_z", s.nearZ);
    s.farZ = vk_XmlFloat(e, "far_z", s.farZ);
    s.scrClipSizeX = vk_XmlFloat(e, "scr_clip_size_x", s.scrClipSizeX);
    s.scrClipSizeY = vk_XmlFloat(e, "scr_clip_size_y", s.scrClipSizeY);
    s.floorClip = vk_XmlFloat(e, "floor_clip", s.floorClip);
    s.particleInvMass = vk_XmlFloat(e, "particle_inv_mass", s.particleInvMass);
    s.dencity = vk_XmlFloat(e, "dencity", s.dencity);
    s.deviation = vk_XmlFloat(e, "deviation", s.deviation);
    s.particleLifeTime = vk_XmlFloat(e, "particle_life_time", s.particleLifeTime);
    s.particleScale = vk_XmlFloat(e, "particle_scale", s.particleScale);
    s.type = vk_XmlInt(e, "type", s.type);
    s.rainLengthFactor = vk_XmlFloat(e, "rain_length_factor", s.rainLengthFactor);
    s.fastStart = vk_XmlFloat(e, "fast_start", s.fastStart);
    s.gravityForce = ReadVector(e, "gravity_force_x", "gravity_force_y", "gravity_force_z", s.gravityForce);
    s.windForce = ReadVector(e, "wind_force_x", "wind_force_y", "wind_force_z", s.windForce);
    s.airCounterforce = vk_XmlFloat(e, "air_counterforce", s.airCounterforce);
    s.randWindMinForce = vk_XmlFloat(e, "rand_wind_min_force", s.randWindMinForce);
    s.randWindMaxForce = vk_XmlFloat(e, "rand_wind_max_force", s.randWindMaxForce);
    s.randWindMinWaitTime = vk_XmlFloat(e, "rand_wind_min_wait_time", s.randWindMinWaitTime);
    s.randWindMaxWaitTime = vk_XmlFloat(e, "rand_wind_max_wait_time", s.randWindMaxWaitTime);
}

const char* vk_PartSysImpl_Atm::Unusable() const {
    const Settings& s = settings;
    const float values[] = {
        s.camAngX, s.camAngY, s.camAngZ, s.nearZ, s.farZ, s.scrClipSizeX, s.scrClipSizeY, s.floorClip,
        s.particleInvMass, s.dencity, s.deviation, s.particleLifeTime, s.particleScale, s.rainLengthFactor,
        s.fastStart, s.airCounterforce, s.randWindMinForce, s.randWindMaxForce, s.randWindMinWaitTime,
        s.randWindMaxWaitTime,
    };
    // Every float setting and all three vectors must be finite; the integer type is not checked.
    const bool finite = std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }) &&
                        Finite(s.camPos) && Finite(s.gravityForce) && Finite(s.windForce);
    if (!finite) return "a value that is not a finite number";
    // The far plane must lie beyond the near one, and both in front of the camera.
    if (!(s.nearZ > 0.0f && s.farZ > s.nearZ && Finite(Perspective(s.nearZ, s.farZ)) && s.scrClipSizeX > 0.0f &&
          s.scrClipSizeY > 0.0f))
        return "an unusable camera";
    return nullptr;
}

bool vk_PartSysImpl_Atm::PlaceCamera() {
    const Settings& s = settings;
    // Yaw comes from cam_ang_y and pitch from cam_ang_x.
    camera = YawPitchRoll(s.camAngY, s.camAngX, 0.0f);
    // Row vectors keep the translation in the bottom row, so camera maps camera space to world
    // space and its inverse, view, maps back.
    camera.m[3][0] = s.camPos.x;
    camera.m[3][1] = s.camPos.y;
    camera.m[3][2] = s.camPos.z;
    // A failed inversion reaches LoadXml as "an unusable camera".
    if (!camera.Invert(view)) return false;
    projection = Perspective(s.nearZ, s.farZ);

    // The bounding box of the view volume's eight corners.
    const float halfW = s.scrClipSizeX / pixelsPerUnit * 0.5f, halfH = s.scrClipSizeY / pixelsPerUnit * 0.5f;
    bool first = true, finite = true;
    for (const float depth : {s.nearZ, s.farZ})
        for (const float sx : {-1.0f, 1.0f})
            for (const float sy : {-1.0f, 1.0f}) {
                float p[4];
                Transform(camera, {sx * depth * halfW, sy * depth * halfH, depth}, p);
                const Vector corner{p[0], p[1], p[2]};
                finite = finite && Finite(corner);
                // The first corner seeds the box, so min and max never start from the origin.
                if (first) {
                    spawnBox.min = spawnBox.max = corner;
                    first = false;
                }
                spawnBox.min = {std::min(spawnBox.min.x, corner.x), std::min(spawnBox.min.y, corner.y),
                                std::min(spawnBox.min.z, corner.z)};
                spawnBox.max = {std::max(spawnBox.max.x, corner.x), std::max(spawnBox.max.y, corner.y),
                                std::max(spawnBox.max.z, corner.z)};
            }
    // Finite settings can still place a view volume beyond the float range.
    return finite && Finite(camera) && Finite(view);
}

// ---- activation and control -------------------------------------------------------------

void vk_PartSysImpl_Atm::OnActivate() {
    vk_ResourceCache* cache = GetResourceCache();
    texture = cache ? cache->GetTexture(settings.res) : nullptr;
    // The sprite may fill only part of a larger texture: a width of 30 in a texWidth of 32 gives
    // uMax 0.9375.
    if (texture && texture->texWidth > 0.0f && texture->texHeight > 0.0f) {
        spriteWidth = texture->width;
        spriteHeight = texture->height;
        uMax = texture->width / texture->texWidth;
        vMax = texture->height / texture->texHeight;
    } else {
        spriteWidth = spriteHeight = 10.0f;
        uMax = vMax = 1.0f;
    }
    // Run ahead whether or not the picture loaded: the weather is already
    // falling when the scene opens, and the picture changes nothing of the motion.
    for (int32_t i = 0; i < maxFastStartSteps && static_cast<float>(i) < settings.fastStart; ++i)
        Process({fastStartStep, fastStartStep, 0.0f});
}

// Sprite size and texture extent stay as they were until the next activation.
void vk_PartSysImpl_Atm::OnDeactivate() { texture.reset(); }

void vk_PartSysImpl_Atm::Stop(bool clear) {
    if (!playing) return;
    playing = false;
    if (clear) {
        particles.clear();
        visible.clear();
    }
}

void vk_PartSysImpl_Atm::AddParticle(const Vector& position, const Vector& velocity, float age) {
    // lifeAlpha starts at 0, and the particle is not in visible until the next Project.
    Particle& p = particles.emplace_back();
    p.position = position;
    p.velocity = velocity;
    p.age = age;
}

// ---- the step ------------------------------------------------------------------------------

void vk_PartSysImpl_Atm::Process(const vk_FrameTime& frameTime) {
    // The frame's delta goes straight to Step, unscaled.
    if (!usable || !playing || paused) return;
    Step(frameTime.delta);
}

void vk_PartSysImpl_Atm::Step(float dt) {
    // The camera follows from the settings alone, which do not change after
    // loading: it was placed then.
    BlowGusts(dt);
    // Move comes before RemoveDead, so particles killed by the floor or by age go in the same
    // step. Spawn follows the removal, so the room it counts is current. Project runs last, so
    // visible indexes the final list; particles it kills stay until the next RemoveDead but are
    // not in visible.
    Move(dt);
    RemoveDead();
    Spawn(dt);
    Project();
}

float vk_PartSysImpl_Atm::Uniform(float a, float b) {
    // The roll times 0.0001 is the fraction of b - a added to a; with a equal to b every draw is
    // a.
    return static_cast<float>(random.Roll()) * 0.0001f * (b - a) + a;
}

Vector vk_PartSysImpl_Atm::RandomPerpendicular(const Vector& normal, const Vector& through) {
    const Vector& n = normal;
    const Vector& q = through;
    // A zero normal defines no plane.
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return {};
    // Two coordinates of a point of the plane are drawn, the third solved
    // from the plane's equation along the normal's largest component.
    const auto first = static_cast<float>(random.Roll() - 5000);
    const auto second = static_cast<float>(random.Roll() - 5000);
    // Solving along the largest component keeps the divisor as far from zero as possible. Example:
    // normal (0, 1, 0) through the origin takes the y branch, so p.y = 0 and the result is a
    // horizontal unit vector.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    Vector p;
    if (ax >= ay && ax >= az) {
        p.y = first;
        p.z = second;
        p.x = q.x - (n.y * (p.y - q.y) + n.z * (p.z - q.z)) / n.x;
    } else if (ay >= az) {
        p.x = first;
        p.z = second;
        p.y = q.y - (n.x * (p.x - q.x) + n.z * (p.z - q.z)) / n.y;
    } else {
        p.x = first;
        p.y = second;
        p.z = q.z - (n.x * (p.x - q.x) + n.y * (p.y - q.y)) / n.z;
    }
    const Vector d = p - q;
    const float length = Length(d);
    // If the drawn point coincides with the through point, d is zero, and zero is returned rather
    // than dividing.
    if (!(length > 0.0f) || !std::isfinite(length)) return {};
    return d * (1.0f / length);
}

void vk_PartSysImpl_Atm::BlowGusts(float dt) {
    gustTimer += dt;
    if (!blowing) {
        // Calm lasts until the timer passes the drawn wait.
        if (gustTimer > gustWait) {
            // The new gust starts from the current one, so its strength changes without a jump.
            gustStart = gust;
            // A random horizontal direction.
            const Vector direction = RandomPerpendicular({0.0f, 1.0f, 0.0f}, {});
            gustTarget = direction * Uniform(settings.randWindMinForce, settings.randWindMaxForce);
            gustTimer = 0.0f;
            gustBlowTime = Uniform(minBlowTime, maxBlowTime);
            blowing = true;
        }
        return;
    }
    // Linear blend: start (0, 0, 0), target (4, 0, 0), blow time 2 and timer 0.5 give (1, 0, 0).
    gust = gustStart + (gustTarget - gustStart) * (gustTimer / gustBlowTime);
    // At the end the target holds through the following calm.
    if (gustTimer > gustBlowTime) {
        gust = gustTarget;
        gustTimer = 0.0f;
        gustWait = Uniform(settings.randWindMinWaitTime, settings.randWindMaxWaitTime);
        blowing = false;
    }
}

void vk_PartSysImpl_Atm::Move(float dt) {
    const Settings& s = settings;
    // Example: gravity (0, 9.8, 0), no wind or gust and an inverse mass of 100 add (0, 980, 0) to
    // each velocity before drag.
    const Vector force = (s.gravityForce + s.windForce + gust) * s.particleInvMass;
    const float life = s.particleLifeTime;
    for (Particle& p : particles) {
        if (p.dead) continue;
        Vector f = force;
        const float speed = Length(p.velocity);
        if (speed > 0.0f) {
            // Drag grows with the square of the speed, against the motion.
            f = f - p.velocity * (speed * s.airCounterforce);
            if (s.deviation != 0.0f) {
                // The kick is perpendicular to the velocity and at most deviation times the speed.
                const Vector side = RandomPerpendicular(p.velocity, p.position);
                p.velocity = p.velocity + side * (speed * Uniform(0.0f, s.deviation));
            }
        }
        // The forces change the velocity once a step, whatever its length.
        p.velocity = p.velocity + f;
        p.position = p.position + p.velocity * dt;

        // Dead particles skip the fades here and leave in RemoveDead.
        if (p.position.y > s.floorClip) {
            p.dead = true;
            continue;
        }
        float floorFade = 1.0f;
        // Linear over the last 0.1 above the floor: with floor 2.2, y = 2.15 gives 1 - (2.15 -
        // 2.1) / 0.1 = 0.5.
        if (p.position.y > s.floorClip - floorFadeDepth)
            floorFade = 1.0f - (p.position.y - (s.floorClip - floorFadeDepth)) / floorFadeDepth;

        p.age += dt;
        // A life of zero or less kills each particle on its first step.
        if (!(p.age < life)) {
            p.lifeAlpha = 0.0f;
            p.dead = true;
            continue;
        }
        float lifeFade = 1.0f;
        // With a life of 20, age 0.2 gives 0.5 (fading in) and age 19.8 gives 1 - (19.8 - 19.6) /
        // 0.4 = 0.5 (fading out).
        if (p.age < lifeFadeTime)
            lifeFade = p.age / lifeFadeTime;
        else if (p.age >= life - lifeFadeTime)
            lifeFade = 1.0f - (p.age - (life - lifeFadeTime)) / lifeFadeTime;
        // Within 0..1 whatever the life: with lives under 0.8 s the two fades meet.
        p.lifeAlpha = std::clamp(floorFade * lifeFade, 0.0f, 1.0f);
    }
}

void vk_PartSysImpl_Atm::RemoveDead() {
    // Swap with the last and pop: order is not kept, and i stays put so the moved particle is
    // checked too.
    for (size_t i = 0; i < particles.size();) {
        if (particles[i].dead) {
            particles[i] = particles.back();
            particles.pop_back();
        } else {
            ++i;
        }
    }
}

void vk_PartSysImpl_Atm::Report(bool& said, const char* format, uint32_t limit) {
    // The flag is set before logging, so each bound logs at most once per system.
    if (said) return;
    said = true;
    LogMessage(format, LogName().c_str(), limit);
}

void vk_PartSysImpl_Atm::Spawn(float dt) {
    const Box& b = spawnBox;
    // Example: a box of 10 × 5 × 8 = 400 with density 1 and dt 0.016 wants 6.4 particles.
    const float volume = (b.max.x - b.min.x) * (b.max.y - b.min.y) * (b.max.z - b.min.z);
    const float wanted = volume * settings.dencity * dt;
    // Zero or negative volume, density or dt, or a NaN product, spawns nothing.
    if (!(wanted > 0.0f)) return;
    uint32_t count = maxSpawnPerStep;
    if (wanted <= static_cast<float>(maxSpawnPerStep)) {
        // Rounding up makes any positive want spawn at least one: 6.4 becomes 7.
        count = static_cast<uint32_t>(std::ceil(wanted));
    } else {
        Report(toldSpawnLimit, "Warning: the particle system %s makes at most %u particles a step.", maxSpawnPerStep);
    }
    // The count clamps to zero rather than wrapping when the list already exceeds maxParticles.
    const auto room = static_cast<uint32_t>(maxParticles - std::min<size_t>(particles.size(), maxParticles));
    if (count > room) {
        count = room;
        Report(toldParticleLimit, "Warning: the particle system %s reached its limit of %u particles.", maxParticles);
    }
    for (uint32_t i = 0; i < count; ++i) {
        // New particles start still, at age 0 with lifeAlpha 0, so they fade in from the next
        // Move.
        Particle& p = particles.emplace_back();
        p.position.x = Uniform(b.min.x, b.max.x);
        p.position.y = Uniform(b.min.y, b.max.y);
        p.position.z = Uniform(b.min.z, b.max.z);
    }
}

void vk_PartSysImpl_Atm::Project() {
    const Settings& s = settings;
    // With row vectors, world to view and then to clip space.
    const vk_Matrix viewProjection = view * projection;
    // The streak's tail is where the drop would be after this many seconds; the default 4 gives
    // 1/15 s.
    const float streak = s.rainLengthFactor / 60.0f;
    const bool rain = IsRaining();
    const float halfW = s.scrClipSizeX / pixelsPerUnit * 0.5f, halfH = s.scrClipSizeY / pixelsPerUnit * 0.5f;
    const float range = s.farZ - s.nearZ;
    auto inDepth = [](float depth) { return depth >= 0.0f && depth <= 1.0f; };  // false for NaN
    visible.clear();
    for (size_t i = 0; i < particles.size(); ++i) {
        Particle& p = particles[i];
        if (p.dead) continue;
        float head[4], tail[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Transform(viewProjection, p.position, head);
        // Depth is 0 at the near plane and 1 at the far one, with w the distance in front of the
        // camera.
        p.depth = head[2] / head[3];
        if (rain) {
            Transform(viewProjection, p.position + p.velocity * streak, tail);
            p.tailDepth = tail[2] / tail[3];
        }
        // Rain needs both ends of the streak inside the depth range.
        if (!inDepth(p.depth) || (rain && !inDepth(p.tailDepth))) {
            p.dead = true;
            continue;
        }

        p.edgeFade = 1.0f;
        const float nearest = rain ? std::min(p.depth, p.tailDepth) : p.depth;
        const float farthest = rain ? std::max(p.depth, p.tailDepth) : p.depth;
        // A depth of 0.08 gives 0.5.
        if (nearest < nearFadeEnd) p.edgeFade = nearest * edgeFadeRate;
        // A depth of 0.93 halves the fade: 1 - 0.08 * 6.25 = 0.5.
        if (farthest > farFadeStart) p.edgeFade *= 1.0f - (farthest - farFadeStart) * edgeFadeRate;

        const float x = head[0] / head[3], y = head[1] / head[3];
        // The margin is wider at negative y than at positive y.
        if (!(std::fabs(x) <= halfW + 0.1f && y >= -halfH - 0.2f && y <= halfH + 0.1f)) {
            p.dead = true;
            continue;
        }
        // Maps depth linearly onto near..far: with near 1 and far 10, depth 0.5 gives 5.5, and the
        // scale is particleScale / 5.5.
        p.scale = s.particleScale / (range * p.depth + s.nearZ);
        p.screenX = x * pixelsPerUnit;
        p.screenY = y * pixelsPerUnit;
        if (rain) {
            p.tailScale = s.particleScale / (range * p.tailDepth + s.nearZ);
            p.tailX = tail[0] / tail[3] * pixelsPerUnit;
            p.tailY = tail[1] / tail[3] * pixelsPerUnit;
        }
        // Only particles past every check are listed.
        visible.push_back(static_cast<uint32_t>(i));
    }
}

// ---- drawing ---------------------------------------------------------------------------------

void vk_PartSysImpl_Atm::Draw(vk_Render& render, const vk_DrawState& state) {
    if (!usable || visible.empty()) return;
    const bool rain = IsRaining();
    vertices.Clear();
    for (const uint32_t index : visible) {
        // Indices come from the last Project; any that no longer fit the list are skipped.
        if (index >= particles.size()) continue;
        const Particle& p = particles[index];
        // Example: lifeAlpha 0.5, edgeFade 1 and state alpha 0.8 give 0.4.
        const float alpha = p.lifeAlpha * p.edgeFade * state.alpha;
        const float hw = spriteWidth * p.scale * 0.5f, hh = spriteHeight * p.scale * 0.5f;
        // Upper corners around the drop; lower ones around it too (snow) or
        // around the streak's tail (rain), so the picture stretches along it.
        const float left = p.screenX - hw, right = p.screenX + hw, top = p.screenY - hh;
        float lowLeft = left, lowRight = right, bottom = p.screenY + hh;
        if (rain) {
            const float tw = spriteWidth * p.tailScale * 0.5f, th = spriteHeight * p.tailScale * 0.5f;
            lowLeft = p.tailX - tw;
            lowRight = p.tailX + tw;
            bottom = p.tailY + th;
        }
        // Far-fetched but finite settings could still overflow here.
        if (!(std::isfinite(left) && std::isfinite(right) && std::isfinite(top) && std::isfinite(lowLeft) &&
              std::isfinite(lowRight) && std::isfinite(bottom) && std::isfinite(alpha)))
            continue;
        // Two triangles cover the quad along its top-left to lower-right diagonal; u runs 0..uMax
        // left to right and v 0..vMax top to bottom.
        vertices.AddVertex(left, top, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, alpha);
        vertices.AddVertex(right, top, uMax, 0.0f, 1.0f, 1.0f, 1.0f, alpha);
        vertices.AddVertex(lowRight, bottom, uMax, vMax, 1.0f, 1.0f, 1.0f, alpha);
        vertices.AddVertex(lowRight, bottom, uMax, vMax, 1.0f, 1.0f, 1.0f, alpha);
        vertices.AddVertex(lowLeft, bottom, 0.0f, vMax, 1.0f, 1.0f, 1.0f, alpha);
        vertices.AddVertex(left, top, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, alpha);
    }
    // Nothing is drawn when every quad was skipped.
    if (vertices.Count() > 0) render.DrawVertices(texture, vertices, state);
}
