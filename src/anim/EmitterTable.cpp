/*
 * Reads particle emitters from the "emit" children of an XML element, runs them each frame, and
 * draws their particles as textured quads. A table of pointers to members drives the reading:
 * frame counts become seconds, degrees become radians and colour bytes become 0..1. LoadXml ends
 * with Start, which resets every emitter and may run the system ahead. Each Process first lets
 * emitters burst new particles while the system plays, then moves, fades and removes the
 * particles. OnActivate must fetch the textures before Draw can show anything; the particle limit,
 * random source, vertex buffer and report-once flags are shared by all emitters.
 */
#include "anim/EmitterTable.h"

#include <cmath>

#include <tinyxml2.h>

#include "anim/ParticleQuads.h"
#include "assets/XmlAttributes.h"
#include "foundation/Log.h"
#include "render/ResourceCache.h"

namespace {

using Emitter = vk_PartSysImpl_Jan::Emitter;
using Particle = vk_PartSysImpl_Jan::Particle;

// The files count time in frames of this many seconds, and rates per frame.
constexpr float frameSeconds = 0.017f;
// What one frame of a step is taken to last when rates and damping factors
// are scaled to the step.
constexpr float stepFrame = 0.01667f;

// Tells Convert how a number read from the file is turned into the unit the emitter keeps.
enum class Unit { Plain, Frames, Degrees, Colour };

// The member pointer lets one loop in ReadEmitter fill every float field, each with its own name
// and unit.
struct NumberAttribute {
    const char* name;
    float Emitter::*field;
    Unit unit;
};

// Every number an emitter must give, in the order of the table.
constexpr NumberAttribute numberAttributes[] = {
    {"lifetime", &Emitter::lifetime, Unit::Frames},
    {"lifetime_delta", &Emitter::lifetime_delta, Unit::Frames},
    {"delay", &Emitter::delay, Unit::Frames},
    {"delay_delta", &Emitter::delay_delta, Unit::Frames},
    {"delay_init", &Emitter::delay_init, Unit::Frames},
    {"born_count", &Emitter::born_count, Unit::Plain},
    {"born_count_delta", &Emitter::born_count_delta, Unit::Plain},
    {"pos_x", &Emitter::pos_x, Unit::Plain},
    {"pos_y", &Emitter::pos_y, Unit::Plain},
    {"pos_x_delta", &Emitter::pos_x_delta, Unit::Plain},
    {"pos_y_delta", &Emitter::pos_y_delta, Unit::Plain},
    {"speed_x", &Emitter::speed_x, Unit::Plain},
    {"speed_y", &Emitter::speed_y, Unit::Plain},
    {"speed_x_delta", &Emitter::speed_x_delta, Unit::Plain},
    {"speed_y_delta", &Emitter::speed_y_delta, Unit::Plain},
    {"speed_xf", &Emitter::speed_xf, Unit::Plain},
    {"speed_yf", &Emitter::speed_yf, Unit::Plain},
    {"grav", &Emitter::grav, Unit::Plain},
    {"gravf", &Emitter::gravf, Unit::Plain},
    {"grotate", &Emitter::grotate, Unit::Degrees},
    {"grotate_delta", &Emitter::grotate_delta, Unit::Degrees},
    {"grotate_speed", &Emitter::grotate_speed, Unit::Degrees},
    {"grotate_speed_delta", &Emitter::grotate_speed_delta, Unit::Degrees},
    {"grotatef", &Emitter::grotatef, Unit::Plain},
    {"scale_x", &Emitter::scale_x, Unit::Plain},
    {"scale_y", &Emitter::scale_y, Unit::Plain},
    {"scale_x_delta", &Emitter::scale_x_delta, Unit::Plain},
    {"scale_y_delta", &Emitter::scale_y_delta, Unit::Plain},
    {"scale_x_speed", &Emitter::scale_x_speed, Unit::Plain},
    {"scale_y_speed", &Emitter::scale_y_speed, Unit::Plain},
    {"scale_x_speed_delta", &Emitter::scale_x_speed_delta, Unit::Plain},
    {"scale_y_speed_delta", &Emitter::scale_y_speed_delta, Unit::Plain},
    {"scale_xf", &Emitter::scale_xf, Unit::Plain},
    {"scale_yf", &Emitter::scale_yf, Unit::Plain},
    {"rotate", &Emitter::rotate, Unit::Degrees},
    {"rotate_delta", &Emitter::rotate_delta, Unit::Degrees},
    {"rotate_speed", &Emitter::rotate_speed, Unit::Degrees},
    {"rotate_speed_delta", &Emitter::rotate_speed_delta, Unit::Degrees},
    {"rotatef", &Emitter::rotatef, Unit::Plain},
    {"alpha", &Emitter::alpha, Unit::Plain},
    {"alpha_delta", &Emitter::alpha_delta, Unit::Plain},
    {"alpha_speed", &Emitter::alpha_speed, Unit::Plain},
    {"alpha_speed_delta", &Emitter::alpha_speed_delta, Unit::Plain},
    {"alpha_peak", &Emitter::alpha_peak, Unit::Plain},
    {"color_r", &Emitter::color_r, Unit::Colour},
    {"color_r_delta", &Emitter::color_r_delta, Unit::Colour},
    {"color_r_speed", &Emitter::color_r_speed, Unit::Colour},
    {"color_r_speed_delta", &Emitter::color_r_speed_delta, Unit::Colour},
    {"color_g", &Emitter::color_g, Unit::Colour},
    {"color_g_delta", &Emitter::color_g_delta, Unit::Colour},
    {"color_g_speed", &Emitter::color_g_speed, Unit::Colour},
    {"color_g_speed_delta", &Emitter::color_g_speed_delta, Unit::Colour},
    {"color_b", &Emitter::color_b, Unit::Colour},
    {"color_b_delta", &Emitter::color_b_delta, Unit::Colour},
    {"color_b_speed", &Emitter::color_b_speed, Unit::Colour},
    {"color_b_speed_delta", &Emitter::color_b_speed_delta, Unit::Colour},
};

// Integer fields get no unit conversion and no finiteness check.
struct IntAttribute {
    const char* name;
    int32_t Emitter::*field;
};

constexpr IntAttribute intAttributes[] = {
    {"gflag", &Emitter::gflag},           {"course", &Emitter::course}, {"scale_mode", &Emitter::scale_mode},
    {"alpha_mode", &Emitter::alpha_mode}, {"blend", &Emitter::blend},
};

// For example, 60 frames become 60 × 0.017 = 1.02 s, 90 degrees become about 1.5708 radians, and a
// colour of 255 becomes 1.0.
float Convert(float value, Unit unit) {
    switch (unit) {
        case Unit::Frames: return value * frameSeconds;
        case Unit::Degrees: return value * 3.141592f / 180.0f;
        case Unit::Colour: return value / 255.0f;
        case Unit::Plain: break;
    }
    return value;
}

// Into 0..1; NaN stays NaN, so that such a particle is found and removed.
float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

// Only the values that are drawn are checked; velocities and rates may grow without bound until
// they spoil one of these.
bool Drawable(const Particle& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.sx) && std::isfinite(p.sy) &&
           std::isfinite(p.rot) && std::isfinite(p.alpha) && std::isfinite(p.red) && std::isfinite(p.green) &&
           std::isfinite(p.blue);
}

}  // namespace

