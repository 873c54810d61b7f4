#include "scene/ObjectFactory.h"

namespace {
vk_ObjectFactory* g_factory = nullptr;
}

vk_ObjectFactory* GetObjectFactory() { return g_factory; }

vk_ObjectFactory::vk_ObjectFactory() { g_factory = this; }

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
