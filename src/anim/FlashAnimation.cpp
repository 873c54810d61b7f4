/*
 * Reads a Flash-style animation file into a list of pictures and a timeline of frames whose
 * placements already hold their full draw state, then plays it one frame per step. LoadXml fills
 * `objects`, `frames` and the root's `global` state. OnActivate fetches each picture's texture
 * from the resource cache and OnDeactivate drops them, so Draw shows nothing outside that span.
 * Process moves `current`, and both Draw and MoveAttachedChildren combine each placement's matrix
 * with the global one. AttachChildToObj stores raw child pointers by picture id, and ForgetChild
 * clears them again.
 */
#include "anim/FlashAnimation.h"

#include <tinyxml2.h>

#include <cmath>
#include <limits>

#include "assets/XmlAttributes.h"
#include "foundation/Log.h"
#include "render/Render.h"
#include "render/ResourceCache.h"

namespace {

// Takes the attributes an element gives over `state`; the others keep their
// values. The root gives no frame and no blend mode.
vk_DrawState ReadState(const tinyxml2::XMLElement& element, vk_DrawState state, bool placement) {
    if (placement) state.frame = vk_XmlInt(element, "frame", state.frame);
    state.alpha = vk_XmlFloat(element, "alp", state.alpha);
    // The four "m" attributes fill the 2x2 linear part and pos_x/pos_y the translation row, which
    // MoveAttachedChildren reads back from m[3][0] and m[3][1].
    state.matrix.m[0][0] = vk_XmlFloat(element, "m00", state.matrix.m[0][0]);
    state.matrix.m[1][0] = vk_XmlFloat(element, "m10", state.matrix.m[1][0]);
    state.matrix.m[0][1] = vk_XmlFloat(element, "m01", state.matrix.m[0][1]);
    state.matrix.m[1][1] = vk_XmlFloat(element, "m11", state.matrix.m[1][1]);
    state.matrix.m[3][0] = vk_XmlFloat(element, "pos_x", state.matrix.m[3][0]);
    state.matrix.m[3][1] = vk_XmlFloat(element, "pos_y", state.matrix.m[3][1]);
    state.red = vk_XmlFloat(element, "color_r", state.red);
    state.green = vk_XmlFloat(element, "color_g", state.green);
    state.blue = vk_XmlFloat(element, "color_b", state.blue);
    if (placement)
        state.blendMode = static_cast<vk_BlendMode>(vk_XmlInt(element, "blendmode", static_cast<int32_t>(state.blendMode)));
    return state;
}

std::string Text(const tinyxml2::XMLElement& element, const char* attribute) {
    const char* text = element.Attribute(attribute);
    return text ? text : "";
}

}  // namespace

// ---- the file -------------------------------------------------------------------

void vk_AnimImpl_Flash::LoadXml(const tinyxml2::XMLDocument& document) {
    // Without an owner the name is empty, so picture paths get only the folder derived from an
    // empty name.
    const std::string resourceName = owner ? owner->GetRes() : std::string();
    const std::string folder = vk_AnimationFolder(resourceName);
    const tinyxml2::XMLElement* root = document.FirstChildElement("animation");
    if (!root) return;
    // Process treats only the value 1 as looping; `loop_frame` is the index it jumps back to.
    loop = vk_XmlInt(*root, "loop");
    loop_frame = vk_XmlInt(*root, "loop_frame");
    const float fps = vk_XmlFloat(*root, "fps");
    // Without a usable frame rate the file is one still frame.
    if (fps > 0.0f && std::isfinite(fps)) {
        frameTime = 1.0f / fps;
    } else {
        frameTime = std::numeric_limits<float>::infinity();
        LogMessage("Warning: %s.xml has no usable fps and shows its first frame only.", resourceName.c_str());
    }
    global = ReadState(*root, vk_DrawState{}, false);

    // Pictures are numbered in document order across every "objects" list. That position, not the
    // "id" text, is what a frame's "id" attribute refers to.
    for (const tinyxml2::XMLElement* list = root->FirstChildElement("objects"); list;
         list = list->NextSiblingElement("objects"))
        for (const tinyxml2::XMLElement* element = list->FirstChildElement("object"); element;
             element = element->NextSiblingElement("object"))
            objects.push_back({nullptr, folder + Text(*element, "res"), Text(*element, "type"),
                               vk_XmlFloat(*element, "w"), vk_XmlFloat(*element, "h"), Text(*element, "id"), nullptr});

    // An appearance lists only what changed since the object's previous one.
    std::vector<vk_DrawState> running(objects.size());
    int32_t strays = 0;
    // Every "frame" element makes one frame, even one with no valid placements, so frame indices
    // match the file.
    for (const tinyxml2::XMLElement* list = root->FirstChildElement("frames"); list;
         list = list->NextSiblingElement("frames"))
        for (const tinyxml2::XMLElement* element = list->FirstChildElement("frame"); element;
             element = element->NextSiblingElement("frame")) {
            std::vector<FlashPlacement>& frame = frames.emplace_back();
            for (const tinyxml2::XMLElement* shown = element->FirstChildElement("object"); shown;
                 shown = shown->NextSiblingElement("object")) {
                const int32_t index = vk_XmlInt(*shown, "id");
                // A placement with an index outside the picture list is counted and skipped. It
                // also leaves the running state of every picture untouched.
                if (index < 0 || index >= static_cast<int32_t>(objects.size())) {
                    ++strays;
                    continue;
                }
                // The running state carries values forward. If frame 1 gives alp=0.5 and frame 2
                // gives only pos_x, frame 2 still draws at alpha 0.5.
                running[index] = ReadState(*shown, running[index], true);
                frame.push_back({running[index], index});
            }
        }
    if (strays > 0)
        LogMessage("Warning: %s.xml places %d pictures that it does not list; they are left out.",
                   resourceName.c_str(), strays);
}