// ---- loading ----------------------------------------------------------------------------

vk_PartSysImpl_Jan::vk_PartSysImpl_Jan() = default;
vk_PartSysImpl_Jan::~vk_PartSysImpl_Jan() = default;

// Gives an empty name in the warnings when the system has no owner.
std::string vk_PartSysImpl_Jan::LogName() const { return owner ? owner->GetRes() : std::string(); }

// Emitters are appended in document order and the vector is not cleared, so a second call adds to
// those already read.
void vk_PartSysImpl_Jan::LoadXml(const tinyxml2::XMLElement& ps) {
    for (const tinyxml2::XMLElement* child = ps.FirstChildElement("emit"); child;
         child = child->NextSiblingElement("emit"))
        ReadEmitter(*child, emitters.emplace_back());
    // This must come after every emitter is read, because Start resets each one and runs ahead by
    // the first emitter's preproc.
    Start();
}

void vk_PartSysImpl_Jan::ReadEmitter(const tinyxml2::XMLElement& element, Emitter& e) {
    // A missing number counts as 0, and so does one that is not finite
    // ("inf", "nan", or beyond the float range once converted): the file is
    // reported and the system plays with what it has.
    for (const NumberAttribute& attribute : numberAttributes) {
        // A missing attribute leaves the field at the value the new Emitter was built with.
        if (!element.Attribute(attribute.name)) {
            ReportBadAttribute("Warning: the particle system %s has an emitter without \"%s\"; it counts as 0.",
                               attribute.name);
            continue;
        }
        // For example, a lifetime of "100" becomes 100 × 0.017 = 1.7 seconds.
        const float value = Convert(vk_XmlFloat(element, attribute.name), attribute.unit);
        if (std::isfinite(value))
            e.*attribute.field = value;
        else
            ReportBadAttribute(
                "Warning: the particle system %s has an emitter whose \"%s\" is not a finite number; it counts as 0.",
                attribute.name);
    }
    // A missing integer is reported, but it is still read by vk_XmlInt like a present one.
    for (const IntAttribute& attribute : intAttributes) {
        if (!element.Attribute(attribute.name))
            ReportBadAttribute("Warning: the particle system %s has an emitter without \"%s\"; it counts as 0.",
                               attribute.name);
        e.*attribute.field = vk_XmlInt(element, attribute.name);
    }
    if (const char* res = element.Attribute("res"))
        e.res = res;
    else
        ReportBadAttribute("Warning: the particle system %s has an emitter without \"%s\"; it draws nothing.", "res");
    // Only the exact value 1 makes an emitter free.
    e.free = vk_XmlInt(element, "free") == 1;
    e.preproc = vk_XmlInt(element, "preproc", 0);
    // Start turns an autooff of 0 into -1, and -1 means the emitter bursts with no end; a positive
    // value is the number of bursts.
    e.autooff = vk_XmlInt(element, "autooff", -1);
    // With any nonzero scale mode, the y scale rate is damped by the x factor.
    if (e.scale_mode != 0) e.scale_yf = e.scale_xf;
}

