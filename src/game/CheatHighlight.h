#pragma once
// The developer's overlay over a level: every object that takes input is
// outlined, red when it has a mouse-down handler, green when it has none.
// The Tab key toggles it, for the cheat profile of a cheat build only.

#include "foundation/Mediator.h"
#include "scene/Object.h"

class vg_CheatHighlight : public vk_Object, public vk_Listener {
public:
    vg_CheatHighlight();
    ~vg_CheatHighlight() override;

    void ResetDefaults() override;
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;
    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override;

    void SetLevel(vk_Object* outlined) { level = outlined; }
    bool IsEnabled() const { return enabled; }

private:
    void Outline(vk_Render& render, vk_Object& object);

    vk_Object* level = nullptr;
    bool enabled = false;
};
