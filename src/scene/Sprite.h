#pragma once
// A sprite shows one frame of a texture: the workhorse of every scene. It holds
// its texture only while started, so a sprite parked under the storage root
// keeps no picture in memory.

#include <cstdint>
#include <memory>
#include <string>

#include "render/Texture.h"
#include "scene/Object.h"

class vk_Sprite : public vk_Object {
public:
    static constexpr const char* typeName = "spr";

    vk_Sprite() = default;
    explicit vk_Sprite(const std::string& objectName) : vk_Object(objectName) {}
    ~vk_Sprite() override = default;

    std::shared_ptr<vk_Resource> GetMainResource() const override { return texture; }
    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    bool IsMissingResource() const override { return !res.empty() && !GetMainResource(); }
    std::string GetTypeName() const override { return typeName; }
    // The texture's frame rectangle for the draw state; all zeros without a texture.
    vk_Rect GetDrawRect() const override;
    // Pixel-accurate inside the current frame unless an input rectangle was given.
    bool HitTest(float x, float y, const vk_DrawState& state) const override;
    void Start() override;
    void Stop() override;
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;

    void SetTexture(std::shared_ptr<vk_Texture> newTexture) { texture = std::move(newTexture); }
    // Selects the frame; without an explicit input rectangle the hit area follows it.
    void SetFrame(int32_t n);
    int32_t GetFrame() const { return drawState.frame; }

private:
    static const vk_PropertyTable<vk_Sprite>& Properties();
    // Without an explicit input rectangle, the input rectangle is the current frame's.
    void FitInputRect();

    std::shared_ptr<vk_Texture> texture;
};
