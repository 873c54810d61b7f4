/*
 * Parses frame-animation files into a shared vk_FrameAnimRes and plays its named functions on an
 * owner object. LoadXml reads the document, registers the result in the resource cache under the
 * owner's name plus the animation cache suffix, and hands it to SetResource. SetResource copies
 * the functions and resolves the atlas path in the animation's folder. OnActivate fetches that
 * atlas and fits the owner's input rect. Play, Process and Stop then move `current`, `step` and
 * `frame`, and SetFrame mirrors the frame into the owner's draw state.
 */
#include "anim/FrameAnimation.h"

#include <tinyxml2.h>

#include <algorithm>

#include "assets/XmlAttributes.h"
#include "foundation/Log.h"
#include "render/Render.h"
#include "render/ResourceCache.h"

// ---- the parsed file ------------------------------------------------------------

void vk_FrameAnimRes::ReadXml(const tinyxml2::XMLDocument& document, const std::string& resourceName) {
    name = resourceName;
    // Cleared first so a reread leaves nothing from an earlier file.
    frame_texture.clear();
    functions.clear();
    const tinyxml2::XMLElement* root = document.FirstChildElement("animation");
    if (!root) return;
    if (const char* texture = root->Attribute("frame_texture")) frame_texture = texture;
    // The first "function" and every element after it, whatever its name, is a function.
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("function"); element;
         element = element->NextSiblingElement()) {
        Function function;
        if (const char* text = element->Attribute("name")) function.name = text;
        // The file gives milliseconds; for example, 40 becomes 0.04 s.
        function.frametime = static_cast<float>(vk_XmlInt(*element, "frametime")) / 1000.0f;
        function.loop = vk_XmlInt(*element, "loop") == 1;
        function.alpha = vk_XmlInt(*element, "alpha") == 1;
        // As with functions, every sibling after the first "frame" is read as a frame, whatever
        // its name.
        for (const tinyxml2::XMLElement* frame = element->FirstChildElement("frame"); frame;
             frame = frame->NextSiblingElement())
            function.frames.push_back(vk_XmlInt(*frame, "idx"));
        // A function without frames has nothing to show: playing its name
        // leaves the animation still, as for a name that is not there.
        if (function.frames.empty()) {
            LogMessage("Warning: the function '%s' of %s has no frames and is left out.", function.name.c_str(),
                       resourceName.c_str());
            // Dropping empty functions keeps every stored function non-empty, which lets Play read
            // frames[0] without a check.
            continue;
        }
        functions.push_back(std::move(function));
    }
}

// ---- the implementation --------------------------------------------------------

void vk_AnimImpl_Frame::LoadXml(const tinyxml2::XMLDocument& document) {
    const std::string resourceName = owner ? owner->GetRes() : std::string();
    auto made = std::make_unique<vk_FrameAnimRes>();
    made->ReadXml(document, resourceName + ".xml");
    vk_ResourceCache* cache = GetResourceCache();
    const std::string key = resourceName + vk_Animation::cacheSuffix;
    // Without a cache, the resource is owned only through this object's pointer.
    SetResource(cache ? cache->Register(key, std::move(made)) : std::shared_ptr<vk_FrameAnimRes>(std::move(made)));
}

void vk_AnimImpl_Frame::SetResource(std::shared_ptr<vk_Resource> resource) {
    // A resource of another type leaves `res` null and keeps the functions and texture name as
    // they were.
    res = std::dynamic_pointer_cast<vk_FrameAnimRes>(resource);
    if (!res) return;
    functions = res->functions;
    textureName = vk_AnimationFolder(owner ? owner->GetRes() : std::string()) + res->frame_texture;
}

void vk_AnimImpl_Frame::OnActivate() {
    vk_ResourceCache* cache = GetResourceCache();
    // Without a cache the texture is null, and Draw shows nothing.
    texture = cache ? cache->GetFrameTexture(textureName) : nullptr;
    FitInputRect();
}

