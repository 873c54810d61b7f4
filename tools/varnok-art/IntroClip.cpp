/*
 * Builds the intro clip by painting every still layer once and mixing each of the 100 frames from
 * them. `IntroFrames` holds the cloud noise, the sky, the foreground, the emblem and two star
 * maps, all made in its constructor. `Fill` then blends sky, twinkling stars, drifting clouds,
 * foreground and the fading emblem for one frame index. `vk_MakeIntroClip` hands `Fill` to the
 * Theora encoder as its frame source, then writes the clip, the subtitle file and the licence note
 * in that order.
 */
#include "varnok-art/IntroClip.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "clip/ClipWriter.h"
#include "varnok-art/Art.h"
#include "varnok-art/Painter.h"
#include "varnok-art/ShellArt.h"

namespace {

using namespace vk_art;
using Layout = vk_IntroClipLayout;

constexpr int kWidth = Layout::width;
constexpr int kHeight = Layout::height;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

// The clouds' noise is this wide and wraps, so that they can drift for ever.
constexpr int kNoiseWidth = 1024;
constexpr float kCloudSpeed = 16.0f;  // pixels a second, leftwards

// Value noise of a few octaves, 0 to 1, wrapping across `kNoiseWidth`.
std::vector<float> CloudNoise() {
    std::vector<float> noise(static_cast<size_t>(kNoiseWidth) * kHeight, 0.0f);
    Random random(4242);
    float weight = 0.5f;
    // Four octaves, with cell sizes 128, 64, 32 and 16, each carrying half the previous weight.
    for (int cell = 128; cell >= 16; cell /= 2) {
        const int columns = kNoiseWidth / cell;
        // The two extra rows let `cy + 1` stay in range. With cell 128, 384/128 = 3 and the last
        // pixel row gives cy = 2, so it reads row 3 of 5.
        const int rows = kHeight / cell + 2;
        std::vector<float> lattice(static_cast<size_t>(columns) * rows);
        for (float& v : lattice) v = static_cast<float>(random.Next());
        // Only columns wrap: `kNoiseWidth` divides by every cell size, so column 1024/cell is
        // column 0 and the noise joins seamlessly.
        auto at = [&](int cx, int cy) { return lattice[static_cast<size_t>(cy) * columns + (cx % columns)]; };
        for (int y = 0; y < kHeight; ++y) {
            const float fy = static_cast<float>(y) / cell;
            const int cy = static_cast<int>(fy);
            const float ty = Smooth(0.0f, 1.0f, fy - cy);
            for (int x = 0; x < kNoiseWidth; ++x) {
                const float fx = static_cast<float>(x) / cell;
                const int cx = static_cast<int>(fx);
                const float tx = Smooth(0.0f, 1.0f, fx - cx);
                const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * tx;
                const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * tx;
                noise[static_cast<size_t>(y) * kNoiseWidth + x] += weight * (top + (bottom - top) * ty);
            }
        }
        weight *= 0.5f;
    }
    // Weights 0.5 + 0.25 + 0.125 + 0.0625 sum to 0.9375, so dividing stretches the sum back to a
    // top of 1.
    for (float& v : noise) v /= 0.9375f;  // the octaves' weights add up to this
    return noise;
}

// The night sky without its stars: dark above, paler towards the hills, the moon upper right.
Canvas Sky() {
    Canvas sky(kWidth, kHeight, Rgba{0.0f, 0.0f, 0.0f, 1.0f});
    const V2 moon{432.0f, 66.0f};
    // A constant -1 puts every pixel inside the shape (the foreground treats negative as inside),
    // so the gradient covers the whole canvas.
    sky.Fill([](V2) { return -1.0f; },
             [&](V2 p) {
                 Rgba c = Mix(Rgba{0.015f, 0.02f, 0.07f}, Rgba{0.11f, 0.11f, 0.26f}, p.y / 340.0f);
                 c = Mix(c, Rgba{0.3f, 0.2f, 0.22f}, 0.3f * Smooth(240.0f, 360.0f, p.y));
                 // A Gaussian glow of about 70 pixels around the moon lightens the sky by at most
                 // 45%.
                 return Mix(c, Rgba{0.32f, 0.36f, 0.55f}, 0.45f * std::exp(-Dot(p - moon, p - moon) / (70.0f * 70.0f)));
             });
    sky.Fill([&](V2 p) { return Circle(p, moon, 17.0f); },
             [&](V2 p) { return Lit(Rgba{0.98f, 0.94f, 0.8f}, p, moon - V2{6.0f, 6.0f}, 26.0f, 1.05f, 0.85f); });
    return sky;
}

// Two sets of stars that twinkle out of step: their brightness on the sky, 0 to 1.
std::vector<float> Stars(uint32_t seed) {
    std::vector<float> stars(kPixels, 0.0f);
    Random random(seed);
    for (int i = 0; i < 45; ++i) {
        const float sx = static_cast<float>(random.Next()) * kWidth;
        const float sy = static_cast<float>(random.Next()) * 280.0f;
        const float size = 0.5f + 0.8f * static_cast<float>(random.Next() * random.Next());
        // Each star touches a 7 x 7 pixel window around its centre, clipped to the picture's
        // edges.
        for (int y = std::max(0, static_cast<int>(sy) - 3); y < std::min(kHeight, static_cast<int>(sy) + 4); ++y)
            for (int x = std::max(0, static_cast<int>(sx) - 3); x < std::min(kWidth, static_cast<int>(sx) + 4); ++x) {
                const float dx = static_cast<float>(x) + 0.5f - sx;
                const float dy = static_cast<float>(y) + 0.5f - sy;
                float& s = stars[static_cast<size_t>(y) * kWidth + x];
                // Overlapping stars add up, but their brightness is capped at 1.
                s = std::min(1.0f, s + std::exp(-(dx * dx + dy * dy) / (size * size)));
            }
    }
    return stars;
}

// The hill and the house in front of the sky, with clear sky above them.
Canvas Foreground() {
    Canvas front(kWidth, kHeight);
    // The ground line sits at y = 334 far from the house and rises 44 pixels to y = 290 at x =
    // 110, where the house is placed.
    auto hill = [](float x) { return 334.0f - 44.0f * std::exp(-std::pow((x - 110.0f) / 150.0f, 2.0f)); };
    front.Fill([&](V2 p) { return hill(p.x) - p.y; },
               [&](V2 p) {
                   // Brightness falls off within a few pixels below the hill's edge, giving it a
                   // pale rim.
                   const float rim = std::exp(-(p.y - hill(p.x)) / 3.0f);
                   return Mix(Rgba{0.02f, 0.025f, 0.045f}, Rgba{0.18f, 0.2f, 0.3f}, 0.6f * rim);
               });
    PaintLanternHouse(front, {110.0f, 296.0f}, 0.5f);
    return front;
}

Canvas Emblem() {
    Canvas emblem(kWidth, kHeight);
    PaintLanternEmblem(emblem, {Layout::emblemX, Layout::emblemY}, Layout::emblemRadius, true);
    return emblem;
}

// Everything that stays put, painted once; each frame is then mixed from it.
class IntroFrames {
public:
    IntroFrames()
        : noise(CloudNoise()), sky(Sky().ToRgba()), front(Foreground().ToRgba()), emblem(Emblem().ToRgba()),
          starsA(Stars(11)), starsB(Stars(12)) {}

