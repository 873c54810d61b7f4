#pragma once
// Frame textures: an atlas described by an XML file that cuts numbered frames
// out of one or more page textures.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/Texture.h"

class vk_FrameTexture : public vk_Texture {
public:
    // One frame: where it lies in its page, its size, and the anchor point
    // (from its top-left corner) that is placed on the object's origin.
    struct SFrame {
        float left = 0.0f;
        float top = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
        std::shared_ptr<vk_Texture> page;  // a plain texture, or null: nothing to draw
    };

    // The frame that number `frame` draws (through `aliases`), or null beyond the list.
    const SFrame* FindFrame(int32_t frame) const;

    // An all-zero rectangle for a frame beyond the list.
    vk_Rect GetFrameRect(const vk_DrawState& state) const override;
    vk_Rect GetUV(const vk_DrawState& state) const override;
    bool HitTest(float x, float y, const vk_DrawState& state) const override;
    // An atlas has no mask of its own: hit tests ask the frame's page.
    bool IsTransparentAt(int32_t, int32_t) const override { return false; }
    const vk_Texture* GetPage(int32_t frame) const override;
    vk_DeviceTexture* GetDeviceTexture(int32_t frame) const override;

    std::vector<SFrame> frames;
    std::map<int32_t, int32_t> aliases;  // frame number -> index into `frames`
};

class vk_FrameTexture_Impl : public vk_FrameTexture {
public:
    // Reads "<name>.xml"; fails only when the file cannot be read.
    bool Load(const std::string& resourceName) override;
    // The same from the document's text. Page names are relative to the folder
    // of `resourceName`; a document that is not a frame texture leaves no frames.
    bool LoadFromText(const std::string& resourceName, const std::string& xml);
};