// Only the first bad attribute of the whole system is logged, whatever emitter or attribute comes
// later.
void vk_PartSysImpl_Jan::ReportBadAttribute(const char* format, const char* attribute) {
    if (badAttributeReported) return;
    badAttributeReported = true;
    LogMessage(format, LogName().c_str(), attribute);
}

// Without a resource cache, every texture stays null and DrawEmitter skips the emitter.
void vk_PartSysImpl_Jan::OnActivate() {
    vk_ResourceCache* cache = GetResourceCache();
    for (Emitter& e : emitters) e.texture = cache ? cache->GetTexture(e.res) : nullptr;
}

void vk_PartSysImpl_Jan::OnDeactivate() {
    for (Emitter& e : emitters) e.texture.reset();
}

// ---- start and stop ------------------------------------------------------------------------

void vk_PartSysImpl_Jan::Start() {
    // A playing system is not restarted; Stop must come first for a fresh start.
    if (playing) return;
    playing = true;
    for (Emitter& e : emitters) {
        e.particles.clear();
        e.timer = e.delay_init;
        e.remaining = e.autooff == 0 ? -1 : e.autooff;
    }
    if (emitters.empty()) return;
    // Only the first emitter's preproc sets how far the whole system runs ahead.
    int32_t steps = emitters[0].preproc;
    // Every start runs ahead again; the bounds are reported once.
    if (steps > maxPreprocSteps) {
        if (!preprocLimitReported)
            LogMessage("Warning: the particle system %s is run ahead by %d steps at most.", LogName().c_str(),
                       maxPreprocSteps);
        steps = maxPreprocSteps;
    }
    // A fixed step built from preprocStep, so running ahead does not depend on the real frame
    // time.
    const vk_FrameTime step{preprocStep, preprocStep, 0.0f};
    uint64_t updates = 0;
    // updates adds the particle count after each step. For example, counts of 10, 20 and 30 make
    // 60, and the loop stops once the sum reaches maxPreprocUpdates.
    for (int32_t i = 0; i < steps; ++i) {
        if (updates >= maxPreprocUpdates) {
            if (!preprocLimitReported)
                LogMessage("Warning: the particle system %s stops running ahead after %llu particle updates.",
                           LogName().c_str(), static_cast<unsigned long long>(maxPreprocUpdates));
            break;
        }
        Process(step);
        updates += GetParticleCount();
    }
    // The flag is set only here, so the first start that hits a bound can log both warnings.
    if (emitters[0].preproc > maxPreprocSteps || updates >= maxPreprocUpdates) preprocLimitReported = true;
}

