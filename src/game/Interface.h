#pragma once
// The in-game interface layer of a level: a container for the interface's own
// objects, and the place of the transporter that flies things into it.

#include "foundation/Mediator.h"
#include "scene/Object.h"

class vg_Interface : public vk_Object, public vk_Listener {
public:
    explicit vg_Interface(const std::string& interfaceName);
    ~vg_Interface() override;

    void ResetDefaults() override;
    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override;

    vk_Object* GetInternal() const { return internal; }

private:
    vk_Object* internal = nullptr;
};
