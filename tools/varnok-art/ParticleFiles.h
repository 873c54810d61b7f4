#pragma once
// Writers of the particle files the engine reads as XML: random-emitter
// systems (named emitters whose parameters are curves over the emitter's or
// the particle's life, each with a random variation) and scripted systems
// (emitter definitions with Lua hooks and a system script), emitter-table
// systems and weather (every parameter a number in an attribute). Each takes
// a plain description and answers the XML text.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLPrinter;
}

// ---------------------------------------------------------------------------
// Random-emitter systems

struct vk_ParticlePoint {
    float t = 0.0f;  // time: a fraction of the emitter's or the particle's life
    float v = 0.0f;
    // Bezier controls in value (the times are written but not used by the engine).
    float mf_t = 0.0f, mf_v = 0.0f;  // forward, toward the next point
    float mb_t = 0.0f, mb_v = 0.0f;  // backward, toward the previous point
};

struct vk_ParticleCurve {
    std::vector<vk_ParticlePoint> points;
    float delta = 0.0f;  // random variation, plus or minus
    bool loop = false;

    // One value all along.
    static vk_ParticleCurve Constant(float value, float delta = 0.0f);
    // A straight line through the points (t, v): each segment's controls sit
    // on it, a third of the way from each end.
    static vk_ParticleCurve Through(const std::vector<std::pair<float, float>>& points, float delta = 0.0f);
};

struct vk_RndEmitterDescription {
    std::string name;
    std::string res;  // the particle picture; a path from the game folder starts with "assets/"
    float lifetime = 1.0f;
    float preprocessTime = 0.0f;
    bool playing = true;
    bool loop = true;
    int blendmode = 0;
    // Emitter curves by element name ("pos_x", "scope_x", "part_count", "part_lifetime", "direction",
    // "spread", ...), written in this order.
    std::vector<std::pair<std::string, vk_ParticleCurve>> curves;
    // Particle curves by element name ("speed_x", "speed_y", "gravity", "scale_x", "alpha", ...).
    std::vector<std::pair<std::string, vk_ParticleCurve>> particleCurves;
};

struct vk_RndSystemDescription {
    std::string name;
    bool free = false;  // particles stay where they were emitted when the object moves
    std::vector<vk_RndEmitterDescription> emitters;
};

// A new-format file (version 1.3): "part_count" is particles per emitter life.
std::string vk_RandomEmitterXml(const vk_RndSystemDescription& description);
// The same system as a "ps" element inside another file (a complex animation's
// function), with `attributes` of the enclosing format written first.
void vk_RandomEmitterElement(tinyxml2::XMLPrinter& out, const vk_RndSystemDescription& description,
                             const std::vector<std::pair<std::string, std::string>>& attributes);

// ---------------------------------------------------------------------------
// Scripted systems

struct vk_ScriptedEmitterDescription {
    std::string name;  // the element's name, which "CreateEmitter" finds
    std::string res;   // the particle picture, from the game folder
    std::string bornpart, diepart, process, processpart;  // Lua; empty: none
};

struct vk_ScriptedSystemDescription {
    int blendmode = 0;  // written in the leading comment the engine reads it from
    std::vector<vk_ScriptedEmitterDescription> emitters;
    std::string process;  // the system script, run every step
};

std::string vk_ScriptedParticlesXml(const vk_ScriptedSystemDescription& description);

// ---------------------------------------------------------------------------
// Emitter-table systems and weather: an "emit" element whose attributes are
// the parameters, as numbers.

struct vk_TableEmitterDescription {
    std::string res;  // the particle picture, from the game folder
    std::map<std::string, float> numbers;
};

// An emitter-table system ("jan"): every parameter of the table is written,
// those the description does not give as 0, since the engine expects them all.
std::string vk_EmitterTableXml(const std::vector<vk_TableEmitterDescription>& emitters);

// A weather system ("atm"): only the parameters given are written; the engine
// takes the others at their defaults.
std::string vk_WeatherXml(const vk_TableEmitterDescription& weather);