// Without clear, the particles already made keep moving and dying out in Process; only new bursts
// stop.
void vk_PartSysImpl_Jan::Stop(bool clear) {
    playing = false;
    if (!clear) return;
    for (Emitter& e : emitters) e.particles.clear();
}

// The sum over all emitters is cut to 32 bits.
uint32_t vk_PartSysImpl_Jan::GetParticleCount() const {
    size_t count = 0;
    for (const Emitter& e : emitters) count += e.particles.size();
    return static_cast<uint32_t>(count);
}

// ---- the step ---------------------------------------------------------------------------

void vk_PartSysImpl_Jan::Process(const vk_FrameTime& frameTime) {
    // While paused, nothing moves at all, not even particles that already exist.
    if (paused) return;
    const float dt = frameTime.delta;
    if (playing) {
        // Playing ends only when every emitter's Burst returns false. With no emitters it ends at
        // the first step.
        bool finished = true;
        for (Emitter& e : emitters)
            if (Burst(e, dt)) finished = false;
        // The particles already made live on and die out.
        if (finished) playing = false;
    }
    for (Emitter& e : emitters) StepParticles(e, dt);
}

// Returns whether the emitter will burst again.
bool vk_PartSysImpl_Jan::Burst(Emitter& e, float dt) {
    if (e.remaining == 0) return false;
    e.timer -= dt;
    // However short the delay, one burst per step at most: what is left over
    // is not carried to the next burst.
    if (!(e.timer <= 0.0f)) return true;
    e.timer = e.delay + random.R(e.delay_delta);
    float n = e.born_count + random.R(e.born_count_delta);
    // For example, a count of 0.4 is raised to 1, and one of 3.7 is floored to 3 below.
    if (!(n >= 1.0f)) n = 1.0f;  // NaN too
    const double wanted = std::floor(static_cast<double>(n));
    const uint32_t live = GetParticleCount();
    // maxParticles bounds all the emitters together. For example, with a limit of 1000, 990 live
    // and 25 wanted, only 10 are made and the warning is logged once.
    const uint32_t room = live < maxParticles ? maxParticles - live : 0;
    uint32_t count = room;
    // Comparing as double keeps a huge count from overflowing the cast to uint32_t.
    if (wanted <= static_cast<double>(room)) {
        count = static_cast<uint32_t>(wanted);
    } else if (!particleLimitReported) {
        particleLimitReported = true;
        LogMessage("Warning: the particle system %s reached its limit of %u particles.", LogName().c_str(),
                   maxParticles);
    }
    // With a mask, birth points come from PointFromMask and the owner's position is not added.
    vk_Object* mask = maskObject.Get();
    float freeX = 0.0f, freeY = 0.0f;
    // A free emitter adds the owner's translation at birth; DrawEmitter then draws with the
    // parent's matrix, so the particles keep their place when the owner moves.
    if (e.free && !mask && owner) {
        const vk_Matrix m = owner->ComputeDrawState(vk_DrawState(), vk_TransformParts::All).matrix;
        freeX = m.m[3][0];
        freeY = m.m[3][1];
    }
    for (uint32_t i = 0; i < count; ++i) MakeParticle(e, mask != nullptr, freeX, freeY);
    // For example, an autooff of 3 gives remaining 2, 1 and 0; the third burst returns false, and
    // later calls stop at the first check.
    if (e.remaining >= 0) {
        --e.remaining;
        if (e.remaining < 1) return false;
    }
    return true;
}

