#pragma once
// The frame animation: named functions, each a list of frame indices into one
// atlas shown at a fixed frame time, looping or ending with a trigger, and
// optionally cross-fading into the next frame. The parsed file is shared by
// every object that plays it; each object copies only the function list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/Animation.h"

class vk_FrameAnimRes : public vk_Resource {
public:
    struct Function {
        std::string name;
        float frametime = 0.0f;  // seconds per frame
        bool loop = false;
        bool alpha = false;  // cross-fade into the next frame
        std::vector<int32_t> frames;
    };

    // Made from XML only; there is nothing to load by name.
    bool Load(const std::string&) override { return false; }
    // Fills the resource from a document whose first "animation" element is a
    // frame animation; `resourceName` names the file in log lines.
    void ReadXml(const tinyxml2::XMLDocument& document, const std::string& resourceName);

    std::string frame_texture;
    std::vector<Function> functions;
};

class vk_AnimImpl_Frame : public vk_AnimImpl {
public:
    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table) const override;
    void SetResource(std::shared_ptr<vk_Resource> resource) override;
    void LoadXml(const tinyxml2::XMLDocument& document) override;
    std::shared_ptr<vk_Texture> GetTexture() const override { return texture; }
    void OnActivate() override;
    void OnDeactivate() override { texture.reset(); }
    void Process(const vk_FrameTime& frameTime) override;
    void Draw(vk_Render& render, const vk_DrawState& state) override;
    void Play(const std::string& function, const vk_DataScriptFunction& handler) override;
    void Stop() override;
    void SetFrame(int32_t index) override;
    vk_Rect GetRect() const override;

    int32_t GetFrame() const { return frame; }
    const std::string& GetTextureName() const { return textureName; }

private:
    // The function being played, or null.
    const vk_FrameAnimRes::Function* Current() const;
    void FitInputRect();

    std::shared_ptr<vk_FrameAnimRes> res;
    std::vector<vk_FrameAnimRes::Function> functions;
    std::string textureName;
    std::shared_ptr<vk_Texture> texture;
    int32_t current = -1;
    int32_t step = 0;
    int32_t frame = 0;
    float timeLeft = 0.0f;
};
