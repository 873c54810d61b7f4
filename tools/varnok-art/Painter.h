#pragma once
// A small painter for the generated pictures: shapes are signed distances
// (negative inside), sampled at pixel centres with a one-pixel coverage ramp,
// and composited with premultiplied "over" onto a canvas that writes a PNG.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "render/ImageFile.h"

namespace vk_art {

constexpr float kPi = 3.14159265358979f;
constexpr double kTau = 6.283185307179586;

// ---------------------------------------------------------------------------
// Geometry and colour

struct V2 {
    float x = 0.0f;
    float y = 0.0f;
};

inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }
inline float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float Len(V2 a) { return std::sqrt(Dot(a, a)); }

// Turns `p` by `angle` radians about `pivot` (clockwise on screen, where y points down).
inline V2 Rotate(V2 p, float angle, V2 pivot = {}) {
    const V2 d = p - pivot;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return V2{d.x * c - d.y * s, d.x * s + d.y * c} + pivot;
}

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

inline float Smooth(float edge0, float edge1, float v) {
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Straight (not premultiplied) colour, every channel 0 to 1.
struct Rgba {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

inline Rgba Scale(Rgba c, float k) { return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), c.a}; }

inline Rgba Mix(Rgba a, Rgba b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline Rgba WithAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

constexpr Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Brighter towards `light`, darker away from it: the soft shading of every fill.
inline Rgba Lit(Rgba base, V2 p, V2 light, float radius, float bright = 1.3f, float dark = 0.65f) {
    const float t = Clamp01(Len(p - light) / radius);
    return Scale(base, bright + (dark - bright) * t);
}

// A soft white gloss spot.
inline Rgba Gloss(Rgba c, V2 p, V2 spot, float radius, float strength) {
    const V2 d = p - spot;
    return Mix(c, WithAlpha(kWhite, c.a), strength * std::exp(-Dot(d, d) / (radius * radius)));
}

// Wood grain over `base`: long wavy streaks and a fine ripple.
inline Rgba Wood(Rgba base, V2 p, float grainScale, float seed) {
    const float grain = std::sin(p.x * 0.045f * grainScale + std::sin(p.x * 0.006f + seed) * 3.0f + p.y * 0.35f + seed);
    const float fine = std::sin(p.x * 0.31f + p.y * 1.7f + seed * 5.0f);
    return Scale(base, 1.0f + 0.07f * grain + 0.03f * fine);
}

// ---------------------------------------------------------------------------
// Signed distances: negative inside, in pixels.

inline float Circle(V2 p, V2 c, float r) { return Len(p - c) - r; }

inline float Ring(V2 p, V2 c, float middle, float halfWidth) { return std::abs(Len(p - c) - middle) - halfWidth; }

inline float Box(V2 p, V2 c, V2 half, float radius = 0.0f) {
    const V2 d{std::abs(p.x - c.x) - half.x + radius, std::abs(p.y - c.y) - half.y + radius};
    const V2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return Len(outside) + std::min(std::max(d.x, d.y), 0.0f) - radius;
}

// A capsule: the segment a-b grown by `r`.
inline float Segment(V2 p, V2 a, V2 b, float r) {
    const V2 pa = p - a;
    const V2 ba = b - a;
    const float h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
    return Len(pa - ba * h) - r;
}

// Close to the true distance near the outline, which is all the coverage ramp needs.
inline float Ellipse(V2 p, V2 c, V2 radii) {
    const V2 d = p - c;
    const float k0 = Len(V2{d.x / radii.x, d.y / radii.y});
    const float k1 = Len(V2{d.x / (radii.x * radii.x), d.y / (radii.y * radii.y)});
    if (k1 == 0.0f) return -std::min(radii.x, radii.y);
    return k0 * (k0 - 1.0f) / k1;
}

inline float Polygon(V2 p, const std::vector<V2>& v) {
    float nearest = Dot(p - v[0], p - v[0]);
    float sign = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const V2 e = v[j] - v[i];
        const V2 w = p - v[i];
        const V2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
        nearest = std::min(nearest, Dot(b, b));
        const bool above = p.y >= v[i].y;
        const bool below = p.y < v[j].y;
        const bool left = e.x * w.y > e.y * w.x;
        if ((above && below && left) || (!above && !below && !left)) sign = -sign;
    }
    return sign * std::sqrt(nearest);
}

// A pointed oval along the y axis (two circles intersected), `halfLength` from
// the centre to each tip and `halfWidth` across.
inline float Lens(V2 p, float halfLength, float halfWidth) {
    const float offset = (halfLength * halfLength - halfWidth * halfWidth) / (2.0f * halfWidth);
    const float radius = offset + halfWidth;
    return std::max(Circle(p, {-offset, 0.0f}, radius), Circle(p, {offset, 0.0f}, radius));
}

