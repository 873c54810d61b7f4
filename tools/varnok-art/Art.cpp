/*
 * Paints every still picture of the attic scene in software and writes them, with a curtain
 * animation grid, two sounds, a licence text and an icon file, under one assets folder. vk_MakeArt
 * drives it all: it makes the pictures and sounds folders, paints the room in layers from back to
 * front, writes each hidden item, the key, the padlocks, the sparkle, the panel and the curtain,
 * calls the other art makers, and ends with the XML grid, the licence and the Ogg files. Each
 * painter pairs a distance function, negative inside the shape, with a colour function on a
 * Canvas. Later shapes cover earlier ones, so the order of calls is the layering. Writers return
 * false with a message in the shared error string, and vk_MakeArt stops at the first failure,
 * leaving files already written in place.
 */
#include "varnok-art/Art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "support/OggWriter.h"
#include "varnok-art/AnimatedArt.h"
#include "varnok-art/OwlArt.h"
#include "varnok-art/ParticleArt.h"
#include "varnok-art/Painter.h"
#include "varnok-art/Rooms.h"
#include "varnok-art/ShellArt.h"
#include "varnok-art/Sounds.h"

namespace {

using namespace vk_art;

// ---------------------------------------------------------------------------
// The room

constexpr float kFloorTop = 540.0f;
// Where the lamp's light comes from; the table top and the lamp's halo are lit from around this
// point.
const V2 kLampLight = kAtticLamp;

// Warm light of the table lamp on walls and floor, 0 (far) to 1.
float LampGlow(V2 p) { return AtticGlow(p); }

// Paints the wallpaper, then the ceiling beam, the sloping roof boards with their rafter, and the
// skirting board, each layer over the ones before; every colour is brightened towards the lamp
// through LampGlow.
void PaintWall(Canvas& room) {
    const Rgba paper{0.23f, 0.14f, 0.19f};
    // The distance is -1 everywhere, so every pixel of the area above the floor line counts as
    // inside and gets wallpaper.
    room.Fill(
        Area{0, 0, kRoomWidth, static_cast<int>(kFloorTop)}, [](V2) { return -1.0f; },
        [&](V2 p) {
            // Faint stripes: a broad band and a thin line every 48 pixels.
            const float phase = std::fmod(p.x, 48.0f);
            // Example: at x = 100 the phase is 4, in the first half of the 48-pixel period, so the
            // band factor is 1.04; at x = 130 the phase is 34 and it is 0.97.
            const float band = phase < 24.0f ? 1.04f : 0.97f;
            // A narrow Gaussian dip centred at phase 36: there it darkens by the full 6 percent,
            // and 3 pixels away the dip has almost vanished.
            const float line = 1.0f - 0.06f * std::exp(-std::pow((phase - 36.0f) / 1.2f, 2.0f));
            const float light = 0.5f + 0.95f * LampGlow(p);
            Rgba c = Scale(paper, band * line * light);
            // Near the lamp the paper is also pulled up to 18 percent towards a warm orange, on
            // top of the brightening.
            return Mix(c, Rgba{0.55f, 0.32f, 0.16f}, 0.18f * LampGlow(p));
        });

    // Ceiling beam along the top and the sloping roof at the right: an attic.
    const Rgba beam{0.2f, 0.12f, 0.07f};
    room.Shape(
        Area{0, 0, kRoomWidth, 44},
        [](V2 p) {
            return Box(p, {512.0f, 18.0f}, {530.0f, 22.0f});
        },
        [&](V2 p) { return Wood(Scale(beam, 0.9f + 0.25f * LampGlow(p)), p, 1.0f, 1.0f); }, 3.0f, 0.6f);
    // A triangle in the top right corner whose long side runs from (740, 0) down to (1030, 320),
    // the underside of the roof.
    const std::vector<V2> slope{{740.0f, 0.0f}, {1030.0f, 0.0f}, {1030.0f, 320.0f}};
    room.Fill(
        Area{700, 0, kRoomWidth, 330}, [&](V2 p) { return Polygon(p, slope); },
        [&](V2 p) {
            // Boards running down the slope.
            const float across = (p.x - 740.0f) * 0.74f - p.y * 0.67f;
            // across grows along the slope's normal, so equal values run parallel to the roof
            // edge; adding 1000 keeps it positive for std::fmod, whose result takes the sign of
            // its first argument, and seam is then the distance from the middle of a 34-unit
            // board.
            const float seam = std::abs(std::fmod(across + 1000.0f, 34.0f) - 17.0f);
            // A seam is the last 1.5 units at a board's edge, where seam exceeds 15.5 of its
            // possible 17; it is darkened to 60 percent.
            const float k = seam > 15.5f ? 0.6f : 1.0f;
            return Wood(Scale(Rgba{0.26f, 0.16f, 0.1f}, k * (0.85f + 0.2f * LampGlow(p))), p, 0.7f, 2.0f);
        });
    room.Shape(
        Area{700, 0, kRoomWidth, 340},
        [](V2 p) {
            // The rafter lies along the roof's edge, its ends pushed past the triangle's corners
            // so its ends do not show inside the picture's top.
            return Segment(p, {736.0f, -10.0f}, {1040.0f, 326.0f}, 11.0f);
        },
        [&](V2 p) { return Wood(Scale(beam, 1.1f), p, 1.3f, 3.0f); }, 2.5f, 0.55f);

    // Skirting board where the wall meets the floor.
    room.Shape(
        Area{0, 520, kRoomWidth, 552},
        [](V2 p) {
            // Centred on y 536 with half-height 10, the board spans y 526 to 546 and covers the
            // line at kFloorTop where wall and floor meet.
            return Box(p, {512.0f, 536.0f}, {540.0f, 10.0f});
        },
        [&](V2 p) {
            return Wood(Scale(Rgba{0.3f, 0.18f, 0.1f}, 0.75f + 0.45f * LampGlow(p)), p, 1.0f, 4.0f);
        },
        2.0f, 0.6f);
}

void PaintFloor(Canvas& room) {
    // Rows of planks, wider towards the viewer; each row has its own seams.
    const float rows[] = {546.0f, 566.0f, 590.0f, 618.0f, 650.0f, 688.0f, 732.0f, 790.0f};
    // The floor starts 6 pixels below kFloorTop, at the skirting board's lower edge.
    room.Fill(
        Area{0, static_cast<int>(kFloorTop) + 6, kRoomWidth, kRoomHeight}, [](V2) { return -1.0f; },
        [&](V2 p) {
            // Finds the plank row by walking the row edges; row stops at 6, so the last pair of
            // edges (732, 790) also serves every pixel below 790. Example: y = 600 passes 566 and
            // 590 but not 618, giving row 2 between 590 and 618.
            int row = 0;
            while (row < 6 && p.y >= rows[row + 1]) ++row;
            const float top = rows[row];
            const float bottom = rows[row + 1];
            const float length = 150.0f + 40.0f * static_cast<float>(row);
            // In that example row 2 has planks 230 long and its seams start 194 along, fmod(2 *
            // 97, 230), so seams of neighbouring rows do not line up.
            const float offset = std::fmod(static_cast<float>(row) * 97.0f, length);
            const float along = std::fmod(p.x + offset, length);
            // Distance to the nearest plank end along the row; seamY below is the distance to the
            // nearest row edge.
            const float seamX = std::min(along, length - along);
            const float seamY = std::min(p.y - top, bottom - p.y);
            // Dark grooves: up to 45 percent off at plank ends and 50 percent off at row edges,
            // fading over about 2 pixels.
            float k = 1.0f - 0.45f * (1.0f - Smooth(0.0f, 1.8f, seamX)) - 0.5f * (1.0f - Smooth(0.0f, 1.6f, seamY));
            // Each plank gets its own brightness, between 0.82 and 1.06, from its row and its
            // index along the row, floor((x + offset) / length).
            k *= 0.94f + 0.12f * std::sin(static_cast<float>(row) * 2.3f + std::floor((p.x + offset) / length));
            const Rgba plank = Wood(Rgba{0.36f, 0.22f, 0.12f}, p, 0.8f, static_cast<float>(row));
            return Mix(Scale(plank, k * (0.45f + 0.9f * LampGlow(p))), Rgba{0.6f, 0.36f, 0.17f}, 0.12f * LampGlow(p));
        });
}

// Shared by the window and the separate glazing-bar picture so both show the same wood.
const Rgba kWindowFrame{0.34f, 0.21f, 0.12f};

// The cross of the window's glazing bars, within `area` of the canvas.
void PaintGlazingBars(Canvas& canvas, Area area) {
    // Two crossing boxes centred on the window's middle (205, 200), with half-extents 4 x 116 and
    // 111 x 4.
    canvas.Shape(
        area,
        [](V2 p) {
            return Union(Box(p, {205.0f, 200.0f}, {4.0f, 116.0f}), Box(p, {205.0f, 200.0f}, {111.0f, 4.0f}));
        },
        [](V2 p) { return Wood(kWindowFrame, p, 1.5f, 6.0f); }, 1.5f, 0.6f);
}

// Paints the frame, then the night view filling the glass, the lit town windows, the glazing bars
// and the sill, in that order so each covers the one before.
void PaintWindow(Canvas& room) {
    const Rgba frame = kWindowFrame;
    room.Shape(
        Area{70, 60, 340, 340},
        [](V2 p) {
            return Box(p, {205.0f, 200.0f}, {125.0f, 130.0f}, 4.0f);
        },
        [&](V2 p) {
            return Wood(Lit(frame, p, {120.0f, 90.0f}, 330.0f, 1.15f, 0.7f), p, 1.2f, 5.0f);
        },
        2.0f, 0.55f);

    const V2 moon{258.0f, 138.0f};
    const V2 stars[] = {{122.0f, 110.0f}, {168.0f, 150.0f}, {140.0f, 236.0f}, {290.0f, 244.0f},
                        {230.0f, 100.0f}, {186.0f, 262.0f}, {300.0f, 190.0f}, {112.0f, 178.0f}};
    // Rooftops of the town, far away.
    const std::vector<V2> roofs{{96.0f, 300.0f},  {96.0f, 268.0f},  {130.0f, 268.0f}, {150.0f, 250.0f},
                                {170.0f, 268.0f}, {200.0f, 268.0f}, {200.0f, 256.0f}, {228.0f, 256.0f},
                                {228.0f, 276.0f}, {262.0f, 276.0f}, {286.0f, 254.0f}, {314.0f, 276.0f},
                                {314.0f, 320.0f}, {96.0f, 320.0f}};
    room.Fill(
        Area{96, 86, 314, 314},
        [](V2 p) {
            // The glass pane, 218 x 228 around the window centre, lies inside the frame's outer
            // box, so the frame shows only as a border.
            return Box(p, {205.0f, 200.0f}, {109.0f, 114.0f});
        },
        [&](V2 p) {
            // The sky lightens downward: at y = 86 it is the first colour, at y = 314 the second.
            Rgba sky = Mix(Rgba{0.02f, 0.03f, 0.1f}, Rgba{0.1f, 0.12f, 0.3f}, (p.y - 86.0f) / 228.0f);
            // The halo weight is a Gaussian of the distance from the moon, about 0.37 at 70
            // pixels.
            const float halo = std::exp(-Dot(p - moon, p - moon) / (70.0f * 70.0f));
            sky = Mix(sky, Rgba{0.35f, 0.4f, 0.6f}, 0.45f * halo);
            for (const V2& s : stars) {
                const V2 d = p - s;
                // Each star is a bright core plus a horizontal and a vertical streak, a small
                // cross of light.
                const float glint = std::exp(-Dot(d, d) / 1.6f) + 0.35f * std::exp(-std::abs(d.x) * 0.9f - d.y * d.y) +
                                    0.35f * std::exp(-std::abs(d.y) * 0.9f - d.x * d.x);
                sky = Mix(sky, Rgba{1.0f, 0.97f, 0.85f}, glint);
            }
            // Coverage of the moon disc: 1 half a pixel inside the edge, 0 half a pixel outside, a
            // one-pixel ramp that smooths the outline.
            const float disc = Clamp01(0.5f - Circle(p, moon, 24.0f));
            Rgba face = Lit(Rgba{0.98f, 0.94f, 0.78f}, p, moon - V2{8.0f, 8.0f}, 32.0f, 1.05f, 0.82f);
            const float craters = Clamp01(0.5f - Circle(p, moon + V2{7.0f, 5.0f}, 5.0f)) * 0.12f +
                                  Clamp01(0.5f - Circle(p, moon + V2{-8.0f, 9.0f}, 3.0f)) * 0.1f;
            face = Scale(face, 1.0f - craters);
            sky = Mix(sky, face, disc);
            // The roofs are mixed in last within the glass, so the dark town sits in front of sky,
            // moon and stars.
            const float town = Clamp01(0.5f - Polygon(p, roofs));
            return Mix(sky, Rgba{0.03f, 0.03f, 0.06f}, town);
        });
    // A few lit windows in the town.
    for (const V2& w : {V2{114.0f, 286.0f}, V2{214.0f, 270.0f}, V2{296.0f, 294.0f}})
        room.Fill(
            Area{100, 260, 314, 314},
            [&](V2 p) {
                // Each lit window is a small rounded box around one of the three points; the one
                // Area covers all three.
                return Box(p, w, {3.0f, 4.0f}, 1.0f);
            },
            [](V2) {
                return Rgba{0.95f, 0.7f, 0.3f};
            });

    // The bars go over the view and the town windows; the same routine paints them again alone in
    // WriteWindowBars.
    PaintGlazingBars(room, Area{90, 80, 320, 320});
    room.Shape(
        Area{60, 318, 350, 350},
        [](V2 p) {
            // The sill spans x 67 to 343 and y 325 to 343, wider than the frame whose bottom it
            // covers.
            return Box(p, {205.0f, 334.0f}, {138.0f, 9.0f}, 3.0f);
        },
        [&](V2 p) {
            return Wood(Lit(frame, p, {300.0f, 330.0f}, 300.0f, 1.25f, 0.8f), p, 1.0f, 7.0f);
        },
        2.0f, 0.5f);
}

void PaintShelf(Canvas& room) {
    // Soft shadow under the board first, then brackets and the board.
    room.Fill(
        Area{410, 388, 990, 420},
        [](V2 p) {
            // The shadow box sits just below the board; its alpha fades from 0.45 at y 388 to none
            // at y 412.
            return Box(p, {700.0f, 392.0f}, {282.0f, 8.0f}, 8.0f);
        },
        [](V2 p) {
            return Rgba{0.0f, 0.0f, 0.0f, 0.45f * (1.0f - Smooth(388.0f, 412.0f, p.y))};
        });
    // Two brackets, each a five-sided plate under the board that narrows downward to a point at y
    // 432.
    for (float x : {470.0f, 930.0f}) {
        const std::vector<V2> bracket{
            {x - 8.0f, 388.0f}, {x + 8.0f, 388.0f}, {x + 8.0f, 396.0f}, {x - 4.0f, 432.0f}, {x - 8.0f, 432.0f}};
        room.Shape(
            Area{static_cast<int>(x) - 12, 384, static_cast<int>(x) + 12, 436},
            [&](V2 p) { return Polygon(p, bracket); },
            [](V2 p) {
                return Lit(Rgba{0.3f, 0.19f, 0.11f}, p, {400.0f, 380.0f}, 700.0f, 1.1f, 0.7f);
            },
            1.5f);
    }
    // The board is drawn after the brackets so its front edge covers their tops.
    room.Shape(
        Area{410, 364, 990, 400},
        [](V2 p) {
            return Box(p, {700.0f, 381.0f}, {280.0f, 9.0f}, 2.0f);
        },
        [](V2 p) {
            const float top = p.y < 376.0f ? 1.2f : 1.0f;  // the lit upper face of the board
            return Wood(Lit(Scale(Rgba{0.45f, 0.28f, 0.15f}, top), p, {420.0f, 376.0f}, 650.0f, 1.15f, 0.65f), p, 1.0f,
                        8.0f);
        },
        2.0f, 0.5f);
}

// Layers the table's shadow on the floor, the legs, the apron, the top, then a glow around the
// lamp across the whole room and the lamp's foot, stem and shade.
void PaintTableAndLamp(Canvas& room) {
    const Rgba wood{0.42f, 0.25f, 0.13f};
    room.Fill(
        Area{40, 680, 440, 740},
        [](V2 p) {
            return Ellipse(p, {240.0f, 712.0f}, {200.0f, 18.0f});
        },
        [](V2 p) {
            // Alpha 0.4 at the ellipse centre falling to zero at its rim, where the normalised
            // radius reaches 1.
            return Rgba{0.0f, 0.0f, 0.0f,
                        0.4f * (1.0f - Smooth(0.0f, 1.0f, Len(V2{(p.x - 240.0f) / 200.0f, (p.y - 712.0f) / 18.0f})))};
        });
    // Legs at x = 88 and 392, each lit from a point just above and to its left.
    for (float x : {88.0f, 392.0f})
        room.Shape(
            Area{static_cast<int>(x) - 14, 610, static_cast<int>(x) + 14, 722},
            [&](V2 p) {
                return Box(p, {x, 666.0f}, {9.0f, 52.0f}, 2.0f);
            },
            [&](V2 p) {
                return Wood(Lit(wood, p, {x - 6.0f, 620.0f}, 120.0f, 1.0f, 0.55f), p, 0.6f, x);
            },
            2.0f);
    // The apron is drawn before the top, so the 180-wide top overhangs the 168-wide apron.
    room.Shape(
        Area{60, 600, 420, 636},
        [](V2 p) {
            return Box(p, {240.0f, 620.0f}, {168.0f, 12.0f}, 2.0f);
        },
        [&](V2 p) { return Wood(Scale(wood, 0.7f), p, 1.0f, 9.0f); }, 2.0f);
    room.Shape(
        Area{54, 586, 426, 616},
        [](V2 p) {
            return Box(p, {240.0f, 601.0f}, {180.0f, 10.0f}, 3.0f);
        },
        [&](V2 p) {
            // Rows above y 597 are the top's upper face and get 25 percent more light.
            const float top = p.y < 597.0f ? 1.25f : 1.0f;
            return Wood(Scale(Lit(wood, p, kLampLight + V2{0.0f, 80.0f}, 360.0f, 1.35f, 0.7f), top), p, 1.0f, 10.0f);
        },
        2.0f, 0.5f);

    // The lamp: a brass foot and stem under a glowing fabric shade.
    const Rgba brass{0.8f, 0.58f, 0.25f};
    // A warm haze over the whole canvas: alpha 0.28 at the lamp, about 0.1 at 110 pixels and
    // negligible beyond 250; it is drawn before the lamp's parts so they sit over it.
    room.Fill(
        room.All(), [](V2) { return -1.0f; },
        [](V2 p) {
            const float d = Len(p - kLampLight);
            return Rgba{1.0f, 0.72f, 0.38f, 0.28f * std::exp(-(d * d) / (110.0f * 110.0f))};
        });
    room.Shape(
        Area{330, 560, 420, 600},
        [](V2 p) {
            return Ellipse(p, {372.0f, 588.0f}, {26.0f, 7.0f});
        },
        [&](V2 p) {
            return Lit(brass, p, {364.0f, 584.0f}, 40.0f);
        },
        1.5f);
    room.Shape(
        Area{360, 520, 384, 590},
        [](V2 p) {
            return Box(p, {372.0f, 556.0f}, {3.5f, 32.0f}, 1.5f);
        },
        [&](V2 p) {
            return Lit(brass, p, {370.0f, 530.0f}, 40.0f);
        },
        1.0f);
    // The shade is a trapezoid, 48 wide at the top and 76 at the bottom.
    const std::vector<V2> shade{{348.0f, 468.0f}, {396.0f, 468.0f}, {410.0f, 528.0f}, {334.0f, 528.0f}};
    room.Shape(
        Area{326, 460, 420, 536}, [&](V2 p) { return Polygon(p, shade); },
        [](V2 p) {
            const float lower = Smooth(468.0f, 528.0f, p.y);
            // The shade is brighter towards its lower rim and its centre line x = 372. Example: at
            // the bottom centre the mix weight is 0.9, at the top corner x = 348 it is 0.3 - 0.18
            // = 0.12.
            return Mix(Rgba{0.85f, 0.48f, 0.2f}, Rgba{1.0f, 0.86f, 0.55f},
                       0.3f + 0.6f * lower - 0.3f * std::abs(p.x - 372.0f) / 40.0f);
        },
        1.5f, 0.7f);
}

void Vignette(Canvas& canvas) { canvas.Darken(RoomVignette); }

// Back to front: wall, floor, window, shelf, table and lamp, then the vignette over everything.
void PaintRoom(Canvas& room) {
    PaintWall(room);
    PaintFloor(room);
    PaintWindow(room);
    PaintShelf(room);
    PaintTableAndLamp(room);
    Vignette(room);
}

// The glazing bars alone, to draw over the weather seen through the glass;
// the picture's middle is the window's.
bool WriteWindowBars(const std::filesystem::path& pictures, std::string& error) {
    // With the origin below, the 232 x 240 picture covers the room's x from about 89 to 321 and y
    // from 80 to 320, the stretch the glazing bars occupy.
    Canvas bars(232, 240);
    bars.origin = {-89.0f, -80.0f};  // canvas coordinates of the room
    PaintGlazingBars(bars, bars.All());
    Vignette(bars);
    return bars.Write(pictures / "window_bars.png", error);
}

// ---------------------------------------------------------------------------
// The hidden items, drawn around (0, 0), the centre pixel of a 64 x 64 picture.

const V2 kItemLight{-10.0f, -12.0f};

// Fully opaque colour, used for every item.
Rgba Hue(float r, float g, float b) { return {r, g, b, 1.0f}; }

void PaintRing(Canvas& c) {
    const Rgba gold = Hue(0.98f, 0.74f, 0.16f);
    c.Shape([](V2 p) { return Ring(p, {}, 20.0f, 7.0f); },
            [&](V2 p) {
                // A bright arc where the lamp catches the upper left of the band.
                const float angle = std::atan2(p.y, p.x);
                // The arc peaks at angle -2.3 rad, up and to the left since y grows downward; the
                // sixth power cuts it below half the peak within about 0.5 rad.
                const float catchLight = std::pow(std::max(0.0f, std::cos(angle + 2.3f)), 6.0f);
                // Limits the bright arc to a Gaussian around radius 21, the middle of the band.
                const float band = std::exp(-std::pow((Len(p) - 21.0f) / 3.0f, 2.0f));
                return Mix(Lit(gold, p, kItemLight, 44.0f, 1.2f, 0.6f), kWhite, 0.65f * catchLight * band);
            },
            1.5f, 0.55f);
}

void PaintStar(Canvas& c) {
    std::vector<V2> points;
    // Ten vertices alternating tip radius 28.5 and inner radius 12, starting straight up at -pi/2
    // and stepping pi/5, then shifted 2.5 down.
    for (int i = 0; i < 10; ++i) {
        const float radius = i % 2 == 0 ? 28.5f : 12.0f;
        const float angle = -kPi / 2.0f + static_cast<float>(i) * kPi / 5.0f;
        points.push_back({radius * std::cos(angle), radius * std::sin(angle) + 2.5f});
    }
    const Rgba yellow = Hue(1.0f, 0.9f, 0.22f);
    c.Shape([&](V2 p) { return Polygon(p, points); },
            [&](V2 p) {
                // Each arm has a lit and a shaded half, like a folded paper star.
                const V2 q = p - V2{0.0f, 2.5f};
                const float angle = std::atan2(q.y, q.x) + kPi / 2.0f;
                // Folds the angle into -pi/5 to pi/5 around the nearest arm's centre line; the 4
                // pi keeps fmod's argument positive. Example: a point straight above the centre
                // gets angle 0 and arm 0, so points left of an arm's centre line, arm < 0, are lit
                // and those right of it shaded.
                const float arm = std::fmod(angle + 4.0f * kPi + kPi / 5.0f, 2.0f * kPi / 5.0f) - kPi / 5.0f;
                const float side = arm < 0.0f ? 1.15f : 0.85f;
                return Scale(Lit(yellow, p, kItemLight, 50.0f, 1.1f, 0.8f), side);
            },
            1.5f, 0.6f);
}

void PaintMoon(Canvas& c) {
    const Rgba silver = Hue(0.72f, 0.84f, 1.0f);
    // A crescent: the disc of radius 26 with the circle at (25, -8) cut out, leaving the left
    // side.
    auto shape = [](V2 p) { return Cut(Circle(p, {}, 26.0f), Circle(p, {25.0f, -8.0f}, 22.0f)); };
    c.Shape(
        shape,
        [&](V2 p) {
            Rgba face = Lit(silver, p, {-14.0f, -8.0f}, 40.0f, 1.15f, 0.7f);
            // Three soft craters on the left, each darkening by 12 to 15 percent within its own
            // circle.
            const float craters = 0.15f * Clamp01(0.5f - Circle(p, {-14.0f, 6.0f}, 4.0f)) +
                                  0.12f * Clamp01(0.5f - Circle(p, {-6.0f, 16.0f}, 3.0f)) +
                                  0.12f * Clamp01(0.5f - Circle(p, {-17.0f, -9.0f}, 2.5f));
            return Scale(face, 1.0f - craters);
        },
        1.5f, 0.5f);
}

// The loop on top, the clapper below and the body share one shading, brightest at x = -7 and
// dimming to 0.7 of bronze 24 pixels either side, plus a gloss spot.
void PaintBell(Canvas& c) {
    const Rgba bronze = Hue(1.0f, 0.55f, 0.12f);
    auto cylinder = [&](V2 p) {
        const float across = (p.x + 7.0f) / 24.0f;
        Rgba m = Scale(bronze, 1.25f - 0.55f * std::min(1.0f, std::abs(across)));
        return Gloss(m, p, {-9.0f, -8.0f}, 5.0f, 0.5f);
    };
    c.Shape([](V2 p) { return Ring(p, {0.0f, -24.5f}, 3.0f, 1.7f); }, cylinder, 1.0f);
    c.Shape([](V2 p) { return Circle(p, {0.0f, 23.0f}, 4.5f); }, cylinder, 1.2f);
    const std::vector<V2> skirt{{-15.0f, -6.0f}, {15.0f, -6.0f}, {22.0f, 15.0f}, {-22.0f, 15.0f}};
    c.Shape(
        [&](V2 p) {
            // The body is a dome, a flaring trapezoid skirt and an elliptical lip merged into one
            // shape.
            return Union(Union(Circle(p, {0.0f, -6.0f}, 15.0f), Polygon(p, skirt)),
                         Ellipse(p, {0.0f, 15.0f}, {24.0f, 5.0f}));
        },
        cylinder, 1.5f);
    // The dark inside of the bell's mouth.
    c.Fill([](V2 p) { return Ellipse(p, {0.0f, 15.5f}, {20.0f, 2.6f}); }, [](V2) { return Hue(0.3f, 0.14f, 0.04f); });
}

// Drawn handle, saucer, foot, bowl, tea, in that order, so the bowl covers the inner part of the
// handle ring and the tea lies on top.
void PaintCup(Canvas& c) {
    const Rgba teal = Hue(0.12f, 0.78f, 0.74f);
    c.Shape(
        [](V2 p) {
            return Ring(p, {17.0f, 0.0f}, 7.0f, 2.5f);
        },
        [&](V2 p) { return Lit(teal, p, kItemLight, 45.0f); }, 1.2f);
    c.Shape(
        [](V2 p) {
            return Ellipse(p, {-1.0f, 19.0f}, {28.0f, 5.5f});
        },
        [&](V2 p) {
            return Lit(Scale(teal, 1.1f), p, {-12.0f, 16.0f}, 40.0f);
        },
        1.5f);
    c.Shape(
        [](V2 p) {
            return Box(p, {-3.0f, 14.0f}, {8.0f, 2.5f}, 1.0f);
        },
        [&](V2) { return Scale(teal, 0.8f); }, 1.0f);
    c.Shape(
        [](V2 p) {
            // -8 - p.y is negative only below y = -8, so the max keeps just the circle's lower
            // part, the bowl with its open rim at y = -8.
            return std::max(Circle(p, {-3.0f, -10.0f}, 22.0f), -8.0f - p.y);
        },
        [&](V2 p) {
            const float across = (p.x + 10.0f) / 22.0f;
            Rgba m = Scale(teal, 1.25f - 0.5f * std::min(1.0f, std::abs(across)));
            return Gloss(m, p, {-12.0f, 0.0f}, 4.0f, 0.45f);
        },
        1.5f);
    c.Shape(
        [](V2 p) {
            // The tea surface lies along the bowl's rim line at y = -8.
            return Ellipse(p, {-3.0f, -8.0f}, {22.0f, 3.5f});
        },
        [](V2) { return Hue(0.5f, 0.26f, 0.1f); }, 1.5f, 1.6f);
}

void PaintLeaf(Canvas& c) {
    const Rgba green = Hue(0.35f, 0.82f, 0.2f);
    const float turn = kPi / 4.0f;
    c.Shape(
        [&](V2 p) {
            // Points are turned by -turn, so the leaf and stem, modelled upright, come out tilted
            // by a quarter of pi.
            return Segment(Rotate(p, -turn), {0.0f, 26.0f}, {0.0f, 38.0f}, 1.8f);
        },
        [](V2) { return Hue(0.45f, 0.5f, 0.15f); }, 1.0f);
    c.Shape([&](V2 p) { return Lens(Rotate(p, -turn), 30.0f, 13.0f); },
            [&](V2 p) {
                const V2 q = Rotate(p, -turn);
                // The midrib is a Gaussian on the distance from the leaf's axis; four side veins
                // slant outward and up on the side the point lies on, and the strongest vein wins.
                float vein = std::exp(-q.x * q.x / 0.8f);
                for (float y : {-16.0f, -7.0f, 2.0f, 11.0f}) {
                    const float side = q.x < 0.0f ? -1.0f : 1.0f;
                    vein = std::max(
                        vein,
                        0.7f * std::exp(-std::pow(Segment(q, {0.0f, y + 4.0f}, {side * 10.0f, y - 4.0f}, 0.0f), 2.0f) /
                                        0.5f));
                }
                const Rgba leaf = Lit(green, p, kItemLight, 45.0f, 1.2f, 0.6f);
                // Veins darken the leaf by up to 45 percent.
                return Mix(leaf, Scale(leaf, 0.55f), vein);
            },
            1.5f, 0.5f);
}

void PaintFeather(Canvas& c) {
    const Rgba violet = Hue(0.62f, 0.32f, 0.95f);
    const float turn = -kPi / 5.0f;
    c.Shape(
        [&](V2 p) {
            return Segment(Rotate(p, -turn), {0.0f, 20.0f}, {0.0f, 33.0f}, 1.6f);
        },
        [](V2) { return Hue(0.92f, 0.88f, 0.8f); }, 1.0f, 0.6f);
    c.Shape(
        [&](V2 p) {
            const V2 q = Rotate(p, -turn);
            // The vane is shifted 3 units up along the quill's axis, above the quill drawn before
            // it.
            float d = Lens(q - V2{0.0f, -3.0f}, 28.0f, 11.0f);
            // Two splits in the vane.
            d = Cut(d, Segment(q, {11.0f, -2.0f}, {4.0f, 3.0f}, 0.8f));
            d = Cut(d, Segment(q, {-11.0f, -9.0f}, {-4.0f, -4.0f}, 0.8f));
            return d;
        },
        [&](V2 p) {
            const V2 q = Rotate(p, -turn);
            // A faint ripple for the barbs; the |q.x| term bends its lines into a chevron across
            // the shaft.
            const float barbs = 0.92f + 0.08f * std::sin((q.y - std::abs(q.x) * 0.8f) * 1.6f);
            // Colour runs from violet at q.y = 20 to lilac at q.y = -30.
            const Rgba vane = Scale(Mix(violet, Hue(0.85f, 0.65f, 1.0f), (-q.y + 20.0f) / 50.0f), barbs);
            // A pale shaft along q.x = 0, covering up to 80 percent of the vane colour.
            const float shaft = std::exp(-q.x * q.x / 0.7f);
            return Mix(Lit(vane, p, kItemLight, 50.0f, 1.15f, 0.7f), Hue(0.95f, 0.92f, 0.85f), 0.8f * shaft);
        },
        1.5f, 0.5f);
}

void PaintApple(Canvas& c) {
    const Rgba red = Hue(0.93f, 0.13f, 0.12f);
    c.Shape(
        [](V2 p) {
            return Segment(p, {0.0f, -12.0f}, {3.0f, -25.0f}, 1.8f);
        },
        [](V2) { return Hue(0.45f, 0.28f, 0.12f); }, 1.0f);
    c.Shape(
        [](V2 p) {
            return Lens(Rotate(p - V2{10.0f, -21.0f}, -1.2f), 8.0f, 3.5f);
        },
        [](V2 p) {
            return Lit(Hue(0.35f, 0.8f, 0.2f), p, {6.0f, -24.0f}, 14.0f);
        },
        1.0f);
    c.Shape(
        [](V2 p) {
            // Two overlapping discs give the dip at top and bottom; drawn last, the body covers
            // the stem's lower end at y -12.
            return Union(Circle(p, {-7.0f, 3.0f}, 19.0f), Circle(p, {7.0f, 3.0f}, 19.0f));
        },
        [&](V2 p) {
            return Gloss(Lit(red, p, {-9.0f, -4.0f}, 34.0f, 1.2f, 0.6f), p, {-11.0f, -5.0f}, 4.0f, 0.7f);
        },
        1.5f, 0.5f);
}

void PaintCandle(Canvas& c) {
    const Rgba wax = Hue(0.98f, 0.92f, 0.74f);
    const Rgba brass = Hue(0.92f, 0.68f, 0.22f);
    c.Shape(
        [](V2 p) {
            return Ellipse(p, {0.0f, 25.0f}, {18.0f, 4.5f});
        },
        [&](V2 p) {
            return Lit(brass, p, {-8.0f, 22.0f}, 26.0f);
        },
        1.2f);
    c.Shape(
        [](V2 p) {
            // Wax column from y -11 to 25 across x -9 to 9, standing in the dish drawn before it.
            return Box(p, {0.0f, 7.0f}, {9.0f, 18.0f}, 2.0f);
        },
        [&](V2 p) {
            const float across = (p.x + 3.0f) / 10.0f;
            return Scale(wax, 1.05f - 0.3f * std::min(1.0f, std::abs(across)));
        },
        1.2f, 0.6f);
    // A drip of wax running down the side.
    c.Fill(
        [](V2 p) {
            return Segment(p, {-5.0f, -10.0f}, {-5.0f, 0.0f}, 2.0f);
        },
        [&](V2) { return Scale(wax, 1.08f); });
    c.Shape(
        [](V2 p) {
            // The wick runs from the wax top at y -10 up to y -14, under the flame drawn next.
            return Segment(p, {0.0f, -10.0f}, {0.0f, -14.0f}, 0.9f);
        },
        [](V2) { return Hue(0.2f, 0.15f, 0.1f); }, 0.0f);
    c.Shape(
        [](V2 p) {
            return Ellipse(p, {0.0f, -20.0f}, {5.5f, 9.0f});
        },
        [](V2 p) {
            // The flame's hot core sits 3 pixels below the ellipse centre, near the wick.
            const float core = std::exp(-Dot(p - V2{0.0f, -17.0f}, p - V2{0.0f, -17.0f}) / 10.0f);
            return Mix(Hue(1.0f, 0.55f, 0.1f), Hue(1.0f, 0.97f, 0.7f), core);
        },
        1.0f, 0.85f);
}

void PaintGem(Canvas& c) {
    const Rgba blue = Hue(0.2f, 0.45f, 1.0f);
    const std::vector<V2> outline{{-12.0f, -22.0f}, {12.0f, -22.0f}, {27.0f, -8.0f}, {0.0f, 26.0f}, {-27.0f, -8.0f}};
    c.Shape([&](V2 p) { return Polygon(p, outline); },
            [&](V2 p) {
                // Facets: three across the crown, four down the pavilion, each its own brightness.
                float k;
                if (p.y < -8.0f) {
                    // Crown facets: the middle one between x -12 and 12, the left one brightest,
                    // the right one darkest.
                    k = p.x > -12.0f && p.x < 12.0f ? 1.1f : (p.x < 0.0f ? 1.3f : 0.8f);
                } else {
                    // Scales x by the pavilion's full width over its width at this height, so
                    // facet lines converge on the tip at y 26. Example: at y = 9 the width is 13,
                    // so x doubles and p.x = 6 lands on the line x = 12; max(1, ...) keeps the
                    // divisor from reaching zero at the tip.
                    const float x = p.x * 26.0f / std::max(1.0f, 26.0f - (p.y + 8.0f) * 26.0f / 34.0f);
                    k = x < -12.0f ? 1.15f : x < 0.0f ? 0.95f : x < 12.0f ? 0.75f : 0.6f;
                }
                return Gloss(Scale(blue, k), p, {-6.0f, -16.0f}, 3.0f, 0.8f);
            },
            1.5f, 0.45f);
}

void PaintHeart(Canvas& c) {
    const Rgba rose = Hue(1.0f, 0.25f, 0.55f);
    const std::vector<V2> point{{-25.0f, -3.0f}, {0.0f, -9.0f}, {25.0f, -3.0f}, {0.0f, 25.0f}};
    c.Shape(
        [&](V2 p) {
            // Two lobes and a downward point; the polygon's vertex at (0, -9) fills the notch
            // between the lobes.
            return Union(Union(Circle(p, {-12.0f, -9.0f}, 14.0f), Circle(p, {12.0f, -9.0f}, 14.0f)), Polygon(p, point));
        },
        [&](V2 p) {
            return Gloss(Lit(rose, p, {-10.0f, -12.0f}, 40.0f, 1.2f, 0.6f), p, {-13.0f, -13.0f}, 3.5f, 0.7f);
        },
        1.5f, 0.5f);
}

void PaintShell(Canvas& c) {
    const Rgba coral = Hue(1.0f, 0.52f, 0.36f);
    const V2 hinge{0.0f, 27.0f};
    // Angle of a point as seen from the hinge, 0 straight up.
    auto fan = [&](V2 p) { return std::atan2(p.x - hinge.x, hinge.y - p.y); };
    c.Shape(
        [&](V2 p) {
            return Box(p, {0.0f, 22.0f}, {10.0f, 4.0f}, 2.0f);
        },
        [&](V2 p) {
            return Lit(Scale(coral, 0.9f), p, {-6.0f, 20.0f}, 20.0f);
        },
        1.2f);
    const std::vector<V2> wedge{{0.0f, 30.0f}, {-60.0f, -10.0f}, {-60.0f, -40.0f}, {60.0f, -40.0f}, {60.0f, -10.0f}};
    c.Shape(
        [&](V2 p) {
            // The rim bulges 13 times per full turn, 1.3 pixels either side of radius 24.5; the
            // max with the wedge from the hinge trims the disc to a fan.
            const float scallop = Circle(p, {0.0f, -1.0f}, 24.5f + 1.3f * std::cos(fan(p) * 13.0f));
            return std::max(scallop, Polygon(p, wedge));
        },
        [&](V2 p) {
            const float ribs = 0.85f + 0.2f * std::cos(fan(p) * 13.0f);
            // Lighter toward the top: the weight is 0 at y 22 and 1 at y -26.
            const Rgba tip = Mix(coral, Hue(1.0f, 0.8f, 0.62f), (22.0f - p.y) / 48.0f);
            return Scale(Lit(tip, p, kItemLight, 46.0f, 1.15f, 0.75f), ribs);
        },
        1.5f, 0.5f);
}

// ---------------------------------------------------------------------------
// Key, padlocks, glint, panel, curtain

void PaintKey(Canvas& c) {
    const Rgba brass = Hue(0.9f, 0.68f, 0.26f);
    auto metal = [&](V2 p) {
        // Brightest, 1.2, along y = 19 and down to 0.7 from 14 pixels away, so the key looks
        // rounded along its length.
        const float band = 1.2f - 0.5f * Clamp01(std::abs(p.y - 19.0f) / 14.0f);
        return Scale(brass, band);
    };
    c.Shape(
        [](V2 p) {
            float bit = Box(p, {96.0f, 31.0f}, {9.0f, 7.0f}, 1.0f);
            bit = Cut(bit, Box(p, {93.0f, 36.0f}, {2.0f, 3.5f}));
            bit = Cut(bit, Box(p, {101.0f, 38.0f}, {1.5f, 3.0f}));
            // A shaft from x 38 to 106, a collar at x 44 and the bit with two notches cut at the
            // end.
            return Union(Union(Box(p, {72.0f, 22.0f}, {34.0f, 4.0f}, 2.0f), Box(p, {44.0f, 22.0f}, {3.0f, 7.0f}, 1.5f)),
                         bit);
        },
        metal, 1.5f, 0.5f);
    c.Shape(
        [](V2 p) {
            // The bow is a ring around (22, 22), drawn after the shaft so it covers the shaft's
            // left end.
            return Ring(p, {22.0f, 22.0f}, 13.5f, 5.5f);
        },
        [&](V2 p) {
            return Gloss(metal(p), p, {14.0f, 12.0f}, 3.0f, 0.6f);
        },
        1.5f, 0.5f);
}

// The U-shaped shackle of a padlock; its legs end at `leftEnd` and `rightEnd` (y).
float Shackle(V2 p, V2 centre, float leftEnd, float rightEnd) {
    // Keeps only the part of the ring above its centre, the arch; the legs hang from its two ends.
    const float arc = std::max(Ring(p, centre, 21.0f, 5.0f), p.y - centre.y);
    const float left = Segment(p, {centre.x - 21.0f, centre.y}, {centre.x - 21.0f, leftEnd}, 5.0f);
    const float right = Segment(p, {centre.x + 21.0f, centre.y}, {centre.x + 21.0f, rightEnd}, 5.0f);
    return Union(arc, Union(left, right));
}

void PaintLock(Canvas& c, bool open) {
    const Rgba steel = Hue(0.72f, 0.76f, 0.82f);
    auto bar = [&](V2 p) { return Lit(steel, p, {30.0f, 30.0f}, 70.0f, 1.2f, 0.6f); };
    if (open) {
        // Lifted out of the body and turned about its long leg.
        const V2 pivot{27.0f, 64.0f};
        // Open: the shackle rises 14 pixels, its right leg shortened to end at y 44 above the
        // body, and it turns 0.35 rad about (27, 64), the foot of its left leg.
        c.Shape([&](V2 p) { return Shackle(Rotate(p, 0.35f, pivot), {48.0f, 38.0f}, 64.0f, 44.0f); }, bar, 1.5f, 0.5f);
    } else {
        // Closed: both legs reach y 66, inside the body drawn next, which spans y 54 to 110.
        c.Shape([](V2 p) { return Shackle(p, {48.0f, 52.0f}, 66.0f, 66.0f); }, bar, 1.5f, 0.5f);
    }
    const Rgba gold = Hue(0.95f, 0.7f, 0.2f);
    c.Shape(
        [](V2 p) {
            return Box(p, {48.0f, 82.0f}, {34.0f, 28.0f}, 9.0f);
        },
        [&](V2 p) {
            const float across = (p.x - 36.0f) / 40.0f;
            // Rows above y 60 form the body's lit top edge.
            const float rim = p.y < 60.0f ? 1.15f : 1.0f;
            return Scale(Lit(gold, p, {34.0f, 66.0f}, 70.0f, 1.2f, 0.65f), rim * (1.05f - 0.2f * std::abs(across)));
        },
        2.0f, 0.5f);
    // Four rivets at the body's corners, each lit from just above and left of its centre.
    for (V2 rivet : {V2{22.0f, 64.0f}, V2{74.0f, 64.0f}, V2{22.0f, 100.0f}, V2{74.0f, 100.0f}})
        c.Shape([&](V2 p) { return Circle(p, rivet, 2.5f); },
                [&](V2 p) {
                    return Lit(gold, p, rivet - V2{1.0f, 1.0f}, 4.0f, 1.3f, 0.8f);
                },
                0.8f);
    const std::vector<V2> slot{{45.0f, 82.0f}, {51.0f, 82.0f}, {53.5f, 96.0f}, {42.5f, 96.0f}};
    // The keyhole, a circle over a tapering slot, drawn last in near black.
    c.Shape(
        [&](V2 p) {
            return Union(Circle(p, {48.0f, 80.0f}, 6.0f), Polygon(p, slot));
        },
        [](V2) { return Hue(0.12f, 0.08f, 0.05f); }, 1.2f, 3.0f);
}

void PaintSparkle(Canvas& c) {
    c.Fill([](V2) { return -1.0f; },
           [](V2 p) {
               const float r = Len(p);
               auto ray = [](float along, float across) {
                   // A ray fades and narrows with distance from the centre: full strength and
                   // width 2.4 at the middle, gone at 22 pixels.
                   const float t = Clamp01(std::abs(along) / 22.0f);
                   const float width = 0.4f + 2.0f * (1.0f - t);
                   return (1.0f - t) * (1.0f - t) * std::exp(-(across * across) / (width * width));
               };
               float a =
                   std::exp(-(r * r) / 16.0f) + 0.35f * std::exp(-(r * r) / 80.0f) + ray(p.x, p.y) + ray(p.y, p.x);
               // Alpha is cut to zero between radius 20 and 23.5, inside the 48 x 48 picture's
               // half-width of 24, so no glow is clipped at its edge.
               a = Clamp01(a) * (1.0f - Smooth(20.0f, 23.5f, r));
               // Pure white at the centre, turning warm yellow by radius 14.
               return Rgba{1.0f, 1.0f - 0.15f * Clamp01(r / 14.0f), 1.0f - 0.5f * Clamp01(r / 14.0f), a};
           });
}

void PaintCurtain(Canvas& c) {
    c.Fill([](V2) { return -1.0f; },
           [](V2 p) {
               // Folds: a sway of light and shade across the cloth, uneven so it looks hung by hand.
               const float fold = 0.5f + 0.5f * std::sin(p.x * 2.0f * kPi / 42.0f + 0.8f * std::sin(p.x * 0.05f));
               // Stripes 12 pixels wide in a period of 24; the pin below sits at phase 12, where
               // one stripe meets the next.
               const float stripe = std::fmod(p.x, 24.0f) < 12.0f ? 1.0f : 0.78f;
               const float pin = std::exp(-std::pow((std::fmod(p.x, 24.0f) - 12.0f) / 0.7f, 2.0f));
               Rgba cloth = Mix(Rgba{0.55f, 0.07f, 0.1f}, Rgba{0.85f, 0.62f, 0.25f}, 0.45f * pin);
               // Lower rows are brighter: y = 0 gives 0.8, y = 256 gives 1.0.
               cloth = Scale(cloth, stripe * (0.55f + 0.65f * std::pow(fold, 1.3f)) * (0.8f + 0.2f * p.y / 256.0f));
               // A heading at the top and a gold fringe at the hem.
               if (p.y < 14.0f) cloth = Scale(cloth, 0.6f + 0.03f * p.y);
               // The fringe covers y 236 and below, the last 20 rows of the 256-pixel texture; its
               // tassels repeat every 6 pixels.
               const float hem = Smooth(236.0f, 240.0f, p.y);
               const float tassel = 0.7f + 0.3f * std::sin(p.x * 2.0f * kPi / 6.0f);
               return Mix(cloth, Scale(Rgba{0.8f, 0.58f, 0.2f}, tassel * (0.6f + 0.5f * fold)), hem);
           });
}

// ---------------------------------------------------------------------------
// The curtain's grid file: a 5 x 9 lattice over the 128 x 256 texture whose
// lower rows sway, each a little behind the one above, so the cloth ripples.

std::string CurtainGrid() {
    constexpr int kColumns = 5;
    constexpr int kRows = 9;
    constexpr int kFrames = 8;
    std::string xml = "<grid texture=\"curtain\" fps=\"6\" loop=\"1\" frame=\"0\">\n  <frames>\n";
    char line[160];
    for (int f = 0; f < kFrames; ++f) {
        xml += "    <frame interp=\"0\">\n";
        // Frames are spread evenly over the phase, so the loop wraps smoothly.
        const double phase = kTau * f / kFrames;
        for (int row = 0; row < kRows; ++row) {
            const double depth = static_cast<double>(row) / (kRows - 1);
            // Row 0 has depth 0 and stays pinned; the amplitude grows to 10 pixels at the bottom
            // row, and each row lags 0.55 rad behind the one above. Example: frame 0, row 8 gives
            // 10 * sin(-4.4), about 9.5.
            double sway = 10.0 * std::pow(depth, 1.4) * std::sin(phase - 0.55 * row);
            if (std::abs(sway) < 0.005) sway = 0.0;  // no "-0.00" in the file
            for (int col = 0; col < kColumns; ++col) {
                std::snprintf(line, sizeof line,
                              "      <vertex pos_x=\"%.2f\" pos_y=\"%d\" tu=\"%.2f\" tv=\"%.3f\" id=\"%d\"/>\n",
                              32.0 * col + sway, 32 * row, col / 4.0, row / 8.0, row * kColumns + col);
                xml += line;
            }
        }
        xml += "    </frame>\n";
    }
    xml += "  </frames>\n  <triangles>\n";
    // Each of the 8 x 4 cells splits into two triangles along the diagonal from b to c, 64
    // triangles in all.
    for (int row = 0; row + 1 < kRows; ++row) {
        for (int col = 0; col + 1 < kColumns; ++col) {
            const int a = row * kColumns + col;
            const int b = a + 1;
            const int c = a + kColumns;
            const int d = c + 1;
            const int cell[2][3] = {{a, b, c}, {b, d, c}};
            for (const auto& t : cell) {
                std::snprintf(line, sizeof line, "    <triangle vertex_0=\"%d\" vertex_1=\"%d\" vertex_2=\"%d\"/>\n",
                              t[0], t[1], t[2]);
                xml += line;
            }
        }
    }
    xml += "  </triangles>\n</grid>\n";
    return xml;
}

// ---------------------------------------------------------------------------
// Files

bool WriteSound(const std::filesystem::path& path, const std::vector<float>& samples, std::string& error) {
    std::string bytes;
    try {
        // Mono at kRate; an encoder exception becomes an error message naming the file.
        bytes = EncodeOggVorbis(samples, 1, kRate, 0.5f);
    } catch (const std::exception& failure) {
        error = path.string() + ": " + failure.what();
        return false;
    }
    return vk_WriteArtText(path, bytes, error);
}

bool WriteItem(const std::filesystem::path& folder, const std::string& name, std::string& error) {
    using Painter = void (*)(Canvas&);
    struct Entry {
        const char* name;
        Painter paint;
    };
    // Names here must match vk_artItemNames; an unknown name ends vk_MakeArt with the error below.
    static constexpr Entry kPainters[] = {{"ring", PaintRing},       {"star", PaintStar},   {"moon", PaintMoon},
                                          {"bell", PaintBell},       {"cup", PaintCup},     {"leaf", PaintLeaf},
                                          {"feather", PaintFeather}, {"apple", PaintApple}, {"candle", PaintCandle},
                                          {"gem", PaintGem},         {"heart", PaintHeart}, {"shell", PaintShell}};
    for (const Entry& entry : kPainters) {
        if (name != entry.name) continue;
        Canvas canvas(64, 64);
        canvas.origin = {32.5f, 32.5f};  // pixel (32, 32) samples (0, 0)
        entry.paint(canvas);
        return canvas.Write(folder / (name + ".png"), error);
    }
    error = "no painter for item " + name;
    return false;
}

}  // namespace

