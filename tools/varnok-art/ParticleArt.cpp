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

}  // namespace

bool vk_MakeParticleArt(const std::filesystem::path& assets, std::string& error) {
    const std::filesystem::path particles = assets / "particles";
    std::error_code made;
    std::filesystem::create_directories(particles, made);
    if (made) {
        error = particles.string() + ": " + made.message();
        return false;
    }
    return WriteMote(assets / "pictures", error) && vk_WriteArtText(particles / "dust.xml", Dust(), error) &&
           vk_WriteArtText(particles / "sparkles.xml", Sparkles(), error) &&
           vk_WriteArtLicence(particles, "These particle systems", error);
}
