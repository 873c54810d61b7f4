/*
 * Builds the XML text of the particle systems from plain descriptions, using tinyxml2's printer.
 * There is one builder per system kind: random-emitter "rnd" systems made of curves, scripted
 * "complex" systems whose hooks are script text, emitter-table "jan" systems and weather "atm"
 * systems. Each builder opens its own printer, writes its elements in a fixed order and returns
 * the finished text through Text. Constant and Through build the curves, and Curve writes each
 * point with its forward and backward handles. vk_RandomEmitterElement also writes into a printer
 * the caller owns, with the caller's attributes placed first.
 */
#include "varnok-art/ParticleFiles.h"

#include <tinyxml2.h>

#include <cstdio>

namespace {

void Attribute(tinyxml2::XMLPrinter& out, const char* name, float value) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros, so 0.046f is written as "0.046"
    // and 1.0f as "1".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    out.PushAttribute(name, text);
}

void Curve(tinyxml2::XMLPrinter& out, const std::string& name, const vk_ParticleCurve& curve) {
    out.OpenElement(name.c_str());
    Attribute(out, "delta", curve.delta);
    // The loop attribute is only written when set; a curve that doesn't loop has no loop attribute
    // at all.
    if (curve.loop) out.PushAttribute("loop", 1);
    for (const vk_ParticlePoint& point : curve.points) {
        out.OpenElement("p");
        Attribute(out, "t", point.t);
        Attribute(out, "v", point.v);
        Attribute(out, "mf_t", point.mf_t);
        Attribute(out, "mf_v", point.mf_v);
        Attribute(out, "mb_t", point.mb_t);
        Attribute(out, "mb_v", point.mb_v);
        out.CloseElement();
    }
    out.CloseElement();
}

// CStrSize counts the terminating null, so one character is dropped; otherwise the string would
// end with a '\0'.
std::string Text(tinyxml2::XMLPrinter& out) { return std::string(out.CStr(), out.CStrSize() - 1); }

}  // namespace

vk_ParticleCurve vk_ParticleCurve::Constant(float value, float delta) {
    vk_ParticleCurve curve;
    // A single point at t 0 with both handles lying on the point itself, so the curve stays flat
    // at `value`.
    curve.points.push_back({0.0f, value, 0.0f, value, 0.0f, value});
    curve.delta = delta;
    return curve;
}

vk_ParticleCurve vk_ParticleCurve::Through(const std::vector<std::pair<float, float>>& points, float delta) {
    vk_ParticleCurve curve;
    curve.delta = delta;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [t, v] = points[i];
        // Both handles start on the point, so the first point keeps its backward handle there and
        // the last point keeps its forward handle there.
        vk_ParticlePoint point{t, v, t, v, t, v};
        if (i + 1 < points.size()) {
            const auto [nt, nv] = points[i + 1];
            // The forward handle sits a third of the way to the next point: the dust's alpha
            // points (0.3, 0.55) and (0.7, 0.55) give (0.4333, 0.55).
            point.mf_t = t + (nt - t) / 3.0f;
            point.mf_v = v + (nv - v) / 3.0f;
        }
        if (i > 0) {
            const auto [pt, pv] = points[i - 1];
            // The backward handle sits a third of the way back to the previous point: (0.3, 0.55)
            // after (0, 0) gives (0.2, 0.3667).
            point.mb_t = t - (t - pt) / 3.0f;
            point.mb_v = v - (v - pv) / 3.0f;
        }
        curve.points.push_back(point);
    }
    return curve;
}

std::string vk_RandomEmitterXml(const vk_RndSystemDescription& description) {
    tinyxml2::XMLPrinter out;
    // Writes the XML declaration without a byte-order mark.
    out.PushHeader(false, true);
    vk_RandomEmitterElement(out, description, {});
    return Text(out);
}

void vk_RandomEmitterElement(tinyxml2::XMLPrinter& out, const vk_RndSystemDescription& description,
                             const std::vector<std::pair<std::string, std::string>>& attributes) {
    out.OpenElement("ps");
    // The caller's attributes are pushed before type and name, so they come first on the element.
    for (const auto& [name, value] : attributes) out.PushAttribute(name.c_str(), value.c_str());
    out.PushAttribute("type", "rnd");
    out.PushAttribute("name", description.name.c_str());
    out.PushAttribute("ver", "1.3");
    out.PushAttribute("free", description.free ? 1 : 0);
    for (const vk_RndEmitterDescription& emitter : description.emitters) {
        out.OpenElement("emit");
        out.PushAttribute("name", emitter.name.c_str());
        out.PushAttribute("res", emitter.res.c_str());
        Attribute(out, "lifetime", emitter.lifetime);
        Attribute(out, "preprocess_time", emitter.preprocessTime);
        // Booleans are written as the integers 0 and 1.
        out.PushAttribute("playing", emitter.playing ? 1 : 0);
        out.PushAttribute("loop", emitter.loop ? 1 : 0);
        out.PushAttribute("blendmode", emitter.blendmode);
        // Emitter curves go directly under emit, and particle curves go inside a particles
        // element.
        for (const auto& [name, curve] : emitter.curves) Curve(out, name, curve);
        out.OpenElement("particles");
        for (const auto& [name, curve] : emitter.particleCurves) Curve(out, name, curve);
        out.CloseElement();
        out.CloseElement();
    }
    out.CloseElement();
}

