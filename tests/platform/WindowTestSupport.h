#pragma once
// A real window with the OpenGL device on it, and small helpers to draw quads
// and read pixels back. Tests using it skip when no window can be opened.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/SdlWindowSystem.h"
#include "render/GraphicsDevice.h"

using Rgba = std::array<int, 4>;

// The projection that maps the clip rectangle (x, y, w, h) onto the viewport, y growing downwards.
inline vk_Matrix OrthoProjection(float x, float y, float w, float h) {
    vk_Matrix p;
    p.m[0][0] = 2.0f / w;
    p.m[1][1] = -2.0f / h;
    p.m[3][0] = -1.0f - 2.0f * x / w;
    p.m[3][1] = 1.0f + 2.0f * y / h;
    return p;
}

class WindowTest : public ::testing::Test {
protected:
    static constexpr int32_t width = 64;
    static constexpr int32_t height = 48;

    void SetUp() override {
        system = std::make_unique<vk_SdlWindowSystem>();
        params = {false, width, height, "Varnok window test"};
        if (!system->CreateMainWindow(params))
            GTEST_SKIP() << "SDL cannot open a window here (" << system->GetWindowError()
                         << "): run the window tests under xvfb-run";
        std::string error;
        device = system->CreateDevice(params, error);
        ASSERT_NE(device, nullptr) << error;
    }

    void TearDown() override {
        device.reset();
        system.reset();
    }

    // Six vertices of a rectangle, all of one ARGB colour.
    std::unique_ptr<vk_DeviceBuffer> Quad(float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0,
                                          float v0 = 0, float u1 = 1, float v1 = 1) {
        const vk_DeviceVertex vertices[6] = {
            {x0, y0, 0, color, u0, v0}, {x1, y0, 0, color, u1, v0}, {x0, y1, 0, color, u0, v1},
            {x1, y1, 0, color, u1, v1}, {x0, y1, 0, color, u0, v1}, {x1, y0, 0, color, u1, v0},
        };
        auto buffer = device->CreateBuffer(vk_BufferKind::Vertex, sizeof vertices);
        EXPECT_NE(buffer, nullptr);
        if (buffer) {
            EXPECT_TRUE(buffer->Write(vertices, sizeof vertices));
        }
        return buffer;
    }

    // A draw call over the whole target of the given size.
    static vk_DrawCall Call(const vk_DeviceBuffer* vertices, int32_t targetWidth = width,
                            int32_t targetHeight = height) {
        vk_DrawCall call;
        call.vertices = vertices;
        call.vertexCount = 6;
        call.projection = OrthoProjection(0, 0, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
        call.viewportWidth = targetWidth;
        call.viewportHeight = targetHeight;
        return call;
    }

    // A texture filled from BGRA rows, top row first.
    std::shared_ptr<vk_DeviceTexture> Texture(int32_t w, int32_t h, const std::vector<uint8_t>& bgra) {
        std::string error;
        auto texture = device->CreateTexture(w, h, vk_TextureUsage::Managed, error);
        EXPECT_NE(texture, nullptr) << error;
        if (texture) {
            EXPECT_TRUE(texture->Write(bgra.data(), w, h, w * 4));
        }
        return texture;
    }

    std::vector<uint8_t> ReadBack() {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(device->ReadBackBuffer(pixels, w, h));
        EXPECT_EQ(w, device->GetBackBufferWidth());
        EXPECT_EQ(h, device->GetBackBufferHeight());
        readWidth = w;
        return pixels;
    }

    Rgba Pixel(const std::vector<uint8_t>& pixels, int32_t x, int32_t y) const {
        const size_t at = (static_cast<size_t>(y) * readWidth + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    std::unique_ptr<vk_SdlWindowSystem> system;
    std::unique_ptr<vk_GraphicsDevice> device;
    vk_WindowParams params;
    int32_t readWidth = 0;
};

// Every channel within `tolerance` of the expected value.
inline ::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance = 0) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                   << "), expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << ") +-" << tolerance;
    return ::testing::AssertionSuccess();
}
