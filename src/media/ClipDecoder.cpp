/*
 * Decodes a clip frame by frame from a colour Theora stream plus at most one alpha source, either
 * a zalpha reader or a second Theora clip of the same size, keeping them in step. Open builds the
 * streams. Next, Rewind and Seek move all of them together and track the frame count and end
 * state. GetPixels converts the current planes into the caller's buffer.
 */
#include "media/ClipDecoder.h"

#include "foundation/Log.h"

namespace {

// The planes of a decoded frame, with the chroma layout of its pixel format;
// false for a layout the player does not know.
bool ImageOf(const vk_TheoraStream& stream, vk_YuvImage& image) {
    if (!stream.HasImage()) return false;
    // A chroma shift of 1 halves that axis: 4:2:0 halves both, 4:2:2 only the width, and 4:4:4
    // neither.
    switch (stream.GetPixelFormat()) {
        case TH_PF_420: image.chromaShiftX = image.chromaShiftY = 1; break;
        case TH_PF_422: image.chromaShiftX = 1; image.chromaShiftY = 0; break;
        case TH_PF_444: image.chromaShiftX = image.chromaShiftY = 0; break;
        default: return false;
    }
    const th_ycbcr_buffer& buffer = stream.GetImage();
    for (size_t i = 0; i < 3; ++i)
        image.planes[i] = {buffer[i].data, buffer[i].width, buffer[i].height, buffer[i].stride};
    // The planes must cover the frame the pixels are written for.
    return image.planes[0].width == stream.GetWidth() && image.planes[0].height == stream.GetHeight();
}

}  // namespace

std::unique_ptr<vk_ClipDecoder> vk_ClipDecoder::Open(vk_ClipStreams streams) {
    auto color = std::make_unique<vk_TheoraStream>(std::move(streams.colour), streams.colourName);
    // Only the colour stream is required; a failing alpha clip leaves a decoder that plays opaque.
    if (!color->Open()) return nullptr;
    std::unique_ptr<vk_ClipDecoder> decoder(new vk_ClipDecoder());
    // When both alpha sources are given, the zalpha reader wins and the alpha clip is never
    // opened.
    if (streams.zalpha) {
        decoder->zalpha = std::make_unique<vk_ZAlphaReader>(std::move(streams.zalpha), streams.zalphaName,
                                                            color->GetWidth(), color->GetHeight());
    } else if (streams.alphaVideo) {
        auto alpha = std::make_unique<vk_TheoraStream>(std::move(streams.alphaVideo), streams.alphaVideoName);
        if (alpha->Open()) {
            if (alpha->GetWidth() == color->GetWidth() && alpha->GetHeight() == color->GetHeight())
                decoder->alphaVideo = std::move(alpha);
            else
                LogMessage("Error: alpha clip %s is %d x %d, not %d x %d as its colour clip; the clip plays opaque.",
                           streams.alphaVideoName.c_str(), alpha->GetWidth(), alpha->GetHeight(), color->GetWidth(),
                           color->GetHeight());
        }
    }
    decoder->color = std::move(color);
    return decoder;
}

bool vk_ClipDecoder::Next(bool keep) {
    bool delivered = color->NextFrame(keep);
    // Each stream is advanced before `delivered` is tested, so one stream failing does not leave
    // the others a frame behind.
    if (zalpha) delivered = (keep ? zalpha->Read() : zalpha->Skip()) && delivered;
    if (alphaVideo) delivered = alphaVideo->NextFrame(keep) && delivered;
    if (!delivered) {
        // `decoded` keeps counting only delivered frames, so a failed step does not move the
        // position.
        ended = true;
        return false;
    }
    ++decoded;
    ended = false;
    return true;
}

void vk_ClipDecoder::Rewind() {
    bool rewound = color->Rewind();
    if (zalpha) rewound = zalpha->Rewind() && rewound;
    if (alphaVideo) rewound = alphaVideo->Rewind() && rewound;
    decoded = 0;
    // A clip counts as ended when any of its streams could not go back to the start.
    ended = !rewound;
}

void vk_ClipDecoder::Seek(int32_t frameIndex) {
    // Seeking backwards restarts from frame 0, for example from decoded 10 to 4 it rewinds and
    // then skips 4 frames.
    if (frameIndex < decoded) Rewind();
    while (!ended && decoded < frameIndex)
        if (!SkipFrame()) break;
}

void vk_ClipDecoder::GetPixels(uint8_t* buffer) const {
    vk_YuvImage colour, alpha;
    if (!buffer || !ImageOf(*color, colour)) return;
    if (alphaVideo) {
        // A frame of the alpha clip that cannot be read leaves the frame transparent.
        if (!ImageOf(*alphaVideo, alpha)) return;
        converter.Convert(colour, nullptr, &alpha, buffer);
    } else {
        converter.Convert(colour, zalpha ? zalpha->GetPlane() : nullptr, nullptr, buffer);
    }
}
