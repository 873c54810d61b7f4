#include "varnok-art/OwlArt.h"

#include <cmath>
#include <utility>
#include <vector>

#include "varnok-art/AnimationFiles.h"
#include "varnok-art/Art.h"
#include "varnok-art/Painter.h"

namespace {

using namespace vk_art;
using Layout = vk_OwlLayout;

// ---------------------------------------------------------------------------
// The pictures, each drawn around its own middle.

const Rgba kPlumage{0.5f, 0.34f, 0.2f};
const Rgba kBuff{0.86f, 0.74f, 0.55f};
const Rgba kTalon{0.9f, 0.62f, 0.22f};
const V2 kLight{-14.0f, -24.0f};  // the lantern's light comes from above, a little to the left

// Mottled feathers: a soft dapple over `base`, lit from above.
Rgba Plumage(Rgba base, V2 p) {
    const float dapple = 0.92f + 0.08f * std::sin(p.x * 0.9f + std::sin(p.y * 0.7f) * 2.0f) * std::sin(p.y * 1.1f);
    return Scale(Lit(base, p, kLight, 60.0f, 1.25f, 0.75f), dapple);
}

void PaintBody(Canvas& c) {
    c.Shape(
        [](V2 p) {
            return Ellipse(p, {0.0f, 1.0f}, {24.0f, 30.0f});
        },
        [](V2 p) { return Plumage(kPlumage, p); }, 1.2f, 0.45f);
    // The pale breast with rows of little dark chevrons.
    c.Fill(
        [](V2 p) {
            return Ellipse(p, {0.0f, 7.0f}, {15.0f, 21.0f});
        },
        [](V2 p) {
            const float row = std::fmod(p.y + 40.0f, 6.0f);
            const float across = std::fmod(std::abs(p.x) + (std::fmod(p.y + 40.0f, 12.0f) < 6.0f ? 0.0f : 3.0f), 6.0f);
            const bool chevron = std::abs(row - 3.0f + 0.6f * std::abs(across - 3.0f)) < 0.7f && p.y > -10.0f;
            return Scale(Lit(kBuff, p, kLight, 50.0f, 1.15f, 0.8f), chevron ? 0.62f : 1.0f);
        });
    // Talons gripping the shelf's edge.
    for (float x : {-8.0f, 8.0f})
        for (float toe : {-3.0f, 0.0f, 3.0f})
            c.Shape(
                [&](V2 p) {
                    return Segment(p, {x, 27.0f}, {x + toe, 32.0f}, 1.4f);
                },
                [](V2 p) {
                    return Lit(kTalon, p, {0.0f, 26.0f}, 12.0f, 1.2f, 0.8f);
                },
                0.6f, 0.5f);
}

void PaintHead(Canvas& c) {
    // Ear tufts, then the round head over them.
    for (float side : {-1.0f, 1.0f}) {
        const std::vector<V2> tuft{{side * 12.0f, -13.0f}, {side * 25.0f, -21.0f}, {side * 22.0f, -7.0f}};
        c.Shape([&](V2 p) { return Polygon(p, tuft); }, [](V2 p) { return Plumage(Scale(kPlumage, 0.85f), p); }, 1.0f,
                0.5f);
    }
    c.Shape(
        [](V2 p) {
            return Ellipse(p, {0.0f, 2.0f}, {24.0f, 18.0f});
        },
        [](V2 p) { return Plumage(kPlumage, p); }, 1.2f, 0.45f);
    // The face: two pale discs, the eyes, the beak.
    for (float side : {-1.0f, 1.0f}) {
        const V2 eye{side * 10.0f, 1.0f};
        c.Fill([&](V2 p) { return Circle(p, eye, 11.0f); },
               [&](V2 p) { return Mix(kBuff, Scale(kBuff, 0.8f), Len(p - eye) / 11.0f); });
        c.Shape([&](V2 p) { return Circle(p, eye, 7.0f); },
                [&](V2 p) {
                    return Lit(Rgba{1.0f, 0.72f, 0.12f}, p, eye + V2{-2.0f, -3.0f}, 9.0f, 1.2f, 0.75f);
                },
                0.8f, 0.3f);
        c.Fill([&](V2 p) { return Circle(p, eye, 3.4f); }, [](V2) { return Rgba{0.04f, 0.03f, 0.02f}; });
        c.Fill(
            [&](V2 p) {
                return Circle(p, eye + V2{-1.6f, -1.8f}, 1.1f);
            },
            [](V2) {
                return Rgba{1.0f, 1.0f, 1.0f};
            });
    }
    const std::vector<V2> beak{{-3.0f, 5.0f}, {3.0f, 5.0f}, {0.0f, 12.0f}};
    c.Shape([&](V2 p) { return Polygon(p, beak); },
            [](V2 p) {
                return Lit(Rgba{0.55f, 0.5f, 0.4f}, p, {-1.0f, 5.0f}, 8.0f);
            },
            0.7f, 0.5f);
}

// Both lids, closed over the eyes; the animation shows them by stretching them down.
void PaintLids(Canvas& c) {
    for (float side : {-1.0f, 1.0f}) {
        const V2 eye{side * 10.0f, 0.0f};
        c.Shape([&](V2 p) { return Circle(p, eye, 7.6f); }, [](V2 p) { return Plumage(Scale(kPlumage, 1.1f), p); },
                0.9f, 0.45f);
        c.Fill(
            [&](V2 p) {
                return Cut(Ring(p, eye, 4.5f, 0.6f), Circle(p, eye + V2{0.0f, -4.0f}, 4.0f));
            },
            [](V2) {
                return Rgba{0.18f, 0.11f, 0.06f};
            });
    }
}

// The left wing, hanging from its shoulder at the top; the right one is the
// same picture mirrored by the animation.
void PaintWing(Canvas& c) {
    const auto wing = [](V2 p) { return Ellipse(p, {1.0f, 0.0f}, {8.5f, 20.0f}); };
    c.Shape(
        wing,
        [](V2 p) {
            // Barred flight feathers toward the tip.
            const float bar = p.y > 2.0f && std::fmod(p.y + 40.0f, 5.0f) < 1.3f ? 0.7f : 1.0f;
            return Scale(Plumage(Scale(kPlumage, 0.9f), p), bar);
        },
        1.1f, 0.45f);
    c.Fill(
        [](V2 p) {
            return Segment(p, {-1.0f, -14.0f}, {2.0f, 16.0f}, 0.5f);
        },
        [](V2) {
            return Rgba{0.3f, 0.2f, 0.12f, 0.6f};
        });
}

// A loose down feather: pale, with a darker tip, so that it shows against the wall.
void PaintFeather(Canvas& c) {
    c.Fill([](V2 p) { return Lens(p, 10.0f, 3.2f); },
           [](V2 p) {
               return Mix(Rgba{0.95f, 0.88f, 0.76f}, Scale(kPlumage, 1.1f), Smooth(2.0f, 10.0f, p.y));
           });
    c.Fill(
        [](V2 p) {
            return Segment(p, {0.0f, -10.5f}, {0.0f, 10.5f}, 0.4f);
        },
        [](V2) {
            return Rgba{0.45f, 0.36f, 0.26f};
        });
}

// ---------------------------------------------------------------------------
// The animation

vk_ComplexLine Line(const char* tp, std::vector<vk_ComplexKey> keys) { return {tp, std::move(keys), false, 0}; }

// A line that holds one value all along: it keeps an object shown.
vk_ComplexLine Hold(const char* tp, float value) { return Line(tp, {{0.0f, value, 0}}); }

vk_ComplexAnimDescription Owl() {
    // The parts, from the middle of the feet; children are placed from their
    // parent's pivot. The wings sit under the head, the lids over the eyes.
    vk_ComplexObject lids{"owl_lids", "owl_lids", 0.0f, -25.0f, 0.0f, 0.0f, 8.0f, 0, false, false, {}};
    vk_ComplexObject head{"owl_head", "owl_head", 0.0f, -22.0f, 0.0f, 0.0f, -18.0f, 0, false, false, {lids}};
    const float shoulder = Layout::shoulderY - Layout::bodyY;
    const float hang = Layout::wingLength * 0.5f - 1.0f;
    vk_ComplexObject wingLeft{"owl_wing_l", "owl_wing", -Layout::shoulderX, shoulder, 0.0f, -2.0f, hang, 0, false,
                              false,        {}};
    vk_ComplexObject wingRight = wingLeft;
    wingRight.name = "owl_wing_r";
    wingRight.pos_x = Layout::shoulderX;
    // Loose feathers come from the breast and stay in the room where they came loose.
    vk_ComplexObject feathers{"owl_feathers", "", 0.0f, -16.0f, 0.0f, 0.0f, 0.0f, 0, true, true, {}};
    vk_ComplexObject body{"owl_body",
                          "owl_body",
                          0.0f,
                          Layout::bodyY,
                          1.0f,
                          0.0f,
                          0.0f,
                          0,
                          false,
                          false,
                          {wingLeft, wingRight, head, feathers}};

    vk_ComplexAnimDescription owl;
    owl.objects = {body};

    // Sitting: it breathes, looks about, and blinks now and then.
    vk_ComplexFunction idle{"idle", true, {}};
    idle.objects.push_back(
        {"owl_body",
         {Line("scale_y", {{0.0f, 1.0f, 3}, {1.5f, 1.025f, 3}, {3.0f, 1.0f, 3}, {4.5f, 1.025f, 3}, {6.0f, 1.0f, 0}})},
         {},
         0});
    idle.objects.push_back(
        {"owl_wing_l", {Line("angle", {{0.0f, 0.0f, 3}, {3.0f, -0.06f, 3}, {6.0f, 0.0f, 0}})}, {}, 0});
    idle.objects.push_back(
        {"owl_wing_r",
         {Hold("scale_x", -1.0f), Line("angle", {{0.0f, 0.0f, 3}, {3.0f, 0.06f, 3}, {6.0f, 0.0f, 0}})},
         {},
         0});
    idle.objects.push_back({"owl_head",
                            {Line("angle", {{0.0f, 0.0f, 3},
                                            {0.8f, 0.0f, 3},
                                            {1.4f, 0.24f, 0},
                                            {2.6f, 0.24f, 3},
                                            {3.2f, 0.0f, 0},
                                            {3.8f, 0.0f, 3},
                                            {4.4f, -0.2f, 0},
                                            {5.4f, -0.2f, 3},
                                            {6.0f, 0.0f, 0}})},
                            {},
                            0});
    idle.objects.push_back({"owl_lids",
                            {Line("scale_y", {{0.0f, 0.0f, 0},
                                              {1.9f, 0.0f, 0},
                                              {2.0f, 1.0f, 0},
                                              {2.12f, 1.0f, 0},
                                              {2.22f, 0.0f, 0},
                                              {4.9f, 0.0f, 0},
                                              {5.0f, 1.0f, 0},
                                              {5.12f, 1.0f, 0},
                                              {5.22f, 0.0f, 0},
                                              {6.0f, 0.0f, 0}})},
                            {},
                            0});

    // Flapping: three beats and a little hop, the eyes wide; feathers drift
    // down and fade before the owl settles.
    vk_ComplexFunction flap{"flap", false, {}};
    const float beat = Layout::flapBeat;
    // A wing turned by a negative angle swings out to the left: the left
    // wing's beats go that way, the mirrored right wing's the other.
    std::vector<vk_ComplexKey> leftBeats{{0.0f, 0.0f, 2}};
    for (int n = 0; n < 3; ++n) {
        const float top = beat * 0.5f + beat * static_cast<float>(n);
        leftBeats.push_back({top, -Layout::flapAngle, 1});
        leftBeats.push_back({top + beat * 0.5f, -0.3f, 2});
    }
    leftBeats.back().v = 0.0f;
    leftBeats.push_back({Layout::flapLength, 0.0f, 0});
    std::vector<vk_ComplexKey> rightBeats = leftBeats;
    for (vk_ComplexKey& key : rightBeats) key.v = -key.v;
    flap.objects.push_back(
        {"owl_body",
         {Line("pos_y", {{0.0f, 0.0f, 2}, {0.35f, -10.0f, 1}, {0.9f, 0.0f, 0}, {Layout::flapLength, 0.0f, 0}})},
         {},
         0});
    flap.objects.push_back({"owl_wing_l", {Line("angle", leftBeats)}, {}, 0});
    flap.objects.push_back({"owl_wing_r", {Hold("scale_x", -1.0f), Line("angle", rightBeats)}, {}, 0});
    flap.objects.push_back({"owl_head", {Hold("angle", 0.0f)}, {}, 0});
    flap.objects.push_back({"owl_lids", {Hold("scale_y", 0.0f)}, {}, 0});

    vk_RndEmitterDescription loose;
    loose.name = "loose";
    loose.res = "owl_feather";
    loose.lifetime = 0.8f;
    loose.loop = false;
    loose.curves = {
        {"pos_x", vk_ParticleCurve::Constant(0.0f)},
        {"pos_y", vk_ParticleCurve::Constant(0.0f)},
        {"scope_x", vk_ParticleCurve::Constant(22.0f)},
        {"scope_y", vk_ParticleCurve::Constant(6.0f)},
        {"direction", vk_ParticleCurve::Constant(1.5708f, 1.2f)},  // up and out to either side
        {"part_count", vk_ParticleCurve::Constant(8.0f)},
        {"part_lifetime", vk_ParticleCurve::Constant(1.6f, 0.2f)},
    };
    loose.particleCurves = {
        {"speed_x", vk_ParticleCurve::Through({{0.0f, 85.0f}, {0.3f, 12.0f}, {1.0f, 4.0f}}, 20.0f)},
        {"speed_y", vk_ParticleCurve::Through({{0.0f, 85.0f}, {0.3f, 12.0f}, {1.0f, 4.0f}}, 20.0f)},
        {"gravity", vk_ParticleCurve::Constant(24.0f)},
        {"angle", vk_ParticleCurve::Constant(0.0f, 1.2f)},
        {"rotate_speed", vk_ParticleCurve::Constant(0.0f, 3.0f)},
        {"scale_x", vk_ParticleCurve::Constant(1.0f)},
        {"scale_y", vk_ParticleCurve::Constant(1.0f)},
        {"alpha", vk_ParticleCurve::Through({{0.0f, 1.0f}, {0.7f, 1.0f}, {1.0f, 0.0f}})},
        {"color_r", vk_ParticleCurve::Constant(1.0f)},
        {"color_g", vk_ParticleCurve::Constant(1.0f)},
        {"color_b", vk_ParticleCurve::Constant(1.0f)},
    };
    // The feathers come loose at the first beat's top (the line's second key).
    flap.objects.push_back({"owl_feathers",
                            {Line("alpha", {{0.0f, 1.0f, 0}, {beat * 0.5f, 1.0f, 0}, {Layout::flapLength, 1.0f, 0}})},
                            // Not free by itself: the object's free system already
                            // places it in the owl's space, and a free system would
                            // take the owl's feet for its place when drawn.
                            vk_RndSystemDescription{"feathers", false, {loose}},
                            1});
    owl.functions = {idle, flap};
    return owl;
}

}  // namespace

