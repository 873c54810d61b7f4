#pragma once
// Pictures that objects draw. A texture answers where a frame lies in object
// space, which texture coordinates it uses, which device texture (page) holds
// it, and whether a pixel is opaque for hit testing.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Types.h"
#include "render/DrawState.h"

class vk_DeviceTexture;

// A shared resource held by the resource cache under its name.
class vk_Resource {
public:
    virtual ~vk_Resource() = default;
    virtual bool Load(const std::string& resourceName) = 0;

    std::string name = "vk_dummyres";
};

class vk_Texture : public vk_Resource {
public:
    vk_Texture() { name = "vk_dummytex"; }

    // The frame's rectangle in object space for this draw state.
    virtual vk_Rect GetFrameRect(const vk_DrawState& state) const = 0;
    // The frame's texture-coordinate rectangle (u, v, width, height).
    virtual vk_Rect GetUV(const vk_DrawState& state) const = 0;
    // Whether the point (screen space) hits an opaque pixel of the frame drawn with `state`.
    virtual bool HitTest(float x, float y, const vk_DrawState& state) const = 0;
    virtual bool IsTransparentAt(int32_t px, int32_t py) const = 0;
    // The texture that holds `frame` (a plain texture is its own page), or null.
    virtual const vk_Texture* GetPage(int32_t frame) const = 0;
    // The device texture that holds `frame`, or null: nothing to draw.
    virtual vk_DeviceTexture* GetDeviceTexture(int32_t frame) const = 0;
    // True when every sample a draw of this texture can take is fully opaque:
    // drawn at full alpha, it covers what lies below without blending.
    virtual bool IsOpaque() const { return false; }

    float width = 1.0f;  // the picture's size in pixels
    float height = 1.0f;
    float texWidth = 1.0f;  // the size of the device texture made
    float texHeight = 1.0f;

protected:
    // A plain picture is drawn centred on the object's origin and uses the
    // top-left part of its device texture.
    vk_Rect CentredRect() const { return {-width / 2.0f, -height / 2.0f, width, height}; }
    vk_Rect PictureUV() const { return {0.0f, 0.0f, width / texWidth, height / texHeight}; }
    // When (x, y) hits `rect` drawn with `state`: the pixel under the point,
    // counted from the rectangle's top-left corner and always inside it.
    static bool LocatePixel(float x, float y, const vk_Rect& rect, const vk_DrawState& state, int32_t& px,
                            int32_t& py);
};