void vk_PartSysImpl_Jan::MakeParticle(Emitter& e, bool masked, float freeX, float freeY) {
    Particle& p = e.particles.emplace_back();
    float bx = 0.0f, by = 0.0f;
    if (masked) PointFromMask(bx, by);
    p.x = e.pos_x + bx + random.R(e.pos_x_delta) + freeX;
    p.y = e.pos_y + by + random.R(e.pos_y_delta) + freeY;

    p.vx = e.speed_x + random.R(e.speed_x_delta);
    p.vy = e.speed_y + random.R(e.speed_y_delta);
    p.sx = e.scale_x + random.R(e.scale_x_delta);
    p.sy = e.scale_y + random.R(e.scale_y_delta);
    // d is kept so that scale mode 2 gives y the same random offset as x, on top of y's own base
    // rate.
    const float d = random.R(e.scale_x_speed_delta);
    p.sxSpeed = e.scale_x_speed + d;
    p.sySpeed = e.scale_y_speed + random.R(e.scale_y_speed_delta);
    // Scale mode 1 makes y copy x's scale and rate exactly.
    if (e.scale_mode == 1) {
        p.sy = p.sx;
        p.sySpeed = p.sxSpeed;
    } else if (e.scale_mode == 2) {
        p.sySpeed = e.scale_y_speed + d;
    }

    p.grav = e.grav;
    p.grot = e.grotate + random.R(e.grotate_delta);
    p.grotSpeed = e.grotate_speed + random.R(e.grotate_speed_delta);
    p.rot = p.rot0 = e.rotate + random.R(e.rotate_delta);
    p.rotSpeed = e.rotate_speed + random.R(e.rotate_speed_delta);

    p.lifetime = e.lifetime + random.R(e.lifetime_delta);
    p.age = 0.0f;
    p.alpha = e.alpha + random.R(e.alpha_delta);
    p.alphaSpeed = e.alpha_speed + random.R(e.alpha_speed_delta);
    p.alpha0 = p.alpha;
    // A life of no frames has no fade to spread: the particle dies in its
    // first step anyway.
    const float frames = p.lifetime / frameSeconds;
    // For example, a lifetime of 1.7 s is 100 frames, so mode 1 with alpha 0.8 fades by 0.008 per
    // frame to about 0 at the end; mode 2 rises to about 1 instead.
    if (e.alpha_mode == 1)
        p.alphaSpeed = frames > 0.0f ? -p.alpha / frames : 0.0f;
    else if (e.alpha_mode == 2)
        p.alphaSpeed = frames > 0.0f ? (1.0f - p.alpha) / frames : 0.0f;

    p.red = e.color_r + random.R(e.color_r_delta);
    p.redSpeed = e.color_r_speed + random.R(e.color_r_speed_delta);
    p.green = e.color_g + random.R(e.color_g_delta);
    p.greenSpeed = e.color_g_speed + random.R(e.color_g_speed_delta);
    p.blue = e.color_b + random.R(e.color_b_delta);
    p.blueSpeed = e.color_b_speed + random.R(e.color_b_speed_delta);
}

