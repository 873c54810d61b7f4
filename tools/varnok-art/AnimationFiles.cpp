/*
 * Turns plain animation descriptions into the XML text of the engine's frame textures, frame
 * animations, vector-style animations and complex animations. Each writer builds one document with
 * a tinyxml2 printer and answers its text. All float attributes pass through one formatter, so the
 * same value always writes the same short text. The vector-style writer keeps a running state per
 * picture and writes only the attributes that change from one appearance to the next, comparing
 * formatted text rather than raw floats. The complex writer recurses through the object tree and
 * calls vk_RandomEmitterElement for each function object's emitters.
 */
#include "varnok-art/AnimationFiles.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Short, stable number text: whole numbers without a point, others with at
// most four decimals and no trailing zeros, and never "-0".
std::string Number(float value) {
    // Rounding first keeps float noise out of the four printed decimals. For example, 0.30000001
    // becomes 0.3 before printing.
    double rounded = std::round(static_cast<double>(value) * 10000.0) / 10000.0;
    // -0.0 compares equal to 0.0, so this turns a negative zero into +0. That includes tiny
    // negatives rounded to zero, so "%.4f" never prints "-0.0000".
    if (rounded == 0.0) rounded = 0.0;
    char text[48];
    std::snprintf(text, sizeof text, "%.4f", rounded);
    std::string result = text;
    // "%.4f" always prints a point, so trimming zeros stops there at the latest: 2.5 gives
    // "2.5000" then "2.5", and 10 gives "10.0000" then "10.".
    result.erase(result.find_last_not_of('0') + 1);
    // A bare trailing point means a whole number, so "10." becomes "10".
    if (result.back() == '.') result.pop_back();
    return result;
}

void Attribute(tinyxml2::XMLPrinter& out, const char* name, float value) {
    out.PushAttribute(name, Number(value).c_str());
}

// Whole numbers are pushed as integers by tinyxml2, without Number's rounding or trimming.
void Attribute(tinyxml2::XMLPrinter& out, const char* name, int value) { out.PushAttribute(name, value); }

// Writes the attributes of `state` that differ from `running` as the file
// spells them, and takes them into `running`: what the reader carries over.
void ChangedAttributes(tinyxml2::XMLPrinter& out, const vk_FlashState& state, vk_FlashState& running,
                       bool withFrameAndBlend) {
    // The root passes false, so frame and blend mode are written only on placements. Being whole
    // numbers, they are compared exactly.
    if (withFrameAndBlend && state.frame != running.frame) {
        Attribute(out, "frame", state.frame);
        running.frame = state.frame;
    }
    for (const auto& field : vk_flashStateFields) {
        // Compared as written, so that a change below the written precision writes nothing.
        const std::string text = Number(state.*field.member);
        if (text == Number(running.*field.member)) continue;
        out.PushAttribute(field.name, text.c_str());
        // The running state takes the parsed written text, not the exact float. Later comparisons
        // are then made against what the reader holds.
        running.*field.member = std::stof(text);
    }
    if (withFrameAndBlend && state.blendmode != running.blendmode) {
        Attribute(out, "blendmode", state.blendmode);
        running.blendmode = state.blendmode;
    }
}

// CStrSize counts the terminating null, hence the minus one.
std::string Text(tinyxml2::XMLPrinter& out) { return std::string(out.CStr(), out.CStrSize() - 1); }

}  // namespace

vk_FlashState vk_FlashState::Turned(float angle, float pivotX, float pivotY, float x, float y) {
    vk_FlashState state;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    state.m00 = c;
    state.m01 = s;
    state.m10 = -s;
    state.m11 = c;
    // The pivot maps to (x, y): x = pivotX * m00 + pivotY * m10 + pos_x, and so on.
    state.pos_x = x - (pivotX * c - pivotY * s);
    state.pos_y = y - (pivotX * s + pivotY * c);
    return state;
}

std::string vk_FrameTextureXml(const vk_FrameTextureDescription& description) {
    tinyxml2::XMLPrinter out;
    out.OpenElement("frametexture");
    for (const vk_FrameTextureFrame& frame : description.frames) {
        out.OpenElement("frame");
        out.PushAttribute("texture", frame.texture.c_str());
        Attribute(out, "left", frame.left);
        Attribute(out, "top", frame.top);
        Attribute(out, "widht", frame.width);  // the format's own spelling
        Attribute(out, "height", frame.height);
        Attribute(out, "x", frame.x);
        Attribute(out, "y", frame.y);
        // The alias attribute appears only when one is set.
        if (frame.alias) Attribute(out, "alias", *frame.alias);
        out.CloseElement();
    }
    out.CloseElement();
    return Text(out);
}

std::string vk_FrameAnimationXml(const vk_FrameAnimDescription& description) {
    tinyxml2::XMLPrinter out;
    out.OpenElement("animation");
    out.PushAttribute("type", "frame");
    out.PushAttribute("frame_texture", description.frameTexture.c_str());
    for (const vk_FrameAnimFunction& function : description.functions) {
        out.OpenElement("function");
        out.PushAttribute("name", function.name.c_str());
        Attribute(out, "frametime", function.frametime);
        // loop is always written as 0 or 1, while alpha appears only when set.
        Attribute(out, "loop", function.loop ? 1 : 0);
        if (function.alpha) Attribute(out, "alpha", 1);
        for (int index : function.frames) {
            out.OpenElement("frame");
            Attribute(out, "idx", index);
            out.CloseElement();
        }
        out.CloseElement();
    }
    out.CloseElement();
    return Text(out);
}

