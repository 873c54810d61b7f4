#include "varnok-art/ParticleFiles.h"

#include <tinyxml2.h>

#include <cstdio>

namespace {

void Attribute(tinyxml2::XMLPrinter& out, const char* name, float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    out.PushAttribute(name, text);
}

void Curve(tinyxml2::XMLPrinter& out, const std::string& name, const vk_ParticleCurve& curve) {
    out.OpenElement(name.c_str());
    Attribute(out, "delta", curve.delta);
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

std::string Text(tinyxml2::XMLPrinter& out) { return std::string(out.CStr(), out.CStrSize() - 1); }

}  // namespace

vk_ParticleCurve vk_ParticleCurve::Constant(float value, float delta) {
    vk_ParticleCurve curve;
    curve.points.push_back({0.0f, value, 0.0f, value, 0.0f, value});
    curve.delta = delta;
    return curve;
}

vk_ParticleCurve vk_ParticleCurve::Through(const std::vector<std::pair<float, float>>& points, float delta) {
    vk_ParticleCurve curve;
    curve.delta = delta;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [t, v] = points[i];
        vk_ParticlePoint point{t, v, t, v, t, v};
        if (i + 1 < points.size()) {
            const auto [nt, nv] = points[i + 1];
            point.mf_t = t + (nt - t) / 3.0f;
            point.mf_v = v + (nv - v) / 3.0f;
        }
        if (i > 0) {
            const auto [pt, pv] = points[i - 1];
            point.mb_t = t - (t - pt) / 3.0f;
            point.mb_v = v - (v - pv) / 3.0f;
        }
        curve.points.push_back(point);
    }
    return curve;
}

std::string vk_RandomEmitterXml(const vk_RndSystemDescription& description) {
    tinyxml2::XMLPrinter out;
    out.PushHeader(false, true);
    out.OpenElement("ps");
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
        out.PushAttribute("playing", emitter.playing ? 1 : 0);
        out.PushAttribute("loop", emitter.loop ? 1 : 0);
        out.PushAttribute("blendmode", emitter.blendmode);
        for (const auto& [name, curve] : emitter.curves) Curve(out, name, curve);
        out.OpenElement("particles");
        for (const auto& [name, curve] : emitter.particleCurves) Curve(out, name, curve);
        out.CloseElement();
        out.CloseElement();
    }
    out.CloseElement();
    return Text(out);
}

std::string vk_ScriptedParticlesXml(const vk_ScriptedSystemDescription& description) {
    tinyxml2::XMLPrinter out;
    // The engine reads the blend mode from the document's first node.
    out.PushComment((" Blend: " + std::to_string(description.blendmode) + " ").c_str());
    out.OpenElement("ps");
    out.PushAttribute("type", "complex");
    out.OpenElement("emit");
    for (const vk_ScriptedEmitterDescription& emitter : description.emitters) {
        out.OpenElement(emitter.name.c_str());
        out.PushAttribute("res", emitter.res.c_str());
        const std::pair<const char*, const std::string*> hooks[] = {{"bornpart", &emitter.bornpart},
                                                                     {"diepart", &emitter.diepart},
                                                                     {"process", &emitter.process},
                                                                     {"processpart", &emitter.processpart}};
        for (const auto& [hook, script] : hooks) {
            if (script->empty()) continue;
            out.OpenElement(hook);
            out.PushText(script->c_str());
            out.CloseElement();
        }
        out.CloseElement();
    }
    out.CloseElement();
    if (!description.process.empty()) {
        out.OpenElement("process");
        out.PushText(description.process.c_str());
        out.CloseElement();
    }
    out.CloseElement();
    return Text(out);
}
