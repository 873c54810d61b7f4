#pragma once
// The vector-style animation: a fixed set of pictures and a timeline of
// frames, each listing which pictures appear, in which order, with a full 2D
// matrix, colour, alpha, blend mode and atlas frame. Every appearance is
// resolved when the file is read, so playing only walks the current frame.
// Children of the animation object can ride along with a named picture.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/Animation.h"

class vk_AnimImpl_Flash : public vk_AnimImpl {
public:
    struct FlashObject {
        std::shared_ptr<vk_Texture> texture;  // held while the owner is started
        std::string res;
        std::string type;  // "texture" or "frametexture"; anything else shows nothing
        float w = 0.0f;
        float h = 0.0f;
        std::string id;
        vk_Object* attached = nullptr;
    };
    struct FlashPlacement {
        vk_DrawState state;
        int32_t object = 0;
    };

    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table) const override;
    void LoadXml(const tinyxml2::XMLDocument& document) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Process(const vk_FrameTime& frameTime) override;
    void Draw(vk_Render& render, const vk_DrawState& state) override;
    void Play(const std::string& function, const vk_DataScriptFunction& handler) override;
    void AttachChildToObj(const std::string& childName, const std::string& objectId) override;
    void ForgetChild(vk_Object* child) override;

    int32_t GetCurrentFrame() const { return current; }
    const std::vector<FlashObject>& GetObjects() const { return objects; }
    const std::vector<std::vector<FlashPlacement>>& GetFrames() const { return frames; }

private:
    // The placements of the frame shown, or null when `current` names none.
    const std::vector<FlashPlacement>* CurrentFrame() const;
    void MoveAttachedChildren();

    vk_DrawState global;
    int32_t loop = 0;
    int32_t loop_frame = 0;
    float timeLeft = 0.0f;
    float frameTime = 0.0f;
    std::vector<FlashObject> objects;
    std::vector<std::vector<FlashPlacement>> frames;
    int32_t current = 0;
};
