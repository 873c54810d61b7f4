/*
 * Implements vk_GraphicsDevice in memory for tests. Textures and buffers are plain byte vectors,
 * and state-changing calls append a text line to operations. Draw copies the vertices and indices
 * it uses into a Submission, so later buffer writes do not change what a test inspects. The flags
 * failReset, failBuffers and powerOfTwoOnly make chosen calls fail.
 */
#include "render/RecordingDevice.h"

#include <cstdio>
#include <cstring>

bool vk_RecordingDevice::Texture::Write(const uint8_t* data, int32_t w, int32_t h, int32_t pitch) {
    // Rows land at the texture's own pitch of width x 4 bytes; a 3 x 2 write into a 4 x 4 texture
    // fills the first 12 bytes of rows 0 and 1 only.
    if (w > width || h > height || w < 0 || h < 0) return false;
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(pixels.data() + static_cast<size_t>(row) * width * 4, data + static_cast<size_t>(row) * pitch,
                    static_cast<size_t>(w) * 4);
    return true;
}

bool vk_RecordingDevice::Buffer::Write(const void* source, size_t bytes) {
    // Writes shorter than the buffer leave its remaining bytes as they were.
    if (bytes > data.size()) return false;
    std::memcpy(data.data(), source, bytes);
    return true;
}

bool vk_RecordingDevice::Reset(const vk_WindowParams& params) {
    // Counted and logged before failReset is checked, so a failing reset still shows up.
    ++resets;
    operations.push_back("Reset");
    if (failReset) return false;
    backWidth = params.width;
    backHeight = params.height;
    state = vk_DeviceState::Usable;
    return true;
}

void vk_RecordingDevice::Clear(float red, float green, float blue, float alpha) {
    char text[96];
    std::snprintf(text, sizeof text, "Clear %g %g %g %g", red, green, blue, alpha);
    operations.push_back(text);
}

bool vk_RecordingDevice::SetRenderTarget(vk_DeviceTexture* texture) {
    target = texture;
    operations.push_back(texture ? "Target texture" : "Target back");
    return true;
}

std::shared_ptr<vk_DeviceTexture> vk_RecordingDevice::CreateTexture(int32_t width, int32_t height,
                                                                    vk_TextureUsage usage, std::string& error) {
    // x & (x - 1) clears the lowest set bit, so it is 0 only for powers of two, and for 0, which
    // the next test refuses.
    const bool powerOfTwo = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
    if (width <= 0 || height <= 0 || width > maxTextureSize || height > maxTextureSize ||
        (powerOfTwoOnly && !powerOfTwo)) {
        error = "texture size not supported";
        return nullptr;
    }
    return std::make_shared<Texture>(width, height, usage);
}

std::unique_ptr<vk_DeviceBuffer> vk_RecordingDevice::CreateBuffer(vk_BufferKind kind, size_t bytes) {
    if (failBuffers) return nullptr;
    // Only buffers actually made are recorded.
    bufferSizesMade.push_back(bytes);
    return std::make_unique<Buffer>(kind, bytes);
}

void vk_RecordingDevice::Draw(const vk_DrawCall& call) {
    operations.push_back("Draw");
    Submission submission;
    submission.call = call;
    if (call.vertices) {
        const auto& data = static_cast<const Buffer*>(call.vertices)->data;
        submission.vertices.resize(call.vertexCount);
        std::memcpy(submission.vertices.data(), data.data(), call.vertexCount * sizeof(vk_DeviceVertex));
    }
    if (call.indices) {
        const auto& data = static_cast<const Buffer*>(call.indices)->data;
        submission.indices.resize(call.indexCount);
        std::memcpy(submission.indices.data(), data.data(), call.indexCount * sizeof(uint16_t));
    }
    submissions.push_back(std::move(submission));
}

bool vk_RecordingDevice::ReadBackBuffer(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) {
    width = backWidth;
    height = backHeight;
    // Every answer is all-zero pixels of the back-buffer size.
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    return true;
}
