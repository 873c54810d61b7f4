#pragma once
// Scene objects made by type name: module files, "ObjCreate", "ObjClone" and
// the game layer's widgets name their kinds as data.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "scene/Object.h"

class vk_ObjectFactory {
public:
    using Creator = std::function<std::unique_ptr<vk_Object>()>;

    vk_ObjectFactory();
    virtual ~vk_ObjectFactory();
    vk_ObjectFactory(const vk_ObjectFactory&) = delete;
    vk_ObjectFactory& operator=(const vk_ObjectFactory&) = delete;

    // Stores the creator under the name (exact, case-sensitive), replacing an earlier one.
    void RegisterType(const std::string& typeName, Creator creator);
    // A new, unnamed, unattached object, or null for an unregistered name.
    std::unique_ptr<vk_Object> Create(const std::string& typeName) const;

    // Registers a kind under its own type name; its default constructor makes the object.
    template <typename T>
    void RegisterKind() {
        RegisterType(T::typeName, [] { return std::unique_ptr<vk_Object>(std::make_unique<T>()); });
    }

private:
    std::map<std::string, Creator, std::less<>> creators;
};

// The one factory, or null outside its lifetime.
vk_ObjectFactory* GetObjectFactory();

// The kinds of this layer: plain objects, sprites, texts, grids and timers.
void RegisterSceneKinds(vk_ObjectFactory& factory);
