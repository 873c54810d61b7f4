#pragma once
// The platform layer's one entry point: the window system of this desktop,
// which also makes the 3D device on the main window.

#include <memory>

#include "engine/WindowSystem.h"
#include "render/GraphicsDevice.h"

std::unique_ptr<vk_WindowSystem> vk_CreateWindowSystem();
