#pragma once
// The video object: a scene node that shows an Ogg Theora clip as a texture,
// frame by frame at the clip's own rate, with alpha from a companion file and
// subtitles announced on the message bus. Its clock runs on the real,
// unclamped frame time, so a clip keeps to the wall clock after a stall:
// frames it has fallen behind on are decoded without being converted, and at
// most one new frame is shown each step.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/Subtitles.h"
#include "media/VideoImpl.h"
#include "render/Texture.h"
#include "scene/Object.h"

class vk_ObjectFactory;

class vk_Video : public vk_Object {
public:
    static constexpr const char* typeName = "video";

    vk_Video() = default;
    explicit vk_Video(const std::string& objectName) : vk_Object(objectName) {}
    ~vk_Video() override;

    std::shared_ptr<vk_Resource> GetMainResource() const override { return texture; }
    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    bool IsMissingResource() const override { return !res.empty() && !GetMainResource(); }
    std::string GetTypeName() const override { return typeName; }
    vk_Rect GetDrawRect() const override;
    void OnDisplayModeChanged(bool recursive) override;
    void ResetDefaults() override;
    // Opens the clip and shows frame `frame`.
    void Start() override;
    // Closes the clip, hiding a shown subtitle.
    void Stop() override;
    void OnProcess(const vk_FrameTime& frameTime) override;
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;

    // Plays from frame 0 unless playing; `handler` runs at the end. Without a
    // clip the end comes at the next step, so that whoever waits for it goes on.
    void Play(const vk_DataScriptFunction& handler);
    // Stops and shows frame 0.
    void StopPlayback();
    void Pause(bool pause) { playing = !pause; }
    // Stops and shows frame `index`; the clock starts again from 0.
    void SetFrame(int32_t index);
    bool IsPlaying() const { return playing; }
    bool IsLooped() const { return looped; }
    void SetLooped(bool value) { looped = value; }

    int32_t GetFrame() const { return frame; }
    float GetTime() const { return time; }
    const vk_VideoImpl* GetImpl() const { return impl.get(); }
    const vk_SubtitleTrack* GetSubtitles() const { return subtitles.get(); }
    const std::shared_ptr<vk_Texture>& GetTexture() const { return texture; }

private:
    static const vk_PropertyTable<vk_Video>& Properties();
    void OpenClip();
    // Decodes the next frame into a new texture; the decode's result.
    bool DecodeAndUpload();
    // The frame the clock has reached.
    int32_t TargetFrame() const;
    // Stops, posts the end trigger and, when looped, plays again from frame 0.
    void EndOfClip();
    void PostEndTrigger() const;

    std::unique_ptr<vk_VideoImpl> impl;
    std::unique_ptr<vk_SubtitleTrack> subtitles;
    float time = 0.0f;
    float frameDuration = 0.0f;
    int32_t frame = 0;
    bool playing = false;
    bool looped = false;
    std::shared_ptr<vk_Texture> texture;
    vk_DataScriptFunction endtrig;
    std::vector<uint8_t> pixels;  // reused from frame to frame
};

// Registers the video object with the factory ("video").
void RegisterVideoKinds(vk_ObjectFactory& factory);
