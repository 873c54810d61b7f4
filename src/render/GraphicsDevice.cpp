/*
 * Holds the main window's device pointer; SetGraphicsDevice replaces it without deleting the old
 * one.
 */
#include "render/GraphicsDevice.h"

namespace {
vk_GraphicsDevice* g_device = nullptr;
}

vk_GraphicsDevice* GetGraphicsDevice() { return g_device; }

void SetGraphicsDevice(vk_GraphicsDevice* device) { g_device = device; }