    void Fill(int32_t index, std::vector<uint8_t>& rgba) const {
        // Frame index in seconds: 100 frames at 25 a second span 0 to 3.96 s.
        const float t = static_cast<float>(index) / Layout::fps;
        // At t = 0 the frame is at 30% light; it reaches full light at 1.2 s.
        const float light = 0.3f + 0.7f * Smooth(0.0f, 1.2f, t);  // the picture comes up out of the dark
        const float shown = Smooth(0.2f, Layout::fadeEnd, t);    // the emblem's fade
        const float twinkleA = 0.7f + 0.3f * std::sin(t * 5.0f);
        const float twinkleB = 0.7f + 0.3f * std::sin(t * 3.7f + 2.0f);
        const float drift = t * kCloudSpeed;
        for (int y = 0; y < kHeight; ++y) {
            // Clouds gather in a band across the middle of the sky.
            const float band = Smooth(20.0f, 110.0f, static_cast<float>(y)) * (1.0f - Smooth(200.0f, 300.0f, static_cast<float>(y)));
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = static_cast<size_t>(y) * kWidth + x;
                const float star = starsA[i] * twinkleA + starsB[i] * twinkleB;
                float c[3];
                // Stars add less to blue (0.82) than to red and green, so they look slightly warm.
                // The sum can pass 1 and is clamped only at the end.
                for (int k = 0; k < 3; ++k) c[k] = sky[i * 4 + k] / 255.0f + star * (k == 2 ? 0.82f : 0.95f);
                const float n = Cloud(static_cast<float>(x) + drift, y);
                // Even the densest cloud covers at most 75% of the sky behind it.
                const float cover = 0.75f * band * Smooth(0.54f, 0.76f, n);
                const float dark = Smooth(0.6f, 0.85f, n);  // thick cloud is dark, its edges silvered by the moon
                const float cloud[3] = {0.36f - 0.24f * dark, 0.38f - 0.25f * dark, 0.52f - 0.3f * dark};
                for (int k = 0; k < 3; ++k) c[k] += (cloud[k] - c[k]) * cover;
                // The foreground goes on after the clouds so that clouds never cover the hill or
                // the house.
                Over(c, front, i, 1.0f);
                Over(c, emblem, i, shown);
                for (int k = 0; k < 3; ++k)
                    rgba[i * 4 + k] = static_cast<uint8_t>(std::lround(Clamp01(c[k] * light) * 255.0f));
                rgba[i * 4 + 3] = 255;
            }
        }
    }

private:
    // The clouds' noise at a horizontal position between its columns.
    float Cloud(float x, int y) const {
        // `fmod` keeps the drifted position inside the noise. In this clip, drift only reaches
        // 3.96 × 16 = 63.36 pixels, so x stays under 1024.
        const float wrapped = std::fmod(x, static_cast<float>(kNoiseWidth));
        const int left = static_cast<int>(wrapped);
        const float t = wrapped - static_cast<float>(left);
        const float* row = &noise[static_cast<size_t>(y) * kNoiseWidth];
        // Interpolates linearly between neighbouring columns; the modulo wraps column 1023 onto
        // column 0.
        return row[left] + (row[(left + 1) % kNoiseWidth] - row[left]) * t;
    }