bool vk_MakeOwlArt(const std::filesystem::path& assets, std::string& error) {
    const std::filesystem::path anims = assets / "anims";
    std::error_code made;
    std::filesystem::create_directories(anims, made);
    if (made) {
        error = anims.string() + ": " + made.message();
        return false;
    }
    struct Picture {
        const char* name;
        int width, height;
        void (*paint)(Canvas&);
    };
    const Picture pictures[] = {
        {"owl_body", static_cast<int>(Layout::bodyWidth), static_cast<int>(Layout::bodyHeight), PaintBody},
        {"owl_head", 54, 44, PaintHead},
        {"owl_lids", 40, 16, PaintLids},
        {"owl_wing", 20, static_cast<int>(Layout::wingLength) + 2, PaintWing},
        {"owl_feather", 10, 22, PaintFeather},
    };
    for (const Picture& picture : pictures) {
        Canvas canvas(picture.width, picture.height);
        canvas.origin = {static_cast<float>(picture.width) * 0.5f, static_cast<float>(picture.height) * 0.5f};
        picture.paint(canvas);
        if (!canvas.Write(anims / (std::string(picture.name) + ".png"), error)) return false;
    }
    return vk_WriteArtText(anims / "owl.xml", vk_ComplexAnimationXml(Owl()), error);
}
