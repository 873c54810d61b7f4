/*
 * Keeps the most recently constructed factory as the global one and maps exact type names to
 * creators; Create gives null for an unknown name or for one whose stored creator is empty.
 */
#include "scene/ObjectFactory.h"

#include "scene/Grid.h"
#include "scene/Sprite.h"
#include "scene/Text.h"
#include "scene/TimerObj.h"

namespace {
vk_ObjectFactory* g_factory = nullptr;
}

vk_ObjectFactory* GetObjectFactory() { return g_factory; }

vk_ObjectFactory::vk_ObjectFactory() { g_factory = this; }

// Clears the global only while it still points here, so destroying an older factory leaves a newer
// one in place.
vk_ObjectFactory::~vk_ObjectFactory() {
    if (g_factory == this) g_factory = nullptr;
}

void vk_ObjectFactory::RegisterType(const std::string& typeName, Creator creator) {
    creators[typeName] = std::move(creator);
}

std::unique_ptr<vk_Object> vk_ObjectFactory::Create(const std::string& typeName) const {
    auto found = creators.find(typeName);
    return found != creators.end() && found->second ? found->second() : nullptr;
}

void RegisterSceneKinds(vk_ObjectFactory& factory) {
    factory.RegisterKind<vk_Object>();
    factory.RegisterKind<vk_Sprite>();
    factory.RegisterKind<vk_Text>();
    factory.RegisterKind<vk_Grid>();
    factory.RegisterKind<vk_TimerObj>();
}