    // Straight alpha blend of one RGBA layer onto `c`. With `opacity` 0, as for the emblem at t ≤
    // 0.2 s, `c` is left unchanged.
    static void Over(float* c, const std::vector<uint8_t>& layer, size_t i, float opacity) {
        const float a = layer[i * 4 + 3] / 255.0f * opacity;
        for (int k = 0; k < 3; ++k) c[k] += (layer[i * 4 + k] / 255.0f - c[k]) * a;
    }

    std::vector<float> noise;
    std::vector<uint8_t> sky;
    std::vector<uint8_t> front;
    std::vector<uint8_t> emblem;
    std::vector<float> starsA;
    std::vector<float> starsB;
};

}  // namespace

bool vk_MakeIntroClip(const std::filesystem::path& assets, std::string& error) {
    const std::filesystem::path videos = assets / "videos";
    if (!vk_MakeArtFolder(videos, error)) return false;
    vk_ClipFormat format;
    format.width = kWidth;
    format.height = kHeight;
    format.fpsNumerator = Layout::fps;
    format.pixels = vk_ClipPixels::Yuv420;
    format.quality = 63;
    // Painted once before encoding; the encoder's callback calls the const `Fill` for each index.
    const IntroFrames frames;
    std::string bytes;
    if (!vk_EncodeTheoraClip(
            format, Layout::frames, [&](int32_t index, std::vector<uint8_t>& rgba) { frames.Fill(index, rgba); }, bytes,
            error)) {
        // The encoder's message is prefixed with the clip's path, since the encoder is never given
        // it.
        error = (videos / "intro.ogg").string() + ": " + error;
        return false;
    }
    // The `&&` chain stops at the first failed write, so the subtitle and licence files are
    // written only after the clip.
    return vk_WriteArtText(videos / "intro.ogg", bytes, error) &&
           vk_WriteArtText(videos / "intro.srt",
                           vk_EncodeSrt({{Layout::subtitleStart, Layout::subtitleEnd, vk_introSubtitleId}}), error) &&
           vk_WriteArtLicence(videos, "This clip and its subtitle file", error);
}
