#pragma once
// An object that hears the pointer without catching it: its "event_mdown"
// and "event_mup" fire as any object's do, and the click then goes on to
// whatever lies below, which becomes the picked object.

#include <string>

#include "scene/Object.h"

class vg_TransparentObject : public vk_Object {
public:
    static constexpr const char* typeName = "transparentobject";

    vg_TransparentObject() = default;
    explicit vg_TransparentObject(const std::string& objectName) : vk_Object(objectName) {}
    ~vg_TransparentObject() override = default;

    std::string GetTypeName() const override { return typeName; }
    bool OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) override {
        vk_Object::OnInput(event, hit, state);
        return false;
    }
};
