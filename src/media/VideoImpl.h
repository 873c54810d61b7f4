#pragma once
// What a video object plays through: opening a clip by resource name,
// stepping and seeking its frames, and its pixels. The Ogg Theora
// implementation reads the clip and its alpha file as loose-file streams.

#include <cstdint>
#include <memory>
#include <string>

class vk_ClipDecoder;
class vk_Video;

class vk_VideoImpl {
public:
    virtual ~vk_VideoImpl() = default;

    // Opens the clip of resource name N; false (logged) when there is nothing to play.
    virtual bool Open(const std::string& resourceName) = 0;
    virtual void Close() = 0;
    // Decodes the next frame without producing pixels; false at the end of any stream.
    virtual bool SkipFrame() = 0;
    // The next frame decoded is `frameIndex`.
    virtual void Seek(int32_t frameIndex) = 0;
    // Decodes the next frame and keeps its image; false at the end.
    virtual bool DecodeFrame() = 0;
    // The kept image into a zeroed buffer of width x height x 4 bytes.
    virtual void GetPixels(uint8_t* buffer) const = 0;
    virtual float GetFps() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;

    vk_Video* owner = nullptr;
};

class vk_VideoImpl_Ogg final : public vk_VideoImpl {
public:
    vk_VideoImpl_Ogg();
    ~vk_VideoImpl_Ogg() override;

    // N + ".ogg" is the colour clip; N + ".zalpha", else N + ".oggalpha", the alpha.
    bool Open(const std::string& resourceName) override;
    void Close() override;
    bool SkipFrame() override;
    void Seek(int32_t frameIndex) override;
    bool DecodeFrame() override;
    void GetPixels(uint8_t* buffer) const override;
    float GetFps() const override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;

    // The decoder, or null (not opened, or nothing playable).
    const vk_ClipDecoder* GetDecoder() const { return decoder.get(); }

private:
    std::unique_ptr<vk_ClipDecoder> decoder;
};