std::string vk_FlashAnimationXml(const vk_FlashAnimDescription& description) {
    tinyxml2::XMLPrinter out;
    // No "type": the engine knows this kind by its "version" and "fps".
    out.OpenElement("animation");
    out.PushAttribute("version", 1);
    Attribute(out, "fps", description.fps);
    Attribute(out, "loop", description.loop);
    // loop is written as given, any integer, and loop_frame only when present.
    if (description.loopFrame) Attribute(out, "loop_frame", *description.loopFrame);
    vk_FlashState identity;
    // The global state is compared against a default identity state with frame and blend mode left
    // out. The root therefore carries only the numbers that differ from the identity.
    ChangedAttributes(out, description.global, identity, false);

    out.OpenElement("objects");
    for (const vk_FlashObject& object : description.objects) {
        out.OpenElement("object");
        out.PushAttribute("res", object.res.c_str());
        out.PushAttribute("type", object.type.c_str());
        Attribute(out, "w", object.w);
        Attribute(out, "h", object.h);
        out.PushAttribute("id", object.id.c_str());
        out.CloseElement();
    }
    out.CloseElement();

    // The engine starts every picture from the identity state and carries
    // each appearance over to the next one of the same picture.
    std::vector<vk_FlashState> running(description.objects.size());
    out.OpenElement("frames");
    for (const auto& frame : description.frames) {
        out.OpenElement("frame");
        for (const vk_FlashPlacement& placement : frame) {
            out.OpenElement("object");
            Attribute(out, "id", placement.object);
            // Negative or too-large indices fall to the else branch.
            if (placement.object >= 0 && static_cast<size_t>(placement.object) < running.size()) {
                ChangedAttributes(out, placement.state, running[static_cast<size_t>(placement.object)], true);
            } else {
                vk_FlashState unknown;  // a placement the engine cannot tie to a picture: written whole
                // The fresh default state is dropped afterwards, so such placements never change
                // any picture's running state. Each one writes what differs from the identity,
                // independently of the others.
                ChangedAttributes(out, placement.state, unknown, true);
            }
            out.CloseElement();
        }
        out.CloseElement();
    }
    out.CloseElement();
    out.CloseElement();
    return Text(out);
}

namespace {

void ComplexObjectElement(tinyxml2::XMLPrinter& out, const vk_ComplexObject& object) {
    out.OpenElement("obj");
    out.PushAttribute("name", object.name.c_str());
    // The name is the binding tag as well, so that a scene child of this name
    // takes the object's place.
    out.PushAttribute("anim_tag", object.name.c_str());
    // An empty res writes no attribute.
    if (!object.res.empty()) out.PushAttribute("res", object.res.c_str());
    const std::pair<const char*, float> numbers[] = {{"pos_x", object.pos_x},
                                                     {"pos_y", object.pos_y},
                                                     {"pos_z", object.pos_z},
                                                     {"drawoff_x", object.drawoff_x},
                                                     {"drawoff_y", object.drawoff_y}};
    // Zero positions and offsets are left out, as is blend mode 0 below.
    for (const auto& [name, value] : numbers)
        if (value != 0.0f) Attribute(out, name, value);
    if (object.blendmode != 0) Attribute(out, "blendmode", object.blendmode);
    if (object.particles) {
        out.OpenElement("ps");
        // The ps element carries only the freedom flag; the emitters are written per function.
        Attribute(out, "is_particle_free", object.particlesFree ? 1 : 0);
        out.CloseElement();
    }
    // Children are written inside the parent's obj element, so the tree nests in the file as it
    // does in the description.
    for (const vk_ComplexObject& child : object.children) ComplexObjectElement(out, child);
    out.CloseElement();
}

void ComplexLineElement(tinyxml2::XMLPrinter& out, const vk_ComplexLine& line) {
    out.OpenElement("anim");
    out.PushAttribute("tp", line.tp.c_str());
    if (line.loop) {
        Attribute(out, "loop", 1);
        // loop_frame is written only together with loop, so a non-looping line's loopFrame never
        // reaches the file.
        Attribute(out, "loop_frame", line.loopFrame);
    }
    for (const vk_ComplexKey& key : line.keys) {
        out.OpenElement("fr");
        // Every key writes all three attributes, defaults included.
        Attribute(out, "t", key.t);
        Attribute(out, "v", key.v);
        Attribute(out, "i", key.i);
        out.CloseElement();
    }
    out.CloseElement();
}

}  // namespace

std::string vk_ComplexAnimationXml(const vk_ComplexAnimDescription& description) {
    tinyxml2::XMLPrinter out;
    out.OpenElement("animation");
    out.PushAttribute("type", "complex");
    out.OpenElement("objs");
    for (const vk_ComplexObject& object : description.objects) ComplexObjectElement(out, object);
    out.CloseElement();
    out.OpenElement("funcs");
    for (const vk_ComplexFunction& function : description.functions) {
        out.OpenElement("func");
        out.PushAttribute("name", function.name.c_str());
        Attribute(out, "loop", function.loop ? 1 : 0);
        for (const vk_ComplexFunctionObject& object : function.objects) {
            out.OpenElement("obj");
            out.PushAttribute("name", object.name.c_str());
            // The emitters come before the lines inside the object. They carry ps_fr_index, the
            // key from which they run, as an extra attribute.
            if (object.particles)
                vk_RandomEmitterElement(out, *object.particles,
                                        {{"ps_fr_index", std::to_string(object.particlesFromKey)}});
            for (const vk_ComplexLine& line : object.lines) ComplexLineElement(out, line);
            out.CloseElement();
        }
        out.CloseElement();
    }
    // Closes funcs; the next call closes the root animation element.
    out.CloseElement();
    out.CloseElement();
    return Text(out);
}
