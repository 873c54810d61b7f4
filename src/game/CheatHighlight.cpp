/*
 * Draws a debug overlay on a level. Each frame it outlines every object in the level's tree that
 * takes input: red when its event function 0 is callable, green otherwise. Objects with an input
 * rectangle have the rectangle's four world-space corners joined by lines. Sprites, animations and
 * videos without one are drawn again additively in that tint. Nothing is drawn while level is null
 * or the overlay is off, and Tab in a cheat key event turns it on and off.
 */
#include "game/CheatHighlight.h"

#include <memory>

#include "foundation/Messages.h"
#include "render/Render.h"
#include "render/Texture.h"

vg_CheatHighlight::vg_CheatHighlight() : vk_Object("vg_cheat_highlight") {
    if (vk_Mediator* mediator = GetMediator()) mediator->Subscribe(msg::Event_Level_CheatKeyPressed, this);
    ResetDefaults();
}

vg_CheatHighlight::~vg_CheatHighlight() {
    if (vk_Mediator* mediator = GetMediator()) mediator->UnsubscribeAll(this);
}

void vg_CheatHighlight::ResetDefaults() {
    vk_Object::ResetDefaults();
    level = nullptr;
    enabled = false;
    // The very large z keeps the overlay above the scene.
    SetPosition(0.0f, 0.0f, 999999.0f);
    input = false;  // an overlay never takes clicks
}

void vg_CheatHighlight::OnMessage(const vk_MessageId& id, vk_DataTable* payload) {
    if (&id != &msg::Event_Level_CheatKeyPressed || !payload) return;
    int32_t key = 0;
    payload->GetValue("key", key);
    // Any other key leaves the overlay as it is.
    if (key == vk_keyTab) enabled = !enabled;
}

void vg_CheatHighlight::OnDraw(vk_Render& render, const vk_DrawState&) {
    if (level && enabled) Outline(render, *level);
}

void vg_CheatHighlight::Outline(vk_Render& render, vk_Object& object) {
    // An object that takes no input is skipped together with its whole subtree, since the
    // recursion at the end is never reached.
    if (!object.TakesInput()) return;
    // Red: the object answers a click; green: it takes the pointer and does nothing.
    const bool handled = object.GetEventFunction(0).IsCallable();
    const float red = handled ? 1.0f : 0.0f, green = handled ? 0.0f : 1.0f;
    const vk_Matrix world = object.GetWorldMatrix();
    if (object.HasInputRect()) {
        const vk_Rect& r = object.GetInputRect();
        float x[4], y[4];
        const float cornersX[4] = {r.x, r.x + r.w, r.x + r.w, r.x};
        const float cornersY[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
        for (int i = 0; i < 4; ++i) world.TransformPoint(cornersX[i], cornersY[i], x[i], y[i]);
        const vk_DrawState flat;
        // (i + 1) % 4 closes the outline, so corner 3 joins back to corner 0.
        for (int i = 0; i < 4; ++i)
            render.DrawLine(x[i], y[i], 0.0f, x[(i + 1) % 4], y[(i + 1) % 4], 0.0f, red, green, 0.0f, flat);
    } else {
        const std::string kind = object.GetTypeName();
        if (kind == "anim" || kind == "spr" || kind == "video") {
            if (auto texture = std::dynamic_pointer_cast<vk_Texture>(object.GetMainResource())) {
                vk_DrawState tinted = object.GetDrawState();
                tinted.matrix = world;
                tinted.red = red;
                tinted.green = green;
                tinted.blue = 0.0f;
                tinted.alpha = 1.0f;
                tinted.blendMode = vk_BlendMode::Additive;
                render.DrawTexture(texture, tinted);
            }
        }
    }
    // Children are outlined depth first, after their parent.
    for (const auto& child : object.GetChildren()) Outline(render, *child);
}