std::string vk_ScriptedParticlesXml(const vk_ScriptedSystemDescription& description) {
    // No XML declaration is pushed here, so the blend comment stays the document's first node.
    tinyxml2::XMLPrinter out;
    // The engine reads the blend mode from the document's first node.
    out.PushComment((" Blend: " + std::to_string(description.blendmode) + " ").c_str());
    out.OpenElement("ps");
    out.PushAttribute("type", "complex");
    out.OpenElement("emit");
    for (const vk_ScriptedEmitterDescription& emitter : description.emitters) {
        // Each emitter becomes an element named after the emitter, so the name must be a valid XML
        // element name.
        out.OpenElement(emitter.name.c_str());
        out.PushAttribute("res", emitter.res.c_str());
        const std::pair<const char*, const std::string*> hooks[] = {{"bornpart", &emitter.bornpart},
                                                                     {"diepart", &emitter.diepart},
                                                                     {"process", &emitter.process},
                                                                     {"processpart", &emitter.processpart}};
        for (const auto& [hook, script] : hooks) {
            // Empty hooks are left out; Sparkles fills only bornpart and process.
            if (script->empty()) continue;
            out.OpenElement(hook);
            out.PushText(script->c_str());
            out.CloseElement();
        }
        out.CloseElement();
    }
    out.CloseElement();
    // The system's own process script follows the emit element and is written only when it is
    // non-empty.
    if (!description.process.empty()) {
        out.OpenElement("process");
        out.PushText(description.process.c_str());
        out.CloseElement();
    }
    out.CloseElement();
    return Text(out);
}

namespace {

// Every parameter of an emitter-table emitter, in the order of the table.
const char* const emitterTableNames[] = {
    "lifetime", "lifetime_delta", "delay", "delay_delta", "delay_init", "born_count", "born_count_delta", "gflag",
    "course", "pos_x", "pos_y", "pos_x_delta", "pos_y_delta", "speed_x", "speed_y", "speed_x_delta",
    "speed_y_delta", "speed_xf", "speed_yf", "grav", "gravf", "grotate", "grotate_delta", "grotate_speed",
    "grotate_speed_delta", "grotatef", "scale_mode", "scale_x", "scale_y", "scale_x_delta", "scale_y_delta",
    "scale_x_speed", "scale_y_speed", "scale_x_speed_delta", "scale_y_speed_delta", "scale_xf", "scale_yf",
    "rotate", "rotate_delta", "rotate_speed", "rotate_speed_delta", "rotatef", "alpha", "alpha_delta",
    "alpha_speed", "alpha_speed_delta", "alpha_peak", "alpha_mode", "color_r", "color_r_delta", "color_r_speed",
    "color_r_speed_delta", "color_g", "color_g_delta", "color_g_speed", "color_g_speed_delta", "color_b",
    "color_b_delta", "color_b_speed", "color_b_speed_delta", "blend",
};

// With everyName set, every table parameter is written in table order and any missing one as 0,
// then given names outside the table follow. Without it, only the given numbers are written, in
// the container's order.
void TableEmitter(tinyxml2::XMLPrinter& out, const vk_TableEmitterDescription& emitter, bool everyName) {
    out.OpenElement("emit");
    out.PushAttribute("res", emitter.res.c_str());
    if (everyName) {
        for (const char* name : emitterTableNames) {
            const auto given = emitter.numbers.find(name);
            Attribute(out, name, given == emitter.numbers.end() ? 0.0f : given->second);
        }
    }
    for (const auto& [name, value] : emitter.numbers) {
        bool written = false;
        if (everyName)
            for (const char* known : emitterTableNames) written = written || name == known;
        if (!written) Attribute(out, name.c_str(), value);
    }
    out.CloseElement();
}

}  // namespace

std::string vk_EmitterTableXml(const std::vector<vk_TableEmitterDescription>& emitters) {
    tinyxml2::XMLPrinter out;
    out.PushHeader(false, true);
    out.OpenElement("ps");
    out.PushAttribute("type", "jan");
    // Emitter-table systems write the full table for each emitter.
    for (const vk_TableEmitterDescription& emitter : emitters) TableEmitter(out, emitter, true);
    out.CloseElement();
    return Text(out);
}

std::string vk_WeatherXml(const vk_TableEmitterDescription& weather) {
    tinyxml2::XMLPrinter out;
    out.PushHeader(false, true);
    out.OpenElement("ps");
    out.PushAttribute("type", "atm");
    // Weather passes false, so only the numbers Weather, Rain and Snow set are written.
    TableEmitter(out, weather, false);
    out.CloseElement();
    return Text(out);
}