void vk_PartSysImpl_Jan::StepParticles(Emitter& e, float dt) {
    if (e.particles.empty()) return;
    // k is the step in frames. For example, dt 0.0333 gives k ≈ 2, and a damping factor of 0.9
    // becomes 0.81 for that step.
    const float k = dt / stepFrame;
    // The damping of k frames, the same for every particle of the step.
    const float speedX = std::pow(e.speed_xf, k), speedY = std::pow(e.speed_yf, k);
    const float gravity = std::pow(e.gravf, k);
    const float scaleX = std::pow(e.scale_xf, k), scaleY = std::pow(e.scale_yf, k);
    const float globalSpin = std::pow(e.grotatef, k), spin = std::pow(e.rotatef, k);
    // The dead are dropped and the living close up in one pass, in order.
    size_t kept = 0;
    for (size_t i = 0; i < e.particles.size(); ++i) {
        Particle& p = e.particles[i];
        // With gflag 1, the velocity is steered by the particle's global rotation angle.
        if (e.gflag == 1) {
            p.x += p.vx * std::sin(p.grot) * k;
            p.y += std::cos(p.grot) * p.vy * k;
        } else {
            p.x += p.vx * k;
            p.y += p.vy * k;
        }
        p.vx *= speedX;
        p.vy *= speedY;
        // Gravity acts on y only and fades by its own factor.
        p.y += p.grav * k;
        p.grav *= gravity;
        p.sx += p.sxSpeed * k;
        p.sy += p.sySpeed * k;
        p.sxSpeed *= scaleX;
        p.sySpeed *= scaleY;
        p.grot += p.grotSpeed * k;
        p.grotSpeed *= globalSpin;
        p.rot0 += p.rotSpeed * k;
        p.rotSpeed *= spin;
        // With course 1, the drawn rotation follows the global rotation as well as the particle's
        // own.
        p.rot = e.course == 1 ? p.rot0 - (3.141592f - p.grot) : p.rot0;

        // A nonzero alpha_peak overrides alphaSpeed and the alpha mode. For example, a 2 s life
        // with a peak of 25 puts the peak at 0.5 s; at 0.25 s alpha is alpha0/2, and at 1.25 s it
        // is alpha0 − 0.75·alpha0/1.5 = alpha0/2.
        if (e.alpha_peak == 0.0f) {
            p.alpha += p.alphaSpeed * k;
        } else {
            // Up to alpha0 at the peak, then down to 0 at the end of the life.
            const float peak = p.lifetime * e.alpha_peak / 100.0f;
            const float fall = p.lifetime - peak;
            if (peak > 0.0f && p.age < peak)
                p.alpha = p.alpha0 * p.age / peak;
            else if (fall > 0.0f)
                p.alpha = p.alpha0 - (p.age - peak) * p.alpha0 / fall;
            else
                p.alpha = 0.0f;  // a peak at (or past) the end of the life: the fall has no time
        }
        p.red += p.redSpeed * k;
        p.green += p.greenSpeed * k;
        p.blue += p.blueSpeed * k;
        // The clamp follows both alpha branches, so a rate past the bounds holds at 0 or 1.
        p.alpha = Clamp01(p.alpha);
        p.red = Clamp01(p.red);
        p.green = Clamp01(p.green);
        p.blue = Clamp01(p.blue);

        // Age grows after the update, so a particle whose life is at most dt is moved once and
        // then dropped, and a lifetime of 0 never survives its first step.
        p.age += dt;
        // A life that is not a number ends too.
        if (!(p.age < p.lifetime)) continue;
        // Numbers beyond the float range (a negative damping factor for part
        // of a frame, absurd rates) cannot be drawn anywhere: such a particle
        // goes at once, and the file is reported.
        if (!Drawable(p)) {
            if (!notFiniteReported)
                LogMessage("Warning: the particle system %s makes particles whose values are not finite numbers; "
                           "they are removed.",
                           LogName().c_str());
            notFiniteReported = true;
            continue;
        }
        // A particle is copied only once a gap has opened, and the order of the survivors is kept.
        if (kept != i) e.particles[kept] = p;
        ++kept;
    }
    e.particles.resize(kept);
}

// ---- drawing ----------------------------------------------------------------------------

void vk_PartSysImpl_Jan::Draw(vk_Render& render, const vk_DrawState& state) {
    // Emitters are drawn in file order, so later emitters' particles cover earlier ones.
    for (const Emitter& e : emitters) DrawEmitter(render, state, e);
}

void vk_PartSysImpl_Jan::DrawEmitter(vk_Render& render, const vk_DrawState& state, const Emitter& e) {
    if (!e.texture || e.particles.empty()) return;
    vk_DrawState drawn = state;
    // The emitter's integer blend value is used directly as the blend mode.
    drawn.blendMode = static_cast<vk_BlendMode>(e.blend);
    const vk_ParticleQuads quads(*e.texture, drawn);
    // One member buffer is reused for every emitter; each emitter takes its own DrawVertices call.
    vertices.Clear();
    // Room for six vertices per particle.
    vertices.vertices.reserve(e.particles.size() * 6);
    for (const Particle& p : e.particles)
        quads.Add(vertices, p.x, p.y, p.sx, p.sy, p.rot, p.red * drawn.red, p.green * drawn.green,
                  p.blue * drawn.blue, p.alpha * drawn.alpha);
    if (vertices.Count() == 0) return;
    // A free emitter's particles were born in the parent's space and stay
    // there, wherever the owner goes.
    if (e.free) {
        // Without an owner or a parent, a default-built matrix is used.
        vk_Object* parent = owner ? owner->GetParent() : nullptr;
        drawn.matrix = parent ? parent->GetWorldMatrix() : vk_Matrix();
    }
    render.DrawVertices(e.texture, vertices, drawn);
}
