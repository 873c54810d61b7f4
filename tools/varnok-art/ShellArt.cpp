/*
 * Paints the shell's pictures and writes each one as a PNG: the study room, the attic door closed
 * and open, the menu backdrop, a button plaque in two states, the loading card, a dark panel and a
 * plain shade square. Every picture is built the same way. A Canvas gets a series of Fill or Shape
 * calls, each made of a signed distance function (negative inside) and a colour function of the
 * pixel. Later calls cover earlier ones where they overlap, so each painter runs from the back to
 * the front. Seeded Random streams and the sine-based Hash give the same pictures on every run.
 * vk_MakeShellArt writes everything in a fixed order and stops at the first failure.
 */
#include "varnok-art/ShellArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "varnok-art/Art.h"
#include "varnok-art/IntroClip.h"
#include "varnok-art/Rooms.h"

namespace {

using namespace vk_art;

// A constant negative distance, so every pixel of the given area counts as inside. Use it for
// washes, glows and gradients that have no outline.
float Solid(V2) { return -1.0f; }

// A repeatable 0-to-1 value for a pair of whole numbers: the look of one book
// or one floor board, the same on every run.
float Hash(float a, float b) {
    // Takes the fractional part of a large multiple of a sine, which gives a value in [0, 1). It
    // keeps no state, so equal arguments give equal results in any order of calls. Every
    // Hash(column, board) therefore keeps its tone between runs and between painters.
    const float h = std::sin(a * 12.9898f + b * 78.233f) * 43758.5453f;
    return h - std::floor(h);
}

// ---------------------------------------------------------------------------
// The study: a bookcase, a globe, a writing desk with its lamp under an arched
// window, a long-case clock, a rug, a footstool and the steep stairs up to the
// attic's hatch. Places that are hidden things' spots are left bare.

using Study = vk_StudyLayout;

// The wall fills everything above this height. The parquet starts 8 pixels lower, and the skirting
// board drawn at 528 to 548 covers the join between them.
constexpr float kStudyFloor = 540.0f;
// Sits under the desk lamp's shade, which PaintDesk draws around x 452. If the lamp is moved, this
// point must move with it, or the light on walls and furniture will no longer match the lamp.
constexpr V2 kStudyLamp{452.0f, 440.0f};

// With a reach of 470, a pixel 470 pixels from the lamp gets exp(-1) ≈ 0.37 of the glow. At twice
// that distance it gets about 0.02.
float StudyGlow(V2 p) { return LampGlow(p, kStudyLamp, 470.0f); }

// Wood of the study's furniture, shaded by the lamp.
Rgba StudyWood(Rgba base, V2 p, float seed, float floor = 0.55f, float gain = 0.85f) {
    // Darkens the base colour to between `floor` and `floor + gain` of itself, depending on the
    // lamp glow, before Wood adds grain. With the defaults, wood far from the lamp is at 0.55 and
    // wood right at the lamp at 1.4. The stairs pass 0.45 and 0.7 so they stay darker.
    return Wood(Scale(base, floor + gain * StudyGlow(p)), p, 1.0f, seed);
}

const Rgba kWalnut{0.36f, 0.21f, 0.11f};
const Rgba kBrass{0.85f, 0.62f, 0.26f};

// The stairs' left stringer at height y: from the floor by the clock up to the hatch.
float StairLeft(float y) { return 862.0f + (612.0f - y) * 140.0f / 590.0f; }
// Worked through StairLeft: StairLeft(612) = 862 at the foot, and StairLeft(0) = 862 + 612·140/590
// ≈ 1007 at the ceiling. The right stringer, 120 further on, therefore runs off the 1024-pixel
// canvas above about height 560.
constexpr float kStairWidth = 120.0f;

// Draws the patterned paper, then the wainscot with its rail and skirting, then the ceiling beam
// and the hatch, in that order. The panels and trim must come after the paper so they cover its
// lower part.
void PaintStudyWall(Canvas& c) {
    const Rgba paper{0.25f, 0.13f, 0.16f};
    c.Fill(Area{0, 0, kRoomWidth, static_cast<int>(kStudyFloor)}, Solid, [&](V2 p) {
        // A trellis of fine gold lines with a dot in every diamond.
        const float a = std::fmod(p.x + p.y + 5600.0f, 56.0f);
        // Adding 5600, which is 100 times the 56-pixel period, keeps fmod's argument positive
        // where x − y goes down to −540. It does this without shifting the pattern.
        const float b = std::fmod(p.x - p.y + 5600.0f, 56.0f);
        // Each diagonal family gets a narrow Gaussian line with a width of about 0.9 pixels. It
        // peaks where a or b is a multiple of 56, using the distance to the nearer of the two
        // multiples.
        const float line = std::exp(-std::pow(std::min(a, 56.0f - a) / 0.9f, 2.0f)) +
                           std::exp(-std::pow(std::min(b, 56.0f - b) / 0.9f, 2.0f));
        // The dot sits where both a and b are 28, the middle of each diamond between the lines.
        const float dot = std::exp(-((a - 28.0f) * (a - 28.0f) + (b - 28.0f) * (b - 28.0f)) / 10.0f);
        Rgba wall = Mix(paper, Rgba{0.52f, 0.36f, 0.2f}, 0.22f * Clamp01(line) + 0.4f * dot);
        // The lamp both brightens the wall, from 0.45 to 1.45 times, and warms its colour. The far
        // corners stay dark and the wall near the desk turns amber.
        wall = Scale(wall, 0.45f + 1.0f * StudyGlow(p));
        return Mix(wall, Rgba{0.55f, 0.32f, 0.16f}, 0.2f * StudyGlow(p));
    });

    // Panelling below a rail: sunk panels with a lit upper-left bevel.
    c.Fill(Area{0, 400, kRoomWidth, static_cast<int>(kStudyFloor)}, Solid, [](V2 p) {
        // Each panel has its own local coordinates, centred in a 128-pixel column and at height
        // 470. The seed `2 + column` gives every panel its own grain.
        const V2 local{std::fmod(p.x, 128.0f) - 64.0f, p.y - 470.0f};
        const float d = Box(local, {}, {50.0f, 46.0f}, 3.0f);
        float k = 1.0f;
        // The first 5 pixels inside the panel outline are the bevel. It is brighter (1.25) along
        // the top and left edges and darker (0.7) along the others. The sunk face inside it is at
        // 0.92.
        if (d < 0.0f && d > -5.0f) k = local.y < -40.0f || local.x < -44.0f ? 1.25f : 0.7f;
        else if (d <= -5.0f) k = 0.92f;
        return StudyWood(Scale(kWalnut, k * 0.85f), p, 2.0f + std::floor(p.x / 128.0f));
    });
    // The chair rail's upper half, above height 400, is lit at 1.3 to show a rounded top.
    c.Shape(
        Area{0, 390, kRoomWidth, 414}, [](V2 p) { return Box(p, {512.0f, 402.0f}, {540.0f, 6.0f}, 2.0f); },
        [](V2 p) { return StudyWood(Scale(kWalnut, p.y < 400.0f ? 1.3f : 1.0f), p, 3.0f); }, 2.0f, 0.55f);
    // The skirting board spans 528 to 548, so it covers the 8-pixel gap between the wall fill and
    // the parquet.
    c.Shape(
        Area{0, 522, kRoomWidth, 552}, [](V2 p) { return Box(p, {512.0f, 538.0f}, {540.0f, 10.0f}); },
        [](V2 p) { return StudyWood(Scale(kWalnut, 0.8f), p, 4.0f); }, 2.0f, 0.6f);

    // The ceiling beam, and where it is cut for the hatch the stairs climb through.
    c.Shape(
        Area{0, 0, kRoomWidth, 46}, [](V2 p) { return Box(p, {512.0f, 18.0f}, {530.0f, 22.0f}); },
        [](V2 p) { return Wood(Scale(Rgba{0.2f, 0.12f, 0.07f}, 0.9f + 0.25f * StudyGlow(p)), p, 1.0f, 1.0f); }, 3.0f,
        0.6f);
    // The hatch: the attic's lamp light falls in from above.
    c.Shape(
        Area{930, 0, kRoomWidth, 52}, [](V2 p) { return Box(p, {1000.0f, 18.0f}, {44.0f, 26.0f}); },
        [](V2 p) { return Mix(Rgba{0.8f, 0.52f, 0.26f}, Rgba{0.3f, 0.17f, 0.09f}, Smooth(0.0f, 44.0f, p.y)); }, 3.0f,
        0.3f);
}

// Fills the floor from 548 down to the bottom of the canvas with chevron parquet, shaded by the
// lamp.
void PaintStudyFloor(Canvas& c) {
    // Chevron parquet: columns 64 pixels wide whose boards slant one way and the other.
    c.Fill(Area{0, static_cast<int>(kStudyFloor) + 8, kRoomWidth, kRoomHeight}, Solid, [](V2 p) {
        const float column = std::floor(p.x / 64.0f);
        const float across = std::fmod(p.x, 64.0f);
        const bool even = std::fmod(column, 2.0f) == 0.0f;
        // Boards in even columns run along y + 0.6·across, and boards in odd columns along y −
        // 0.6·across + 38.4. Since 38.4 = 64·0.6, the two meet at each column edge. At the right
        // edge of an even column, across = 64 gives y + 38.4. At the left edge of the next odd
        // column, across = 0 gives y + 38.4 as well. The board rows therefore line up into
        // chevrons.
        const float along = even ? p.y + across * 0.6f : p.y - across * 0.6f + 38.4f;
        const float board = std::floor(along / 22.0f);
        const float inBoard = std::fmod(along, 22.0f);
        // The seam factor drops to 0 within 1.6 pixels of a board's ends and within 1.4 pixels of
        // a column's sides. The darker of the two is used.
        const float seam = std::min(Smooth(0.0f, 1.6f, inBoard) * Smooth(0.0f, 1.6f, 22.0f - inBoard),
                                    Smooth(0.0f, 1.4f, across) * Smooth(0.0f, 1.4f, 64.0f - across));
        // Each board's tone comes from Hash and lies between 0.86 and 1.10. The grain runs along
        // the column because Wood is given y stretched by 3 and x squeezed by 0.3.
        const float tone = 0.86f + 0.24f * Hash(column, board);
        const Rgba plank = Wood(Rgba{0.4f, 0.23f, 0.12f}, V2{p.y * 3.0f, p.x * 0.3f}, 0.6f, board);
        const float k = tone * (0.55f + 0.45f * seam) * (0.42f + 0.95f * StudyGlow(p));
        return Mix(Scale(plank, k), Rgba{0.6f, 0.36f, 0.17f}, 0.12f * StudyGlow(p));
    });
}

// The rug: a deep red field, a gold and blue border and a medallion, laid out in perspective.
void PaintRug(Canvas& c) {
    // A trapezoid for perspective: 476 pixels wide at the far edge (height 604) and 556 at the
    // near edge (height 716).
    const std::vector<V2> rug{{318.0f, 604.0f}, {794.0f, 604.0f}, {834.0f, 716.0f}, {278.0f, 716.0f}};
    // The shadow is the rug's outline moved 5 pixels up and grown by 2 pixels, filled with 35%
    // black.
    c.Fill(Area{260, 596, 850, 728}, [&](V2 p) { return Polygon(p - V2{0.0f, -5.0f}, rug) - 2.0f; },
           [](V2) { return Rgba{0.0f, 0.0f, 0.0f, 0.35f}; });
    c.Shape(
        Area{260, 596, 850, 724}, [&](V2 p) { return Polygon(p, rug); },
        [&](V2 p) {
            // Across 0 to 1 from the left edge to the right, along 0 to 1 from the far edge to the near one.
            const float along = (p.y - 604.0f) / 112.0f;
            // The rug's left edge and its width both widen with depth. For example, at height 660,
            // along = 0.5, the left edge is 298 and the width 516. A pixel at x 556 therefore has
            // across = 0.5.
            const float left = 318.0f - 40.0f * along;
            const float across = (p.x - left) / (476.0f + 80.0f * along);
            // Distance to the nearest edge in mixed units. The factor 5.3 scales across, so the
            // side borders come out about as wide in pixels as the end borders.
            const float edge = std::min({across * 5.3f, (1.0f - across) * 5.3f, along, 1.0f - along});
            // A field of small diamonds in two reds.
            const float diamond = std::abs(std::fmod(p.x + 4000.0f, 24.0f) - 12.0f) / 12.0f +
                                  std::abs(std::fmod(p.y + 4000.0f, 12.0f) - 6.0f) / 6.0f;
            // Diamonds whose combined offset from their 24×12 cell centre is under 0.45 take the
            // lighter red.
            Rgba wool = diamond < 0.45f ? Rgba{0.5f, 0.14f, 0.1f} : Rgba{0.4f, 0.07f, 0.08f};
            // The border bands run from the edge inward: gold below 0.07, blue up to 0.16, then a
            // thin gold line up to 0.19.
            if (edge < 0.07f) wool = Rgba{0.6f, 0.43f, 0.2f};
            else if (edge < 0.16f) wool = Rgba{0.1f, 0.12f, 0.26f};
            else if (edge < 0.19f) wool = Rgba{0.6f, 0.43f, 0.2f};
            // In the same units as the border, the medallion is an ellipse with half-axes 0.8 and
            // 0.28. It has a blue ground and a gold ring between 0.55 and 0.8 of its radius.
            const V2 m{(across - 0.5f) * 5.3f, along - 0.5f};
            const float medallion = Len(V2{m.x / 0.8f, m.y / 0.28f});
            if (medallion < 1.0f)
                wool = Mix(Rgba{0.12f, 0.13f, 0.27f}, Rgba{0.6f, 0.43f, 0.2f},
                           Smooth(0.55f, 0.6f, medallion) - Smooth(0.75f, 0.8f, medallion));
            const float weave = 0.95f + 0.05f * std::sin(p.x * 1.9f) * std::sin(p.y * 2.3f);
            return Scale(wool, weave * (0.42f + 0.6f * StudyGlow(p)));
        },
        1.5f, 0.55f);
}

// Draws the case, its dark back, five rows of random books, the shelf boards, the cornice and the
// plinth.
void PaintBookcase(Canvas& c) {
    c.Shape(
        Area{24, 50, 262, 552}, [](V2 p) { return Box(p, {142.0f, 304.0f}, {112.0f, 244.0f}, 2.0f); },
        [](V2 p) { return StudyWood(kWalnut, p, 11.0f); }, 2.0f, 0.55f);
    // The dark back of the shelves.
    c.Fill(Area{40, 80, 246, 532}, [](V2 p) { return Box(p, {142.0f, 308.0f}, {96.0f, 222.0f}); },
           [](V2 p) { return Scale(Rgba{0.14f, 0.08f, 0.05f}, 0.6f + 0.7f * StudyGlow(p)); });

    const float rowTops[] = {86.0f, 180.0f, 278.0f, 376.0f, 474.0f};
    const float rowBottoms[] = {170.0f, 268.0f, 366.0f, 464.0f, 530.0f};
    const Rgba covers[] = {{0.5f, 0.1f, 0.1f},   {0.12f, 0.3f, 0.18f}, {0.14f, 0.18f, 0.38f},
                           {0.6f, 0.42f, 0.16f}, {0.36f, 0.2f, 0.12f}, {0.42f, 0.14f, 0.3f}};
    // The seed fixes every book's width, height, colour and band position. Any change to the
    // number or order of draws below reshuffles all the books that come after it.
    Random random(2024);
    for (int row = 0; row < 5; ++row) {
        const float bottom = rowBottoms[row];
        const float height = bottom - rowTops[row];
        float x = 48.0f;
        while (x < 234.0f) {
            // Each book is 10 to 22 pixels wide and 62% to 92% as tall as its row. Its cover comes
            // from the six colours above.
            const float width = 10.0f + static_cast<float>(random.Next()) * 12.0f;
            const float tall = height * (0.62f + 0.3f * static_cast<float>(random.Next()));
            const Rgba cover = covers[static_cast<int>(random.Next() * 6.0)];
            // The bookcase's spot: a bare stretch of the middle shelf.
            if (row == 2 && x + width > Study::spotX[0] - 32.0f && x < Study::spotX[0] + 32.0f) {
                // A book that would cover the 64-pixel bare stretch around the middle shelf's spot
                // is dropped, and the next book starts 33 pixels past the spot. Its three draws
                // are already spent, so the skip also changes the books drawn after it.
                x = Study::spotX[0] + 33.0f;
                continue;
            }
            // A row ends when the next book would pass x 236, just inside the case.
            if (x + width > 236.0f) break;
            const V2 middle{x + width * 0.5f, bottom - tall * 0.5f};
            const float band = 4.0f + static_cast<float>(random.Next()) * 6.0f;
            c.Shape(
                Area{static_cast<int>(x) - 1, static_cast<int>(bottom - tall) - 1, static_cast<int>(x + width) + 2,
                     static_cast<int>(bottom) + 1},
                [&](V2 p) { return Box(p, middle, {width * 0.5f - 0.5f, tall * 0.5f}, 1.0f); },
                [&](V2 p) {
                    // A rounded spine, gold bands near its top and foot.
                    const float round = 1.1f - 0.35f * std::abs(p.x - middle.x) / (width * 0.5f);
                    const float fromTop = p.y - (bottom - tall);
                    const bool gold = std::abs(fromTop - band) < 1.5f || std::abs(bottom - p.y - band) < 1.5f;
                    const Rgba spine = gold ? Rgba{0.85f, 0.66f, 0.3f} : cover;
                    return Scale(spine, round * (0.45f + 0.9f * StudyGlow(p)));
                },
                1.0f, 0.45f);
            // About 15% of the gaps are 4 pixels wide; the rest are 0.5 pixels.
            x += width + (random.Next() < 0.15 ? 4.0f : 0.5f);
        }
    }
    // The shelf boards sit at the bottoms of the first four rows. They are drawn after the books
    // so they cover the books' feet. Each board uses its own height as its grain seed.
    for (float top : {170.0f, 268.0f, 366.0f, 464.0f})
        c.Shape(
            Area{36, static_cast<int>(top) - 2, 250, static_cast<int>(top) + 14},
            [&](V2 p) { return Box(p, {142.0f, top + 5.0f}, {100.0f, 5.0f}); },
            [&](V2 p) { return StudyWood(Scale(kWalnut, p.y < top + 3.0f ? 1.3f : 1.0f), p, top); }, 1.5f, 0.5f);
    c.Shape(
        Area{14, 50, 272, 82}, [](V2 p) { return Box(p, {142.0f, 66.0f}, {122.0f, 12.0f}, 2.0f); },
        [](V2 p) { return StudyWood(Scale(kWalnut, p.y < 60.0f ? 1.2f : 0.95f), p, 12.0f); }, 2.0f, 0.5f);
    c.Shape(
        Area{20, 520, 266, 552}, [](V2 p) { return Box(p, {142.0f, 538.0f}, {116.0f, 11.0f}, 1.5f); },
        [](V2 p) { return StudyWood(Scale(kWalnut, 0.85f), p, 13.0f); }, 2.0f, 0.5f);
}

// The window draws, in order: frame, night view, lit town windows, glazing bars and sill.
void PaintArchedWindow(Canvas& c) {
    // The opening is a box with a circle on top, which gives a round arch from height 84 to 302.
    auto glass = [](V2 p) {
        return Union(Box(p, {490.0f, 232.0f}, {78.0f, 70.0f}), Circle(p, {490.0f, 162.0f}, 78.0f));
    };
    // Subtracting 12 from the distance makes the frame the glass outline grown by 12 pixels. The
    // glass is filled over it next.
    c.Shape(
        Area{396, 60, 586, 316}, [&](V2 p) { return glass(p) - 12.0f; },
        [](V2 p) { return StudyWood(Lit(kWalnut, p, {430.0f, 100.0f}, 300.0f, 1.1f, 0.8f), p, 21.0f); }, 2.0f, 0.55f);
    const V2 moon{530.0f, 134.0f};
    const std::vector<V2> roofs{{410.0f, 302.0f}, {410.0f, 262.0f}, {438.0f, 262.0f}, {456.0f, 242.0f},
                                {474.0f, 262.0f}, {500.0f, 262.0f}, {500.0f, 250.0f}, {526.0f, 250.0f},
                                {526.0f, 268.0f}, {548.0f, 268.0f}, {560.0f, 256.0f}, {570.0f, 268.0f},
                                {570.0f, 302.0f}};
    c.Fill(Area{410, 82, 570, 304}, glass, [&](V2 p) {
        Rgba sky = Mix(Rgba{0.02f, 0.03f, 0.1f}, Rgba{0.12f, 0.13f, 0.3f}, (p.y - 84.0f) / 218.0f);
        sky = Mix(sky, Rgba{0.35f, 0.4f, 0.6f}, 0.4f * std::exp(-Dot(p - moon, p - moon) / (60.0f * 60.0f)));
        for (V2 s : {V2{432.0f, 120.0f}, V2{470.0f, 96.0f}, V2{452.0f, 176.0f}, V2{508.0f, 200.0f},
                     V2{552.0f, 206.0f}, V2{426.0f, 214.0f}, V2{486.0f, 150.0f}}) {
            const V2 d = p - s;
            sky = Mix(sky, Rgba{1.0f, 0.97f, 0.85f}, std::exp(-Dot(d, d) / 1.4f));
        }
        // A waxing moon: the disc less a shifted disc.
        const float lit = Clamp01(0.5f - Cut(Circle(p, moon, 18.0f), Circle(p, moon + V2{-9.0f, -4.0f}, 16.0f)));
        sky = Mix(sky, Rgba{0.98f, 0.94f, 0.78f}, lit);
        // Snowy roofs: white along their upper edges.
        const float roof = Polygon(p, roofs);
        // Smooth over distances −4 to −1.5 whitens only a thin band just inside the roofline, the
        // snow. Deeper in, the roofs stay dark.
        const Rgba town = Mix(Rgba{0.04f, 0.04f, 0.07f}, Rgba{0.7f, 0.75f, 0.88f}, Smooth(-4.0f, -1.5f, roof));
        return Mix(sky, town, Clamp01(0.5f - roof));
    });
    for (V2 w : {V2{424.0f, 282.0f}, V2{514.0f, 276.0f}, V2{556.0f, 288.0f}})
        c.Fill(Area{414, 266, 566, 300}, [&](V2 p) { return Box(p, w, {3.0f, 4.0f}, 1.0f); },
               [](V2) { return Rgba{0.95f, 0.7f, 0.3f}; });
    c.Shape(
        Area{404, 78, 576, 306},
        [&](V2 p) {
            // Taking the max of the bars and the glass distance keeps only the parts of the cross
            // that fall inside the arch.
            const float bars = Union(Box(p, {490.0f, 200.0f}, {3.5f, 120.0f}), Box(p, {490.0f, 196.0f}, {80.0f, 3.5f}));
            return std::max(bars, glass(p));
        },
        [](V2 p) { return StudyWood(kWalnut, p, 22.0f); }, 1.5f, 0.6f);
    c.Shape(
        Area{376, 296, 606, 322}, [](V2 p) { return Box(p, {490.0f, 308.0f}, {100.0f, 9.0f}, 3.0f); },
        [](V2 p) { return StudyWood(Lit(kWalnut, p, {440.0f, 300.0f}, 200.0f, 1.3f, 0.85f), p, 23.0f); }, 2.0f, 0.5f);
}

// Draws the globe from the floor up: shadow, three legs, the stem, the sphere, and the brass
// meridian.
void PaintGlobe(Canvas& c) {
    const V2 centre{300.0f, 466.0f};
    c.Fill(Area{250, 590, 352, 616}, [](V2 p) { return Ellipse(p, {300.0f, 604.0f}, {40.0f, 8.0f}); },
           [](V2) { return Rgba{0.0f, 0.0f, 0.0f, 0.4f}; });
    // The centre leg (foot 0) goes straight down to 602. The side legs splay 36 pixels out and end
    // 6 pixels higher.
    for (float foot : {-1.0f, 0.0f, 1.0f})
        c.Shape(
            Area{252, 510, 350, 610},
            [&](V2 p) { return Segment(p, {300.0f, 560.0f}, {300.0f + 36.0f * foot, 602.0f - 6.0f * std::abs(foot)}, 3.5f); },
            [](V2 p) { return StudyWood(kWalnut, p, 31.0f); }, 1.2f, 0.5f);
    c.Shape(
        Area{288, 500, 312, 570}, [](V2 p) { return Box(p, {300.0f, 536.0f}, {6.0f, 28.0f}, 3.0f); },
        [](V2 p) { return StudyWood(Lit(kWalnut, p, {296.0f, 520.0f}, 40.0f), p, 32.0f); }, 1.2f, 0.5f);
    c.Shape(
        Area{250, 414, 352, 520}, [&](V2 p) { return Circle(p, centre, 42.0f); },
        [&](V2 p) {
            // Land from a few crossing waves over a sea, turned with the sphere.
            const V2 q = (p - centre) * (1.0f / 42.0f);
            // The disc is treated as a unit sphere. z is the depth of the surface point, 1 at the
            // centre and 0 at the rim, and longitude is measured around the vertical axis so the
            // land bends with the surface.
            const float z = std::sqrt(std::max(0.0f, 1.0f - Dot(q, q)));
            const float lon = std::atan2(q.x, z) * 2.2f;
            const float lat = q.y * 3.0f;
            // Three crossing sine waves. Land is drawn where their sum exceeds 0.9; everything
            // else is sea.
            const float land = std::sin(lon * 2.0f + 0.6f) + std::sin(lat * 2.3f - lon) + 0.6f * std::sin(lon * 5.0f + lat * 3.0f);
            Rgba surface = land > 0.9f ? Rgba{0.62f, 0.52f, 0.3f} : Rgba{0.2f, 0.36f, 0.42f};
            // Scaling by 0.45 + 0.75·z darkens the surface toward the rim.
            surface = Scale(surface, 0.45f + 0.75f * z);
            return Gloss(Lit(surface, p, centre + V2{-16.0f, -18.0f}, 70.0f, 1.25f, 0.6f), p,
                         centre + V2{-15.0f, -17.0f}, 6.0f, 0.35f);
        },
        1.5f, 0.5f);
    // The brass meridian, its near half in front of the sphere.
    c.Shape(
        Area{246, 410, 356, 522},
        [&](V2 p) { return std::max(Ring(p, centre, 50.0f, 2.5f), -(p.x - centre.x) - 4.0f); },
        [&](V2 p) { return Lit(kBrass, p, centre + V2{20.0f, -40.0f}, 90.0f, 1.3f, 0.6f); }, 1.0f, 0.5f);
}

// Draws the desk from the back forward: shadow, rear rail, right leg, drawer pedestal and its
// drawers, top, the things on it, and the lamp last.
void PaintDesk(Canvas& c) {
    c.Fill(Area{340, 590, 740, 620}, [](V2 p) { return Ellipse(p, {540.0f, 604.0f}, {184.0f, 12.0f}); },
           [](V2) { return Rgba{0.0f, 0.0f, 0.0f, 0.4f}; });
    c.Shape(
        Area{470, 484, 700, 512}, [](V2 p) { return Box(p, {588.0f, 497.0f}, {108.0f, 9.0f}); },
        [](V2 p) { return StudyWood(Scale(kWalnut, 0.7f), p, 41.0f); }, 1.5f, 0.5f);
    c.Shape(
        Area{682, 480, 708, 606}, [](V2 p) { return Box(p, {694.0f, 544.0f}, {7.0f, 58.0f}, 1.5f); },
        [](V2 p) { return StudyWood(kWalnut, p, 42.0f); }, 1.5f, 0.5f);
    c.Shape(
        Area{372, 480, 488, 606}, [](V2 p) { return Box(p, {430.0f, 544.0f}, {52.0f, 58.0f}, 1.5f); },
        [](V2 p) { return StudyWood(Lit(kWalnut, p, {400.0f, 500.0f}, 160.0f, 1.2f, 0.8f), p, 43.0f); }, 2.0f, 0.5f);
    // Two drawers at heights 516 and 566. Each has a brass knob at its middle and its own grain
    // seed, 44 + y.
    for (float y : {516.0f, 566.0f}) {
        c.Shape(
            Area{384, static_cast<int>(y) - 24, 478, static_cast<int>(y) + 24},
            [&](V2 p) { return Box(p, {430.0f, y}, {42.0f, 20.0f}, 2.0f); },
            [&](V2 p) { return StudyWood(Scale(kWalnut, 0.9f), p, 44.0f + y); }, 1.5f, 0.55f);
        c.Shape(
            Area{420, static_cast<int>(y) - 8, 440, static_cast<int>(y) + 8},
            [&](V2 p) { return Circle(p, {430.0f, y}, 4.0f); },
            [&](V2 p) { return Lit(kBrass, p, {428.0f, y - 2.0f}, 6.0f, 1.4f, 0.8f); }, 1.0f, 0.5f);
    }
    c.Shape(
        Area{364, 464, 716, 492}, [](V2 p) { return Box(p, {540.0f, 478.0f}, {168.0f, 9.0f}, 2.0f); },
        [](V2 p) {
            // The top 4 pixels of the desktop edge are lit at 1.3, like the chair rail.
            const float top = p.y < 474.0f ? 1.3f : 1.0f;
            return StudyWood(Scale(Lit(kWalnut, p, kStudyLamp + V2{0.0f, 30.0f}, 320.0f, 1.3f, 0.75f), top), p, 45.0f);
        },
        2.0f, 0.5f);

    // An open book and a sheet beside it, an inkwell with a quill.
    const std::vector<V2> sheet{{560.0f, 466.0f}, {596.0f, 462.0f}, {604.0f, 470.0f}, {566.0f, 473.0f}};
    c.Shape(Area{550, 456, 610, 478}, [&](V2 p) { return Polygon(p, sheet); },
            [](V2 p) { return Scale(Rgba{0.92f, 0.86f, 0.7f}, 0.7f + 0.5f * StudyGlow(p)); }, 0.8f, 0.7f);
    // The same page is drawn mirrored about the spine at x 510: once to the left and once to the
    // right.
    for (float side : {-1.0f, 1.0f}) {
        const std::vector<V2> page{{510.0f, 472.0f}, {510.0f + 34.0f * side, 470.0f}, {510.0f + 30.0f * side, 458.0f},
                                   {510.0f, 461.0f}};
        c.Shape(
            Area{470, 452, 550, 478}, [&](V2 p) { return Polygon(p, page); },
            [&](V2 p) {
                // The ruled lines are 0.8 pixels every 3 pixels, left out within 4 pixels of the
                // spine.
                const float lines = std::fmod(p.y, 3.0f) < 0.8f && std::abs(p.x - 510.0f) > 4.0f ? 0.8f : 1.0f;
                return Scale(Rgba{0.95f, 0.9f, 0.76f}, lines * (0.75f + 0.4f * StudyGlow(p)));
            },
            0.8f, 0.6f);
    }
    c.Shape(
        Area{600, 446, 630, 476},
        [](V2 p) { return Union(Box(p, {614.0f, 466.0f}, {10.0f, 7.0f}, 3.0f), Box(p, {614.0f, 457.0f}, {4.0f, 3.0f})); },
        [](V2 p) { return Gloss(Rgba{0.1f, 0.12f, 0.2f}, p, {610.0f, 462.0f}, 2.0f, 0.6f); }, 1.0f, 0.5f);
    c.Shape(
        Area{586, 404, 626, 462},
        [](V2 p) {
            // The quill's lens shape is built upright at (612, 432). Each pixel is turned by −0.45
            // about the quill's foot in the inkwell, which tilts the feather.
            const V2 q = Rotate(p, -0.45f, {612.0f, 456.0f}) - V2{612.0f, 432.0f};
            return Lens(q, 25.0f, 5.0f);
        },
        [](V2 p) { return Scale(Rgba{0.92f, 0.9f, 0.86f}, 0.7f + 0.4f * StudyGlow(p)); }, 1.0f, 0.6f);

    // The lamp: a brass foot and stem under a green glass shade, light pooling on the desk.
    c.Fill(Area{340, 380, 580, 520}, Solid, [](V2 p) {
        // The light pool is stretched 1.6 times wider than tall, so it lies flat on the desktop.
        // Its alpha is at most 0.32.
        const float d = Len(V2{(p.x - 452.0f) / 1.6f, p.y - 462.0f});
        return Rgba{1.0f, 0.8f, 0.45f, 0.32f * std::exp(-(d * d) / (46.0f * 46.0f))};
    });
    c.Shape(
        Area{424, 458, 482, 476}, [](V2 p) { return Ellipse(p, {452.0f, 468.0f}, {22.0f, 5.0f}); },
        [](V2 p) { return Lit(kBrass, p, {446.0f, 464.0f}, 30.0f); }, 1.2f);
    c.Shape(
        Area{446, 420, 458, 470}, [](V2 p) { return Box(p, {452.0f, 444.0f}, {2.5f, 22.0f}, 1.0f); },
        [](V2 p) { return Lit(kBrass, p, {450.0f, 430.0f}, 30.0f); }, 0.8f);
    // Taking the max with p.y − 426 cuts the ellipse flat at 426, leaving the dome of the shade.
    c.Shape(
        Area{406, 396, 500, 432},
        [](V2 p) { return std::max(Ellipse(p, {452.0f, 424.0f}, {42.0f, 20.0f}), p.y - 426.0f); },
        [](V2 p) {
            const Rgba emerald{0.1f, 0.5f, 0.3f};
            return Gloss(Lit(emerald, p, {438.0f, 410.0f}, 60.0f, 1.3f, 0.6f), p, {436.0f, 410.0f}, 6.0f, 0.5f);
        },
        1.5f, 0.5f);
    // A thin bright ellipse under the shade's lower edge, where the bulb shows.
    c.Fill(Area{410, 420, 494, 434}, [](V2 p) { return Ellipse(p, {452.0f, 427.0f}, {38.0f, 3.5f}); },
           [](V2) { return Rgba{1.0f, 0.9f, 0.62f}; });
}

// Draws the long-case clock from the base up: plinth, trunk, pendulum window, pendulum, hood,
// finial, face and hands.
void PaintClock(Canvas& c) {
    c.Shape(
        Area{716, 496, 804, 562}, [](V2 p) { return Box(p, {760.0f, 528.0f}, {38.0f, 28.0f}, 2.0f); },
        [](V2 p) { return StudyWood(kWalnut, p, 51.0f); }, 2.0f, 0.5f);
    c.Shape(
        Area{726, 290, 794, 506}, [](V2 p) { return Box(p, {760.0f, 400.0f}, {28.0f, 102.0f}); },
        [](V2 p) { return StudyWood(Lit(kWalnut, p, {740.0f, 340.0f}, 200.0f, 1.1f, 0.7f), p, 52.0f); }, 2.0f, 0.5f);
    // The window darkens slightly toward the right: the factor goes from 1 at x 747 to about 1.2
    // at 773.
    c.Shape(
        Area{740, 344, 780, 476}, [](V2 p) { return Box(p, {760.0f, 410.0f}, {13.0f, 60.0f}, 4.0f); },
        [](V2 p) { return Scale(Rgba{0.08f, 0.05f, 0.05f}, 1.0f + 0.2f * (p.x - 747.0f) / 26.0f); }, 1.5f, 0.6f);
    c.Shape(
        Area{744, 350, 776, 466},
        [](V2 p) { return Union(Segment(p, {760.0f, 352.0f}, {760.0f, 446.0f}, 1.2f), Circle(p, {760.0f, 450.0f}, 9.0f)); },
        [](V2 p) { return Gloss(Lit(kBrass, p, {756.0f, 446.0f}, 14.0f, 1.3f, 0.7f), p, {756.0f, 446.0f}, 2.5f, 0.6f); },
        1.0f, 0.5f);
    c.Shape(
        Area{716, 140, 804, 304},
        [](V2 p) { return Union(Box(p, {760.0f, 246.0f}, {38.0f, 54.0f}, 2.0f), Circle(p, {760.0f, 196.0f}, 38.0f)); },
        [](V2 p) { return StudyWood(Lit(kWalnut, p, {740.0f, 190.0f}, 200.0f, 1.15f, 0.7f), p, 53.0f); }, 2.0f, 0.5f);
    c.Shape(Area{752, 144, 768, 160}, [](V2 p) { return Circle(p, {760.0f, 152.0f}, 5.0f); },
            [](V2 p) { return Lit(kBrass, p, {758.0f, 150.0f}, 8.0f); }, 1.0f);
    const V2 face{760.0f, 236.0f};
    c.Shape(
        Area{724, 200, 796, 272}, [&](V2 p) { return Circle(p, face, 31.0f); },
        [&](V2 p) {
            const float d = Len(p - face);
            if (d > 27.0f) return Lit(kBrass, p, face - V2{12.0f, 14.0f}, 50.0f, 1.3f, 0.7f);
            Rgba dial = Lit(Rgba{0.93f, 0.88f, 0.74f}, p, face - V2{10.0f, 10.0f}, 50.0f, 1.05f, 0.75f);
            const float angle = std::atan2(p.y - face.y, p.x - face.x);
            // Hours around the dial are angle·12/2π, counted from the positive x axis. Adding 12.5
            // keeps fmod's argument positive, since atan2 reaches −π, which is −6 hours. A mark is
            // drawn where that value lies within 0.07 of a half-integer. That gives 12 marks in
            // the ring between radius 20 and 25.
            const float tick = std::abs(std::fmod(angle / (2.0f * kPi) * 12.0f + 12.5f, 1.0f) - 0.5f);
            if (d > 20.0f && d < 25.0f && tick > 0.43f) dial = Rgba{0.15f, 0.1f, 0.08f};
            return dial;
        },
        1.5f, 0.5f);
    // Two hands from the face's centre: a thicker one 15 pixels long and a thinner one about 19
    // pixels long.
    c.Fill(
        Area{736, 212, 784, 260},
        [&](V2 p) { return Union(Segment(p, face, face + V2{9.0f, -12.0f}, 1.6f), Segment(p, face, face + V2{-4.0f, 19.0f}, 1.0f)); },
        [](V2) { return Rgba{0.1f, 0.07f, 0.06f}; });
}

// Draws the footstool's shadow, legs, frame and the padded red top, back to front.
void PaintFootstool(Canvas& c) {
    c.Fill(Area{70, 616, 190, 640}, [](V2 p) { return Ellipse(p, {128.0f, 628.0f}, {56.0f, 8.0f}); },
           [](V2) { return Rgba{0.0f, 0.0f, 0.0f, 0.4f}; });
    // The leg left of the middle (x 128) slants 3 pixels further left, and the other 3 pixels
    // further right.
    for (float x : {90.0f, 166.0f})
        c.Shape(
            Area{static_cast<int>(x) - 8, 600, static_cast<int>(x) + 8, 632},
            [&](V2 p) { return Segment(p, {x, 606.0f}, {x + (x < 128.0f ? -3.0f : 3.0f), 626.0f}, 3.5f); },
            [](V2 p) { return StudyWood(kWalnut, p, 61.0f); }, 1.0f, 0.5f);
    c.Shape(
        Area{70, 580, 188, 614}, [](V2 p) { return Box(p, {128.0f, 600.0f}, {52.0f, 9.0f}, 4.0f); },
        [](V2 p) { return StudyWood(Scale(kWalnut, 0.9f), p, 62.0f); }, 1.5f, 0.5f);
    c.Shape(
        Area{74, 572, 182, 600},
        [](V2 p) { return Union(Ellipse(p, {128.0f, 590.0f}, {50.0f, 8.0f}), Box(p, {128.0f, 594.0f}, {50.0f, 4.0f})); },
        [](V2 p) {
            return Lit(Rgba{0.55f, 0.2f, 0.14f}, p, {112.0f, 584.0f}, 70.0f, 1.25f, 0.6f);
        },
        1.5f, 0.5f);
}

// Draws the stairs in depth order: the shadow on the wall, the far stringer, the treads, the near
// stringer, the balusters, the handrail, the newel post, and the attic's light over the top.
void PaintStairs(Canvas& c) {
    // The wall behind the stairs lies in their shadow.
    const std::vector<V2> shadow{{StairLeft(620.0f) + 10.0f, 620.0f}, {1030.0f, 620.0f}, {1030.0f, 40.0f},
                                 {StairLeft(40.0f) + 10.0f, 40.0f}};
    // Adding 6 shrinks the shadow by 6 pixels, so its edge stays just inside the stair outline.
    c.Fill(Area{860, 40, kRoomWidth, 640}, [&](V2 p) { return Polygon(p, shadow) + 6.0f; },
           [](V2) { return Rgba{0.0f, 0.0f, 0.0f, 0.35f}; });
    // The stringer is a 9-pixel-wide segment from height 616 up to 0 along StairLeft. `offset`
    // moves it right, so the same line serves both stringers.
    auto stringer = [](float offset) {
        return [offset](V2 p) {
            return Segment(p, {StairLeft(616.0f) + offset, 616.0f}, {StairLeft(0.0f) + offset, 0.0f}, 9.0f);
        };
    };
    auto oak = [](V2 p) { return StudyWood(Rgba{0.42f, 0.26f, 0.14f}, p, 71.0f, 0.45f, 0.7f); };
    c.Shape(Area{960, 0, kRoomWidth, 630}, stringer(kStairWidth), oak, 2.0f, 0.55f);
    // Twelve treads, every 50 pixels from 600 up to 50. Only those with top > 384 get the lit
    // upper face: 600, 550, 500, 450 and 400.
    for (float top = 600.0f; top > 40.0f; top -= 50.0f) {
        const float left = StairLeft(top);
        // Treads below the eye show their upper face, lit by the lamp.
        c.Shape(
            Area{static_cast<int>(left) - 8, static_cast<int>(top) - 2, kRoomWidth, static_cast<int>(top) + 14},
            [&](V2 p) { return Box(p, {left + kStairWidth * 0.5f, top + 5.0f}, {kStairWidth * 0.5f + 2.0f, 5.0f}, 1.5f); },
            [&](V2 p) { return Scale(oak(p), p.y < top + 3.0f && top > 384.0f ? 1.35f : 1.0f); }, 1.5f, 0.5f);
    }
    // The near stringer comes after the treads so it covers their left ends.
    c.Shape(Area{840, 0, 1024, 640}, stringer(0.0f), oak, 2.0f, 0.55f);
    // A handrail above the left stringer, balusters on every second tread, a newel post at the foot.
    const float rise = 82.0f;
    // Six balusters, on every second tread (600, 500, ..., 100). Each rises 82 pixels, up to the
    // handrail.
    for (float top = 600.0f; top > 40.0f; top -= 100.0f) {
        const float x = StairLeft(top);
        c.Shape(
            Area{static_cast<int>(x) - 6, static_cast<int>(top - rise) - 6, static_cast<int>(x) + 6, static_cast<int>(top)},
            [&](V2 p) { return Segment(p, {x, top - 8.0f}, {x, top - rise}, 3.0f); },
            [&](V2 p) { return Scale(oak(p), 1.2f); }, 1.0f, 0.5f);
    }
    // The rail follows StairLeft, 82 pixels above the treads. It runs from the foot at 612 to −40,
    // past the top of the canvas, so it leaves the picture without a visible end.
    c.Shape(
        Area{840, 0, 1024, 560},
        [&](V2 p) { return Segment(p, {StairLeft(612.0f), 612.0f - rise}, {StairLeft(-40.0f), -40.0f - rise}, 4.5f); },
        [&](V2 p) { return Scale(oak(p), 1.25f); }, 1.5f, 0.5f);
    // The newel post and its round cap sit at x 857, a little left of the left stringer's foot.
    c.Shape(
        Area{840, 490, 876, 626}, [](V2 p) { return Box(p, {857.0f, 562.0f}, {8.0f, 58.0f}, 2.0f); },
        [&](V2 p) { return Lit(oak(p), p, {852.0f, 540.0f}, 60.0f, 1.2f, 0.8f); }, 1.5f, 0.5f);
    c.Shape(Area{844, 488, 872, 512}, [](V2 p) { return Circle(p, {857.0f, 500.0f}, 9.0f); },
            [&](V2 p) { return Lit(oak(p), p, {853.0f, 496.0f}, 14.0f, 1.3f, 0.7f); }, 1.5f, 0.5f);
    // The attic's light spilling down the upper steps: the way back.
    c.Fill(Area{680, 0, kRoomWidth, 480}, Solid, [](V2 p) {
        // The glow is centred on the hatch and stretched 1.3 times sideways. At 110 pixels it is
        // down to about 37% of its 0.3 alpha.
        const V2 d{(p.x - 1000.0f) / 1.3f, p.y - 10.0f};
        return Rgba{1.0f, 0.66f, 0.3f, 0.3f * std::exp(-Dot(d, d) / (110.0f * 110.0f))};
    });
}

// The order goes from back to front. The rug must follow the floor, the furniture the rug, and the
// stairs everything else, because later painting covers earlier painting. The vignette comes last
// so it darkens everything, stairs included.
void PaintStudy(Canvas& c) {
    PaintStudyWall(c);
    PaintStudyFloor(c);
    PaintRug(c);
    PaintArchedWindow(c);
    PaintBookcase(c);
    PaintGlobe(c);
    PaintClock(c);
    PaintDesk(c);
    PaintFootstool(c);
    PaintStairs(c);
    c.Darken(RoomVignette);
}

// ---------------------------------------------------------------------------
// The attic's door, painted where it stands on the attic's canvas and lit as
// the attic is: a ledged plank door with strap hinges and a hasp for the
// padlock, or open on a stairwell that goes down into the study's warm light.

using Door = vk_DoorLayout;

// The door picture's top-left corner in attic coordinates, taken from the layout's centre and
// size.
constexpr float kDoorLeft = Door::x - Door::width * 0.5f;
constexpr float kDoorTop = Door::y - Door::height * 0.5f;
// The opening inside the frame.
constexpr V2 kOpening{782.0f, 481.0f};
// In attic coordinates the opening spans x 712 to 852 and height 415 to 547.
constexpr V2 kOpeningHalf{70.0f, 66.0f};
const Rgba kIronDark{0.16f, 0.14f, 0.13f};

// Like StudyWood, but lit by the attic lamp: from 0.5 far from it to 1.4 right at it.
Rgba AtticWood(Rgba base, V2 p, float seed) { return Wood(Scale(base, 0.5f + 0.9f * AtticGlow(p)), p, 1.0f, seed); }

// The frame is the door's box with the opening cut out. It is painted after the leaf or the
// doorway so it covers their edges. Wood left of the opening's middle is brighter (1.1) than wood
// right of it (0.95), with the light coming from the left.
void PaintDoorFrame(Canvas& c) {
    c.Shape(
        [](V2 p) {
            return Cut(Box(p, {Door::x, Door::y + 1.0f}, {Door::width * 0.5f - 1.0f, Door::height * 0.5f - 1.0f}, 2.0f),
                       Box(p, kOpening, kOpeningHalf));
        },
        [](V2 p) { return AtticWood(Scale(Rgba{0.34f, 0.21f, 0.11f}, p.x < kOpening.x ? 1.1f : 0.95f), p, 81.0f); },
        2.0f, 0.5f);
}

// Draws the planks, the ledges and brace, then the ironwork over them.
void PaintClosedLeaf(Canvas& c) {
    const Rgba plank{0.38f, 0.24f, 0.13f};
    c.Fill([](V2 p) { return Box(p, kOpening, kOpeningHalf); },
           [&](V2 p) {
               // Each 28-pixel board counts from the opening's left edge. The board number seeds
               // its grain and picks its tone through Hash, and the first 1.5 pixels of each board
               // darken into a seam. Squeezing y by 0.2 stretches the grain along the boards.
               const float across = p.x - (kOpening.x - kOpeningHalf.x);
               const float board = std::floor(across / 28.0f);
               const float seam = std::fmod(across, 28.0f);
               const float k = (seam < 1.5f ? 0.55f : 1.0f) * (0.92f + 0.16f * Hash(board, 3.0f));
               return AtticWood(Scale(plank, k), V2{p.x, p.y * 0.2f}, board);
           });
    // Two ledges and a brace between them.
    for (float y : {436.0f, 526.0f})
        c.Shape([&](V2 p) { return Box(p, {kOpening.x, y}, {kOpeningHalf.x - 2.0f, 7.0f}, 1.5f); },
                [&](V2 p) { return AtticWood(Scale(plank, p.y < y - 3.0f ? 1.25f : 1.0f), p, 83.0f); }, 1.5f, 0.5f);
    // The brace is a diagonal clipped to a 40-pixel-tall box around the opening's middle. Its ends
    // stop between the two ledges at 436 and 526.
    c.Shape([](V2 p) { return std::max(Segment(p, {718.0f, 520.0f}, {846.0f, 442.0f}, 6.0f), Box(p, kOpening, {68.0f, 40.0f})); },
            [&](V2 p) { return AtticWood(Scale(plank, 1.05f), p, 84.0f); }, 1.5f, 0.5f);
    // Strap hinges on the left, a ring pull, and the hasp from the jamb over its staple.
    auto iron = [](V2 p) { return Lit(kIronDark, p, {730.0f, 420.0f}, 180.0f, 1.6f, 0.8f); };
    // The straps lie on the ledges' heights, each ending in a round knuckle at x 772.
    for (float y : {436.0f, 526.0f})
        c.Shape([&](V2 p) { return Union(Segment(p, {708.0f, y}, {770.0f, y}, 3.5f), Circle(p, {772.0f, y}, 5.0f)); }, iron,
                1.0f, 0.5f);
    c.Shape([](V2 p) { return Ring(p, {744.0f, 488.0f}, 7.0f, 1.6f); }, iron, 0.8f, 0.5f);
    c.Shape([](V2 p) { return Circle(p, {744.0f, 480.0f}, 3.0f); }, iron, 0.8f, 0.5f);
    // The hasp runs across from the right jamb, and its staple's ring sits at x 808.
    c.Shape([](V2 p) { return Box(p, {838.0f, 438.0f}, {28.0f, 6.0f}, 2.0f); }, iron, 1.0f, 0.5f);
    c.Shape([](V2 p) { return Ring(p, {808.0f, 438.0f}, 5.0f, 1.8f); }, iron, 0.8f, 0.5f);
}

// Draws the stairwell's dark ground and glow, the steps, the side walls, the leaf turned against
// the left jamb, and the hasp hanging loose.
void PaintOpenDoorway(Canvas& c) {
    const V2 far{782.0f, 492.0f};  // where the stairwell's lines meet, low: the stairs go down
    const float left = kOpening.x - kOpeningHalf.x;
    const float right = kOpening.x + kOpeningHalf.x;
    const float top = kOpening.y - kOpeningHalf.y;
    const float bottom = kOpening.y + kOpeningHalf.y;
    c.Fill([](V2 p) { return Box(p, kOpening, kOpeningHalf); },
           [&](V2 p) {
               // Dark walls and ceiling, warm light rising from far below.
               const float glow = std::exp(-Dot(p - far - V2{0.0f, 22.0f}, p - far - V2{0.0f, 22.0f}) / (40.0f * 40.0f));
               Rgba well = Mix(Rgba{0.03f, 0.02f, 0.03f}, Rgba{0.08f, 0.05f, 0.05f}, Smooth(top, bottom, p.y));
               return Mix(well, Rgba{0.85f, 0.5f, 0.2f}, 0.75f * glow);
           });
    // The steps going down: tread edges closer together as they go, each lit
    // a little more by the light below, between walls that narrow to the far end.
    for (int i = 0; i < 6; ++i) {
        // Step spacing shrinks geometrically. t = 1 − 0.72^i is 0, 0.28, 0.48, 0.63, 0.73 and 0.81
        // for the six steps. With bottom 547, the edges sit at about 543, 529, 518, 511, 506 and
        // 502, closing in on the far point at 492.
        const float t = 1.0f - std::pow(0.72f, static_cast<float>(i));
        const float y = bottom - 4.0f - (bottom - far.y - 4.0f) * t;
        // The steps also narrow, to 30% of the opening's width at t = 1. They grow thinner (2.5
        // down to 1 pixels) and lighter (k 0.35 to 0.85) as they go deeper.
        const float halfWidth = kOpeningHalf.x * (1.0f - t * 0.7f);
        const float k = 0.35f + 0.5f * t;
        c.Fill([&](V2 p) { return Box(p, {far.x, y}, {halfWidth, 2.5f - 1.5f * t}); },
               [&](V2) { return Mix(Rgba{0.2f, 0.13f, 0.08f}, Rgba{0.9f, 0.58f, 0.28f}, k); });
    }
    // Each side wall runs from the opening's edge inward to 16 pixels beside the far point. The
    // walls are drawn after the steps so they cover the steps' ends.
    for (float side : {-1.0f, 1.0f}) {
        const float edge = side < 0.0f ? left : right;
        const std::vector<V2> wall{{edge, top}, {edge, bottom}, {far.x + side * 16.0f, far.y + 6.0f},
                                   {far.x + side * 16.0f, far.y - 30.0f}};
        c.Fill([&](V2 p) { return Polygon(p, wall); },
               [&](V2 p) {
                   // Walls are warm near the middle and go dark toward the opening's sides, the
                   // reverse of lamp light from outside.
                   const float near = Clamp01(std::abs(p.x - far.x) / kOpeningHalf.x);
                   return Mix(Rgba{0.42f, 0.24f, 0.12f}, Rgba{0.05f, 0.035f, 0.03f}, 0.4f + 0.6f * near);
               });
    }
    // The leaf swung in against the left wall, and the hasp hanging from the jamb.
    const std::vector<V2> leaf{{left, top}, {left + 30.0f, top + 12.0f}, {left + 30.0f, bottom - 12.0f}, {left, bottom}};
    // The leaf, swung inward, is a 30-pixel trapezoid against the left jamb. It brightens by 1%
    // per pixel away from the jamb.
    c.Shape([&](V2 p) { return Polygon(p, leaf); },
            [&](V2 p) { return AtticWood(Scale(Rgba{0.3f, 0.18f, 0.1f}, 0.8f + 0.01f * (p.x - left)), p, 85.0f); }, 1.5f,
            0.5f);
    c.Shape([](V2 p) { return Box(p, {859.0f, 460.0f}, {5.0f, 24.0f}, 2.0f); },
            [](V2 p) { return Lit(kIronDark, p, {857.0f, 440.0f}, 60.0f, 1.6f, 0.8f); }, 1.0f, 0.5f);
}

// Paints one door picture at the door's size: the inside, frame, top shadow and threshold, then
// the vignette. It writes door_open.png or door_closed.png and returns false, with `error` set by
// Write, if writing fails.
bool WriteDoor(const std::filesystem::path& pictures, bool open, std::string& error) {
    Canvas door(Door::width, Door::height);
    door.origin = {-kDoorLeft, -kDoorTop};  // attic canvas coordinates
    // The inside must come first, because the frame and threshold are drawn over its edges.
    if (open) PaintOpenDoorway(door);
    else PaintClosedLeaf(door);
    PaintDoorFrame(door);
    // A shadow along the top edge under the lintel, fading from 45% black to none between attic
    // heights 400 and 412.
    door.Fill(Area{0, 0, Door::width, 12}, Solid, [](V2 p) { return Rgba{0.0f, 0.0f, 0.0f, 0.45f * (1.0f - Smooth(400.0f, 412.0f, p.y))}; });
    // A threshold board across the foot.
    door.Shape([](V2 p) { return Box(p, {Door::x, 545.0f}, {Door::width * 0.5f - 2.0f, 3.0f}, 1.0f); },
               [](V2 p) { return AtticWood(Rgba{0.4f, 0.25f, 0.13f}, p, 86.0f); }, 1.0f, 0.5f);
    // The attic's own vignette is applied in attic coordinates, so the door is darkened exactly as
    // the room around it.
    door.Darken(RoomVignette);
    return door.Write(pictures / (open ? "door_open.png" : "door_closed.png"), error);
}

// ---------------------------------------------------------------------------
// The menu's backdrop: the lantern house on its hill under a starry sky, the
// upper middle kept calm for the title and the middle for the buttons.

void PaintStars(Canvas& c, uint32_t seed, int count, Area area, float (*calm)(V2)) {
    // Each star takes four draws, for x, y, size and brightness, in that order. A given seed and
    // area therefore give the same sky, and raising `count` only adds stars after the existing
    // ones.
    Random random(seed);
    for (int i = 0; i < count; ++i) {
        const V2 star{area.x0 + static_cast<float>(random.Next()) * static_cast<float>(area.x1 - area.x0),
                      area.y0 + static_cast<float>(random.Next()) * static_cast<float>(area.y1 - area.y0)};
        // Cubing the draw makes most stars small: size runs from 0.6 to 2.0, and a draw of 0.5
        // gives only 0.775.
        const float size = 0.6f + 1.4f * static_cast<float>(std::pow(random.Next(), 3.0));
        // Brightness is 0.35 to 1.0, then scaled by `calm` at the star's place, so stars dim where
        // the caller wants a quiet sky.
        const float bright = (0.35f + 0.65f * static_cast<float>(random.Next())) * calm(star);
        // Each star's square reaches far enough for its core to fade. For size 2 that is 11 pixels
        // each way.
        const int reach = static_cast<int>(size * 4.0f) + 3;
        c.Fill(Area{static_cast<int>(star.x) - reach, static_cast<int>(star.y) - reach, static_cast<int>(star.x) + reach + 1,
                    static_cast<int>(star.y) + reach + 1},
               Solid, [&](V2 p) {
                   const V2 d = p - star;
                   const float core = std::exp(-Dot(d, d) / (size * size));
                   // Only stars larger than 1.2 get the cross of faint rays along x and y.
                   const float rays = size > 1.2f ? 0.3f * (std::exp(-std::abs(d.x) * 0.8f - d.y * d.y) +
                                                             std::exp(-std::abs(d.y) * 0.8f - d.x * d.x))
                                                  : 0.0f;
                   return Rgba{1.0f, 0.96f, 0.86f, bright * Clamp01(core + rays)};
               });
    }
}

// Dims stars to 30% of their brightness at (512, 160), behind the title. The effect fades over an
// ellipse 260 wide and 100 tall, reaching back to full brightness far from it.
float MenuCalm(V2 p) {
    const float dx = (p.x - 512.0f) / 260.0f;
    const float dy = (p.y - 160.0f) / 100.0f;
    return 1.0f - 0.7f * std::exp(-(dx * dx + dy * dy));
}

// The ground's edge: a long low hill rising to the right under the house.
float MenuHill(float x) { return 640.0f - 96.0f * std::exp(-std::pow((x - 830.0f) / 240.0f, 2.0f)); }

// Draws, back to front: sky, stars, moon, clouds, far hills, pines, the near hill, the lantern
// house on its crest, the lit path, and a gentle vignette last.
void PaintMenu(Canvas& c) {
    const V2 moon{150.0f, 118.0f};
    c.Fill(Solid, [&](V2 p) {
        Rgba sky = Mix(Rgba{0.015f, 0.02f, 0.07f}, Rgba{0.1f, 0.1f, 0.25f}, Smooth(0.0f, 640.0f, p.y));
        // The lower sky is warmed toward dusk pink between heights 420 and 660, on top of the
        // top-to-bottom darkening.
        sky = Mix(sky, Rgba{0.32f, 0.2f, 0.22f}, 0.35f * Smooth(420.0f, 660.0f, p.y));
        const float halo = std::exp(-Dot(p - moon, p - moon) / (120.0f * 120.0f));
        return Mix(sky, Rgba{0.3f, 0.34f, 0.52f}, 0.4f * halo);
    });
    PaintStars(c, 77, 230, Area{0, 0, kRoomWidth, 600}, MenuCalm);
    // A crescent: the moon's disc less a disc shifted 14 right and 8 up, with light from its left.
    c.Fill(Area{100, 68, 200, 168}, [&](V2 p) { return Cut(Circle(p, moon, 34.0f), Circle(p, moon + V2{14.0f, -8.0f}, 30.0f)); },
           [&](V2 p) { return Lit(Rgba{0.98f, 0.94f, 0.78f}, p, moon - V2{16.0f, 0.0f}, 50.0f, 1.05f, 0.8f); });
    // Thin clouds low over the far hills.
    c.Fill(Area{0, 380, kRoomWidth, 600}, Solid, [](V2 p) {
        // The cloud band is a Gaussian about height 500, waved up and down by 20 pixels. Slow sine
        // wisps then break it into pieces.
        const float band = std::exp(-std::pow((p.y - 500.0f - 20.0f * std::sin(p.x * 0.006f)) / 22.0f, 2.0f));
        const float wisps = 0.5f + 0.5f * std::sin(p.x * 0.011f + std::sin(p.x * 0.027f) * 2.0f);
        return Rgba{0.34f, 0.32f, 0.46f, 0.3f * band * wisps};
    });
    // Far hills, then the near hill with its pines and the house.
    c.Fill(Area{0, 480, kRoomWidth, kRoomHeight},
           [](V2 p) { return 566.0f + 26.0f * std::sin(p.x * 0.007f + 1.0f) + 12.0f * std::sin(p.x * 0.019f) - p.y; },
           [](V2 p) { return Mix(Rgba{0.08f, 0.09f, 0.18f}, Rgba{0.04f, 0.05f, 0.1f}, Smooth(540.0f, 700.0f, p.y)); });
    // Six pines: four at the left and two at the right, clear of the buttons in the middle. Their
    // height is 90 to 130, fixed by Hash.
    for (float x : {40.0f, 88.0f, 140.0f, 196.0f, 930.0f, 990.0f}) {
        const float height = 90.0f + 40.0f * Hash(x, 1.0f);
        // The pines stand 30 pixels below the near hill's edge, so their feet are hidden when the
        // hill is filled over them.
        const float base = MenuHill(x) + 30.0f;
        c.Fill(Area{static_cast<int>(x) - 40, static_cast<int>(base - height) - 2, static_cast<int>(x) + 40, static_cast<int>(base) + 2},
               [&](V2 p) {
                   // Three stacked tiers.
                   float d = 1e9f;
                   for (int tier = 0; tier < 3; ++tier) {
                       // The three tiers start 28% of the height apart and are each 42% of the
                       // height tall, so they overlap. Lower tiers are wider: half bases of 12, 21
                       // and 30.
                       const float tierTop = base - height + tier * height * 0.28f;
                       const float halfBase = 12.0f + 9.0f * static_cast<float>(tier);
                       const std::vector<V2> tri{{x, tierTop}, {x + halfBase, tierTop + height * 0.42f}, {x - halfBase, tierTop + height * 0.42f}};
                       d = Union(d, Polygon(p, tri));
                   }
                   // A 20-pixel trunk at the foot, joined to the tiers.
                   return Union(d, Box(p, {x, base - 6.0f}, {3.0f, 10.0f}));
               },
               [](V2) { return Rgba{0.02f, 0.03f, 0.05f}; });
    }
    // Negative below MenuHill: the ground fills everything under the curve, covering the pines'
    // feet.
    c.Fill(Area{0, 520, kRoomWidth, kRoomHeight}, [](V2 p) { return MenuHill(p.x) - p.y; },
           [](V2 p) {
               const float rim = std::exp(-(p.y - MenuHill(p.x)) / 5.0f);  // moonlit edge of the grass
               return Mix(Rgba{0.025f, 0.03f, 0.05f}, Rgba{0.18f, 0.2f, 0.3f}, 0.6f * rim);
           });
    // The house's foot at x 830, 12 pixels below the hill's crest of 544, so the ground laps its
    // base.
    PaintLanternHouse(c, {830.0f, 556.0f}, 1.08f);
    // A path winding down from the door, dimly lit.
    c.Fill(Area{500, 550, 860, kRoomHeight},
           [](V2 p) {
               // The path's centre starts at x 850 by the door and moves 1.4 pixels left for each
               // pixel down, with a 40-pixel sine wander. It widens from 6 pixels by 0.12 per
               // pixel down and is cut off above height 557.
               const float centre = 850.0f - (p.y - 556.0f) * 1.4f + 40.0f * std::sin((p.y - 556.0f) * 0.03f);
               const float half = 6.0f + (p.y - 556.0f) * 0.12f;
               return std::max(std::abs(p.x - centre) - half, 557.0f - p.y);
           },
           [](V2 p) { return Rgba{0.35f, 0.26f, 0.2f, 0.35f * (1.0f - Smooth(560.0f, 760.0f, p.y))}; });
    // A softer vignette than the rooms': at most 50% darker, with no dark strip at the bottom.
    c.Darken([](V2 p) {
        const float dx = (p.x - 512.0f) / 620.0f;
        const float dy = (p.y - 384.0f) / 480.0f;
        return 1.0f - 0.5f * Clamp01(dx * dx + dy * dy);
    });
}

// ---------------------------------------------------------------------------
// The plaque a menu button's text sits on: dark walnut in a brass rim, and lit,
// with a warm glow about it, under the pointer.

void PaintButton(Canvas& c, bool lit) {
    // The plaque is centred on the 280×56 canvas with 7 pixels of margin at the sides and 5 at the
    // top and bottom. The glow of the lit state fits inside that margin.
    const V2 middle{140.0f, 28.0f};
    const V2 half{133.0f, 23.0f};
    // The lit state only: a warm halo at up to 55% alpha, fading over 6 pixels outside the
    // outline. It is drawn first so the plaque covers its inner part.
    if (lit)
        c.Fill(Solid, [&](V2 p) {
            const float d = Box(p, middle, half, 11.0f);
            return Rgba{1.0f, 0.7f, 0.3f, 0.55f * (1.0f - Smooth(0.0f, 6.0f, d))};
        });
    c.Shape(
        [&](V2 p) { return Box(p, middle, half, 11.0f); },
        [&](V2 p) {
            const float d = Box(p, middle, half, 11.0f);
            const float top = 1.0f - 0.35f * (p.y / 56.0f);
            // The outermost 4 pixels are the brass rim, brighter when lit and shaded from top to
            // bottom like the wood.
            if (d > -4.0f) return Scale(kBrass, (lit ? 1.25f : 0.8f) * (0.7f + 0.6f * top));
            Rgba wood = Wood(Scale(Rgba{0.3f, 0.17f, 0.09f}, top * (lit ? 1.35f : 1.0f)), p, 1.0f, 91.0f);
            if (lit) wood = Mix(wood, Rgba{0.62f, 0.36f, 0.16f}, 0.3f * std::exp(-std::pow((p.x - 140.0f) / 110.0f, 2.0f)));
            // The wood's first 1.5 pixels inside the rim are darkened to 0.6, a groove separating
            // the face from the brass.
            return d > -5.5f ? Scale(wood, 0.6f) : wood;
        },
        1.5f, 0.45f);
    // Two brass studs, 20 pixels in from each end, on the plaque's middle line.
    for (float x : {20.0f, 260.0f})
        c.Shape([&](V2 p) { return Circle(p, {x, 28.0f}, 3.5f); },
                [&](V2 p) { return Lit(kBrass, p, {x - 1.0f, 26.5f}, 5.0f, lit ? 1.5f : 1.2f, 0.7f); }, 0.8f, 0.5f);
}

// ---------------------------------------------------------------------------
// The loading card: the dark, and the lantern's small light in the middle.

void PaintLoading(Canvas& c) {
    // The warm centre at (512, 330) fades to near-black 520 pixels out, under the emblem.
    c.Fill(Solid, [](V2 p) {
        const float d = Len(p - V2{512.0f, 330.0f});
        return Mix(Rgba{0.1f, 0.06f, 0.045f}, Rgba{0.015f, 0.012f, 0.025f}, Smooth(0.0f, 520.0f, d));
    });
    // The emblem is drawn without its brass ring, so only the lantern and its glow show.
    PaintLanternEmblem(c, {512.0f, 330.0f}, 110.0f, false);
}

// Creates the canvas filled with `background`, runs `paint` on it and writes it. The result is
// Write's, with `error` set by it on failure.
bool WritePicture(const std::filesystem::path& path, int width, int height, Rgba background, void (*paint)(Canvas&),
                  std::string& error) {
    Canvas canvas(width, height, background);
    paint(canvas);
    return canvas.Write(path, error);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared painters

namespace vk_art {

// Fills a rounded box the size of the canvas, centred on `middle` with half-size `middle`. It
// darkens toward the bottom and has a warm rim 2 to 3.5 pixels inside the edge, all at the given
// alpha.
void PaintPanel(Canvas& c, V2 size, float radius, float alpha) {
    const V2 middle = size * 0.5f;
    c.Fill([&](V2 p) { return Box(p, middle, middle, radius); },
           [&](V2 p) {
               const float d = Box(p, middle, middle, radius);
               const float border = Smooth(-3.5f, -2.0f, d);  // a thin warm rim along the edge
               const Rgba inside = Mix(Rgba{0.1f, 0.07f, 0.12f}, Rgba{0.05f, 0.03f, 0.07f}, p.y / size.y);
               return WithAlpha(Mix(inside, Rgba{0.6f, 0.45f, 0.25f}, border), alpha);
           });
}

// `area` bounds the house at any scale: 130 units either side, 330 up and 4 down from the foot. At
// 1.08 that is about 281 by 361 pixels. Parts are drawn back to front: chimney, walls, gable,
// window light, windows, door and lantern.
void PaintLanternHouse(Canvas& c, V2 foot, float scale) {
    const Area area{static_cast<int>(foot.x - 130.0f * scale), static_cast<int>(foot.y - 330.0f * scale),
                    static_cast<int>(foot.x + 130.0f * scale) + 1, static_cast<int>(foot.y + 4.0f * scale) + 1};
    // Shapes in the house's own units (300 high, foot at the origin), distances back in pixels.
    auto local = [=](V2 p) { return (p - foot) * (1.0f / scale); };
    // Distances are computed in house units and multiplied back by `scale`, so edges keep the same
    // softness in pixels at any size.
    auto shape = [&](auto&& sdf) { return [&, sdf](V2 p) { return sdf(local(p)) * scale; }; };
    const Rgba wall{0.07f, 0.065f, 0.1f};
    const Rgba roof{0.045f, 0.045f, 0.08f};
    const Rgba warm{1.0f, 0.74f, 0.36f};
    // Moonlight from the upper left catches the left edges.
    auto moonlit = [&](Rgba base, float edge) {
        // Mixes in moonlight fully left of `edge` and fades it out over the next 10 units to the
        // right. Each part gets a lit left edge this way.
        return [=](V2 p) {
            const V2 q = local(p);
            return Mix(base, Rgba{0.2f, 0.22f, 0.34f}, 0.6f * Clamp01(1.0f - (q.x - edge) / 10.0f));
        };
    };
    // The chimney stands right of the ridge and is lit from its left side at x 31.
    c.Fill(area, shape([](V2 q) { return Box(q, {40.0f, -262.0f}, {9.0f, 26.0f}); }), moonlit(roof, 31.0f));
    c.Fill(area, shape([](V2 q) { return Box(q, {0.0f, -98.0f}, {72.0f, 98.0f}); }), [&](V2 p) {
        const V2 q = local(p);
        const float board = std::fmod(q.y + 400.0f, 12.0f) < 1.2f ? 0.75f : 1.0f;
        return Scale(moonlit(wall, -72.0f)(p), board);
    });
    const std::vector<V2> gable{{-94.0f, -192.0f}, {94.0f, -192.0f}, {0.0f, -296.0f}};
    c.Fill(area, shape([&](V2 q) { return Polygon(q, gable); }), [&](V2 p) {
        const V2 q = local(p);
        // Zero on the left roof slope, from (−94, −192) up to the ridge (0, −296), and growing
        // below it. The top 8 units of the left half are lit by the moon.
        const float slope = (q.x + 94.0f) * 104.0f / 94.0f + q.y + 192.0f;  // distance below the left slope, roughly
        return Mix(roof, Rgba{0.24f, 0.26f, 0.4f}, 0.7f * Clamp01(1.0f - slope / 8.0f) * (q.x < 0.0f ? 1.0f : 0.0f));
    });
    // The light of the lit windows, the lantern by the door, then the windows themselves.
    const V2 attic{0.0f, -236.0f};
    const V2 study{38.0f, -146.0f};
    const V2 lantern{36.0f, -78.0f};
    // The three lights add their Gaussians (34-unit reach) and are clamped at 1. Where they
    // overlap, the wall glows up to 38% warm.
    c.Fill(area, Solid, [&](V2 p) {
        const V2 q = local(p);
        float light = 0.0f;
        for (const V2& source : {attic, study, lantern}) {
            const float d = Len(q - source);
            light += std::exp(-(d * d) / (34.0f * 34.0f));
        }
        return WithAlpha(warm, 0.38f * Clamp01(light));
    });
    // A window with a cross of bars 2.4 units wide. When lit it goes from pale yellow at the
    // middle to orange at the corners, measured as the distance to the middle over the
    // half-diagonal.
    auto window = [&](V2 middle, V2 half, bool on) {
        c.Fill(area, shape([=](V2 q) { return Box(q, middle, half, 1.0f); }), [=](V2 p) {
            const V2 q = local(p) - middle;
            const bool bar = std::abs(q.x) < 1.2f || std::abs(q.y) < 1.2f;
            if (bar) return Rgba{0.05f, 0.04f, 0.06f};
            return on ? Mix(Rgba{1.0f, 0.86f, 0.55f}, Rgba{0.9f, 0.5f, 0.18f}, Len(q) / Len(half)) : Rgba{0.1f, 0.11f, 0.2f};
        });
    };
    // The round attic window uses the same bars and gradient as `window` over its 16-unit radius.
    c.Fill(area, shape([=](V2 q) { return Circle(q, attic, 16.0f); }), [=](V2 p) {
        const V2 q = local(p) - attic;
        if (std::abs(q.x) < 1.2f || std::abs(q.y) < 1.2f) return Rgba{0.05f, 0.04f, 0.06f};
        return Mix(Rgba{1.0f, 0.9f, 0.6f}, Rgba{0.95f, 0.55f, 0.2f}, Len(q) / 16.0f);
    });
    // Only the right-hand upper window, the study's, is lit; the two windows on the left are dark.
    window(V2{-38.0f, -146.0f}, V2{15.0f, 20.0f}, false);
    window(study, V2{15.0f, 20.0f}, true);
    window(V2{-38.0f, -60.0f}, V2{15.0f, 20.0f}, false);
    c.Fill(area, shape([](V2 q) { return Box(q, {6.0f, -34.0f}, {15.0f, 34.0f}, 2.0f); }),
           [](V2) { return Rgba{0.12f, 0.07f, 0.05f}; });
    c.Fill(area, shape([=](V2 q) { return Union(Box(q, lantern, {4.0f, 6.0f}, 1.0f), Segment(q, lantern, lantern + V2{0.0f, -12.0f}, 0.8f)); }),
           [](V2) { return Rgba{1.0f, 0.85f, 0.5f}; });
}

void PaintLanternEmblem(Canvas& c, V2 centre, float radius, bool ring) {
    const float u = radius / 100.0f;  // the emblem is drawn in units of a 100-unit radius
    // Wide enough that the glow has faded to nothing at its edges.
    const float reach = radius * 2.2f;
    // The area reaches 2.2 radii each way. For the loading card's radius of 110, u = 1.1 and the
    // area is a 484-pixel square around the centre.
    const Area area{static_cast<int>(centre.x - reach), static_cast<int>(centre.y - reach),
                    static_cast<int>(centre.x + reach) + 1, static_cast<int>(centre.y + reach) + 1};
    auto local = [=](V2 p) { return (p - centre) * (1.0f / u); };
    // As in PaintLanternHouse: shapes in emblem units, distances back in pixels through `u`.
    auto shape = [&](auto&& sdf) { return [&, sdf](V2 p) { return sdf(local(p)) * u; }; };
    const V2 flame{0.0f, -6.0f};
    // The glow of the flame all about.
    c.Fill(area, Solid, [&](V2 p) {
        const float d = Len(local(p) - flame);
        // With the ring, the glow spreads wider (85 units) but is fainter (alpha 0.5). Without it,
        // the spread is 70 and the alpha 0.6.
        const float spread = ring ? 85.0f : 70.0f;
        return Rgba{1.0f, 0.68f, 0.3f, (ring ? 0.5f : 0.6f) * std::exp(-(d * d) / (spread * spread))};
    });
    // With the ring come a dark disc warmed toward the flame, a brass ring 94 units out, and
    // twelve studs on it.
    if (ring) {
        c.Fill(area, shape([](V2 q) { return Circle(q, {}, 92.0f); }), [&](V2 p) {
            const float d = Len(local(p) - flame);
            return Mix(Rgba{0.36f, 0.2f, 0.1f}, Rgba{0.05f, 0.035f, 0.05f}, Smooth(0.0f, 90.0f, d));
        });
        c.Shape(area, shape([](V2 q) { return Ring(q, {}, 94.0f, 6.0f); }),
                [&](V2 p) { return Gloss(Lit(kBrass, local(p), {-50.0f, -70.0f}, 200.0f, 1.35f, 0.55f), local(p), {-54.0f, -74.0f}, 12.0f, 0.5f); },
                1.5f * u, 0.45f);
        // The studs are every π/6, 30 degrees, starting on the positive x axis, on the ring's
        // centre line.
        for (int i = 0; i < 12; ++i) {
            const float a = static_cast<float>(i) * kPi / 6.0f;
            const V2 at{94.0f * std::cos(a), 94.0f * std::sin(a)};
            c.Fill(area, shape([=](V2 q) { return Circle(q, at, 2.2f); }),
                   [&](V2 p) { return Lit(Rgba{0.5f, 0.34f, 0.12f}, local(p), {-50.0f, -70.0f}, 200.0f, 1.2f, 0.7f); });
        }
    }
    const Rgba iron{0.22f, 0.19f, 0.18f};
    // The iron is lit from the upper left and warmed by up to 35% near the flame, falling off over
    // about 40 units.
    auto ironShade = [&](V2 p) {
        // Lit from within: the side facing the flame glows warm.
        const V2 q = local(p);
        return Mix(Lit(iron, q, {-20.0f, -60.0f}, 110.0f, 1.4f, 0.7f), Rgba{0.7f, 0.42f, 0.18f}, 0.35f * std::exp(-Len(q - flame) / 40.0f));
    };
    // The glass, lit by the flame; the candle, the flame, and the tin frame about them.
    c.Fill(area, shape([](V2 q) { return Box(q, {0.0f, -4.0f}, {22.0f, 36.0f}, 3.0f); }), [&](V2 p) {
        // The glass is most opaque and yellowest near the flame. Its alpha goes from 0.9 at the
        // flame down to 0.3 far from it.
        const float d = Len(local(p) - flame);
        return Rgba{1.0f, 0.78f + 0.16f * std::exp(-d / 20.0f), 0.42f, 0.3f + 0.6f * std::exp(-(d * d) / (26.0f * 26.0f))};
    });
    c.Shape(area, shape([](V2 q) { return Box(q, {0.0f, 22.0f}, {7.0f, 9.0f}, 1.5f); }),
            [&](V2 p) { return Scale(Rgba{0.96f, 0.9f, 0.74f}, 1.1f - 0.03f * std::abs(local(p).x)); }, 1.0f * u, 0.7f);
    // The flame's core is 6 units below the ellipse's middle, where it mixes toward near-white.
    // The outer flame stays orange.
    c.Fill(area, shape([=](V2 q) { return Ellipse(q, flame, {9.0f, 18.0f}); }), [&](V2 p) {
        const V2 q = local(p) - flame - V2{0.0f, 6.0f};
        return Mix(Rgba{1.0f, 0.55f, 0.12f}, Rgba{1.0f, 0.98f, 0.82f}, 0.25f + std::exp(-Dot(q, q) / 40.0f));
    });
    // A faint vertical glint on the glass, 14 units left of the middle.
    c.Fill(area, shape([](V2 q) { return Segment(q, {-14.0f, -32.0f}, {-14.0f, 26.0f}, 1.6f); }),
           [](V2) { return Rgba{1.0f, 1.0f, 0.95f, 0.35f}; });
    // The frame's two posts at ±24 units, outside the glass's 22-unit half-width.
    for (float x : {-24.0f, 24.0f})
        c.Shape(area, shape([=](V2 q) { return Segment(q, {x, -42.0f}, {x, 34.0f}, 3.0f); }), ironShade, 1.0f * u, 0.5f);
    c.Shape(area, shape([](V2 q) { return Box(q, {0.0f, 38.0f}, {30.0f, 7.0f}, 2.5f); }), ironShade, 1.2f * u, 0.5f);
    const std::vector<V2> cap{{-30.0f, -40.0f}, {30.0f, -40.0f}, {16.0f, -58.0f}, {-16.0f, -58.0f}};
    c.Shape(area, shape([&](V2 q) { return Polygon(q, cap); }), ironShade, 1.2f * u, 0.5f);
    c.Shape(area, shape([](V2 q) { return Ring(q, {0.0f, -68.0f}, 10.0f, 2.8f); }), ironShade, 1.0f * u, 0.5f);
}

}  // namespace vk_art

// Writes every shell picture under `assets`/pictures, then the intro clip. It returns false at the
// first failure with `error` set by the failing step. Pictures written before the failure are left
// in place.
bool vk_MakeShellArt(const std::filesystem::path& assets, std::string& error) {
    const std::filesystem::path pictures = assets / "pictures";
    if (!vk_MakeArtFolder(pictures, error)) return false;
    const Rgba black{0.0f, 0.0f, 0.0f, 1.0f};
    // The `||` chain stops at the first write that fails, so later pictures are not attempted.
    if (!WritePicture(pictures / "study.png", kRoomWidth, kRoomHeight, black, PaintStudy, error) ||
        !WriteDoor(pictures, false, error) || !WriteDoor(pictures, true, error) ||
        !WritePicture(pictures / "menu.png", kRoomWidth, kRoomHeight, black, PaintMenu, error) ||
        !WritePicture(pictures / "loading.png", kRoomWidth, kRoomHeight, black, PaintLoading, error))
        return false;
    // The button canvas keeps the default background, so only the plaque and its glow show. The
    // unlit button.png comes before button_hover.png.
    for (bool lit : {false, true}) {
        Canvas button(280, 56);
        PaintButton(button, lit);
        if (!button.Write(pictures / (lit ? "button_hover.png" : "button.png"), error)) return false;
    }
    // The panel is 560×420 with an 18-pixel corner radius and alpha 215/255, about 84% opaque.
    Canvas panel(560, 420);
    PaintPanel(panel, {560.0f, 420.0f}, 18.0f, 215.0f / 255.0f);
    // A plain white square: scaled and tinted, it dims a whole screen behind a panel.
    Canvas shade(16, 16, Rgba{1.0f, 1.0f, 1.0f, 1.0f});
    // The `&&` chain writes the panel, then the shade, then the intro clip, and stops at the first
    // that fails.
    return panel.Write(pictures / "panel_dark.png", error) && shade.Write(pictures / "shade.png", error) &&
           vk_MakeIntroClip(assets, error);
}