bool vk_WriteArtLicence(const std::filesystem::path& folder, const std::string& what, std::string& error) {
    return vk_WriteArtText(folder / "LICENSE.txt",
                           what + " are generated by tools/varnok-art of the Varnok project and are dedicated to "
                                  "the public domain under CC0 1.0 Universal: you may copy, change and use them "
                                  "for any purpose without asking and without giving credit.\n",
                           error);
}

// create_directories reports no error when the folder already exists, so running again succeeds.
bool vk_MakeArtFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (!made) return true;
    error = folder.string() + ": " + made.message();
    return false;
}

bool vk_WriteArtText(const std::filesystem::path& path, const std::string& text, std::string& error) {
    // The stream is checked after close, so failure to open, write or flush all give the same
    // message.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    error = path.string() + ": cannot be written";
    return false;
}

// Paints the closed padlock at 128 x 128, writes it as PNG beside the target, reads the bytes back
// and deletes that file, then wraps the PNG whole in a one-entry icon directory.
bool vk_WriteArtIcon(const std::filesystem::path& file, std::string& error) {
    constexpr int side = 128;
    Canvas icon(side, side);
    // The 96 x 120 padlock gets a 16-pixel margin at each side and 4 above and below.
    icon.origin = {16.0f, 4.0f};  // the 96 x 120 padlock in the middle
    PaintLock(icon, false);
    const std::filesystem::path png = file.string() + ".png";
    if (!icon.Write(png, error)) return false;
    std::ifstream in(png, std::ios::binary);
    const std::string picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The temporary PNG is removed before the icon is written, whether or not that write then
    // succeeds.
    std::filesystem::remove(png);
    // An icon directory of one entry; its picture is the PNG file whole.
    std::string bytes;
    auto u16 = [&](uint32_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>((v >> 8) & 0xFF);
    };
    u16(0);     // reserved
    u16(1);     // an icon
    u16(1);     // one picture
    // 128 | 128 << 8 puts 128 in both bytes.
    u16(side | side << 8);  // width and height, a byte each
    u16(0);     // no palette, reserved
    u16(1);     // planes
    u16(32);    // bits per pixel
    // The picture's byte count as a 32-bit little-endian value, low half first.
    u16(static_cast<uint32_t>(picture.size()) & 0xFFFF);
    u16(static_cast<uint32_t>(picture.size()) >> 16);
    // 6 bytes of header plus one 16-byte entry.
    u16(22);  // the picture follows this directory
    u16(0);
    return vk_WriteArtText(file, bytes + picture, error);
}

