#include "varnok-art/ParticleArt.h"

#include <cmath>

#include "varnok-art/Art.h"
#include "varnok-art/Painter.h"
#include "varnok-art/ParticleFiles.h"

namespace {

using namespace vk_art;

// A soft warm dot: bright in the middle, fading to nothing at the edge.
bool WriteMote(const std::filesystem::path& pictures, std::string& error) {
    Canvas mote(12, 12);
    mote.origin = {6.0f, 6.0f};
    mote.Fill([](V2) { return -1.0f; },
              [](V2 p) {
                  const float r = Len(p);
                  return Rgba{1.0f, 0.93f, 0.78f, std::exp(-(r * r) / 6.0f) * (1.0f - Smooth(4.5f, 6.0f, r))};
              });
    return mote.Write(pictures / "mote.png", error);
}

// Motes appear anywhere in the light, drift slowly every way, glow up and
// fade again; the cloud is already full when the room opens.
std::string Dust() {
    vk_RndEmitterDescription motes;
    motes.name = "motes";
    motes.res = "assets/pictures/mote";
    motes.lifetime = 10.0f;
    motes.preprocessTime = 8.0f;
    motes.blendmode = 2;  // light adds up
    motes.curves = {
        {"pos_x", vk_ParticleCurve::Constant(0.0f)},
        {"pos_y", vk_ParticleCurve::Constant(0.0f)},
        {"scope_x", vk_ParticleCurve::Constant(vk_DustLayout::halfWidth)},
        {"scope_y", vk_ParticleCurve::Constant(vk_DustLayout::halfHeight)},
        {"direction", vk_ParticleCurve::Constant(0.0f, 3.1416f)},
        // Six motes a second over the ten seconds of the emitter's life.
        {"part_count", vk_ParticleCurve::Constant(61.0f)},
        {"part_lifetime", vk_ParticleCurve::Constant(6.0f, 1.5f)},
    };
    motes.particleCurves = {
        {"speed_x", vk_ParticleCurve::Constant(5.0f, 3.0f)},
        {"speed_y", vk_ParticleCurve::Constant(5.0f, 3.0f)},
        {"scale_x", vk_ParticleCurve::Constant(1.0f)},
        {"scale_y", vk_ParticleCurve::Constant(1.0f)},
        {"alpha", vk_ParticleCurve::Through({{0.0f, 0.0f}, {0.3f, 0.55f}, {0.7f, 0.55f}, {1.0f, 0.0f}})},
        {"color_r", vk_ParticleCurve::Constant(1.0f)},
        {"color_g", vk_ParticleCurve::Constant(1.0f)},
        {"color_b", vk_ParticleCurve::Constant(1.0f)},
    };
    return vk_RandomEmitterXml({"dust", false, {motes}});
}

// One burst: the system makes its emitter once, the emitter throws fourteen
// golden glints and goes; each flies out a little way, shrinks and fades.
std::string Sparkles() {
    vk_ScriptedEmitterDescription burst;
    burst.name = "burst";
    burst.res = "assets/pictures/sparkle";
    burst.process = "CreateParticles(14)\nDeleteMe()\n";
    burst.bornpart =
        "DieAfter(Random(0.5, 0.9))\n"
        "local angle = Random(0, 6.2832)\n"
        "local reach = Random(30, 70)\n"
        "Animate(vk_pos_x, {0, 0, 100, math.cos(angle) * reach})\n"
        "Animate(vk_pos_y, {0, 0, 100, math.sin(angle) * reach})\n"
        "Animate(vk_alpha, {0, 1, 100, 0})\n"
        "SetProperty(vk_color_g, 0.85)\n"
        "SetProperty(vk_color_b, 0.3)\n"
        "local size = Random(0.25, 0.5)\n"
        "Animate(vk_scale_x, {0, size, 100, size * 0.3})\n"
        "Animate(vk_scale_y, {0, size, 100, size * 0.3})\n";
    vk_ScriptedSystemDescription system;
    system.blendmode = 2;
    system.emitters = {burst};
    system.process = "if ps_state == 0 then\n    CreateEmitter(\"burst\", 0, 0)\n    ps_state = 1\nend\n";
    return vk_ScriptedParticlesXml(system);
}

// A soft grey puff, densest in the middle.
bool WritePuff(const std::filesystem::path& pictures, std::string& error) {
    Canvas puff(24, 24);
    puff.origin = {12.0f, 12.0f};
    puff.Fill([](V2) { return -1.0f; },
              [](V2 p) {
                  const float r = Len(p);
                  const float wisp = 0.85f + 0.15f * std::sin(p.x * 0.7f) * std::cos(p.y * 0.6f);
                  return Rgba{0.8f, 0.78f, 0.75f, wisp * std::exp(-(r * r) / 40.0f) * (1.0f - Smooth(9.0f, 12.0f, r))};
              });
    return puff.Write(pictures / "smoke.png", error);
}

// A thin drop, faint at its ends: the weather stretches it from a drop to
// where the drop will be a moment later.
bool WriteRaindrop(const std::filesystem::path& pictures, std::string& error) {
    Canvas drop(4, 16);
    drop.origin = {2.0f, 8.0f};
    drop.Fill([](V2) { return -1.0f; },
              [](V2 p) {
                  const float across = 1.0f - Smooth(0.6f, 2.0f, std::abs(p.x));
                  const float along = 1.0f - Smooth(4.0f, 8.0f, std::abs(p.y));
                  return Rgba{0.75f, 0.82f, 0.95f, 0.8f * across * along};
              });
    return drop.Write(pictures / "raindrop.png", error);
}

// A round white flake with a soft edge.
bool WriteSnowflake(const std::filesystem::path& pictures, std::string& error) {
    Canvas flake(8, 8);
    flake.origin = {4.0f, 4.0f};
    flake.Fill([](V2) { return -1.0f; },
               [](V2 p) {
                   const float r = Len(p);
                   return Rgba{0.97f, 0.98f, 1.0f, 1.0f - Smooth(1.8f, 4.0f, r)};
               });
    return flake.Write(pictures / "snowflake.png", error);
}

// A puff every tenth of a second rises from the lantern's cap, drifts, turns,
// grows and fades out over two seconds. Times and rates are in frames of 1/60 s.
std::string Smoke() {
    vk_TableEmitterDescription puffs;
    puffs.res = "assets/pictures/smoke";
    puffs.numbers = {
        {"lifetime", 120.0f},     {"lifetime_delta", 20.0f},      {"delay", 6.0f},         {"delay_delta", 2.0f},
        {"born_count", 1.0f},     {"speed_y", -0.55f},            {"speed_x_delta", 0.12f}, {"speed_y_delta", 0.1f},
        {"speed_xf", 0.995f},     {"speed_yf", 0.998f},           {"grav", -0.002f},       {"gravf", 1.0f},
        {"scale_mode", 1.0f},     {"scale_x", 0.3f},              {"scale_x_delta", 0.05f}, {"scale_x_speed", 0.008f},
        {"scale_xf", 0.999f},     {"rotate_delta", 180.0f},       {"rotate_speed_delta", 0.8f},
        {"rotatef", 1.0f},        {"grotatef", 1.0f},             {"alpha", 0.45f},        {"alpha_peak", 15.0f},
        {"color_r", 180.0f},      {"color_g", 176.0f},            {"color_b", 170.0f},     {"blend", 0.0f},
    };
    return vk_EmitterTableXml({puffs});
}

// The window's weather: the camera looks straight out, its view the glass
// (in pixels), the far plane ten times as far as the near one. The forces act
// once a step, so a drop's inverse mass times gravity times the drag stays
// well below 1: the fall settles at a steady speed instead of swinging.
vk_TableEmitterDescription Weather(const char* picture) {
    vk_TableEmitterDescription weather;
    weather.res = picture;
    weather.numbers = {
        {"near_z", 1.0f},
        {"far_z", 10.0f},
        // The far end of the view covers three quarters of the width given.
        {"scr_clip_size_x", 2.0f * vk_WindowLayout::halfWidth * 4.0f / 3.0f},
        {"scr_clip_size_y", 2.0f * vk_WindowLayout::halfHeight},
        {"fast_start", 50.0f},
    };
    return weather;
}

// Rain falls at about three units a second and leans a little with the wind.
std::string Rain() {
    vk_TableEmitterDescription rain = Weather("assets/pictures/raindrop");
    rain.numbers.insert({
        {"type", 1.0f},
        {"particle_inv_mass", 0.046f},
        {"air_counterforce", 0.05f},
        {"wind_force_x", 2.0f},
        {"rand_wind_min_force", 0.0f},
        {"rand_wind_max_force", 1.5f},
        {"deviation", 0.0f},
        {"dencity", 2.0f},
        {"particle_scale", 3.0f},
        {"rain_length_factor", 4.0f},
    });
    return vk_WeatherXml(rain);
}

// Snow sinks at about half a unit a second, scattered and blown about by gusts.
std::string Snow() {
    vk_TableEmitterDescription snow = Weather("assets/pictures/snowflake");
    snow.numbers.insert({
        {"type", 0.0f},
        {"particle_inv_mass", 0.0128f},
        {"air_counterforce", 0.5f},
        {"rand_wind_min_force", 0.5f},
        {"rand_wind_max_force", 3.0f},
        {"rand_wind_min_wait_time", 1.0f},
        {"rand_wind_max_wait_time", 4.0f},
        {"deviation", 0.15f},
        {"dencity", 1.5f},
        {"particle_scale", 6.0f},
    });
    return vk_WeatherXml(snow);
}

}  // namespace

bool vk_MakeParticleArt(const std::filesystem::path& assets, std::string& error) {
    const std::filesystem::path particles = assets / "particles";
    const std::filesystem::path pictures = assets / "pictures";
    for (const std::filesystem::path& folder : {particles, pictures}) {
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made) {
            error = folder.string() + ": " + made.message();
            return false;
        }
    }
    return WriteMote(pictures, error) && vk_WriteArtText(particles / "dust.xml", Dust(), error) &&
           vk_WriteArtText(particles / "sparkles.xml", Sparkles(), error) && WritePuff(pictures, error) &&
           WriteRaindrop(pictures, error) && WriteSnowflake(pictures, error) &&
           vk_WriteArtText(particles / "smoke.xml", Smoke(), error) &&
           vk_WriteArtText(particles / "rain.xml", Rain(), error) && vk_WriteArtText(particles / "snow.xml", Snow(), error) &&
           vk_WriteArtLicence(particles, "These particle systems", error);
}
