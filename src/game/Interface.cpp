/*
 * The interface layer of a level, which keeps its input flag in step with mediator commands. The
 * constructor subscribes to two commands and then calls ResetDefaults. ResetDefaults adds the
 * transporter and the internal container as children and publishes the layer's name to the scripts
 * as the global "InterfaceName".
 */
#include "game/Interface.h"

#include <memory>

#include "foundation/Messages.h"
#include "foundation/ScriptHostInterface.h"
#include "game/Transporter.h"

vg_Interface::vg_Interface(const std::string& interfaceName) : vk_Object(interfaceName) {
    if (vk_Mediator* mediator = GetMediator()) {
        mediator->Subscribe(msg::Command_Interface_SetInput, this);
        mediator->Subscribe(msg::Command_Interface_UpdateTextures, this);
    }
    ResetDefaults();
}

vg_Interface::~vg_Interface() {
    if (vk_Mediator* mediator = GetMediator()) mediator->UnsubscribeAll(this);
}

void vg_Interface::ResetDefaults() {
    vk_Object::ResetDefaults();
    // The transporter's place, on top of everything the interface shows: the
    // object that flies found things into the interface comes here.
    auto transporter = std::make_unique<vg_Transporter>(name + "_transporter");
    transporter->SetPosition(0.0f, 0.0f, 999999.0f);
    AddChild(std::move(transporter));
    auto own = std::make_unique<vk_Object>("vg_interface_internal");
    own->SetPosition(0.0f, 0.0f, 0.0f);
    // AddChild returns the added child, which is kept as internal for GetInternal.
    internal = AddChild(std::move(own));
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->SetGlobal(vk_DataString(name), "InterfaceName");
}

void vg_Interface::OnMessage(const vk_MessageId& id, vk_DataTable* payload) {
    if (&id == &msg::Command_Interface_SetInput) {
        int32_t value = 0;
        if (payload) payload->GetValue("input", value);
        // Only a value of exactly 1 turns input on; any other value, or a missing payload (value
        // stays 0), turns it off.
        input = value == 1;
    } else if (&id == &msg::Command_Interface_UpdateTextures) {
        OnDisplayModeChanged(true);
    }
}