void vk_AnimImpl_Frame::FitInputRect() {
    if (texture && owner) owner->FitInputRect(texture->GetFrameRect(owner->GetDrawState()));
}

vk_Rect vk_AnimImpl_Frame::GetRect() const {
    return texture && owner ? texture->GetFrameRect(owner->GetDrawState()) : vk_Rect{};
}

void vk_AnimImpl_Frame::SetFrame(int32_t index) {
    // The frame goes into the owner's draw state before the fit, because GetFrameRect reads it
    // from there.
    if (owner) owner->GetDrawState().frame = index;
    frame = index;
    FitInputRect();
}

void vk_AnimImpl_Frame::SetProperties(const vk_DataTable& table) {
    int32_t index = 0;
    // The frame changes only when the table holds one.
    if (table.GetValue("frame", index)) SetFrame(index);
    vk_AnimImpl::SetProperties(table);
}

void vk_AnimImpl_Frame::GetProperties(vk_DataTable& table) const {
    vk_AnimImpl::GetProperties(table);
    table.SetValue("frame", frame);
}

// ---- playback -----------------------------------------------------------------

const vk_FrameAnimRes::Function* vk_AnimImpl_Frame::Current() const {
    return current >= 0 && current < static_cast<int32_t>(functions.size()) ? &functions[current] : nullptr;
}

void vk_AnimImpl_Frame::Play(const std::string& function, const vk_DataScriptFunction& handler) {
    vk_AnimImpl::Play(function, handler);
    // The first function with the name wins. An unknown name leaves the current function and frame
    // as they were, after the base Play has run.
    for (size_t i = 0; i < functions.size(); ++i) {
        if (functions[i].name != function) continue;
        current = static_cast<int32_t>(i);
        timeLeft = functions[i].frametime;
        step = 0;
        SetFrame(functions[i].frames[0]);
        return;
    }
}

void vk_AnimImpl_Frame::Stop() {
    vk_AnimImpl::Stop();
    frame = 0;
    // Setting `current` to -1 stops Process and the cross-fade; Draw then shows frame 0.
    current = -1;
}

// One step at most per call: a long frame time step is absorbed over the
// following calls through the carried overshoot.
void vk_AnimImpl_Frame::Process(const vk_FrameTime& frameTime) {
    const vk_FrameAnimRes::Function* function = Current();
    if (!playing || !function) return;
    timeLeft -= frameTime.delta;
    if (timeLeft > 0.0f) return;
    // For example, with three frames step 2 becomes 3, which either wraps to 0 when looping or
    // ends the function.
    ++step;
    const int32_t count = static_cast<int32_t>(function->frames.size());
    if (step < count) {
        timeLeft += function->frametime;
        SetFrame(function->frames[step]);
    } else if (function->loop) {
        step = 0;
        timeLeft += function->frametime;
        SetFrame(function->frames[0]);
    } else {
        // On ending, `step` is set back to the last index, so the last frame stays shown.
        step = count - 1;
        playing = false;
        PostEndTrigger();
    }
}

void vk_AnimImpl_Frame::Draw(vk_Render& render, const vk_DrawState& state) {
    if (!texture) return;
    vk_DrawState shown = state;
    shown.frame = frame;
    render.DrawTexture(texture, shown);

    const vk_FrameAnimRes::Function* function = Current();
    if (!playing || !function || !function->alpha) return;
    const int32_t count = static_cast<int32_t>(function->frames.size());
    // For example, with three frames and step 2, a looping function fades into frames[0].
    // Otherwise next is 3, out of range, and no fade is drawn.
    int32_t next = step + 1;
    if (next >= count && function->loop) next = 0;
    if (next < 0 || next >= count) return;
    vk_DrawState incoming = state;
    incoming.frame = function->frames[next];
    // A function without a frame time has no time to fade over.
    if (function->frametime > 0.0f) incoming.alpha *= 1.0f - std::max(timeLeft, 0.0f) / function->frametime;
    render.DrawTexture(texture, incoming);
}
