#pragma once
// The decoder of one clip: its colour stream and, at most one of them, the
// alpha planes of a ".zalpha" file or a second Theora clip whose red is the
// alpha. Frames advance in step in every stream; the first stream to end ends
// the clip.

#include <cstdint>
#include <memory>
#include <string>

#include "media/TheoraStream.h"
#include "media/YuvConverter.h"
#include "media/ZAlphaReader.h"

class vk_InStreamInterface;

// The files of a clip, opened as streams; the alpha ones may be null.
struct vk_ClipStreams {
    std::shared_ptr<vk_InStreamInterface> colour;
    std::string colourName;
    std::shared_ptr<vk_InStreamInterface> zalpha;
    std::string zalphaName;
    std::shared_ptr<vk_InStreamInterface> alphaVideo;
    std::string alphaVideoName;
};

class vk_ClipDecoder {
public:
    // The decoder, or null (with a log line) when the colour stream holds no
    // playable Theora stream. An alpha clip that cannot be read or is not of
    // the colour frame's size is left out with a log line: the clip plays opaque.
    static std::unique_ptr<vk_ClipDecoder> Open(vk_ClipStreams streams);

    // The next frame decoded in every stream; false when one ended.
    bool SkipFrame() { return Next(false); }
    bool DecodeFrame() { return Next(true); }
    // Positions the streams so that the next frame decoded is `frameIndex`.
    void Seek(int32_t frameIndex);
    // The kept frame as width x height pixels (blue, green, red, alpha) into a
    // zeroed `buffer`; transparent pixels stay zero. Nothing is written before
    // a frame was kept, or for a chroma layout the player does not know.
    void GetPixels(uint8_t* buffer) const;

    float GetFps() const { return color->GetFps(); }
    int32_t GetWidth() const { return color->GetWidth(); }
    int32_t GetHeight() const { return color->GetHeight(); }
    int32_t GetDecoded() const { return decoded; }
    bool HasEnded() const { return ended; }
    bool HasZAlpha() const { return zalpha != nullptr; }
    bool HasAlphaVideo() const { return alphaVideo != nullptr; }

private:
    vk_ClipDecoder() = default;
    bool Next(bool keep);
    void Rewind();

    std::unique_ptr<vk_TheoraStream> color;
    std::unique_ptr<vk_ZAlphaReader> zalpha;
    std::unique_ptr<vk_TheoraStream> alphaVideo;
    bool ended = false;
    int32_t decoded = 0;
    vk_YuvConverter converter;
};
