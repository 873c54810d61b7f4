#pragma once
// A 3D device that draws nothing and remembers everything it was asked to do:
// the device of unit tests and of the CPU-cost benchmarks.

#include <string>
#include <vector>

#include "render/GraphicsDevice.h"

class vk_RecordingDevice : public vk_GraphicsDevice {
public:
    class Texture : public vk_DeviceTexture {
    public:
        Texture(int32_t w, int32_t h, vk_TextureUsage textureUsage)
            : width(w), height(h), usage(textureUsage), pixels(static_cast<size_t>(w) * h * 4, 0) {}
        int32_t GetWidth() const override { return width; }
        int32_t GetHeight() const override { return height; }
        bool IsRenderTarget() const override { return usage == vk_TextureUsage::RenderTarget; }
        bool Write(const uint8_t* data, int32_t w, int32_t h, int32_t pitch) override;

        int32_t width, height;
        vk_TextureUsage usage;
        std::vector<uint8_t> pixels;  // blue, green, red, alpha
    };

    class Buffer : public vk_DeviceBuffer {
    public:
        Buffer(vk_BufferKind bufferKind, size_t bytes) : kind(bufferKind), data(bytes, 0) {}
        size_t GetSize() const override { return data.size(); }
        bool Write(const void* source, size_t bytes) override;

        vk_BufferKind kind;
        std::vector<uint8_t> data;
    };

    // A draw call with copies of the vertices and indices it used.
    struct Submission {
        vk_DrawCall call;
        std::vector<vk_DeviceVertex> vertices;
        std::vector<uint16_t> indices;
    };

    vk_RecordingDevice(int32_t width = 1024, int32_t height = 768) : backWidth(width), backHeight(height) {}

    vk_DeviceState TestState() override { return state; }
    bool Reset(const vk_WindowParams& params) override;
    void Present() override { ++presents; }
    int32_t GetBackBufferWidth() const override { return backWidth; }
    int32_t GetBackBufferHeight() const override { return backHeight; }
    int32_t GetMaxTextureSize() const override { return maxTextureSize; }
    void BeginScene() override { operations.push_back("BeginScene"); }
    void EndScene() override { operations.push_back("EndScene"); }
    void Clear(float red, float green, float blue, float alpha) override;
    bool SetRenderTarget(vk_DeviceTexture* target) override;
    std::shared_ptr<vk_DeviceTexture> CreateTexture(int32_t width, int32_t height, vk_TextureUsage usage,
                                                    std::string& error) override;
    std::unique_ptr<vk_DeviceBuffer> CreateBuffer(vk_BufferKind kind, size_t bytes) override;
    void Draw(const vk_DrawCall& call) override;
    bool ReadBackBuffer(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) override;
    void SetReadable(bool flag) override { readable = flag; }

    // What happened, in order: "BeginScene", "Clear r g b a", "Target back"/"Target texture", "Draw", ...
    std::vector<std::string> operations;
    std::vector<Submission> submissions;
    std::vector<size_t> bufferSizesMade;
    int32_t presents = 0;
    int32_t resets = 0;
    vk_DeviceState state = vk_DeviceState::Usable;
    // Fault injection: texture sizes above this cannot be made (with the error text below).
    int32_t maxTextureSize = 1 << 14;
    bool powerOfTwoOnly = false;
    bool failBuffers = false;
    bool failReset = false;
    bool readable = true;

private:
    int32_t backWidth, backHeight;
    vk_DeviceTexture* target = nullptr;
};
