/*
 * Maps frame numbers to rectangles on page textures, read from an XML atlas named after the
 * resource. Loading turns each frame element into an SFrame, in element order, with a page texture
 * taken from the resource cache relative to the atlas's folder, and records any alias number
 * against that frame's index. Every lookup goes through FindFrame, so aliases and out-of-range
 * numbers are handled the same way for geometry, UVs, hit tests and pages.
 */
#include "render/FrameTexture.h"

#include <tinyxml2.h>

#include <cstring>
#include <limits>

#include "assets/FileManager.h"
#include "foundation/Log.h"
#include "render/ResourceCache.h"

// ---- geometry -----------------------------------------------------------------

const vk_FrameTexture::SFrame* vk_FrameTexture::FindFrame(int32_t frame) const {
    // An alias wins over a plain index: if 7 is aliased to index 2, frame 7 gives frames[2] even
    // when there are eight frames.
    if (auto alias = aliases.find(frame); alias != aliases.end()) frame = alias->second;
    if (frame < 0 || static_cast<size_t>(frame) >= frames.size()) return nullptr;
    return &frames[static_cast<size_t>(frame)];
}

vk_Rect vk_FrameTexture::GetFrameRect(const vk_DrawState& state) const {
    const SFrame* frame = FindFrame(state.frame);
    if (!frame) return {};
    // The frame's x and y are negated, so a frame with x 5, y 3 and width 10 covers -5 to 5
    // horizontally, starting at -3 vertically.
    return {-frame->x, -frame->y, frame->width, frame->height};
}

vk_Rect vk_FrameTexture::GetUV(const vk_DrawState& state) const {
    const SFrame* frame = FindFrame(state.frame);
    if (!frame || !frame->page) return {};
    const vk_Texture& page = *frame->page;
    // UVs are the frame's pixel rectangle divided by the page size: left 64 on a page 256 wide
    // gives 0.25.
    return {frame->left / page.texWidth, frame->top / page.texHeight, frame->width / page.texWidth,
            frame->height / page.texHeight};
}

bool vk_FrameTexture::HitTest(float x, float y, const vk_DrawState& state) const {
    const SFrame* frame = FindFrame(state.frame);
    if (!frame || !frame->page) return false;
    int32_t px = 0, py = 0;
    // LocatePixel gives a pixel inside the frame; adding the frame's left and top in 64 bits finds
    // the page pixel without overflow.
    if (!LocatePixel(x, y, GetFrameRect(state), state, px, py)) return false;
    // Frame positions come from the file: a frame placed beyond the page's
    // coordinates shows nothing there.
    const int64_t pageX = px + static_cast<int64_t>(frame->left);
    const int64_t pageY = py + static_cast<int64_t>(frame->top);
    constexpr int64_t limit = std::numeric_limits<int32_t>::max();
    if (pageX < 0 || pageY < 0 || pageX > limit || pageY > limit) return false;
    return !frame->page->IsTransparentAt(static_cast<int32_t>(pageX), static_cast<int32_t>(pageY));
}

const vk_Texture* vk_FrameTexture::GetPage(int32_t frame) const {
    const SFrame* found = FindFrame(frame);
    return found ? found->page.get() : nullptr;
}

vk_DeviceTexture* vk_FrameTexture::GetDeviceTexture(int32_t frame) const {
    const SFrame* found = FindFrame(frame);
    return found && found->page ? found->page->GetDeviceTexture(0) : nullptr;
}

// ---- loading ------------------------------------------------------------------

bool vk_FrameTexture_Impl::Load(const std::string& resourceName) {
    vk_FileManager* files = GetFileManager();
    if (!files) return false;
    std::string xml;
    if (files->ReadData(resourceName + ".xml", xml, vk_FileEncoding::Plain) != vk_FileStatus::Ok) return false;
    return LoadFromText(resourceName, xml);
}

bool vk_FrameTexture_Impl::LoadFromText(const std::string& resourceName, const std::string& xml) {
    // Old frames and aliases are dropped first, so loading again does not mix atlases.
    name = resourceName;
    frames.clear();
    aliases.clear();

    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    if (!xml.empty() && document.Parse(xml.data(), xml.size()) == tinyxml2::XML_SUCCESS)
        root = document.RootElement();
    if (!root || std::strcmp(root->Name(), "frametexture") != 0) {
        // An atlas that is not one draws nothing, and the game goes on.
        LogMessage("Error: %s.xml is not a frame texture.", resourceName.c_str());
        // Returning true leaves the resource empty: every lookup then finds no frame.
        return true;
    }

    // "ui/atlas" gives "ui/"; with no slash, rfind's npos plus one wraps to 0 and the folder is
    // empty.
    const std::string folder = resourceName.substr(0, resourceName.rfind('/') + 1);
    vk_ResourceCache* cache = GetResourceCache();
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("frame"); element;
         element = element->NextSiblingElement("frame")) {
        SFrame frame;
        const char* texture = element->Attribute("texture");
        // A frame without a texture is still stored, keeping indices in element order, but it has
        // no page.
        if (texture && *texture) {
            frame.left = static_cast<float>(element->IntAttribute("left"));
            frame.top = static_cast<float>(element->IntAttribute("top"));
            frame.width = static_cast<float>(element->IntAttribute("widht"));  // the file format's spelling
            frame.height = static_cast<float>(element->IntAttribute("height"));
            frame.x = static_cast<float>(element->IntAttribute("x"));
            frame.y = static_cast<float>(element->IntAttribute("y"));
            if (cache) frame.page = cache->GetTexture(folder + texture);
        }
        const char* alias = element->Attribute("alias");
        // A repeated alias number points at the last frame that gives it.
        if (alias && *alias) aliases[element->IntAttribute("alias")] = static_cast<int32_t>(frames.size());
        frames.push_back(std::move(frame));
    }
    return true;
}