bool vk_MakeArt(const std::string& assetsFolder, std::string& error) {
    // Starts from an empty message, so any text left in error after a false return comes from this
    // run.
    error.clear();
    const std::filesystem::path root(assetsFolder);
    const std::filesystem::path pictures = root / "pictures";
    const std::filesystem::path sounds = root / "sounds";
    std::error_code made;
    std::filesystem::create_directories(pictures / "items", made);
    // The sounds folder is only tried if the pictures folder was made; either failure ends the run
    // here.
    if (!made) std::filesystem::create_directories(sounds, made);
    if (made) {
        error = assetsFolder + ": " + made.message();
        return false;
    }

    // The room starts opaque black, so every later layer is painted over a solid ground.
    Canvas room(kRoomWidth, kRoomHeight, Rgba{0.0f, 0.0f, 0.0f, 1.0f});
    PaintRoom(room);
    if (!room.Write(pictures / "room.png", error) || !WriteWindowBars(pictures, error)) return false;

    // Each hidden item named in vk_artItemNames gets its own 64 x 64 picture in pictures/items.
    for (const char* name : vk_artItemNames)
        if (!WriteItem(pictures / "items", name, error)) return false;

    Canvas key(112, 44);
    PaintKey(key);
    if (!key.Write(pictures / "key.png", error)) return false;
    for (bool open : {false, true}) {
        Canvas lock(96, 120);
        PaintLock(lock, open);
        if (!lock.Write(pictures / (open ? "lock_open.png" : "lock_closed.png"), error)) return false;
    }
    Canvas sparkle(48, 48);
    sparkle.origin = {24.0f, 24.0f};
    PaintSparkle(sparkle);
    if (!sparkle.Write(pictures / "sparkle.png", error)) return false;
    Canvas panel(400, 56);
    PaintPanel(panel, {400.0f, 56.0f}, 14.0f, 170.0f / 255.0f);
    if (!panel.Write(pictures / "panel.png", error)) return false;
    Canvas curtain(128, 256, Rgba{0.0f, 0.0f, 0.0f, 1.0f});
    PaintCurtain(curtain);
    if (!curtain.Write(pictures / "curtain.png", error)) return false;

    if (!vk_MakeAnimatedArt(root, error) || !vk_MakeOwlArt(root, error) || !vk_MakeParticleArt(root, error) ||
        !vk_MakeShellArt(root, error))
        return false;

    // && stops at the first failing write, leaving error as that step set it.
    return vk_WriteArtText(pictures / "curtain_sway.xml", CurtainGrid(), error) &&
           vk_WriteArtLicence(pictures, "These pictures, and the sounds in ../sounds,", error) && WriteSound(sounds / "click.ogg", Click(), error) &&
           WriteSound(sounds / "ambience.ogg", Ambience(), error);
}