void vk_AnimImpl_Flash::OnActivate() {
    vk_ResourceCache* cache = GetResourceCache();
    // Without a cache no texture is fetched, and Draw skips every picture.
    if (!cache) return;
    for (FlashObject& object : objects) {
        // Any other type keeps a null texture and is skipped by Draw.
        if (object.type == "texture")
            object.texture = cache->GetTexture(object.res);
        else if (object.type == "frametexture")
            object.texture = cache->GetFrameTexture(object.res);
    }
}

void vk_AnimImpl_Flash::OnDeactivate() {
    for (FlashObject& object : objects) object.texture.reset();
}

void vk_AnimImpl_Flash::SetProperties(const vk_DataTable& table) {
    vk_AnimImpl::SetProperties(table);
    // `current` is not range-checked here; CurrentFrame yields null for an index outside the
    // frames, and nothing is then drawn.
    table.GetValue("frame", current);
}

void vk_AnimImpl_Flash::GetProperties(vk_DataTable& table) const {
    vk_AnimImpl::GetProperties(table);
    table.SetValue("frame", current);
}

// ---- playback -----------------------------------------------------------------

const std::vector<vk_AnimImpl_Flash::FlashPlacement>* vk_AnimImpl_Flash::CurrentFrame() const {
    return current >= 0 && current < static_cast<int32_t>(frames.size()) ? &frames[current] : nullptr;
}

void vk_AnimImpl_Flash::Play(const std::string& function, const vk_DataScriptFunction& handler) {
    vk_AnimImpl::Play(function, handler);
    // A full frame time before the first advance, so frame 0 shows for one frameTime.
    timeLeft = frameTime;
    current = 0;
}

// One frame at most per step; the overshoot is carried, so a slow machine
// catches up over the following steps.
void vk_AnimImpl_Flash::Process(const vk_FrameTime& time) {
    if (!playing) return;
    timeLeft -= time.delta;
    if (timeLeft > 0.0f) return;
    // With no frames at all, this test fails at once, so the file either loops or ends on the
    // first step.
    if (current + 1 < static_cast<int32_t>(frames.size())) {
        ++current;
        timeLeft += frameTime;
    } else if (loop == 1) {
        current = loop_frame;
        timeLeft += frameTime;
    } else {
        // Stopping leaves `current` on the last frame, so it stays drawn.
        playing = false;
        PostEndTrigger();
    }
    // Runs after every advance, the final one included, so attached children follow the frame now
    // shown.
    MoveAttachedChildren();
}

void vk_AnimImpl_Flash::MoveAttachedChildren() {
    const std::vector<FlashPlacement>* frame = CurrentFrame();
    if (!frame) return;
    for (const FlashPlacement& placement : *frame) {
        vk_Object* child = objects[placement.object].attached;
        if (!child) continue;
        // Only the placement and global matrices are combined, so the child's position is in the
        // owner's space; its Z is kept.
        const vk_Matrix m = placement.state.matrix * global.matrix;
        child->SetPosition(m.m[3][0], m.m[3][1], child->GetPosZ());
    }
}

void vk_AnimImpl_Flash::AttachChildToObj(const std::string& childName, const std::string& objectId) {
    vk_Object* child = owner ? owner->FindChild(childName, false) : nullptr;
    if (!child) return;
    // Every picture with this id takes the child, not only the first one.
    for (FlashObject& object : objects)
        if (object.id == objectId) object.attached = child;
}

void vk_AnimImpl_Flash::ForgetChild(vk_Object* child) {
    for (FlashObject& object : objects)
        if (object.attached == child) object.attached = nullptr;
}

// Later appearances are drawn on top. The half-size offset puts a picture's
// top-left corner at its placement's origin.
void vk_AnimImpl_Flash::Draw(vk_Render& render, const vk_DrawState& parent) {
    const std::vector<FlashPlacement>* frame = CurrentFrame();
    if (!frame) return;
    for (const FlashPlacement& placement : *frame) {
        const FlashObject& object = objects[placement.object];
        if (!object.texture) continue;
        const vk_DrawState& shown = placement.state;
        vk_DrawState state;
        // Colour and alpha multiply through the three levels. For example, parent 1.0, global 0.8
        // and placement 0.5 give 0.4.
        state.alpha = parent.alpha * global.alpha * shown.alpha;
        state.red = parent.red * global.red * shown.red;
        state.green = parent.green * global.green * shown.green;
        state.blue = parent.blue * global.blue * shown.blue;
        state.frame = shown.frame;
        state.blendMode = shown.blendMode;
        state.offsetX = object.w * 0.5f;
        state.offsetY = object.h * 0.5f;
        // Row-vector order: the placement's matrix applies first, then the file's global one, then
        // the parent's.
        state.matrix = shown.matrix * global.matrix * parent.matrix;
        render.DrawTexture(object.texture, state);
    }
}
