#include "varnok-art/AnimatedArt.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "varnok-art/AnimationFiles.h"
#include "varnok-art/Art.h"
#include "varnok-art/Painter.h"

namespace {

using namespace vk_art;

// Frames painted one by one, side by side on one page, and the atlas that
// cuts them out again with their anchor on the object's origin.
struct Strip {
    int frameWidth;
    int frameHeight;
    V2 anchor;  // in frame pixels
    int count;
};

template <class Paint>
bool WriteStrip(const std::filesystem::path& folder, const std::string& atlas, const std::string& page,
                const Strip& strip, Paint&& paint, std::string& error) {
    Canvas sheet(strip.frameWidth * strip.count, strip.frameHeight);
    vk_FrameTextureDescription frames;
    for (int i = 0; i < strip.count; ++i) {
        Canvas frame(strip.frameWidth, strip.frameHeight);
        frame.origin = strip.anchor;
        paint(frame, i);
        sheet.Paste(frame, i * strip.frameWidth, 0);
        frames.frames.push_back({page,
                                 i * strip.frameWidth,
                                 0,
                                 strip.frameWidth,
                                 strip.frameHeight,
                                 static_cast<int>(strip.anchor.x),
                                 static_cast<int>(strip.anchor.y),
                                 {}});
    }
    return sheet.Write(folder / (page + ".png"), error) &&
           vk_WriteArtText(folder / (atlas + ".xml"), vk_FrameTextureXml(frames), error);
}

// ---------------------------------------------------------------------------
// The lantern on the shelf: a tin lantern with a candle whose flame flickers.
// Drawn around the middle of its foot, (0, 0), the frame's anchor.

struct Flame {
    float height;  // 1 is a full flame, 0 none (only the glowing wick)
    float width;
    float sway;  // pixels the tip leans sideways
    float glow;  // light on the glass, 0 to about 1
};

// Six flickering frames for "burn", then two for "gutter": low, then out;
// "out" holds the last, for a lantern that went out before the room was shown.
constexpr Flame kFlames[] = {{1.0f, 1.0f, 0.0f, 1.0f},  {1.1f, 0.94f, 0.8f, 1.05f},  {0.94f, 1.06f, -0.7f, 0.95f},
                             {1.14f, 0.9f, 0.4f, 1.1f}, {0.9f, 1.02f, -1.0f, 0.92f}, {1.05f, 0.98f, 0.3f, 1.0f},
                             {0.5f, 0.8f, 0.5f, 0.45f}, {0.0f, 0.0f, 0.0f, 0.12f}};
constexpr int kFlameCount = static_cast<int>(std::size(kFlames));
constexpr int kBurnFrames = 6;

const Rgba kIron{0.32f, 0.29f, 0.27f};

Rgba Iron(V2 p) { return Lit(kIron, p, {-9.0f, -44.0f}, 70.0f, 1.3f, 0.7f); }

void PaintLantern(Canvas& c, const Flame& flame) {
    const V2 flameBase{0.0f, -19.0f};
    const float flameLength = 15.0f * flame.height;
    const V2 flameMiddle{flame.sway * 0.5f, flameBase.y - flameLength * 0.5f};

    // Light on the glass, strongest around the flame.
    c.Fill(
        [](V2 p) {
            return Box(p, {0.0f, -31.0f}, {10.0f, 21.0f}, 3.0f);
        },
        [&](V2 p) {
            const float d = Len(p - flameMiddle);
            const float light = flame.glow * std::exp(-(d * d) / (13.0f * 13.0f));
            return Rgba{1.0f, 0.78f + 0.15f * light, 0.42f + 0.2f * light, 0.16f + 0.55f * light};
        });
    // The candle and its wick.
    c.Shape(
        [](V2 p) {
            return Box(p, {0.0f, -13.5f}, {3.5f, 4.5f}, 1.0f);
        },
        [&](V2 p) {
            return Scale(Rgba{0.96f, 0.9f, 0.74f}, 0.8f + 0.3f * flame.glow - 0.04f * std::abs(p.x));
        },
        0.8f, 0.7f);
    c.Fill(
        [](V2 p) {
            return Segment(p, {0.0f, -17.0f}, {0.0f, -20.0f}, 0.7f);
        },
        [](V2) {
            return Rgba{0.12f, 0.1f, 0.08f};
        });

    if (flame.height > 0.0f) {
        // The tip leans more than the base.
        auto lean = [&](V2 p) {
            const float up = Clamp01((flameBase.y - p.y) / std::max(flameLength, 1.0f));
            return V2{p.x - flame.sway * up, p.y};
        };
        const V2 centre{0.0f, flameMiddle.y};
        const V2 radii{3.6f * flame.width, flameLength * 0.5f + 1.5f};
        c.Fill(
            [&](V2 p) {
                return Ellipse(lean(p), centre, radii + V2{2.0f, 2.0f});
            },
            [](V2) {
                return Rgba{1.0f, 0.55f, 0.12f, 0.35f};
            });
        c.Fill([&](V2 p) { return Ellipse(lean(p), centre, radii); },
               [&](V2 p) {
                   const V2 q = lean(p) - V2{0.0f, flameBase.y - 4.0f * flame.height};
                   const float core = std::exp(-Dot(q, q) / (9.0f * flame.width * flame.height + 1.0f));
                   return Mix(Rgba{1.0f, 0.5f, 0.08f}, Rgba{1.0f, 0.97f, 0.78f}, 0.3f + core);
               });
    } else {
        c.Fill([](V2 p) { return Circle(p, {0.0f, -20.0f}, 1.4f); }, [](V2) { return Rgba{1.0f, 0.32f, 0.06f}; });
    }

    // A gleam down the glass, the frame posts, the foot, the cap and the handle.
    c.Fill(
        [](V2 p) {
            return Segment(p, {-6.5f, -46.0f}, {-6.5f, -16.0f}, 0.9f);
        },
        [](V2) {
            return Rgba{1.0f, 1.0f, 0.95f, 0.3f};
        });
    for (float x : {-10.5f, 10.5f})
        c.Shape([&](V2 p) { return Segment(p, {x, -52.0f}, {x, -9.0f}, 1.5f); }, Iron, 0.8f, 0.5f);
    c.Shape(
        [](V2 p) {
            return Box(p, {0.0f, -5.0f}, {14.0f, 4.5f}, 2.0f);
        },
        [](V2 p) { return Scale(Iron(p), p.y < -8.0f ? 1.25f : 1.0f); }, 1.2f, 0.5f);
    const std::vector<V2> cap{{-13.0f, -51.0f}, {13.0f, -51.0f}, {7.0f, -60.0f}, {-7.0f, -60.0f}};
    c.Shape([&](V2 p) { return Polygon(p, cap); }, Iron, 1.2f, 0.5f);
    c.Shape([](V2 p) { return Ring(p, {0.0f, -65.0f}, 4.5f, 1.3f); }, Iron, 0.8f, 0.5f);
}

bool WriteLantern(const std::filesystem::path& anims, std::string& error) {
    const Strip strip{40, 76, {20.0f, 76.0f}, kFlameCount};
    if (!WriteStrip(
            anims, "lantern_frames", "lantern_page", strip, [](Canvas& c, int i) { PaintLantern(c, kFlames[i]); },
            error))
        return false;
    vk_FrameAnimDescription lantern{"lantern_frames", {}};
    vk_FrameAnimFunction burn{"burn", 110, true, true, {}};
    for (int i = 0; i < kBurnFrames; ++i) burn.frames.push_back(i);
    lantern.functions.push_back(burn);
    lantern.functions.push_back({"gutter", 180, false, false, {0, kBurnFrames, kBurnFrames + 1}});
    lantern.functions.push_back({"out", 180, false, false, {kBurnFrames + 1}});
    return vk_WriteArtText(anims / "lantern.xml", vk_FrameAnimationXml(lantern), error);
}

// ---------------------------------------------------------------------------
// The toy windmill on the window sill: a tower, four sails turning about the
// hub, a lit window that pulses, and the hub cap on top. The pictures are
// drawn from their top-left corner, as the animation places them.

using Layout = vk_WindmillLayout;

void PaintWindmillBody(Canvas& c) {
    const Rgba wood{0.58f, 0.3f, 0.2f};
    c.Shape(
        [](V2 p) {
            return Box(p, {28.0f, 88.0f}, {24.0f, 3.5f}, 1.5f);
        },
        [](V2 p) {
            return Lit(Rgba{0.46f, 0.43f, 0.41f}, p, {10.0f, 84.0f}, 60.0f);
        },
        1.0f, 0.5f);
    const std::vector<V2> tower{{9.0f, 86.0f}, {47.0f, 86.0f}, {41.0f, 27.0f}, {15.0f, 27.0f}};
    c.Shape([&](V2 p) { return Polygon(p, tower); },
            [&](V2 p) {
                const float plank = std::fmod(p.y, 7.0f) < 1.0f ? 0.78f : 1.0f;
                return Scale(Lit(wood, p, {12.0f, 36.0f}, 70.0f, 1.2f, 0.65f), plank);
            },
            1.2f, 0.45f);
    c.Shape(
        [](V2 p) {
            return Union(Box(p, {28.0f, 80.0f}, {5.5f, 6.0f}), Circle(p, {28.0f, 74.0f}, 5.5f));
        },
        [](V2) {
            return Rgba{0.2f, 0.11f, 0.07f};
        },
        1.0f, 0.6f);
    c.Shape(
        [](V2 p) {
            return Circle(p, {28.0f, 52.0f}, 5.0f);
        },
        [](V2) {
            return Rgba{0.42f, 0.28f, 0.12f};
        },
        1.3f, 0.4f);
    const std::vector<V2> roof{{10.0f, 31.0f}, {46.0f, 31.0f}, {28.0f, 6.0f}};
    c.Shape([&](V2 p) { return Polygon(p, roof); },
            [](V2 p) {
                const float shingle = std::fmod(p.y + 0.5f * std::abs(p.x - 28.0f), 5.0f) < 1.0f ? 0.75f : 1.0f;
                return Scale(Lit(Rgba{0.3f, 0.18f, 0.13f}, p, {18.0f, 14.0f}, 40.0f, 1.25f, 0.7f), shingle);
            },
            1.2f, 0.45f);
}

void PaintWindmillSail(Canvas& c) {
    const Rgba cloth{0.9f, 0.72f, 0.48f};
    c.Shape(
        [](V2 p) {
            return Box(p, {3.5f, 24.5f}, {1.8f, 24.0f}, 0.8f);
        },
        [](V2 p) {
            return Lit(Rgba{0.48f, 0.32f, 0.19f}, p, {2.0f, 4.0f}, 50.0f, 1.15f, 0.8f);
        },
        0.7f, 0.5f);
    c.Shape(
        [](V2 p) {
            return Box(p, {11.5f, 19.0f}, {5.8f, 17.0f}, 1.0f);
        },
        [&](V2 p) {
            // The cloth over its lattice: darker laths across every six pixels and one along.
            const float lath = std::fmod(p.y - 2.0f, 6.0f) < 1.0f || std::abs(p.x - 11.5f) < 0.6f ? 0.62f : 1.0f;
            return Scale(Lit(cloth, p, {8.0f, 6.0f}, 40.0f, 1.05f, 0.8f), lath);
        },
        1.0f, 0.55f);
}

void PaintWindmillHub(Canvas& c) {
    c.Shape(
        [](V2 p) {
            return Circle(p, {8.0f, 8.0f}, 6.5f);
        },
        [](V2 p) {
            return Gloss(Lit(Rgba{0.85f, 0.62f, 0.25f}, p, {6.0f, 6.0f}, 10.0f), p, {6.0f, 5.5f}, 1.5f, 0.6f);
        },
        1.0f, 0.45f);
    c.Fill([](V2 p) { return Circle(p, {8.0f, 8.0f}, 1.6f); }, [](V2) { return Rgba{0.25f, 0.17f, 0.08f}; });
}

void PaintWindmillGlow(Canvas& c) {
    c.Fill(
        [](V2 p) {
            return Circle(p, {7.0f, 7.0f}, 7.0f);
        },
        [](V2 p) {
            const float d = Len(p - V2{7.0f, 7.0f});
            return Rgba{1.0f, 0.72f, 0.3f, std::exp(-(d * d) / 12.0f)};
        });
}

// The little spark that rides on one sail: a white core and four rays.
void PaintWindmillSpark(Canvas& c) {
    c.Fill([](V2 p) { return Circle(p, {}, 9.5f); },
           [](V2 p) {
               const float r = Len(p);
               auto ray = [](float along, float across) {
                   const float t = Clamp01(std::abs(along) / 9.5f);
                   return (1.0f - t) * std::exp(-(across * across) / 0.8f);
               };
               const float a = Clamp01((r < 3.0f ? 1.0f : std::exp(-(r - 3.0f) * (r - 3.0f) / 2.0f)) + ray(p.x, p.y) +
                                       ray(p.y, p.x));
               return Rgba{1.0f, 1.0f, 1.0f - 0.4f * Clamp01((r - 3.0f) / 6.0f), a};
           });
}

// Six frames picking the sails up from rest, then a steady turn of 15 degrees
// a frame through a full circle; the loop goes back to the first steady frame.
constexpr int kWindmillSpinUp = 6;
constexpr int kWindmillFrames = kWindmillSpinUp + 24;

float SailAngleDegrees(int frame) {
    constexpr float spinUp[kWindmillSpinUp] = {0.0f, 1.0f, 3.0f, 7.0f, 13.0f, 22.0f};
    if (frame < kWindmillSpinUp) return spinUp[frame];
    return 34.0f + 15.0f * static_cast<float>(frame - kWindmillSpinUp);
}

vk_FlashAnimDescription WindmillAnimation() {
    vk_FlashAnimDescription windmill;
    windmill.fps = 12.0f;
    windmill.loop = 1;
    windmill.loopFrame = kWindmillSpinUp;
    // The animation's origin is the middle of the tower's foot; a little dimmer, as is all in the attic.
    windmill.global.pos_x = -Layout::bodyWidth * 0.5f;
    windmill.global.pos_y = -Layout::bodyHeight;
    windmill.global.color_r = 0.92f;
    windmill.global.color_g = 0.88f;
    windmill.global.color_b = 0.84f;

    enum : int { kBody, kGlow, kSailA, kSailB, kSailC, kSailD, kHub };
    windmill.objects = {{"windmill_body", "texture", Layout::bodyWidth, Layout::bodyHeight, "body"},
                        {"windmill_glow", "texture", 14.0f, 14.0f, "glow"},
                        {"windmill_sail", "texture", Layout::sailWidth, Layout::sailHeight, "sail_a"},
                        {"windmill_sail", "texture", Layout::sailWidth, Layout::sailHeight, "sail_b"},
                        {"windmill_sail", "texture", Layout::sailWidth, Layout::sailHeight, "sail_c"},
                        {"windmill_sail", "texture", Layout::sailWidth, Layout::sailHeight, "sail_d"},
                        {"windmill_hub", "texture", 16.0f, 16.0f, "hub"}};
    for (int f = 0; f < kWindmillFrames; ++f) {
        std::vector<vk_FlashPlacement> frame;
        frame.push_back({kBody, {}});
        // The lamp in the tower's window pulses, added onto the wood as light.
        vk_FlashState glow;
        glow.pos_x = 21.0f;
        glow.pos_y = 45.0f;
        glow.blendmode = 2;
        glow.alp = 0.6f + 0.3f * static_cast<float>(std::sin(kTau * f / 12.0));
        frame.push_back({kGlow, glow});
        for (int sail = 0; sail < 4; ++sail) {
            const float degrees = SailAngleDegrees(f) + 90.0f * static_cast<float>(sail);
            frame.push_back({kSailA + sail, vk_FlashState::Turned(degrees * kPi / 180.0f, Layout::sailPivotX,
                                                                  Layout::sailPivotY, Layout::hubX, Layout::hubY)});
        }
        vk_FlashState hub;
        hub.pos_x = Layout::hubX - 8.0f;
        hub.pos_y = Layout::hubY - 8.0f;
        frame.push_back({kHub, hub});
        windmill.frames.push_back(std::move(frame));
    }
    return windmill;
}

bool WriteWindmill(const std::filesystem::path& anims, std::string& error) {
    struct Picture {
        const char* name;
        int width, height;
        V2 origin;
        void (*paint)(Canvas&);
    };
    const Picture pictures[] = {
        {"windmill_body",
         static_cast<int>(Layout::bodyWidth),
         static_cast<int>(Layout::bodyHeight),
         {},
         PaintWindmillBody},
        {"windmill_sail",
         static_cast<int>(Layout::sailWidth),
         static_cast<int>(Layout::sailHeight),
         {},
         PaintWindmillSail},
        {"windmill_hub", 16, 16, {}, PaintWindmillHub},
        {"windmill_glow", 14, 14, {}, PaintWindmillGlow},
        {"windmill_spark", 20, 20, {10.0f, 10.0f}, PaintWindmillSpark},
    };
    for (const Picture& picture : pictures) {
        Canvas canvas(picture.width, picture.height);
        canvas.origin = picture.origin;
        picture.paint(canvas);
        if (!canvas.Write(anims / (std::string(picture.name) + ".png"), error)) return false;
    }
    return vk_WriteArtText(anims / "windmill.xml", vk_FlashAnimationXml(WindmillAnimation()), error);
}

// ---------------------------------------------------------------------------
// Pointer shapes. A picture shape is drawn centred on the pointer and an
// animated one with its frames' anchor there: every shape is painted on a
// 64 x 64 frame whose pixel (32, 32) is the pointer's, with the tip of the
// arrow or the finger in that pixel and the rest below and to the right.

constexpr int kPointerSize = 64;
const V2 kPointerPixel{32.0f, 32.0f};  // pixel (32, 32) samples (0.5, 0.5)

void PaintArrow(Canvas& c) {
    std::vector<V2> arrow{{0.0f, 0.0f},   {0.0f, 23.0f}, {5.5f, 18.0f}, {9.5f, 26.5f},
                          {13.0f, 25.0f}, {9.0f, 17.0f}, {16.0f, 17.0f}};
    // The tip reaches past the pointer's pixel, so that pixel is solid outline.
    for (V2& v : arrow) v = v + V2{-1.5f, -2.5f};
    c.Shape([&](V2 p) { return Polygon(p, arrow); }, [](V2) { return kWhite; }, 1.5f, 0.0f);
}

void PaintHand(Canvas& c) {
    const Rgba skin{1.0f, 0.9f, 0.78f};
    auto shade = [&](V2 p) { return Lit(skin, p, {2.0f, 10.0f}, 40.0f, 1.05f, 0.8f); };
    constexpr float line = 1.3f;
    constexpr float dark = 0.25f;
    c.Shape([](V2 p) { return Segment(p, {-2.5f, 25.0f}, {-7.0f, 19.0f}, 2.6f); }, shade, line, dark);
    c.Shape([](V2 p) { return Box(p, {6.5f, 24.0f}, {9.0f, 8.5f}, 3.5f); }, shade, line, dark);
    struct Knuckle {
        V2 centre;
        float radius;
    };
    for (const Knuckle& k : {Knuckle{{14.0f, 19.5f}, 2.6f}, Knuckle{{10.5f, 17.5f}, 2.8f}, Knuckle{{6.5f, 16.5f}, 3.0f}})
        c.Shape([&](V2 p) { return Circle(p, k.centre, k.radius); }, shade, line, dark);
    c.Shape([](V2 p) { return Segment(p, {0.5f, 3.0f}, {0.5f, 17.0f}, 3.2f); }, shade, line, dark);
    c.Shape(
        [](V2 p) {
            return Box(p, {6.5f, 35.0f}, {8.0f, 3.0f}, 1.0f);
        },
        [](V2) {
            return Rgba{0.6f, 0.75f, 0.95f};
        },
        line, dark);
}

// The hand holding a small star that turns and twinkles, for while a found thing flies away.
void PaintBusyHand(Canvas& c, int frame, int frames) {
    PaintHand(c);
    const double phase = kTau * frame / frames;
    const float size = 1.0f + 0.18f * static_cast<float>(std::sin(phase));
    const float turn = static_cast<float>(frame) * kPi / 15.0f;
    const V2 centre{13.0f, -6.0f};
    std::vector<V2> star;
    for (int i = 0; i < 10; ++i) {
        const float radius = (i % 2 == 0 ? 7.0f : 3.0f) * size;
        const float angle = -kPi / 2.0f + turn + static_cast<float>(i) * kPi / 5.0f;
        star.push_back(centre + V2{radius * std::cos(angle), radius * std::sin(angle)});
    }
    const float rays = 5.0f + 4.0f * static_cast<float>(0.5 + 0.5 * std::cos(phase));
    c.Fill([&](V2 p) { return Circle(p, centre, rays + 8.0f); },
           [&](V2 p) {
               const V2 d = p - centre;
               auto ray = [&](float along, float across) {
                   const float t = Clamp01((std::abs(along) - 6.0f * size) / rays);
                   return (1.0f - t) * std::exp(-(across * across) / 0.6f) * (std::abs(along) > 3.0f ? 1.0f : 0.0f);
               };
               return Rgba{1.0f, 0.97f, 0.75f, Clamp01(ray(d.x, d.y) + ray(d.y, d.x))};
           });
    c.Shape([&](V2 p) { return Polygon(p, star); },
            [&](V2 p) {
                return Lit(Rgba{1.0f, 0.86f, 0.2f}, p, centre - V2{2.0f, 2.0f}, 10.0f, 1.2f, 0.8f);
            },
            1.0f, 0.45f);
}

bool WritePointers(const std::filesystem::path& pictures, std::string& error) {
    for (const auto& [name, paint] : {std::pair<const char*, void (*)(Canvas&)>{"cursor_arrow", PaintArrow},
                                      std::pair<const char*, void (*)(Canvas&)>{"cursor_hand", PaintHand}}) {
        Canvas canvas(kPointerSize, kPointerSize);
        canvas.origin = kPointerPixel;
        paint(canvas);
        if (!canvas.Write(pictures / (std::string(name) + ".png"), error)) return false;
    }
    constexpr int kBusyFrames = 6;
    const Strip strip{kPointerSize, kPointerSize, kPointerPixel, kBusyFrames};
    if (!WriteStrip(
            pictures, "cursor_busy_frames", "cursor_busy_page", strip,
            [](Canvas& c, int i) { PaintBusyHand(c, i, kBusyFrames); }, error))
        return false;
    // The cursor plays "DoAnim" over and over.
    vk_FrameAnimDescription busy{"cursor_busy_frames", {{"DoAnim", 90, true, true, {}}}};
    for (int i = 0; i < kBusyFrames; ++i) busy.functions[0].frames.push_back(i);
    return vk_WriteArtText(pictures / "cursor_busy.xml", vk_FrameAnimationXml(busy), error);
}

}  // namespace

bool vk_MakeAnimatedArt(const std::filesystem::path& assets, std::string& error) {
    const std::filesystem::path anims = assets / "anims";
    const std::filesystem::path pictures = assets / "pictures";
    std::error_code made;
    std::filesystem::create_directories(anims, made);
    if (!made) std::filesystem::create_directories(pictures, made);
    if (made) {
        error = assets.string() + ": " + made.message();
        return false;
    }
    return WriteLantern(anims, error) && WriteWindmill(anims, error) && WritePointers(pictures, error) &&
           vk_WriteArtLicence(anims, "These pictures and animations", error);
}