inline float Union(float a, float b) { return std::min(a, b); }
inline float Cut(float a, float b) { return std::max(a, -b); }

// ---------------------------------------------------------------------------
// The canvas

struct Area {
    int x0, y0, x1, y1;  // pixels x0..x1-1, y0..y1-1
};

// Premultiplied pixels composited front to back with "over". Shapes are
// sampled at pixel centres, in coordinates shifted by `origin` so that a small
// picture can draw around (0, 0).
class Canvas {
public:
    Canvas(int w, int h, Rgba background = {0, 0, 0, 0})
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), Premultiply(background)) {}

    Area All() const { return {0, 0, width, height}; }

    // Paints `shade` where `sdf` is negative, with a one-pixel coverage ramp across the outline.
    template <class Sdf, class Shade>
    void Fill(Area area, Sdf&& sdf, Shade&& shade) {
        area = {std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, width), std::min(area.y1, height)};
        for (int y = area.y0; y < area.y1; ++y) {
            for (int x = area.x0; x < area.x1; ++x) {
                const V2 p{static_cast<float>(x) + 0.5f - origin.x, static_cast<float>(y) + 0.5f - origin.y};
                const float coverage = Clamp01(0.5f - sdf(p));
                if (coverage <= 0.0f) continue;
                Over(x, y, shade(p), coverage);
            }
        }
    }

    template <class Sdf, class Shade>
    void Fill(Sdf&& sdf, Shade&& shade) {
        Fill(All(), sdf, shade);
    }

    // An opaque shape with an outline `outline` pixels wide, a darker `shade`.
    template <class Sdf, class Shade>
    void Shape(Area area, Sdf&& sdf, Shade&& shade, float outline, float darken = 0.5f) {
        Fill(area, sdf, [&](V2 p) { return Scale(shade(p), darken); });
        Fill(
            area, [&](V2 p) { return sdf(p) + outline; }, shade);
    }

    template <class Sdf, class Shade>
    void Shape(Sdf&& sdf, Shade&& shade, float outline, float darken = 0.5f) {
        Shape(All(), sdf, shade, outline, darken);
    }

    // Multiplies the colour of every pixel by `factor(p)` (light and shadow over the finished picture).
    template <class Factor>
    void Darken(Factor&& factor) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const float k =
                    factor(V2{static_cast<float>(x) + 0.5f - origin.x, static_cast<float>(y) + 0.5f - origin.y});
                Rgba& c = pixels[Index(x, y)];
                c.r *= k;
                c.g *= k;
                c.b *= k;
            }
        }
    }

    // Copies `other` whole into this canvas with its top-left pixel at (left, top):
    // how frames painted one by one become an atlas page.
    void Paste(const Canvas& other, int left, int top) {
        for (int y = 0; y < other.height; ++y)
            for (int x = 0; x < other.width; ++x)
                if (left + x >= 0 && left + x < width && top + y >= 0 && top + y < height)
                    pixels[Index(left + x, top + y)] = other.pixels[other.Index(x, y)];
    }

    // The picture as straight (not premultiplied) RGBA bytes, top row first:
    // what the PNG holds, and what a clip's frames are composed from.
    std::vector<uint8_t> ToRgba() const {
        std::vector<uint8_t> rgba(pixels.size() * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const Rgba& c = pixels[i];
            const float a = Clamp01(c.a);
            const float unpremultiply = a > 0.0f ? 1.0f / a : 0.0f;
            const float channels[4] = {c.r * unpremultiply, c.g * unpremultiply, c.b * unpremultiply, a};
            for (int k = 0; k < 4; ++k)
                rgba[i * 4 + static_cast<size_t>(k)] = static_cast<uint8_t>(std::lround(Clamp01(channels[k]) * 255.0f));
        }
        return rgba;
    }

    bool Write(const std::filesystem::path& path, std::string& error) const {
        const std::vector<uint8_t> rgba = ToRgba();
        if (vk_WritePng(path.string(), rgba.data(), width, height, error)) return true;
        error = path.string() + ": " + error;
        return false;
    }

    V2 origin;

private:
    static Rgba Premultiply(Rgba c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

    size_t Index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    }

    void Over(int x, int y, Rgba c, float coverage) {
        const float a = Clamp01(c.a * coverage);
        Rgba& d = pixels[Index(x, y)];
        const float keep = 1.0f - a;
        d = {c.r * a + d.r * keep, c.g * a + d.g * keep, c.b * a + d.b * keep, a + d.a * keep};
    }

    int width;
    int height;
    std::vector<Rgba> pixels;
};

// A fixed-seed generator: the standard library's distributions differ between
// implementations, and the files must be the same everywhere.
class Random {
public:
    explicit Random(uint32_t seed) : state(seed) {}
    // 0 (included) to 1 (excluded).
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    }

private:
    uint32_t state;
};

}  // namespace vk_art
